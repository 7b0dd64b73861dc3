// Registry commands as the window runs them (command handler, worker pool,
// network engine): calls hanging on a silent registry hold up nothing else,
// not even a thread, and a cancel ends them all at once with the engine's
// text.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commands.h"
#include "http.h"
#include "loopback_http.h"
#include "test_support.h"
#include "worker_pool.h"

namespace nolt {
namespace {

using namespace std::chrono_literals;
using testing::Connection;
using testing::LoopbackServer;
using testing::RecordedRequest;
using testing::ScopedEnv;

constexpr std::size_t kHanging = 20;
// What a call may lose to 20 others hanging. The floor it is measured
// against is taken in the same run, so a slow machine slows both.
constexpr auto kAllowedDelay = 50ms;

class Replies {
public:
    Reply slot() {
        return [this](CallResult result) {
            std::lock_guard lock(mutex_);
            results_.push_back(std::move(result));
            arrived_.notify_all();
        };
    }
    std::vector<CallResult> wait_for(std::size_t count, std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        arrived_.wait_for(lock, limit, [&] { return results_.size() >= count; });
        return results_;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<CallResult> results_;
};

// The best of a few runs: scheduling noise only ever adds time.
std::chrono::microseconds fastest_call(const CommandHandler& handler, std::string_view command) {
    auto best = std::chrono::microseconds::max();
    for (int run = 0; run < 5; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const CallResult result = handler.call_and_wait(command, Json::object());
        const auto took =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        EXPECT_TRUE(result.has_value()) << result.error().message;
        best = std::min(best, took);
    }
    return best;
}

TEST(RegistryConcurrency, HangingCallsDoNotDelayOneToAHealthyRegistry) {
    LoopbackServer silent([](const RecordedRequest&, Connection& c) { c.hold(); });
    LoopbackServer healthy([](const RecordedRequest&, Connection& c) {
        c.respond(
            200,
            R"({"computes":[{"id":"c1","name":"garage","nodeId":"n1","image":"i","visibility":"public","class":"cpu","status":"available"}]})");
    });
    auto pool = WorkerPool::start();
    ASSERT_TRUE(pool) << pool.error();
    const CommandHandler handler([&pool](std::function<void()> task) { (*pool)->post(std::move(task)); });

    std::chrono::microseconds alone{};
    {
        ScopedEnv registry("VORN_REGISTRY_URL", healthy.base());
        alone = fastest_call(handler, "registry_snapshot");
    }

    Replies hanging;
    {
        ScopedEnv registry("VORN_REGISTRY_URL", silent.base());
        for (std::size_t i = 0; i < kHanging; ++i) handler.call("registry_snapshot", Json::object(), hanging.slot());
        // Once the silent registry holds all of them, each has read the
        // environment and the next call may look elsewhere.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (silent.requests().size() < kHanging && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_EQ(silent.requests().size(), kHanging) << "hanging calls queued instead of running";
    }

    std::chrono::microseconds beside_them{};
    {
        ScopedEnv registry("VORN_REGISTRY_URL", healthy.base());
        beside_them = fastest_call(handler, "registry_snapshot");
    }
    EXPECT_LT(beside_them - alone, kAllowedDelay)
        << "alone " << alone.count() << " us, beside " << kHanging << " hanging calls " << beside_them.count() << " us";
    EXPECT_TRUE(hanging.wait_for(kHanging, 0ms).empty()) << "a silent registry answered";

    // Well inside the 12 s time-out: these answers come from the cancel.
    http_engine().cancel_all();
    const auto results = hanging.wait_for(kHanging, 5s);
    ASSERT_EQ(results.size(), kHanging);
    for (const CallResult& result : results) {
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, CallErrorKind::CommandFailed);
        EXPECT_EQ(result.error().message, kCancelledError);
    }
}

// Threads of this process right now.
std::size_t thread_count() {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++count;
    }
    return count;
}

TEST(RegistryConcurrency, TenThousandPendingCallsHoldNoThreadAndANewCallStillAnswers) {
    constexpr std::size_t kPending = 10000;
    // Besides the pool: the test's own thread, the network thread and
    // GLib's worker ("gmain"), which its sockets start once.
    constexpr std::size_t kFixedThreads = 3;
    testing::HoldingServer registry(
        kPending,
        R"({"computes":[{"id":"c1","name":"garage","nodeId":"n1","image":"i","visibility":"public","class":"cpu","status":"available"}]})");
    testing::TempHome home;
    ScopedEnv registry_url("VORN_REGISTRY_URL", registry.base());
    ScopedEnv gateway("VORN_GATEWAY_URL", std::nullopt);
    Replies pending;
    auto pool = WorkerPool::start();
    ASSERT_TRUE(pool) << pool.error();
    const std::size_t ceiling = default_worker_ceiling();
    // However the test ends, the held calls end before the pool goes.
    struct Drain {
        testing::HoldingServer& registry;
        Replies& pending;
        ~Drain() {
            registry.release();
            pending.wait_for(kPending, 60s);
        }
    } drain{registry, pending};
    {
        const CommandHandler handler([&pool](std::function<void()> task) { (*pool)->post(std::move(task)); });
        std::size_t most_threads = thread_count();
        for (std::size_t i = 0; i < kPending; ++i) {
            handler.call("navigate", {{"input", "garage"}}, pending.slot());
            if (i % 100 == 0) most_threads = std::max(most_threads, thread_count());
        }
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (registry.wait_for_held(kPending, 100ms) < kPending && std::chrono::steady_clock::now() < deadline) {
            most_threads = std::max(most_threads, thread_count());
        }
        ASSERT_EQ(registry.wait_for_held(kPending, 0ms), kPending) << "not every call reached the registry";
        most_threads = std::max(most_threads, thread_count());
        EXPECT_LE(most_threads, ceiling + kFixedThreads)
            << kPending << " pending calls ran on " << most_threads << " threads (ceiling " << ceiling << ")";
        EXPECT_TRUE(pending.wait_for(1, 0ms).empty()) << "a held call answered";

        // The next request is answered at once, and so is its call.
        const auto start = std::chrono::steady_clock::now();
        const CallResult quick = handler.call_and_wait("navigate", {{"input", "garage"}});
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(quick.has_value()) << quick.error().message;
        EXPECT_EQ(as_json(*quick)["hit"]["kind"], "term") << dump(*quick);
        EXPECT_LT(took, 2s) << "beside " << kPending << " pending calls a call took "
                            << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
        EXPECT_LE(thread_count(), ceiling + kFixedThreads);

        // Released, the held calls go on without the registry's computes.
        registry.release();
        const auto results = pending.wait_for(kPending, 60s);
        ASSERT_EQ(results.size(), kPending);
        std::size_t not_found = 0;
        for (const CallResult& result : results) {
            not_found += result.has_value() && as_json(*result)["hit"]["kind"] == "not_found";
        }
        EXPECT_EQ(not_found, kPending);
    }
}

}  // namespace
}  // namespace nolt
