#pragma once

// The sample registry: the public registry's read API over a JSON data
// file, with injectable faults so clients can be tested against a real
// socket.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <expected>
#include <mutex>
#include <optional>
#include <string>

#include <httplib.h>

#include "json.h"

namespace nolt::sample_registry {

struct Fault {
    enum class Mode { None, Status, Delay, Garbage, Endless, Cut } mode = Mode::None;
    int status = 0;
    std::chrono::milliseconds delay{0};
    // Only paths beginning with this text are affected ("" = every path).
    std::string path_prefix;
};

// Parses "status=CODE", "delay=SECONDS", "garbage", "endless" or "cut".
std::expected<Fault, std::string> parse_fault(const std::string& text);

struct Data {
    Json snapshot;  // served as it is at /api/registry
    Json entities;  // realm -> entity document
};

// Reads and checks the data file: its snapshot must decode as a registry snapshot.
std::expected<Data, std::string> load_data(const std::string& path);

// Replaces the computes with `count` generated ones (for benchmarks).
void use_synthetic_computes(Data& data, std::size_t count);

// Wakes faults that hold a connection (delay, endless) when shutting down.
class Shutdown {
public:
    void trigger();
    bool triggered() const { return done_.load(); }
    // Waits up to `d`; false when shutdown came first.
    bool sleep_for(std::chrono::milliseconds d);

private:
    std::atomic<bool> done_{false};
    std::mutex mutex_;
    std::condition_variable cv_;
};

void install_routes(httplib::Server& server, const Data& data, const Fault& fault, Shutdown& shutdown);

}  // namespace nolt::sample_registry
