#include "worker_pool.h"

#include <system_error>
#include <utility>

#include "fault.h"

namespace nolt {

WorkerPool::WorkerPool(std::chrono::milliseconds linger) : linger_(linger) {}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ready_.notify_all();
    std::unique_lock lock(mutex_);
    // A thread only ends on an empty queue, so every posted task has run.
    gone_.wait(lock, [this] { return threads_.empty(); });
    std::vector<std::thread> ended = std::move(finished_);
    lock.unlock();
    for (std::thread& thread : ended) thread.join();
}

void WorkerPool::post(std::function<void()> task) {
    join_finished();
    std::unique_lock lock(mutex_);
    tasks_.push_back(std::move(task));
    if (tasks_.size() <= idle_ + starting_) {
        lock.unlock();
        ready_.notify_one();
        return;
    }
    const auto slot = threads_.emplace(threads_.end());
    try {
        // The new thread needs the lock before it looks at its slot.
        *slot = std::thread([this, slot] { work(slot); });
        ++starting_;
        return;
    } catch (const std::system_error&) {
        threads_.erase(slot);
    }
    // Out of threads: a busy one will come back for the task; with none at
    // all the caller runs it.
    if (!threads_.empty()) return;
    std::function<void()> own = std::move(tasks_.back());
    tasks_.pop_back();
    lock.unlock();
    contain_exceptions("worker task threw", own);
}

std::size_t WorkerPool::threads() const {
    std::lock_guard lock(mutex_);
    return threads_.size();
}

void WorkerPool::join_finished() {
    std::vector<std::thread> ended;
    {
        std::lock_guard lock(mutex_);
        ended.swap(finished_);
    }
    for (std::thread& thread : ended) thread.join();
}

void WorkerPool::work(Threads::iterator self) {
    std::unique_lock lock(mutex_);
    --starting_;
    for (;;) {
        if (!tasks_.empty()) {
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            // A task that throws must not end the process (nor this thread).
            contain_exceptions("worker task threw", task);
            task = nullptr;  // what the task captured goes before the lock is taken again
            lock.lock();
            continue;
        }
        if (stopping_) break;
        ++idle_;
        const bool woken = ready_.wait_for(lock, linger_, [this] { return stopping_ || !tasks_.empty(); });
        --idle_;
        if (!woken) break;
    }
    // Joined by the next post() or the destructor; this thread touches
    // nothing of the pool once the lock is released.
    finished_.push_back(std::move(*self));
    threads_.erase(self);
    gone_.notify_all();
}

}  // namespace nolt
