// The task pool: workers sleep between rounds and take task numbers from one counter.
#include "train/pool.h"

namespace velkoro::train {

task_pool::task_pool(int threads) {
    for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

task_pool::~task_pool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) worker.join();
}

void task_pool::take_tasks() {
    for (int64_t i; (i = next_.fetch_add(1)) < count_;) (*task_)(i);
}

void task_pool::work() {
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || round_ != seen; });
            if (stopping_) return;
            seen = round_;
            ++busy_;
        }
        take_tasks();
        {
            std::lock_guard lock(mutex_);
            --busy_;
        }
        done_.notify_one();
    }
}

void task_pool::run(int64_t count, const std::function<void(int64_t)>& task) {
    if (workers_.empty() || count == 1) {
        for (int64_t i = 0; i < count; ++i) task(i);
        return;
    }
    {
        // A worker that woke too late for the last round may still be looking at its counter.
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return busy_ == 0; });
        task_ = &task;
        count_ = count;
        next_ = 0;
        ++round_;
    }
    wake_.notify_all();
    take_tasks();
    // Every task has been taken; wait for the workers still running one (a late waker takes none).
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return busy_ == 0; });
}

}  // namespace velkoro::train
