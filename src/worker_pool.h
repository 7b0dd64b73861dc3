#pragma once

// Where asynchronous commands run. Every posted task starts at once: on an
// idle thread when one is waiting, else on a new thread, so a task that
// blocks (on its own network transfer, say) never delays another and there
// is no fixed limit and no queue to wait in. Threads left idle for `linger`
// end; the next burst starts new ones. A task that throws is logged to
// standard error and its thread goes on with the next.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace nolt {

class WorkerPool {
public:
    explicit WorkerPool(std::chrono::milliseconds linger = std::chrono::seconds(10));
    // Waits for every posted task to finish, then joins every thread.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // A task must not throw. If no thread can be started (the system is out
    // of them), the task runs on the calling thread before post() returns.
    void post(std::function<void()> task);

    // Threads alive right now, busy or idle.
    std::size_t threads() const;

private:
    using Threads = std::list<std::thread>;
    void work(Threads::iterator self);
    void join_finished();

    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable gone_;  // a thread has ended
    std::deque<std::function<void()>> tasks_;
    std::chrono::milliseconds linger_;
    std::size_t idle_ = 0;      // threads waiting for a task
    std::size_t starting_ = 0;  // threads started, not yet looking for a task
    bool stopping_ = false;
    Threads threads_;
    std::vector<std::thread> finished_;  // ended threads, joined on the next post
};

}  // namespace nolt
