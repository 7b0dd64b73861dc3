// Keeping the window's tabs: a save and a load of a session as the window
// writes it (3 tabs) and at its bounds (32 tabs of 50 entries), each beside
// its baseline, the bare work underneath: the same bytes replaced atomically
// without any check, and the same file read and parsed without any check.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "files.h"
#include "json.h"
#include "session_store.h"
#include "test_support.h"

namespace {

using nolt::Json;

// Needs at least one entry per tab: historyIndex is entries - 1 in an unsigned type, which would
// wrap round at zero. With 4 entries it is 3, the last one.
Json session(std::size_t tabs, std::size_t entries) {
    Json out{{"version", nolt::kSessionVersion}, {"active", 0}, {"tabs", Json::array()}};
    for (std::size_t t = 0; t < tabs; ++t) {
        Json history = Json::array();
        for (std::size_t e = 0; e < entries; ++e) {
            // Even entries are a bare name, odd ones a full content object, so both forms are in
            // the text. Four entries give atlas, page-1, atlas, page-3.
            if (e % 2 == 0) {
                history.push_back("atlas");
            } else {
                const std::string url = "http://127.0.0.1:8080/gw/atlas/page-" + std::to_string(e) + ".html";
                history.push_back(Json{{"kind", "content"},
                                       {"label", "atlas"},
                                       {"base", "http://127.0.0.1:8080/gw/atlas/"},
                                       {"gateway", "http://127.0.0.1:8080/gw/"},
                                       {"url", url},
                                       {"display", "vorn://atlas.vorn/page-" + std::to_string(e) + ".html"},
                                       {"title", "Atlas — a small guide to the vorn network"}});
            }
        }
        out["tabs"].push_back(Json{{"title", "Atlas"},
                                   {"displayUrl", "vorn://atlas.vorn/"},
                                   {"input", "atlas"},
                                   {"historyIndex", entries - 1},
                                   {"history", std::move(history)}});
    }
    return out;
}

// Only 3 selects the small session; any other count gets the full one, so a new size needs its own
// text here as well as an Arg below. Both texts are built on the first call, before any timing
// loop starts.
const std::string& text_of(std::size_t tabs) {
    static const std::string small = session(3, 4).dump();
    static const std::string full = session(nolt::kMaxSessionTabs, nolt::kMaxSessionEntries).dump();
    return tabs == 3 ? small : full;
}

// The first pass creates the file in a fresh directory; later passes replace the one already
// there.
void BM_SaveSession(benchmark::State& state) {
    nolt::testing::TempDir dir;
    const auto file = dir.path() / "session.json";
    const std::string& text = text_of(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        if (!nolt::save_session_file(file, text)) state.SkipWithError("save failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// Same text, file name and sizes as BM_SaveSession, so the gap between the two is what saving adds
// to the bare replacement.
void BM_ReplaceFileBaseline(benchmark::State& state) {
    nolt::testing::TempDir dir;
    const auto file = dir.path() / "session.json";
    const std::string& text = text_of(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        if (!nolt::replace_user_file(file, text)) state.SkipWithError("replace failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_LoadSession(benchmark::State& state) {
    nolt::testing::TempDir dir;
    const auto file = dir.path() / "session.json";
    const std::string& text = text_of(static_cast<std::size_t>(state.range(0)));
    // The file is written once, outside the timing. If that fails, the skip also keeps the loop
    // below from running, so no load of a missing file is measured.
    if (!nolt::save_session_file(file, text)) state.SkipWithError("save failed");
    for (auto _ : state) {
        // The clock is read on each pass, so that small cost is part of the measured load.
        auto load = nolt::load_session_file(file, std::chrono::system_clock::now());
        if (!load.session) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(load);
    }
}

void BM_ReadParseBaseline(benchmark::State& state) {
    nolt::testing::TempDir dir;
    const auto file = dir.path() / "session.json";
    const std::string& text = text_of(static_cast<std::size_t>(state.range(0)));
    if (!nolt::replace_user_file(file, text)) state.SkipWithError("replace failed");
    for (auto _ : state) {
        // The file is read again on each pass, as in BM_LoadSession, so the two differ only in
        // what is done with the bytes. A failed read makes value() throw.
        auto parsed = nolt::parse_json(nolt::read_whole_file(file).value());
        benchmark::DoNotOptimize(parsed);
    }
}

// The argument reaches each function as state.range(0) and goes on to text_of. The four share the
// same two sizes so that each result has its baseline at the same size.
BENCHMARK(BM_SaveSession)->Arg(3)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReplaceFileBaseline)->Arg(3)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadSession)->Arg(3)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadParseBaseline)->Arg(3)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
