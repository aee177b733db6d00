#pragma once

#include <chrono>

namespace korvel::engine {

// Where playback stands on the composition's time line at a moment: a position that, while
// running, moves at `rate` seconds per second of the steady clock. The sound output re-anchors it
// to what is heard (`follow`), so the picture follows the sound; without sound it runs on the
// steady clock alone. Plain value; the owner guards it.
class PlaybackClock {
 public:
  using Clock = std::chrono::steady_clock;

  [[nodiscard]] double position(Clock::time_point now) const noexcept;
  [[nodiscard]] bool running() const noexcept { return running_; }
  [[nodiscard]] double rate() const noexcept { return running_ ? rate_ : 0.0; }

  // Runs from `at` at `rate` (above 0) from `now` on.
  void start(double at, double rate, Clock::time_point now) noexcept;
  // Holds the position reached at `now`.
  void stop(Clock::time_point now) noexcept;
  // Moves to `at`, running or not.
  void set(double at, Clock::time_point now) noexcept;
  // The sound reports the position heard at `now`: a running clock that has drifted from it by
  // more than `tolerance` seconds takes the heard position.
  void follow(double heard, Clock::time_point now, double tolerance = 0.015) noexcept;

 private:
  double anchor_ = 0;  // position at anchorTime_
  Clock::time_point anchorTime_{};
  double rate_ = 1;
  bool running_ = false;
};

}  // namespace korvel::engine
