#pragma once

// Wall time spent in each stage of the skin engine, summed while collection is switched on. The
// pipeline benchmark reads it to show where a frame's time goes; with collection off (the default)
// a mark costs one relaxed atomic load. Any thread may mark; totals are guarded by a lock.

#include <chrono>
#include <string>
#include <vector>

namespace kvskin {

struct StageTotal {
  std::string stage;
  double ms = 0;
  int calls = 0;
};

// Switches collection on or off (off by default).
void CollectStageTimes(bool on) noexcept;

// The totals collected since the last call, in the order the stages were first seen; clears them.
[[nodiscard]] std::vector<StageTotal> TakeStageTimes();

// Marks the end of stages on one thread: each `Mark` adds the time since the previous mark (or
// since construction or `Restart`) to the stage named. Names are string literals.
class StageTimer {
 public:
  StageTimer() noexcept;
  void Mark(const char* stage) noexcept;
  // Starts the next stage now, leaving out the time since the previous mark.
  void Restart() noexcept;

 private:
  bool on_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace kvskin
