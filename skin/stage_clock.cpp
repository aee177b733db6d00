/*
 * Adds up elapsed time per stage name in one process-wide list. Timers on any thread add to it
 * under its lock, and `TakeStageTimes` swaps it for an empty one under the same lock.
 */
#include "skin/stage_clock.h"

#include <atomic>
#include <cstring>
#include <mutex>

namespace kvskin {
namespace {

std::atomic<bool> g_collect{false};

struct Totals {
  std::mutex lock;
  std::vector<StageTotal> stages;
};

Totals& totals() {
  static Totals t;
  return t;
}

}  // namespace

void CollectStageTimes(bool on) noexcept { g_collect.store(on, std::memory_order_relaxed); }

std::vector<StageTotal> TakeStageTimes() {
  Totals& t = totals();
  std::lock_guard guard(t.lock);
  std::vector<StageTotal> taken;
  taken.swap(t.stages);
  return taken;
}

// The switch is read once here, so a timer keeps its state even if collection is switched during
// its life.
StageTimer::StageTimer() noexcept : on_(g_collect.load(std::memory_order_relaxed)) {
  if (on_) last_ = std::chrono::steady_clock::now();
}

void StageTimer::Restart() noexcept {
  if (on_) last_ = std::chrono::steady_clock::now();
}

void StageTimer::Mark(const char* stage) noexcept {
  if (!on_) return;
  const auto now = std::chrono::steady_clock::now();
  const double ms = std::chrono::duration<double, std::milli>(now - last_).count();
  // Set before the lock is taken, so any wait for it counts towards the next stage.
  last_ = now;
  try {
    Totals& t = totals();
    std::lock_guard guard(t.lock);
    for (StageTotal& s : t.stages) {
      if (s.stage == stage) {
        s.ms += ms;
        ++s.calls;
        return;
      }
    }
    t.stages.push_back({stage, ms, 1});
  } catch (...) {
    // A total that cannot be recorded is left out; timing never disturbs the retouch.
  }
}

}  // namespace kvskin
