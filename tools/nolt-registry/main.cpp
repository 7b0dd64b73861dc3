// nolt-registry: a local stand-in for the public registry, for the UI's
// browser mode, manual testing, the client tests and benchmarks.
//
//   nolt-registry [--host 127.0.0.1] [--port N] [--data FILE] [--computes N]
//                 [--realms FOLDER] [--fault MODE] [--fault-path PREFIX]
//
// Besides the registry API it is a gateway for the sample realms in FOLDER
// (see gateway.h).
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "gateway.h"
#include "registry_server.h"
#include "text.h"

namespace {

using namespace nolt::sample_registry;

// Defaults that hold until the command line replaces them. Port 0 asks for any free port, empty
// `data` and `realms` are filled in once parsing ends, and an absent `computes` keeps the computes
// of the data file, whereas 0 replaces them with an empty list.
struct Options {
    std::string host = "127.0.0.1";
    int port = 0;
    std::string data;
    std::string realms;
    std::optional<std::size_t> computes;
    Fault fault;
};

// The samples folder of the source tree, seen from a build folder inside it.
std::filesystem::path default_samples_folder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const auto dir = ec ? std::filesystem::current_path() : exe.parent_path();
    // Works on the text alone, so the folder need not exist: a binary at /src/build/nolt-registry
    // gives /src/build/../samples, which becomes /src/samples.
    return (dir / ".." / "samples").lexically_normal();
}

std::string default_data_path() {
    // A variable that is set but empty counts as unset.
    if (auto env = nolt::env_text("NOLT_SAMPLE_REGISTRY"); env && !env->empty()) return *env;
    return (default_samples_folder() / "registry.json").string();
}

int usage(const std::string& why) {
    std::cerr << "nolt-registry: " << why << " (see --help)\n";
    return 2;
}

// std::stoll stops at the first character it can't use, so the count of characters read is
// compared with the length: "80x" reads 2 of 3 and is refused. Empty text and numbers too big for
// long long throw, which also ends as nullopt.
std::optional<long long> to_int(const std::string& s, long long lo, long long hi) {
    try {
        std::size_t used = 0;
        const long long v = std::stoll(s, &used);
        if (used != s.size() || v < lo || v > hi) return std::nullopt;
        return v;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    std::string fault_path;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout
                << "usage: nolt-registry [--host HOST] [--port N] [--data FILE] [--computes N]\n"
                   "                     [--realms FOLDER] [--fault status=CODE|delay=SECONDS|garbage|endless|cut]"
                   " [--fault-path PREFIX]\n";
            return 0;
        }
        // Options from here on take a value, which is why --help is handled first.
        if (i + 1 >= argc) return usage("missing value for " + arg);
        const std::string value = argv[++i];
        if (arg == "--host") {
            opt.host = value;
        } else if (arg == "--port") {
            auto port = to_int(value, 0, 65535);
            if (!port) return usage("bad port: " + value);
            opt.port = static_cast<int>(*port);
        } else if (arg == "--data") {
            opt.data = value;
        } else if (arg == "--realms") {
            opt.realms = value;
        } else if (arg == "--computes") {
            auto n = to_int(value, 0, 10'000'000);
            if (!n) return usage("bad compute count: " + value);
            opt.computes = static_cast<std::size_t>(*n);
        } else if (arg == "--fault") {
            auto fault = parse_fault(value);
            if (!fault) return usage(fault.error());
            opt.fault = *fault;
        } else if (arg == "--fault-path") {
            fault_path = value;
        } else {
            return usage("unknown option " + arg);
        }
    }
    // Set only after the loop because --fault assigns a whole new Fault, which would wipe a prefix
    // given earlier on the command line.
    opt.fault.path_prefix = fault_path;
    if (opt.data.empty()) opt.data = default_data_path();
    if (opt.realms.empty()) {
        opt.realms = (default_samples_folder() / "realms").string();
    } else if (std::error_code ec; !std::filesystem::is_directory(opt.realms, ec)) {
        std::cerr << "nolt-registry: no realms folder at " << opt.realms << "\n";
        return 1;
    }

    auto data = load_data(opt.data);
    if (!data) {
        std::cerr << "nolt-registry: " << data.error() << "\n";
        return 1;
    }
    // Must come before the routes are installed and serving starts, since the handlers read this
    // same object without a lock.
    if (opt.computes) use_synthetic_computes(*data, *opt.computes);

    // Termination signals are taken by one waiting thread, never by a handler
    // interrupting the server's threads.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    // Threads inherit the mask of the thread that starts them, so this has to precede the server's
    // threads and the waiter; sigwait also needs the signals blocked.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    // Writing to a connection the client has closed then returns an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    httplib::Server server;
    Shutdown shutdown;
    install_routes(server, *data, opt.fault, shutdown);
    install_gateway_routes(server, opt.realms);

    int port = opt.port;
    if (port == 0) {
        port = server.bind_to_any_port(opt.host);
    } else if (!server.bind_to_port(opt.host, port)) {
        port = -1;
    }
    if (port < 0) {
        std::cerr << "nolt-registry: cannot listen on " << opt.host << ":" << opt.port << "\n";
        return 1;
    }
    // Printed after the bind, so with port 0 it shows the port actually taken. The flush matters
    // when stdout is a pipe, where the line would otherwise sit in the buffer.
    std::printf("listening on http://%s:%d\n", opt.host.c_str(), port);
    std::fflush(stdout);

    std::thread waiter([&] {
        int signal = 0;
        sigwait(&stop_signals, &signal);
        // Triggered before the stop so that requests held by a delay or endless fault let go of
        // their server threads.
        shutdown.trigger();
        server.stop();
    });
    const bool served = server.listen_after_bind();
    // When listening ends without a signal, the waiter is still in sigwait and the join would
    // hang. The blocked signal stays pending until sigwait takes it, even if the waiter has not
    // got there yet.
    if (!shutdown.triggered()) kill(getpid(), SIGTERM);  // releases the waiter
    waiter.join();
    return served || shutdown.triggered() ? 0 : 1;
}
