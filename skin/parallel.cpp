#include "skin/parallel.h"

#include "platform/system/process.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace korvel_parallel {

namespace {

thread_local bool tl_inside_worker = false;

// Restores the thread's flag however the chunk ends.
class InsideScope {
 public:
  InsideScope() noexcept : previous_(tl_inside_worker) { tl_inside_worker = true; }
  ~InsideScope() { tl_inside_worker = previous_; }
  InsideScope(const InsideScope&) = delete;
  InsideScope& operator=(const InsideScope&) = delete;

 private:
  bool previous_;
};

inline void Pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// How long an idle worker keeps looking for the next loop before it sleeps, and how long a caller
// looks for its last chunks before it sleeps. A frame's passes follow one another within
// microseconds, so workers that look a little longer start the next pass without being woken (a
// wake-up of every worker costs the caller tens of microseconds, a hundred times a frame). The
// caller waits on the frame's own path, where being woken late on a loaded machine costs more than
// one thread looking a while longer.
constexpr auto kWorkerSpin = std::chrono::microseconds(50);
constexpr auto kCallerSpin = std::chrono::microseconds(1000);

// Spins until `ready()` or `limit` has passed; true when ready.
template <class Ready>
bool SpinFor(std::chrono::steady_clock::duration limit, Ready&& ready) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    for (int k = 0; k < 64; ++k) {
      if (ready()) return true;
      Pause();
    }
    if (std::chrono::steady_clock::now() >= until) return ready();
  }
}

// The engine's own workers: one loop at a time, its chunks taken from one counter by the workers
// and the calling thread. Kept apart from the compositor's row pool, so a frame's passes never queue
// behind the encoder's conversions (nor the other way round).
class Workers {
 public:
  explicit Workers(int count) {
    threads_.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) threads_.emplace_back([this] { work(); });
  }
  // Lives until the process ends (never destroyed): workers may still sleep in it while static
  // objects go.
  ~Workers() = delete;
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Calls chunk(k) for every k in 0..chunks-1 on the workers and this thread; returns when all are
  // done. Callers on different threads take turns.
  void run(int chunks, const std::function<void(int)>& chunk) {
    std::lock_guard turn(submit_);
    chunk_ = &chunk;
    chunks_ = chunks;
    next_.store(0, std::memory_order_relaxed);
    done_.store(0, std::memory_order_relaxed);
    open_.store(true);
    generation_.fetch_add(1);
    if (sleepers_.load() > 0) generation_.notify_all();
    take();
    const auto all_done = [&] { return static_cast<int>(done_.load(std::memory_order_acquire)) == chunks; };
    if (!SpinFor(kCallerSpin, all_done)) {
      caller_waits_.store(true);
      for (std::uint32_t seen = done_.load(); static_cast<int>(seen) != chunks; seen = done_.load()) {
        done_.wait(seen);
      }
      caller_waits_.store(false);
    }
    // No worker may still be reading this loop's fields when the next one writes them.
    open_.store(false);
    for (int k = 1; inside_.load() != 0; ++k) {
      if (k % 64 == 0) {
        std::this_thread::yield();
      } else {
        Pause();
      }
    }
  }

 private:
  void take() {
    const std::function<void(int)>& chunk = *chunk_;
    const int chunks = chunks_;
    for (int k = next_.fetch_add(1, std::memory_order_relaxed); k < chunks;
         k = next_.fetch_add(1, std::memory_order_relaxed)) {
      chunk(k);
      if (static_cast<int>(done_.fetch_add(1) + 1) == chunks && caller_waits_.load()) done_.notify_all();
    }
  }

  void work() {
    std::uint32_t seen = generation_.load();
    for (;;) {
      const auto moved = [&] { return generation_.load(std::memory_order_acquire) != seen; };
      if (!SpinFor(kWorkerSpin, moved)) {
        sleepers_.fetch_add(1);
        while (generation_.load() == seen) generation_.wait(seen);
        sleepers_.fetch_sub(1);
      }
      seen = generation_.load();
      inside_.fetch_add(1);
      if (open_.load()) take();
      inside_.fetch_sub(1);
    }
  }

  std::vector<std::thread> threads_;
  std::mutex submit_;
  const std::function<void(int)>* chunk_ = nullptr;
  int chunks_ = 0;
  std::atomic<int> next_{0};
  std::atomic<std::uint32_t> done_{0};
  std::atomic<std::uint32_t> generation_{0};
  std::atomic<bool> open_{false};
  std::atomic<int> inside_{0};
  std::atomic<int> sleepers_{0};
  std::atomic<bool> caller_waits_{false};
};

Workers& SharedWorkers() {
  static Workers* workers = new Workers(WorkerCount() - 1);
  return *workers;
}

}  // namespace

int ClampWorkerCount(unsigned reported) noexcept { return static_cast<int>(std::clamp(reported, 1U, 32U)); }

int WorkerCount() {
  static const int count = ClampWorkerCount(korvel::platform::usable_cpu_count());
  return count;
}

bool& InsideWorker() noexcept { return tl_inside_worker; }

int ChunkCount(int n, int grain, int workers, bool insideWorker) noexcept {
  if (n <= 0) return 0;
  const int g = grain >= 2 ? grain : 1;
  if (workers < 2 || n < 2 * g || insideWorker) return 0;
  return std::max(1, std::min(4 * workers, n / g));
}

void ForRange(int n, int grain, const std::function<void(int, int)>& body) {
  if (n <= 0) return;
  const int chunks = ChunkCount(n, grain, WorkerCount(), tl_inside_worker);
  if (chunks == 0) {
    body(0, n);
    return;
  }
  std::mutex error_mutex;
  std::exception_ptr error;
  SharedWorkers().run(chunks, [&](int k) {
    const auto begin = static_cast<int>(static_cast<std::int64_t>(n) * k / chunks);
    const auto end = static_cast<int>(static_cast<std::int64_t>(n) * (k + 1) / chunks);
    InsideScope inside;
    try {
      body(begin, end);
    } catch (...) {
      std::lock_guard lock(error_mutex);
      if (!error) error = std::current_exception();
    }
  });
  if (error) std::rethrow_exception(error);
}

}  // namespace korvel_parallel
