// A small stand-in for libFuzzer, for compilers whose sanitizers have no
// fuzzing engine (g++). It links against a target's LLVMFuzzerTestOneInput
// and takes the libFuzzer options and arguments that scripts/fuzz uses:
//
//   target [-max_total_time=S] [-runs=N] [-max_len=N] [-seed=N] [-timeout=S]
//          [-dict=FILE] [-artifact_prefix=P] [-print_final_stats=1]
//          [CORPUS_DIR...] | [INPUT_FILE...]
//
// Coverage comes from -fsanitize-coverage=trace-pc: every basic block of
// the instrumented code reports its address, and pairs of consecutive blocks
// are counted in an edge map. Inputs that reach new edges or new hit counts
// join the corpus (and are saved to the first corpus directory).
//
// The fuzzing runs in a child process. The input under test is mirrored in
// shared memory, so whatever kills the child (a sanitizer report, abort,
// a signal, an exit-time leak check, a hang past -timeout) the parent can
// still save the exact input as crash-, leak- or timeout-<hash>. Leaks are
// only found by the exit-time check, so a leak- file holds the last input
// run, not necessarily the one that leaked: replay the corpus to find it.
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// Runs a target function over given files, or over inputs mutated from a growing corpus, and keeps
// the inputs that show new coverage. The parent parses options, maps memory shared with the child
// and forks; the child does the fuzzing while the parent polls it. Before each run the child
// publishes the input and a start time there, so the parent can kill a run that takes too long and
// write out the last input after the child dies. Coverage travels from the instrumentation
// callback through a global edge map that is cleared before each run and merged after it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Weak, so a target may leave it out; the symbol's address is then null, which main tests before
// calling.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Must stay a power of two for the index mask in the callback and a multiple of eight for the word
// scan in merge_coverage. At 65,536 it also matches the 16-bit block hashes.
constexpr std::size_t kMapSize = 1 << 16;
// Hit counts for the current input only; what earlier inputs reached is remembered in
// Fuzzer::virgin_.
std::array<std::uint8_t, kMapSize> g_edges{};
std::uintptr_t g_previous_block = 0;
// True only while the target function runs, so blocks executed by the driver or by target
// initialization do not count as coverage.
bool g_collecting = false;

}  // namespace

// Called by the instrumentation at every basic block of the code under test.
extern "C" __attribute__((no_sanitize_coverage, no_sanitize("address,undefined"))) void __sanitizer_cov_trace_pc() {
    if (!g_collecting) return;
    // The return address lies in the block that made the call, so it serves as that block's
    // identity.
    auto block = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0));
    // Mixes the address and keeps its top 16 bits, which spreads neighbouring blocks over the map.
    // Two edges can still share a slot, so the coverage figure is an approximation.
    block = (block ^ (block >> 17)) * 0x9E3779B97F4A7C15ull;
    block >>= 48;
    ++g_edges[(block ^ g_previous_block) & (kMapSize - 1)];
    // The shift gives an edge a direction. With block hashes 0x10 and 0x20, going from the first
    // to the second marks slot 0x28 and going back marks slot 0x00; without the shift both would
    // land on 0x30. It also keeps a block that repeats itself from always hitting slot 0.
    g_previous_block = block >> 1;
}

namespace {

// Settings from the command line, parsed before the fork so both processes hold the same values.
// The timeout is in seconds and applies to a single input, while max_total_time covers the whole
// session.
struct Options {
    double max_total_time = 0;  // seconds; 0: no limit
    long long runs = -1;        // -1: no limit
    std::size_t max_len = 4096;
    std::uint64_t seed = 0;
    double timeout = 1200;
    std::string dict;
    std::string artifact_prefix = "./";
    std::vector<std::string> paths;
};

// The only channel between the two processes. The child writes and the parent reads, hence the
// atomics; the plain input bytes are read by the parent only after it has reaped the child. It is
// placed in a mapping larger than the struct, so that input can hold max_len bytes.
struct Shared {
    std::atomic<std::uint64_t> executions;
    std::atomic<std::uint64_t> new_units;
    std::atomic<std::int64_t> run_started_ms;  // 0 while no input runs
    std::atomic<int> finished;                 // set once the work is over, before exit checks
    std::atomic<std::uint32_t> input_size;
    std::uint8_t input[1];  // max_len bytes follow
};

// A steady clock, so changes to the system time cannot trigger or delay a timeout. Parent and
// child read the same clock, which lets the parent subtract a start time the child stored.
std::int64_t now_ms() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::optional<Options> parse_options(int argc, char** argv) {
    Options o;
    // Without -seed each session starts from the clock. The seed is printed at the start so that
    // it can be passed back in.
    o.seed = static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!arg.starts_with("-")) {
            o.paths.emplace_back(arg);
            continue;
        }
        // Splits "-runs=100" into the name "runs" and the value "100". An option without '=' gets
        // an empty value, which the number conversions reject by throwing.
        const auto eq = arg.find('=');
        const std::string_view name = arg.substr(1, eq == std::string_view::npos ? arg.npos : eq - 1);
        const std::string value(eq == std::string_view::npos ? "" : arg.substr(eq + 1));
        try {
            // The options print_final_stats, close_fd_mask and rss_limit_mb are accepted without a
            // warning and change nothing; the statistics are printed either way. A max_len of 0 is
            // raised to 1.
            if (name == "max_total_time")
                o.max_total_time = std::stod(value);
            else if (name == "runs")
                o.runs = std::stoll(value);
            else if (name == "max_len")
                o.max_len = std::max<std::size_t>(1, std::stoull(value));
            else if (name == "seed")
                o.seed = std::stoull(value);
            else if (name == "timeout")
                o.timeout = std::stod(value);
            else if (name == "dict")
                o.dict = value;
            else if (name == "artifact_prefix")
                o.artifact_prefix = value;
            else if (name == "print_final_stats" || name == "close_fd_mask" || name == "rss_limit_mb") {
            } else
                std::fprintf(stderr, "WARNING: unknown option %s ignored\n", argv[i]);
        } catch (const std::exception&) {
            std::fprintf(stderr, "ERROR: bad value in %s\n", argv[i]);
            return std::nullopt;
        }
    }
    return o;
}

// Returns nothing when the file cannot be opened, and an empty vector when it is empty, so callers
// can tell the two apart.
std::optional<Bytes> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Names a file after its content, so saving the same bytes twice gives the same name. The text is
// 16 hex digits plus the terminator; an empty input gives cbf29ce484222325, the untouched starting
// value.
std::string hash_name(const std::uint8_t* data, std::size_t size) {
    std::uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a
    for (std::size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 0x100000001b3ull;
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// Dictionary lines as libFuzzer and AFL write them: name="value" or "value",
// with \\, \" and \xNN escapes.
std::vector<Bytes> read_dictionary(const std::string& path) {
    std::vector<Bytes> tokens;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // Takes everything between the first and the last quote on the line, so a name in front is
        // ignored. With a single quote both positions are equal and the line is skipped.
        const auto open = line.find('"');
        const auto close = line.rfind('"');
        if (line.empty() || line[0] == '#' || open == std::string::npos || close <= open) continue;
        Bytes token;
        for (std::size_t i = open + 1; i < close; ++i) {
            if (line[i] == '\\' && i + 1 < close) {
                // The bound makes sure both hex digits come before the closing quote. For "\x41b"
                // the digits 41 become one byte, the index skips past them, and b follows as the
                // second byte.
                if (line[i + 1] == 'x' && i + 3 < close) {
                    token.push_back(static_cast<std::uint8_t>(std::stoi(line.substr(i + 2, 2), nullptr, 16)));
                    i += 3;
                } else {
                    // Any other escaped character stands for itself, which covers the backslash
                    // and the quote.
                    token.push_back(static_cast<std::uint8_t>(line[++i]));
                }
            } else {
                token.push_back(static_cast<std::uint8_t>(line[i]));
            }
        }
        if (!token.empty()) tokens.push_back(std::move(token));
    }
    return tokens;
}

// The fuzzing loop and its state, used only in the child. It keeps references to the options and
// the shared block, so both must outlive it; main owns them.
class Fuzzer {
public:
    Fuzzer(const Options& options, Shared& shared) : options_(options), shared_(shared), rng_(options.seed) {
        // Set bits mean "not seen yet", so each slot starts with all eight count buckets open.
        virgin_.fill(0xFF);
        if (!options.dict.empty()) dictionary_ = read_dictionary(options.dict);
    }

    int run() {
        std::vector<fs::path> dirs;
        std::vector<fs::path> files;
        for (const auto& p : options_.paths) (fs::is_directory(p) ? dirs : files).emplace_back(p);
        // A single argument that is not a directory switches to replay: the files run once each
        // and any directories are ignored.
        if (!files.empty()) return replay(files);
        // Only the first directory receives new units; the others are just read.
        if (!dirs.empty()) output_dir_ = dirs.front();

        std::fprintf(stderr, "INFO: Seed: %llu\n", static_cast<unsigned long long>(options_.seed));
        if (!dictionary_.empty()) std::fprintf(stderr, "INFO: %zu dictionary entries\n", dictionary_.size());
        // Taken before the seeds are loaded, so the time they need counts towards max_total_time.
        started_ms_ = now_ms();
        load_seeds(dirs);
        std::fprintf(stderr, "#%llu\tINITED cov: %zu corp: %zu\n", executions(), coverage_, corpus_.size());

        Bytes unit;
        std::uint64_t next_pulse = 1024;
        while (!out_of_budget()) {
            // Copies the chosen unit, so mutation leaves the corpus entry intact. load_seeds
            // guarantees at least one entry, which pick needs.
            unit = corpus_[pick(corpus_.size())];
            mutate(unit);
            ++mutation_runs_;
            if (execute(unit)) {
                add_to_corpus(unit, true);
                std::fprintf(stderr, "#%llu\tNEW    cov: %zu corp: %zu len: %zu\n", executions(), coverage_,
                             corpus_.size(), unit.size());
            }
            if (executions() >= next_pulse) {
                // Doubling the interval keeps the log short in long sessions: after 1,024 runs,
                // then 2,048, then 4,096.
                next_pulse *= 2;
                std::fprintf(stderr, "#%llu\tpulse  cov: %zu corp: %zu exec/s: %llu\n", executions(), coverage_,
                             corpus_.size(), executions_per_second());
            }
        }
        std::fprintf(stderr, "#%llu\tDONE   cov: %zu corp: %zu exec/s: %llu\n", executions(), coverage_, corpus_.size(),
                     executions_per_second());
        return 0;
    }

private:
    unsigned long long executions() const { return shared_.executions.load(); }

    unsigned long long executions_per_second() const {
        const double seconds = static_cast<double>(now_ms() - started_ms_) / 1000.0;
        return seconds > 0 ? static_cast<unsigned long long>(static_cast<double>(executions()) / seconds) : 0;
    }

    // Checked between inputs, so a running input is never cut short here. The run limit counts
    // mutated inputs only: with -runs=0 the seeds still run and then the session ends.
    bool out_of_budget() const {
        if (options_.runs >= 0 && mutation_runs_ >= static_cast<std::uint64_t>(options_.runs)) return true;
        return options_.max_total_time > 0 &&
               static_cast<double>(now_ms() - started_ms_) >= options_.max_total_time * 1000.0;
    }

    // Returns an index from 0 to n - 1. The argument must not be zero, so callers guard empty
    // inputs or pass n + 1.
    std::size_t pick(std::size_t n) { return static_cast<std::size_t>(rng_() % n); }

    // Uses the same execute as fuzzing, so a file that kills the child is reported and saved in
    // the same way. The coverage result is ignored.
    int replay(const std::vector<fs::path>& files) {
        for (const auto& file : files) {
            const auto bytes = read_bytes(file);
            if (!bytes) {
                std::fprintf(stderr, "ERROR: cannot read %s\n", file.c_str());
                return 1;
            }
            std::fprintf(stderr, "Running: %s\n", file.c_str());
            execute(*bytes);
            std::fprintf(stderr, "Executed %s\n", file.c_str());
        }
        return 0;
    }

    void load_seeds(const std::vector<fs::path>& dirs) {
        std::vector<Bytes> seeds;
        for (const auto& dir : dirs) {
            // With the error code, a directory that cannot be opened yields no entries instead of
            // throwing.
            std::error_code ec;
            for (const auto& entry : fs::recursive_directory_iterator(dir, ec)) {
                if (!entry.is_regular_file()) continue;
                if (auto bytes = read_bytes(entry.path())) {
                    if (bytes->size() > options_.max_len) bytes->resize(options_.max_len);
                    seeds.push_back(std::move(*bytes));
                }
            }
        }
        seeds.emplace_back();  // the empty input is always tried
        // Shortest first, so a small seed claims its coverage before a larger one, which is then
        // kept only if it adds something. Short units are cheaper to run and mutate.
        std::sort(seeds.begin(), seeds.end(), [](const Bytes& a, const Bytes& b) { return a.size() < b.size(); });
        for (const auto& seed : seeds) {
            // The first seed is kept even if it shows no coverage, because an empty corpus would
            // leave the main loop nothing to pick from. Seeds are not written back to disk.
            if (execute(seed) || corpus_.empty()) add_to_corpus(seed, false);
        }
    }

    void add_to_corpus(const Bytes& unit, bool save) {
        corpus_.push_back(unit);
        // Counts finds even when there is no output directory and they stay in memory only.
        if (save) shared_.new_units.fetch_add(1);
        if (save && !output_dir_.empty()) {
            std::ofstream out(output_dir_ / hash_name(unit.data(), unit.size()), std::ios::binary);
            out.write(reinterpret_cast<const char*>(unit.data()), static_cast<std::streamsize>(unit.size()));
        }
    }

    // Runs one input; true when it reached an edge, or an edge count bucket, never seen before.
    bool execute(const Bytes& unit) {
        // An exactly sized heap copy, so reads past the end are caught.
        const std::size_t size = std::min(unit.size(), options_.max_len);
        // At least one byte is allocated, so the target gets a valid pointer even for an empty
        // input.
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[size == 0 ? 1 : size]);
        if (size > 0) {
            std::memcpy(copy.get(), unit.data(), size);
            // The copy in shared memory must be complete before the target runs, since the child
            // may not survive the call. Its size follows below; for an empty input the old bytes
            // remain, but size 0 keeps them from being read.
            std::memcpy(shared_.input, unit.data(), size);
        }
        shared_.input_size.store(static_cast<std::uint32_t>(size));

        // Clears the map and the previous block, so the result depends on this input and not on
        // the one before.
        g_edges.fill(0);
        g_previous_block = 0;
        // A nonzero start time arms the parent's timeout check, and the zero stored after the call
        // disarms it.
        shared_.run_started_ms.store(now_ms());
        g_collecting = true;
        LLVMFuzzerTestOneInput(copy.get(), size);
        g_collecting = false;
        shared_.run_started_ms.store(0);
        // Counted after the target returns, so an input that kills the child is not in the total.
        shared_.executions.fetch_add(1);
        return merge_coverage();
    }

    // Reduces a hit count to one bit, so small changes in loop length do not count as new: 5 and 6
    // hits both give 8, while going from 7 to 8 hits moves from bit 8 to bit 16. The count must be
    // at least 1, because the first branch shifts by count - 1; merge_coverage skips zeros.
    static std::uint8_t bucket(std::uint8_t count) {
        if (count <= 3) return static_cast<std::uint8_t>(1u << (count - 1));
        if (count <= 7) return 8;
        if (count <= 15) return 16;
        if (count <= 31) return 32;
        if (count <= 127) return 64;
        return 128;
    }

    bool merge_coverage() {
        bool fresh = false;
        // Most of the map stays zero; skip it eight bytes at a time.
        for (std::size_t word = 0; word < kMapSize; word += 8) {
            std::uint64_t any;
            // Copying into an integer reads eight counters at once without breaking alignment or
            // aliasing rules.
            std::memcpy(&any, &g_edges[word], sizeof any);
            if (any == 0) continue;
            for (std::size_t i = word; i < word + 8; ++i) {
                if (g_edges[i] == 0) continue;
                const std::uint8_t b = bucket(g_edges[i]);
                if (virgin_[i] & b) {
                    // Only the first hit on a slot raises coverage_; later buckets just make the
                    // input fresh. A first count of 1 turns 0xFF into 0xFE and adds one, and a
                    // later count of 5 clears bit 8, giving 0xF6, with no change to the total.
                    if (virgin_[i] == 0xFF) ++coverage_;
                    virgin_[i] &= static_cast<std::uint8_t>(~b);
                    fresh = true;
                }
            }
        }
        return fresh;
    }

    std::uint8_t interesting_byte() {
        static constexpr char kBytes[] = " \t/:.?#&=%+-_>'\",;!@~\x00\x7f\x80\xbf\xc3\xe2\xe3\xf0\xff";
        // The table contains a zero byte, so its length must come from sizeof and not from a
        // string function; the minus one drops the literal's terminator.
        return static_cast<std::uint8_t>(kBytes[pick(sizeof kBytes - 1)]);
    }

    // The position may equal the size, which appends. The piece must not be a range of the same
    // vector, because inserting may move its storage; callers pass a separate copy.
    void insert(Bytes& unit, std::size_t at, const Bytes& piece) {
        unit.insert(unit.begin() + static_cast<std::ptrdiff_t>(at), piece.begin(), piece.end());
    }

    void mutate(Bytes& unit) {
        // Applies one to four changes in a row, so an input can move several steps from its parent
        // in one run. The length is read again each round because earlier changes may have altered
        // it.
        const int rounds = 1 + static_cast<int>(pick(4));
        for (int r = 0; r < rounds; ++r) {
            const std::size_t n = unit.size();
            switch (pick(9)) {
                case 0:  // flip a bit
                    if (n) unit[pick(n)] ^= static_cast<std::uint8_t>(1u << pick(8));
                    break;
                case 1:  // replace a byte
                    if (n) unit[pick(n)] = pick(2) ? interesting_byte() : static_cast<std::uint8_t>(rng_());
                    break;
                case 2:  // insert a byte
                    unit.insert(unit.begin() + static_cast<std::ptrdiff_t>(pick(n + 1)),
                                pick(2) ? interesting_byte() : static_cast<std::uint8_t>(rng_()));
                    break;
                case 3:  // erase a range
                    if (n) {
                        const std::size_t at = pick(n);
                        // Limits the range to what remains: with 10 bytes and a start at 7, the
                        // length is 1 to 3, so the erase never runs past the end.
                        const std::size_t len = 1 + pick(std::min<std::size_t>(n - at, 8));
                        unit.erase(unit.begin() + static_cast<std::ptrdiff_t>(at),
                                   unit.begin() + static_cast<std::ptrdiff_t>(at + len));
                    }
                    break;
                case 4:  // copy a range of itself elsewhere
                    if (n) {
                        const std::size_t from = pick(n);
                        const std::size_t len = 1 + pick(std::min<std::size_t>(n - from, 16));
                        const Bytes piece(unit.begin() + static_cast<std::ptrdiff_t>(from),
                                          unit.begin() + static_cast<std::ptrdiff_t>(from + len));
                        insert(unit, pick(n + 1), piece);
                    }
                    break;
                case 5:  // splice in a piece of another corpus unit
                {
                    // A reference is enough, since the unit being mutated is a copy outside the
                    // corpus and the corpus does not grow during mutation.
                    const Bytes& other = corpus_[pick(corpus_.size())];
                    if (!other.empty()) {
                        const std::size_t from = pick(other.size());
                        const std::size_t len = 1 + pick(other.size() - from);
                        insert(unit, pick(n + 1),
                               Bytes(other.begin() + static_cast<std::ptrdiff_t>(from),
                                     other.begin() + static_cast<std::ptrdiff_t>(from + len)));
                    }
                    break;
                }
                // Two of the nine choices lead here, so tokens come up twice as often as any other
                // single change. Without a dictionary such a round does nothing.
                case 6:  // a dictionary token, inserted or written over
                case 7:
                    if (!dictionary_.empty()) {
                        const Bytes& token = dictionary_[pick(dictionary_.size())];
                        const std::size_t at = pick(n + 1);
                        // Writes over existing bytes only if the whole token fits. In a 5-byte
                        // unit, a 3-byte token at position 3 would end at 6, so it is inserted
                        // instead.
                        if (pick(2) || at + token.size() > n) {
                            insert(unit, at, token);
                        } else {
                            std::copy(token.begin(), token.end(), unit.begin() + static_cast<std::ptrdiff_t>(at));
                        }
                    }
                    break;
                default:  // truncate
                    // The new length is 0 to n - 1, so this always shortens the unit and may empty
                    // it.
                    if (n) unit.resize(pick(n));
                    break;
            }
        }
        // Insertions can exceed the limit, and execute would run only the first max_len bytes.
        // Cutting here keeps the unit that is saved identical to the one that ran.
        if (unit.size() > options_.max_len) unit.resize(options_.max_len);
    }

    const Options& options_;
    Shared& shared_;
    std::mt19937_64 rng_;
    // One byte per edge slot; a cleared bit means that count bucket has been seen. Bits are never
    // set again, so coverage only grows.
    std::array<std::uint8_t, kMapSize> virgin_{};
    std::vector<Bytes> corpus_;
    std::vector<Bytes> dictionary_;
    // Stays empty when no directory was given, and add_to_corpus then writes no files.
    fs::path output_dir_;
    std::size_t coverage_ = 0;
    std::uint64_t mutation_runs_ = 0;
    std::int64_t started_ms_ = 0;
};

// Prints short inputs with the same escapes that read_dictionary understands, so a newline appears
// as \x0a. Inputs over 512 bytes are left to the saved file.
void print_input(const std::uint8_t* data, std::size_t size) {
    if (size > 512) return;
    std::fprintf(stderr, "Input (%zu bytes): \"", size);
    for (std::size_t i = 0; i < size; ++i) {
        const auto c = data[i];
        if (c == '"' || c == '\\')
            std::fprintf(stderr, "\\%c", c);
        else if (c >= 0x20 && c < 0x7f)
            std::fputc(c, stderr);
        else
            std::fprintf(stderr, "\\x%02x", c);
    }
    std::fprintf(stderr, "\"\n");
}

// Waits for the child in the parent, enforces the per-input timeout, then reports the outcome and
// the statistics. It returns the exit code for the whole program.
int supervise(const Options& options, Shared& shared, pid_t child, std::int64_t started_ms) {
    int status = 0;
    bool timed_out = false;
    while (true) {
        // Polls without blocking, because a blocking wait would leave no chance to check the
        // timeout. The sleep below sets the pace at about 20 ms, which is also the precision of
        // the timeout.
        const pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (done < 0) {
            std::perror("waitpid");
            return 1;
        }
        const std::int64_t run_started = shared.run_started_ms.load();
        if (!timed_out && run_started != 0 && static_cast<double>(now_ms() - run_started) > options.timeout * 1000.0) {
            // Remembers that the kill came from here, so the signal is reported as a timeout and
            // not as a crash. The loop goes on until the child is reaped, which yields its final
            // status.
            timed_out = true;
            kill(child, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    const double seconds = static_cast<double>(now_ms() - started_ms) / 1000.0;
    const unsigned long long runs = shared.executions.load();
    const bool clean = !timed_out && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    int exit_code = 0;
    if (!clean) {
        // The child sets finished once its work is done, so a failure after that point falls in
        // the exit-time checks and is named a leak; an earlier one is a crash.
        const char* kind = timed_out ? "timeout" : (shared.finished.load() ? "leak" : "crash");
        const std::size_t size = shared.input_size.load();
        // The prefix is used as it stands, so a directory needs its trailing slash: the default
        // gives ./crash- followed by the hash.
        const std::string path = options.artifact_prefix + kind + "-" + hash_name(shared.input, size);
        if (FILE* out = std::fopen(path.c_str(), "wb")) {
            std::fwrite(shared.input, 1, size, out);
            std::fclose(out);
        }
        if (WIFSIGNALED(status) && !timed_out) {
            std::fprintf(stderr, "==nolt-fuzz== the target was killed by signal %d\n", WTERMSIG(status));
        } else if (WIFEXITED(status)) {
            std::fprintf(stderr, "==nolt-fuzz== the target exited with code %d\n", WEXITSTATUS(status));
        }
        std::fprintf(stderr, "==nolt-fuzz== %s: test unit written to %s\n", kind, path.c_str());
        print_input(shared.input, size);
        // Replaces the child's own exit code with a fixed one: 70 for a timeout and 77 for a crash
        // or leak.
        exit_code = timed_out ? 70 : 77;
    }
    std::fprintf(stderr, "Done %llu runs in %.0f second(s)\n", runs, seconds);
    std::fprintf(stderr, "stat::number_of_executed_units: %llu\n", runs);
    std::fprintf(stderr, "stat::average_exec_per_sec:     %llu\n",
                 seconds > 0 ? static_cast<unsigned long long>(static_cast<double>(runs) / seconds) : 0ull);
    std::fprintf(stderr, "stat::new_units_added:         %llu\n",
                 static_cast<unsigned long long>(shared.new_units.load()));
    return exit_code;
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = parse_options(argc, argv);
    if (!options) return 1;

    // Adds max_len bytes behind the struct for the mirrored input; execute never copies more than
    // that.
    const std::size_t shared_size = sizeof(Shared) + options->max_len;
    // A shared anonymous mapping made before the fork is visible to both processes, and its
    // content is still there for the parent after the child has been killed.
    void* memory = mmap(nullptr, shared_size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        std::perror("mmap");
        return 1;
    }
    // Value-initialization sets the counters and flags to zero, which the parent relies on from
    // its first poll: a zero start time means no input is running.
    auto* shared = new (memory) Shared{};
    const std::int64_t started_ms = now_ms();

    // Flushes buffered output first; otherwise the child would inherit a copy of it and could
    // print it a second time.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 1;
    }
    if (child == 0) {
        // Runs in the child, so a failure during initialization is also caught by the parent. The
        // driver's options are already parsed, so changes the target makes to the arguments do not
        // affect them.
        if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
        Fuzzer fuzzer(*options, *shared);
        const int code = fuzzer.run();
        // Must come before the return, since it marks the line between crashes and exit-time
        // failures for the parent.
        shared->finished.store(1);
        // Returning runs the exit-time checks (leaks) of the sanitizers.
        return code;
    }
    return supervise(*options, *shared, child, started_ms);
}
