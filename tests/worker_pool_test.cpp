// The executor of asynchronous commands: every task starts at once, however
// many others are blocked, and idle threads do not stay forever.
#include "worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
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

// Tasks that block until the gate opens, as a command blocks on its transfer.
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

TEST(WorkerPool, EveryTaskStartsWhileAllOthersAreBlocked) {
    constexpr int kBlocked = 64;
    Gate gate;
    std::atomic<int> started = 0;
    std::atomic<int> finished = 0;
    {
        WorkerPool pool;
        for (int i = 0; i < kBlocked; ++i) {
            pool.post([&] {
                ++started;
                gate.wait();
                ++finished;
            });
        }
        EXPECT_TRUE(eventually([&] { return started == kBlocked; })) << started << " of " << kBlocked << " started";
        // One more, not blocked, runs to its end meanwhile.
        std::atomic<bool> quick = false;
        pool.post([&] { quick = true; });
        EXPECT_TRUE(eventually([&] { return quick.load(); }));
        EXPECT_EQ(finished, 0);
        gate.open();
    }
    EXPECT_EQ(finished, kBlocked) << "the pool went away before its tasks ended";
}

TEST(WorkerPool, IdleThreadsEndAndLaterTasksStillRun) {
    WorkerPool pool(20ms);
    std::atomic<int> ran = 0;
    for (int round = 1; round <= 3; ++round) {
        for (int i = 0; i < 8; ++i) pool.post([&] { ++ran; });
        EXPECT_TRUE(eventually([&] { return ran == 8 * round; }));
        EXPECT_TRUE(eventually([&] { return pool.threads() == 0; })) << pool.threads() << " threads left idle";
    }
}

TEST(WorkerPool, IdleThreadsAreReusedRatherThanMultiplied) {
    WorkerPool pool;
    std::atomic<int> ran = 0;
    for (int i = 1; i <= 50; ++i) {
        pool.post([&] { ++ran; });
        ASSERT_TRUE(eventually([&] { return ran == i; }));
    }
    // One task at a time needs a thread or two (one may still be on its way
    // back to waiting when the next task arrives); a thread per task would
    // leave fifty.
    EXPECT_LE(pool.threads(), 4u);
}

TEST(WorkerPool, ATaskThatThrowsDoesNotStopThePool) {
    std::atomic<int> done = 0;
    {
        WorkerPool pool;
        pool.post([] { throw std::runtime_error("task fault"); });
        pool.post([] { throw 42; });
        pool.post([&done] { ++done; });
    }
    EXPECT_EQ(done.load(), 1);
}

TEST(WorkerPool, RunsEveryPostedTaskBeforeDestruction) {
    std::atomic<int> done = 0;
    {
        WorkerPool pool;
        for (int i = 0; i < 100; ++i) pool.post([&done] { ++done; });
    }
    EXPECT_EQ(done.load(), 100);
}

}  // namespace
}  // namespace nolt
