#pragma once

// Where asynchronous commands do their work: at most a fixed number of
// threads, and a queue. A task is computation (decoding a body, resolving an address,
// reading a small file); anything slow it would wait for, a network
// transfer above all, is started elsewhere and its continuation posted here
// when it is ready, so no thread of the pool ever sits waiting. Tasks beyond
// the ceiling wait in the queue, first in first out.
//
// The pool starts with one thread that stays for its whole life, so every
// posted task runs even when the system can start no further thread (those
// that cannot be started are simply not there: the queue waits for the
// threads that are). No task ever runs on the thread that posts it. Threads
// above the first end after `linger` without work; the next burst starts
// them again. A task that throws is logged to standard error and its thread
// goes on with the next.
//
// A task must not wait for another task, nor for long on anything at all:
// with a fixed number of threads, a task that waits holds back every task
// queued behind it.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nolt {

// The default ceiling: one thread per core, and at least two. Tasks only
// compute, so more threads than cores would not end them sooner; the second
// thread keeps one long decode (a body of tens of megabytes) from holding
// back every quick call on a single core.
std::size_t default_worker_ceiling();

// Starts a thread running `body`, or says why the system gave none.
using ThreadStarter = std::function<std::expected<std::thread, std::string>(std::function<void()> body)>;
std::expected<std::thread, std::string> start_system_thread(std::function<void()> body);

class WorkerPool {
public:
    struct Options {
        std::size_t ceiling = default_worker_ceiling();  // taken as 1 when 0
        std::chrono::milliseconds linger = std::chrono::seconds(10);
        ThreadStarter start_thread = start_system_thread;
    };

    // Fails with the system's text when not even the first thread can be started.
    static std::expected<std::unique_ptr<WorkerPool>, std::string> start(Options options);
    static std::expected<std::unique_ptr<WorkerPool>, std::string> start() { return start(Options{}); }

    // Runs every task already posted (and every task those post), then joins
    // every thread. Must not be called from one of the pool's tasks.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Queues the task and returns at once; a thread of the pool runs it. Safe
    // from any thread, a task of this pool included.
    void post(std::function<void()> task);

    // Threads alive right now, busy or idle: between 1 and the ceiling.
    std::size_t threads() const;
    std::size_t ceiling() const { return ceiling_; }

private:
    using Threads = std::list<std::thread>;
    explicit WorkerPool(Options options);
    // Starts one more thread, or says why the system gave none. Called
    // with the lock held.
    std::expected<void, std::string> add_thread(bool lasting);
    void work(Threads::iterator self, bool lasting);
    void join_finished();

    const std::size_t ceiling_;
    const std::chrono::milliseconds linger_;
    const ThreadStarter start_thread_;
    mutable std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable gone_;  // a thread has ended
    std::deque<std::function<void()>> tasks_;
    std::size_t idle_ = 0;      // threads waiting for a task
    std::size_t starting_ = 0;  // threads started, not yet looking for a task
    bool stopping_ = false;
    Threads threads_;
    std::vector<std::thread> finished_;  // ended threads, joined on the next post
};

}  // namespace nolt
