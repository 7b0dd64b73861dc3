// The command surface, fed the way the page feeds it: command names and
// argument bytes go through the one CommandHandler the window and nolt-cli
// use, the argument text read by the same JSON helper as the bridge.
// Synchronous commands answer inline; asynchronous ones run on a worker
// pool, as in the window. The registry is a closed port on loopback, the
// home directory a fresh temporary folder for every input, and "Open
// folder" opens nothing.
//
// Input: up to four calls, each a name and its argument text, one per line:
//
//   light_wallet_save\n{"json":"[1e400]"}\nlist_names\n{}\n
//
// Besides crashes and sanitizer reports, the target stops on:
// - an exception a command let escape: the handler contains it, but it is a
//   bug all the same;
// - a call answered twice or never, or a synchronous call answered late;
// - a refusal of the wrong kind for the name (unknown vs known command).
//
// With NOLT_FUZZ_SEED_DIR set, initialisation writes one seed per command of
// the table there (scripts/fuzz points it at the corpus), so the seeds
// follow the table as it grows.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "worker_pool.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxCalls = 4;

[[noreturn]] void fail(std::string_view what, std::string_view command) {
    std::fprintf(stderr, "==nolt-fuzz== %.*s: %.*s\n", static_cast<int>(what.size()), what.data(),
                 static_cast<int>(command.size()), command.data());
    std::abort();
}

struct Surface {
    fs::path home;
    std::unique_ptr<nolt::WorkerPool> pool = nolt::WorkerPool::start().value();
    nolt::CommandHandler handler;

    explicit Surface(fs::path home_dir)
        : home(std::move(home_dir)),
          handler([this](std::function<void()> task) { pool->post(std::move(task)); },
                  nolt::PlatformServices{
                      .open_folder = [](const std::string&) -> std::expected<void, std::string> { return {}; },
                      .report_fault =
                          [](std::string_view command, std::string_view what) {
                              std::fprintf(stderr, "==nolt-fuzz== exception: %.*s\n", static_cast<int>(what.size()),
                                           what.data());
                              fail("a command threw", command);
                          },
                  }) {}
};

Surface* g_surface = nullptr;

fs::path make_home() {
    // Memory-backed when the system has it: the wallet and the names file
    // are flushed to disk on every save.
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "nolt-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return pattern;
}

// A plausible argument object for a command: every key it takes, well typed.
nolt::Json sample_args(const nolt::CommandSpec& spec) {
    nolt::Json args = nolt::Json::object();
    for (const nolt::ArgSpec& arg : spec.args) {
        if (arg.type == nolt::ArgType::Boolean) {
            args[std::string(arg.key)] = true;
        } else {
            args[std::string(arg.key)] = spec.name == "light_wallet_save" ? "{\"version\":2}" : "garage";
        }
    }
    return args;
}

void write_table_seeds(const fs::path& dir) {
    std::error_code error;
    fs::create_directories(dir, error);
    for (const nolt::CommandSpec& spec : nolt::command_table()) {
        const std::string name(spec.name);
        std::ofstream(dir / ("table-" + name)) << name << '\n' << sample_args(spec).dump() << '\n';
        std::ofstream(dir / ("table-" + name + "-bare")) << name << "\n{}\n";
    }
}

void run_call(const Surface& surface, std::string_view name, std::string_view args_text) {
    // As the bridge does it: text that is not JSON is refused before any command.
    auto args = nolt::parse_json(args_text.empty() ? std::string_view("{}") : args_text);
    if (!args) return;

    struct Answer {
        std::promise<nolt::CallResult> promise;
        std::atomic<int> count{0};
    };
    auto answer = std::make_shared<Answer>();
    auto future = answer->promise.get_future();
    surface.handler.call(name, *args, [answer, name = std::string(name)](nolt::CallResult result) {
        if (answer->count.fetch_add(1) != 0) fail("a call was answered twice", name);
        answer->promise.set_value(std::move(result));
    });
    const auto mode = surface.handler.mode_of(name);
    if (mode != nolt::CommandMode::Async && answer->count.load() != 1) {
        fail("a synchronous call or a refusal was not answered inline", name);
    }
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        fail("a call was never answered", name);
    }
    const nolt::CallResult result = future.get();
    if (!result) {
        const bool unknown = result.error().kind == nolt::CallErrorKind::UnknownCommand;
        if (unknown != !mode.has_value()) fail("a refusal of the wrong kind", name);
        return;
    }
    // What the bridge sends back to the page.
    [[maybe_unused]] const std::string reply = nolt::dump(*result);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const fs::path home = make_home();
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("VORN_SITE_URL");
    ::unsetenv("VORN_GATEWAY_URL");
    // Nothing listens on port 1: every registry call fails at once.
    ::setenv("VORN_REGISTRY_URL", "http://127.0.0.1:1", 1);
    if (const char* seeds = std::getenv("NOLT_FUZZ_SEED_DIR"); seeds != nullptr && *seeds != '\0') {
        write_table_seeds(seeds);
    }
    g_surface = new Surface(home);  // lives as long as the process
    std::atexit([] {
        std::error_code error;
        fs::remove_all(g_surface->home, error);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Every input starts from an empty home, so a crash replays alone.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(g_surface->home, error)) fs::remove_all(entry.path(), error);

    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (std::size_t call = 0; call < kMaxCalls && !rest.empty(); ++call) {
        const std::size_t name_end = rest.find('\n');
        const std::string_view name = rest.substr(0, name_end);
        rest = name_end == std::string_view::npos ? std::string_view() : rest.substr(name_end + 1);
        const std::size_t args_end = rest.find('\n');
        const std::string_view args = rest.substr(0, args_end);
        rest = args_end == std::string_view::npos ? std::string_view() : rest.substr(args_end + 1);
        run_call(*g_surface, name, args);
    }
    return 0;
}
