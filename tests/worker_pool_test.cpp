// The executor of asynchronous commands: never more threads than its
// ceiling, the rest of the work queued, no task ever run by the thread that
// posts it, and every task run even when the system gives no more threads.
#include "worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace nolt {
namespace {

using namespace std::chrono_literals;

bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

std::unique_ptr<WorkerPool> started(WorkerPool::Options options = {}) {
    auto pool = WorkerPool::start(std::move(options));
    EXPECT_TRUE(pool) << pool.error();
    return pool ? std::move(*pool) : nullptr;
}

// Tasks that block until the gate opens.
class Gate {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
};

// The threads tasks ran on.
class ThreadLog {
public:
    void add() {
        std::lock_guard lock(mutex_);
        ids_.insert(std::this_thread::get_id());
    }
    std::set<std::thread::id> ids() {
        std::lock_guard lock(mutex_);
        return ids_;
    }

private:
    std::mutex mutex_;
    std::set<std::thread::id> ids_;
};

TEST(WorkerPool, TheDefaultCeilingIsOnePerCoreAndAtLeastTwo) {
    EXPECT_GE(default_worker_ceiling(), 2u);
    EXPECT_GE(default_worker_ceiling(), std::thread::hardware_concurrency());
    auto pool = started();
    ASSERT_TRUE(pool);
    EXPECT_EQ(pool->ceiling(), default_worker_ceiling());
}

TEST(WorkerPool, BlockedTasksNeverTakeMoreThreadsThanTheCeiling) {
    constexpr std::size_t kCeiling = 3;
    constexpr int kPosted = 64;
    Gate gate;
    std::atomic<int> running = 0;
    std::atomic<int> finished = 0;
    {
        auto pool = started({.ceiling = kCeiling});
        ASSERT_TRUE(pool);
        for (int i = 0; i < kPosted; ++i) {
            pool->post([&] {
                ++running;
                gate.wait();
                --running;
                ++finished;
            });
        }
        EXPECT_TRUE(eventually([&] { return running == static_cast<int>(kCeiling); }));
        // Give a pool without a ceiling the time to start more.
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(running, static_cast<int>(kCeiling)) << "the tasks beyond the ceiling must wait in the queue";
        EXPECT_EQ(pool->threads(), kCeiling);
        gate.open();
        EXPECT_TRUE(eventually([&] { return finished == kPosted; })) << finished << " of " << kPosted << " ran";
    }
    EXPECT_EQ(finished, kPosted);
}

TEST(WorkerPool, NoTaskRunsOnThePostingThread) {
    struct Case {
        const char* name;
        std::size_t ceiling;
        int system_threads;  // how many threads the system gives, -1 for any number
    };
    const Case cases[] = {
        {"room to spare", 4, -1},
        {"ceiling reached", 1, -1},
        {"system out of threads after the first", 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> given = 0;
        WorkerPool::Options options{.ceiling = c.ceiling};
        options.start_thread =
            [&given, limit = c.system_threads](std::function<void()> body) -> std::expected<std::thread, std::string> {
            if (limit >= 0 && given >= limit) return std::unexpected(std::string("Resource temporarily unavailable"));
            ++given;
            return std::thread(std::move(body));
        };
        ThreadLog log;
        std::atomic<int> ran = 0;
        {
            auto pool = started(std::move(options));
            ASSERT_TRUE(pool);
            for (int i = 0; i < 200; ++i) {
                pool->post([&] {
                    log.add();
                    ++ran;
                });
            }
            EXPECT_TRUE(eventually([&] { return ran == 200; }));
            EXPECT_LE(pool->threads(), c.ceiling);
        }
        EXPECT_EQ(ran, 200);
        EXPECT_FALSE(log.ids().contains(std::this_thread::get_id())) << "a task ran on the thread that posted it";
        if (c.system_threads >= 0) {
            EXPECT_EQ(given, c.system_threads);
        }
    }
}

TEST(WorkerPool, TasksPostedByTasksRunOnThePool) {
    ThreadLog log;
    std::atomic<int> ran = 0;
    {
        auto pool = started({.ceiling = 1});
        ASSERT_TRUE(pool);
        WorkerPool* raw = pool.get();
        // With one thread, a task that posted and then ran its follower in
        // place would show here as a nested call; the follower runs after.
        std::atomic<bool> outer_done = false;
        pool->post([&, raw] {
            raw->post([&] {
                log.add();
                EXPECT_TRUE(outer_done.load()) << "the follower ran inside the task that posted it";
                ++ran;
            });
            outer_done = true;
            ++ran;
        });
        EXPECT_TRUE(eventually([&] { return ran == 2; }));
    }
    EXPECT_EQ(ran, 2);
    EXPECT_FALSE(log.ids().contains(std::this_thread::get_id()));
}

TEST(WorkerPool, WithoutAnyThreadThePoolDoesNotStart) {
    WorkerPool::Options options;
    options.start_thread = [](std::function<void()>) -> std::expected<std::thread, std::string> {
        return std::unexpected(std::string("Resource temporarily unavailable"));
    };
    auto pool = WorkerPool::start(std::move(options));
    ASSERT_FALSE(pool);
    EXPECT_EQ(pool.error(), "cannot start a worker thread: Resource temporarily unavailable");
}

TEST(WorkerPool, IdleThreadsEndDownToTheLastingOneAndLaterTasksStillRun) {
    auto pool = started({.ceiling = 8, .linger = 20ms});
    ASSERT_TRUE(pool);
    std::atomic<int> ran = 0;
    for (int round = 1; round <= 3; ++round) {
        std::atomic<int> waiting = 0;
        Gate round_gate;
        // Tasks that wait for each other's company make the pool grow.
        for (int i = 0; i < 4; ++i) {
            pool->post([&] {
                ++waiting;
                round_gate.wait();
                ++ran;
            });
        }
        EXPECT_TRUE(eventually([&] { return waiting == 4; }));
        EXPECT_EQ(pool->threads(), 4u);
        round_gate.open();
        EXPECT_TRUE(eventually([&] { return ran == 4 * round; }));
        EXPECT_TRUE(eventually([&] { return pool->threads() == 1; })) << pool->threads() << " threads left idle";
    }
}

TEST(WorkerPool, IdleThreadsAreReusedRatherThanMultiplied) {
    auto pool = started({.ceiling = 16});
    ASSERT_TRUE(pool);
    std::atomic<int> ran = 0;
    for (int i = 1; i <= 50; ++i) {
        pool->post([&] { ++ran; });
        ASSERT_TRUE(eventually([&] { return ran == i; }));
    }
    // One task at a time needs a thread or two (one may still be on its way
    // back to waiting when the next task arrives); a thread per task would
    // reach the ceiling.
    EXPECT_LE(pool->threads(), 4u);
}

TEST(WorkerPool, ATaskThatThrowsDoesNotStopThePool) {
    std::atomic<int> done = 0;
    {
        auto pool = started({.ceiling = 1});
        ASSERT_TRUE(pool);
        pool->post([] { throw std::runtime_error("task fault"); });
        pool->post([] { throw 42; });
        pool->post([&done] { ++done; });
    }
    EXPECT_EQ(done.load(), 1);
}

TEST(WorkerPool, RunsEveryPostedTaskBeforeDestruction) {
    std::atomic<int> done = 0;
    {
        auto pool = started();
        ASSERT_TRUE(pool);
        for (int i = 0; i < 100; ++i) pool->post([&done] { ++done; });
    }
    EXPECT_EQ(done.load(), 100);
}

}  // namespace
}  // namespace nolt
