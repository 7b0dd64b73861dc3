#include "worker_pool.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "fault.h"

namespace nolt {

std::size_t default_worker_ceiling() { return std::max<std::size_t>(2, std::thread::hardware_concurrency()); }

std::expected<std::thread, std::string> start_system_thread(std::function<void()> body) {
    try {
        return std::thread(std::move(body));
    } catch (const std::system_error& error) {
        return std::unexpected(std::string(error.what()));
    }
}

WorkerPool::WorkerPool(Options options)
    : ceiling_(std::max<std::size_t>(1, options.ceiling)),
      linger_(options.linger),
      start_thread_(std::move(options.start_thread)) {}

std::expected<std::unique_ptr<WorkerPool>, std::string> WorkerPool::start(Options options) {
    std::unique_ptr<WorkerPool> pool(new WorkerPool(std::move(options)));
    std::unique_lock lock(pool->mutex_);
    if (auto started = pool->add_thread(/*lasting=*/true); !started) {
        return std::unexpected("cannot start a worker thread: " + started.error());
    }
    lock.unlock();
    return pool;
}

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

std::expected<void, std::string> WorkerPool::add_thread(bool lasting) {
    const auto slot = threads_.emplace(threads_.end());
    // The new thread needs the lock before it looks at its slot.
    auto thread = start_thread_([this, slot, lasting] { work(slot, lasting); });
    if (!thread) {
        threads_.erase(slot);
        return std::unexpected(std::move(thread.error()));
    }
    *slot = std::move(*thread);
    ++starting_;
    return {};
}

void WorkerPool::post(std::function<void()> task) {
    join_finished();
    std::unique_lock lock(mutex_);
    tasks_.push_back(std::move(task));
    if (tasks_.size() > idle_ + starting_ && threads_.size() < ceiling_) {
        // When the system gives no more threads, the queue waits for the
        // ones there are (the lasting one at least).
        if (add_thread(/*lasting=*/false)) return;
    }
    lock.unlock();
    ready_.notify_one();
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

void WorkerPool::work(Threads::iterator self, bool lasting) {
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
        const auto wake = [this] { return stopping_ || !tasks_.empty(); };
        bool woken = true;
        if (lasting) {
            ready_.wait(lock, wake);
        } else {
            woken = ready_.wait_for(lock, linger_, wake);
        }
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
