// Stand-in for libFuzzer's main when the compiler has no -fsanitize=fuzzer
// (GCC): replays every file or directory given, then, with -runs=N, tries N
// random mutations of those inputs. Pair it with -fsanitize=address,undefined.
// The input that makes a target abort is written to ./crash-input.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Collects every input into one corpus, replays it in order, then feeds the target mutated copies
// drawn from a seeded generator. Each input goes through run, which publishes its address in
// current_input for the duration of the call. The signal handlers, installed before anything is
// read, use that pointer to save the bytes being tested.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

const std::string* current_input = nullptr;

// Only async-signal-safe calls here: the process is going down.
extern "C" void save_crash_input(int signal) {
    if (current_input != nullptr) {
        const int fd = ::open("crash-input", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            (void)!::write(fd, current_input->data(), current_input->size());
            ::close(fd);
        }
    }
    // The default action must be back before the raise, or the signal would lead to this handler
    // again instead of ending the process.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void run(const std::string& input) {
    current_input = &input;
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    current_input = nullptr;
}

std::string read_all(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string mutate(std::string input, const std::vector<std::string>& corpus, std::mt19937_64& rng) {
    // Gives 0 to n - 1. The zero case is split off because n - 1 would wrap to the largest size_t.
    const auto pick = [&](std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    static const char* const kTokens[] = {"[", "]", "\"", "'", "=", "\n", "\\", "\\u", ".", "{", "}",
                                          ",", "#", "[names]", "\"\"\"", "'''", "\xc3", "\xff", "1"};
    const int edits = 1 + static_cast<int>(pick(4));
    for (int i = 0; i < edits; ++i) {
        // Drawn again for each edit because the length changes. It may equal the size, so
        // insertions can also append.
        const std::size_t at = pick(input.size() + 1);
        switch (pick(5)) {
            // Flips a single bit: 'a' (0x61) with bit 5 becomes 'A' (0x41).
            case 0: if (!input.empty()) input[pick(input.size())] ^= static_cast<char>(1u << pick(8)); break;
            case 1: input.insert(at, 1, static_cast<char>(pick(256))); break;
            // erase stops at the end of the string, so a count of 8 at offset 4 of 5 bytes removes
            // one.
            case 2: if (at < input.size()) input.erase(at, 1 + pick(8)); break;
            case 3: input.insert(at, kTokens[pick(std::size(kTokens))]); break;
            default: {
                const std::string& other = corpus[pick(corpus.size())];
                const std::size_t from = pick(other.size() + 1);
                input.insert(at, other.substr(from, pick(64)));
            }
        }
    }
    return input;
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGABRT, save_crash_input);
    std::signal(SIGSEGV, save_crash_input);
    long runs = 0;
    unsigned long seed = 1;
    std::vector<std::string> corpus;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("-runs=", 0) == 0) { runs = std::stol(arg.substr(6)); continue; }
        if (arg.rfind("-seed=", 0) == 0) { seed = std::stoul(arg.substr(6)); continue; }
        if (arg.rfind("-", 0) == 0) continue;  // libFuzzer options this driver does not know
        if (std::filesystem::is_directory(arg)) {
            for (const auto& entry : std::filesystem::directory_iterator(arg)) {
                if (entry.is_regular_file()) corpus.push_back(read_all(entry.path()));
            }
        } else {
            corpus.push_back(read_all(arg));
        }
    }
    for (const std::string& input : corpus) run(input);
    // mutate and the draw below both index the corpus, so it needs an entry. Added after the
    // replay, the empty string serves only as a base for mutations.
    if (corpus.empty()) corpus.emplace_back();
    std::mt19937_64 rng(seed);
    for (long i = 0; i < runs; ++i) {
        // The mutated temporary lives until run returns, which keeps current_input valid
        // throughout the call.
        run(mutate(corpus[std::uniform_int_distribution<std::size_t>(0, corpus.size() - 1)(rng)],
                   corpus, rng));
    }
    std::printf("ran %zu corpus inputs and %ld mutations\n", corpus.size(), runs);
    return 0;
}
