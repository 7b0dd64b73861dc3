// navigate end to end against the sample registry on loopback, next to the
// floor it cannot beat: one bare libcurl GET of the same snapshot plus a
// generic JSON parse of its bytes.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "loopback_http.h"
#include "navigate.h"
#include "test_support.h"

namespace {

using nolt::testing::RegistryProcess;

// One server per registry size, started on first use and kept for the run.
const std::string& registry_with(int computes) {
    static std::map<int, std::unique_ptr<RegistryProcess>> servers;
    auto& server = servers[computes];
    if (!server) {
        server = std::make_unique<RegistryProcess>(std::vector<std::string>{
            "--data", std::string(NOLT_SOURCE_DIR) + "/samples/registry.json", "--computes", std::to_string(computes)});
    }
    return server->base();
}

std::size_t append(char* data, std::size_t size, std::size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

void BareGetAndParse(benchmark::State& state) {
    const std::string url = registry_with(static_cast<int>(state.range(0))) + "/api/registry";
    for (auto _ : state) {
        std::string body;
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        benchmark::DoNotOptimize(nlohmann::json::parse(body));
    }
}

void Navigate(benchmark::State& state) {
    const std::string base = registry_with(static_cast<int>(state.range(0)));
    nolt::testing::TempHome home;
    nolt::testing::ScopedEnv env("VORN_REGISTRY_URL", base);
    for (auto _ : state) benchmark::DoNotOptimize(nolt::navigate("compute-7 -> cheap tires"));
}

}  // namespace

BENCHMARK(BareGetAndParse)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(Navigate)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->UseRealTime();
