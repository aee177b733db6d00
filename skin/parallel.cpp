#include "skin/parallel.h"

#include "platform/image/row_pool.h"
#include "platform/system/process.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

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
  korvel::platform::parallel_rows(chunks, [&](int first_chunk, int end_chunk) {
    for (int k = first_chunk; k < end_chunk; ++k) {
      const auto begin = static_cast<int>(static_cast<std::int64_t>(n) * k / chunks);
      const auto end = static_cast<int>(static_cast<std::int64_t>(n) * (k + 1) / chunks);
      InsideScope inside;
      try {
        body(begin, end);
      } catch (...) {
        std::lock_guard lock(error_mutex);
        if (!error) error = std::current_exception();
      }
    }
  });
  if (error) std::rethrow_exception(error);
}

}  // namespace korvel_parallel
