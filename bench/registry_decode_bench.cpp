// Decoding a large registry snapshot straight into records, against parsing
// the same bytes into a generic JSON tree (what decoding would cost if it
// went through a tree first). The decoder should be no slower than the tree.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "registry.h"

namespace {

// The text is built once, on the first call, and kept in a function-local static, so the
// benchmarks all read the same bytes. Each one fetches it before its timing loop, which keeps the
// cost of building and dumping the document out of the results.
const std::string& snapshot_body() {
    static const std::string body = [] {
        nolt::Json doc = nolt::Json::object();
        doc["registry"] = "bench";
        doc["phase"] = "2";
        doc["updatedAt"] = "2026-12-14T05:00:00Z";
        doc["peers"] = nolt::Json::array();
        doc["nodes"] = nolt::Json::array();
        // Ids run from node-0 to node-199, the same range that i % 200 gives for nodeId below, so
        // each compute names a node in this list. Change the two numbers together.
        for (int i = 0; i < 200; ++i) {
            doc["nodes"].push_back({{"id", "node-" + std::to_string(i)},
                                    {"label", "Node " + std::to_string(i)},
                                    {"class", "cpu"},
                                    {"region", "eu-west"},
                                    {"status", "online"},
                                    {"role", "worker"},
                                    {"lat", 52.37 + i * 0.01},
                                    {"lng", 4.9 - i * 0.01}});
        }
        doc["stats"] = {{"registered", 10200}, {"registeredNodes", 200}, {"registeredComputes", 10000}};
        doc["computes"] = nolt::Json::array();
        for (int i = 0; i < 10000; ++i) {
            // The remainders vary the values from record to record. Compute 10, for instance, is
            // private, cpu, on node-10, with image suffix 3, 2 replicas, 1 free slot and status
            // available.
            doc["computes"].push_back({{"id", "cmp-" + std::to_string(i)},
                                       {"name", "compute" + std::to_string(i)},
                                       {"nodeId", "node-" + std::to_string(i % 200)},
                                       {"label", "Synthetic compute number " + std::to_string(i)},
                                       {"image", "vorn/search-index-with-words:" + std::to_string(i % 7)},
                                       {"visibility", i % 5 == 0 ? "private" : "public"},
                                       {"class", i % 2 ? "gpu" : "cpu"},
                                       {"backend", "docker"},
                                       {"replicas", i % 4},
                                       {"freeSlots", i % 3},
                                       {"status", i % 3 ? "available" : "busy"},
                                       {"lastSeen", "2026-12-14T04:59:59Z"},
                                       {"owner", {{"team", "bench"}, {"tags", {"a", "b"}}}}});
        }
        doc["computeStats"] = {{"total", 10000}};
        doc["computeAvailableMs"] = 1765688400000ull;
        return doc.dump();
    }();
    return body;
}

void BM_RegistryDecode(benchmark::State& state) {
    const std::string& body = snapshot_body();
    for (auto _ : state) {
        auto snapshot = nolt::decode_registry_snapshot(body);
        // The count must match the 10000 records built above. Checking it on each pass means a
        // decode that fails or loses computes is reported as an error, not as a fast time.
        if (!snapshot || snapshot->computes.size() != 10000) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(snapshot);
    }
    // Iterations times body size gives a bytes-per-second rate, comparable with the other
    // benchmarks over this body.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
    // Decimal megabytes: a body of 3,500,000 bytes would show as 3.5.
    state.counters["body_MB"] = static_cast<double>(body.size()) / 1e6;
}
BENCHMARK(BM_RegistryDecode)->Unit(benchmark::kMillisecond);

// The commands' path: decoded with the lists written straight to text, then
// put together as the answer's JSON text.
void BM_RegistryDecodeToText(benchmark::State& state) {
    const std::string& body = snapshot_body();
    for (auto _ : state) {
        auto compact = nolt::decode_compact_snapshot(body);
        if (!compact) state.SkipWithError("decode failed");
        // The compact snapshot is given up to the encoder. That is fine here because each pass
        // decodes a new one.
        std::string text = nolt::encode(std::move(*compact));
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_RegistryDecodeToText)->Unit(benchmark::kMillisecond);

// What navigate reads of a snapshot: every record checked, one compute kept.
void BM_RegistrySelectOne(benchmark::State& state) {
    const std::string& body = snapshot_body();
    // The match is on the whole name, so compute70 and compute7000 are refused and exactly one
    // record is kept. It is built outside the loop and so is not timed.
    const nolt::ComputeFilter keep = [](std::string_view name) { return name == "compute7"; };
    for (auto _ : state) {
        auto selection = nolt::select_computes(body, nolt::RegistryDocument::Snapshot, keep);
        // One record kept but 10000 counted shows that the selection went through the whole list
        // and did not stop at the match.
        if (!selection || selection->kept.size() != 1 || selection->total != 10000)
            state.SkipWithError("select failed");
        benchmark::DoNotOptimize(selection);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_RegistrySelectOne)->Unit(benchmark::kMillisecond);

// The baseline for the decoders above: a tree node for each value, with no registry record made
// from it.
void BM_JsonDomParse(benchmark::State& state) {
    const std::string& body = snapshot_body();
    for (auto _ : state) {
        auto tree = nlohmann::json::parse(body);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_JsonDomParse)->Unit(benchmark::kMillisecond);

// Both in one loop, so the ratio comes from the same run and machine state.
void BM_DecodeToDomRatio(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::string& body = snapshot_body();
    // Both sums must start at zero, which the empty braces ensure; a plain declaration would leave
    // them indeterminate.
    Clock::duration decode{}, dom{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        auto snapshot = nolt::decode_registry_snapshot(body);
        benchmark::DoNotOptimize(snapshot);
        // This one reading ends the decode and starts the parse, so no time falls between the two.
        // The snapshot and the tree are both destroyed after t2, at the end of the pass, so
        // freeing them counts in the benchmark's own time but not in the ratio.
        const auto t1 = Clock::now();
        auto tree = nlohmann::json::parse(body);
        benchmark::DoNotOptimize(tree);
        const auto t2 = Clock::now();
        decode += t1 - t0;
        dom += t2 - t1;
    }
    // A ratio of total times, not a mean of ratios per pass. Totals of 20 ms decoding and 80 ms
    // parsing give 0.25; below 1 the decoder is the faster.
    state.counters["ratio"] =
        std::chrono::duration<double>(decode).count() / std::chrono::duration<double>(dom).count();
}
BENCHMARK(BM_DecodeToDomRatio)->Unit(benchmark::kMillisecond);

}  // namespace
