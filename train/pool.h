// A fixed set of threads that run numbered tasks together, the caller among them, until all are done.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace velkoro::train {

class task_pool {
  public:
    explicit task_pool(int threads);
    ~task_pool();
    task_pool(const task_pool&) = delete;
    task_pool& operator=(const task_pool&) = delete;

    int threads() const { return static_cast<int>(workers_.size()) + 1; }
    // Runs task(0) ... task(count - 1), each once, on whichever thread is free, and returns when all are done.
    // What a task computes must not depend on the thread that runs it.
    void run(int64_t count, const std::function<void(int64_t)>& task);

  private:
    void work();
    void take_tasks();
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(int64_t)>* task_ = nullptr;
    int64_t count_ = 0;
    std::atomic<int64_t> next_{0};
    int busy_ = 0;
    uint64_t round_ = 0;
    bool stopping_ = false;
};

}  // namespace velkoro::train
