/*
 * Spreads row ranges over threads, either a shared pool or one owned by a scope on the calling
 * thread. A submitter publishes a job under a mutex, wakes the workers, takes bands beside them
 * and waits until every worker has checked out. Two thread-local values steer each call: one
 * forces it to run inline, the other selects the pool. The scope classes swap these values and put
 * them back.
 */
#include "platform/image/row_pool.h"

#include "platform/system/process.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace korvel::platform {
namespace {

// True while this thread runs bands or is under a SerialRowsScope. Submitting from inside a band
// would deadlock, as the outer job holds `submit_mutex_`.
thread_local bool tl_inside_band = false;

// A fixed set of threads that wait for one job at a time. A job is a row range cut into bands;
// workers and the submitting thread take bands from one atomic counter until none is left.
class RowPool {
 public:
  explicit RowPool(unsigned workers) {
    for (unsigned i = 0; i < workers; ++i) {
      workers_.emplace_back([this] { work(); });
    }
  }

  ~RowPool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& worker : workers_) worker.join();
  }

  unsigned width() const noexcept { return static_cast<unsigned>(workers_.size()) + 1; }

  void run(int rows, const std::function<void(int, int)>& pass) {
    if (rows <= 0) return;
    const int threads = static_cast<int>(width());
    if (tl_inside_band || threads == 1 || rows < 2) {
      pass(0, rows);
      return;
    }
    // Held for the whole job, so the job fields describe one pass at a time and `done_` has a
    // single waiter.
    std::lock_guard submit(submit_mutex_);
    // About four bands per thread keeps uneven rows balanced without much hand-over cost.
    const int band = std::max(1, rows / (threads * 4));
    {
      std::lock_guard lock(mutex_);
      pass_ = &pass;
      rows_ = rows;
      band_ = band;
      next_.store(0, std::memory_order_relaxed);
      // Counts every worker, even one that finds no band left, so none can miss a generation or
      // touch `pass` after `run` returns.
      busy_ = static_cast<int>(workers_.size());
      ++generation_;
    }
    wake_.notify_all();
    take_bands();
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
    pass_ = nullptr;
  }

 private:
  void take_bands() {
    tl_inside_band = true;
    for (;;) {
      // Relaxed order suffices: the counter only hands out distinct ranges, while `mutex_`
      // publishes the job and its results.
      const int first = next_.fetch_add(band_, std::memory_order_relaxed);
      if (first >= rows_) break;
      (*pass_)(first, std::min(rows_, first + band_));
    }
    tl_inside_band = false;
  }

  void work() {
    std::uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        seen = generation_;
      }
      take_bands();
      {
        std::lock_guard lock(mutex_);
        if (--busy_ == 0) done_.notify_one();
      }
    }
  }

  std::vector<std::thread> workers_;
  std::mutex submit_mutex_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(int, int)>* pass_ = nullptr;
  int rows_ = 0;
  int band_ = 1;
  std::atomic<int> next_{0};
  int busy_ = 0;
  std::uint64_t generation_ = 0;
  bool stopping_ = false;
};

RowPool& pool() {
  static RowPool instance(usable_cpu_count() - 1);
  return instance;
}

}  // namespace

struct OwnRowsScope::Pool {
  explicit Pool(unsigned helpers) : rows(helpers) {}
  RowPool rows;
};

namespace {

// The pool of this thread's innermost OwnRowsScope, if one lives.
thread_local OwnRowsScope::Pool* tl_own_pool = nullptr;

}  // namespace

void parallel_rows(int rows, const std::function<void(int, int)>& pass) {
  (tl_own_pool != nullptr ? tl_own_pool->rows : pool()).run(rows, pass);
}

unsigned parallel_rows_width() noexcept { return tl_own_pool != nullptr ? tl_own_pool->rows.width() : pool().width(); }

SerialRowsScope::SerialRowsScope() noexcept : previous_(std::exchange(tl_inside_band, true)) {}

SerialRowsScope::~SerialRowsScope() { tl_inside_band = previous_; }

// The pool is built first, so a failed thread start leaves the thread's settings alone. Clearing
// the serial flag lets passes spread even inside a SerialRowsScope.
OwnRowsScope::OwnRowsScope(unsigned helpers)
    : pool_(std::make_unique<Pool>(helpers)),
      previous_pool_(std::exchange(tl_own_pool, pool_.get())),
      previous_serial_(std::exchange(tl_inside_band, false)) {}

OwnRowsScope::~OwnRowsScope() {
  // Restored before `pool_` is destroyed, which joins the helpers.
  tl_own_pool = previous_pool_;
  tl_inside_band = previous_serial_;
}

}  // namespace korvel::platform
