/*
 * Runs tasks on threads that share one queue, guarded by mutex_ and announced through wake_.
 * Workers take from the front and run each task outside the lock, until the destructor sets
 * stopping_.
 */
#include "platform/shell/worker_pool.h"

#include <algorithm>
#include <utility>

namespace korvel::platform {

WorkerPool::WorkerPool(std::size_t threads) {
  // Without a worker, submitted tasks would never run.
  threads = std::max<std::size_t>(threads, 1);
  workers_.reserve(threads);
  for (std::size_t i = 0; i < threads; ++i) workers_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    tasks_.clear();
  }
  wake_.notify_all();
  for (auto& worker : workers_) worker.join();
}

void WorkerPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    tasks_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void WorkerPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      // The condition also covers spurious wake-ups and tasks queued before this worker began to
      // wait.
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (stopping_) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    try {
      task();
    } catch (...) {
      // A task reports its own failures; the worker keeps serving.
    }
  }
}

}  // namespace korvel::platform
