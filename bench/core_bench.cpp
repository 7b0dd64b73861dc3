// Throughput of the address and term readers over what people type, and the
// cost of one navigation's registry work against a large registry (the
// registry benchmarks time one call per iteration, in microseconds).
#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "registry_records.h"
#include "resolve.h"
#include "term.h"
#include "term_registry.h"
#include "url.h"

namespace {

using namespace nolt;

// Builds synthetic inputs once and times separate stages of term handling against them. Reading a
// typed string uses a fixed list of spellings shared by two benchmarks, while the registry
// benchmarks work on 10,000 generated computes. Their names go to build_registry and the full
// records to resolve. Fixtures are set up before the timed loop, so only work inside the loop is
// measured; the last benchmark puts building, looking up and resolving into one iteration to price
// them together.
const std::vector<std::string>& typed_inputs() {
    static const std::vector<std::string> inputs = {
        "garage",
        "  Garage  ",
        "garage -> find me a cheap car please",
        "Hey garage, find me a used car please",
        "hey nolt, find tires",
        "vorn://garage.vorn/?q=cheap+tires",
        "VORN://Garage.VORN/Shop?x=1#top",
        "vorn:my_realm",
        "note: buy milk",
        "bakery: fresh bread and croissants",
        "https://shop.test/products?id=42#reviews",
        "http://Host:8080/p",
        "ftp://files",
        "localhost:8080",
        "a.b.vorn",
        "please open garage",
        "\u3000garage \u2192 'the blue one'\u00A0",
        "could you please ask garage \u2014> tires for winter",
        "vorn://garage.vorn/find/a/car%20seat",
        "help",
        "",
        "9lives",
    };
    return inputs;
}

// Derives each field from the index alone, so each call with the same count gives identical
// records and runs stay comparable. The different moduli mix the field values. Visibility and free
// slots share modulus 3, so a private compute has zero free slots here: index 7777 is public,
// available and has one free slot, while index 0 is private, busy and has none.
std::vector<PublicCompute> generated_computes(std::size_t count) {
    std::vector<PublicCompute> computes;
    computes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        PublicCompute c;
        c.id = "compute-" + std::to_string(i);
        // Every tenth name repeats an earlier one in upper case, so the
        // registry sees duplicates and the resolver several candidates.
        c.name = (i % 10 == 9) ? "REALM-" + std::to_string(i - 9) : "realm-" + std::to_string(i);
        c.node_id = "node-" + std::to_string(i % 64);
        c.image = "registry.test/image:" + std::to_string(i % 7);
        c.visibility = (i % 3 == 0) ? "private" : "public";
        c.status = (i % 4 == 0) ? "busy" : "available";
        c.compute_class = "small";
        c.backend = "wasm";
        c.replicas = static_cast<std::uint32_t>(i % 5);
        c.free_slots = static_cast<std::uint32_t>(i % 3);
        computes.push_back(std::move(c));
    }
    return computes;
}

// Copies the names in record order. The result owns its strings, so callers can pass a temporary
// list of computes and let it go.
std::vector<std::string> names_of(const std::vector<PublicCompute>& computes) {
    std::vector<std::string> names;
    names.reserve(computes.size());
    for (const auto& c : computes) names.push_back(c.name);
    return names;
}

// The label literals in the benchmarks below depend on this count. With fewer than 9,999 computes,
// realm-9998 would no longer exist and its case would turn into a miss.
constexpr std::size_t kComputes = 10'000;

void BM_Normalize(benchmark::State& state) {
    const auto& inputs = typed_inputs();
    for (auto _ : state) {
        // DoNotOptimize keeps the compiler from discarding a result that nothing reads, which
        // could remove the call being timed.
        for (const auto& input : inputs) benchmark::DoNotOptimize(normalize(input));
    }
    // One iteration reads the whole list, so items are iterations times list length. With 22
    // inputs, 1,000 iterations report 22,000 items, which makes the rate one per input and not one
    // per pass.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(inputs.size()));
}
BENCHMARK(BM_Normalize);

void BM_ParseTermInput(benchmark::State& state) {
    const auto& inputs = typed_inputs();
    for (auto _ : state) {
        for (const auto& input : inputs) benchmark::DoNotOptimize(parse_term_input(input));
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(inputs.size()));
}
BENCHMARK(BM_ParseTermInput);

void BM_BuildRegistry(benchmark::State& state) {
    // The names are prepared outside the loop, so generating the records and copying their names
    // is not part of the measured build.
    const auto names = names_of(generated_computes(kComputes));
    for (auto _ : state) benchmark::DoNotOptimize(build_registry(names));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildRegistry)->Unit(benchmark::kMicrosecond);

void BM_Lookup(benchmark::State& state) {
    // Built once, so the loop measures lookups against a finished registry and none of the cost of
    // building it.
    const TermRegistry registry = build_registry(names_of(generated_computes(kComputes)));
    const std::vector<std::string> inputs = {"realm-5000 -> cheap tires", "hey nolt, find tires",
                                             "vorn://realm-9998.vorn/?q=red+car", "unknown: bread"};
    std::size_t next = 0;
    // Steps through the four inputs in turn, one per iteration. The reported time is therefore an
    // average over the mix, not the cost of any single input.
    for (auto _ : state) benchmark::DoNotOptimize(lookup(inputs[next++ % inputs.size()], registry));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Lookup)->Unit(benchmark::kMicrosecond);

// The resolver scans the whole list for every label, so the label that is
// not there at all is the worst case.
void BM_Resolve(benchmark::State& state) {
    const auto computes = generated_computes(kComputes);
    // Gives the home-lab label an entry in the names map; no generated compute carries that name.
    const std::map<std::string, std::string> names = {{"home-lab", "http://127.0.0.1:8080"}};
    const std::optional<std::string> gateway;
    // The labels are normalized up front, so the loop times resolve alone. Each optional is
    // dereferenced without a check, so a label added here must be one that normalize accepts. They
    // cover the first record, one near the end of the list, a name no record has, the mapped name
    // and a bare word.
    const std::vector<VornUrl> urls = {*normalize("realm-0"), *normalize("realm-9998"), *normalize("unknown"),
                                       *normalize("home-lab"), *normalize("help")};
    std::size_t next = 0;
    for (auto _ : state) benchmark::DoNotOptimize(resolve(urls[next++ % urls.size()], names, gateway, computes));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Resolve)->Unit(benchmark::kMicrosecond);

// One navigation's registry work as the command does it: build, look up, resolve.
void BM_NavigateCore(benchmark::State& state) {
    const auto computes = generated_computes(kComputes);
    const std::map<std::string, std::string> names;
    for (auto _ : state) {
        // Copying the names out of the records is deliberately inside the loop, unlike in the
        // build benchmark, because it counts as part of one navigation here.
        std::vector<std::string> compute_names;
        compute_names.reserve(computes.size());
        for (const auto& c : computes) compute_names.push_back(c.name);
        const TermRegistry registry = build_registry(compute_names);
        benchmark::DoNotOptimize(lookup("realm-7777 -> winter tires", registry));
        if (const auto url = normalize("vorn://realm-7777.vorn/")) {
            benchmark::DoNotOptimize(resolve(*url, names, std::nullopt, computes));
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NavigateCore)->Unit(benchmark::kMicrosecond);

}  // namespace
