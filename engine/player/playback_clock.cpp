/*
 * Derives the playback position on demand from an anchor position, its time and a rate; the other
 * methods work by moving that anchor.
 */
#include "engine/player/playback_clock.h"

#include <cmath>

namespace korvel::engine {

double PlaybackClock::position(Clock::time_point now) const noexcept {
  if (!running_) return anchor_;
  return anchor_ + std::chrono::duration<double>(now - anchorTime_).count() * rate_;
}

void PlaybackClock::start(double at, double rate, Clock::time_point now) noexcept {
  anchor_ = at;
  anchorTime_ = now;
  rate_ = rate > 0 ? rate : 1.0;
  running_ = true;
}

void PlaybackClock::stop(Clock::time_point now) noexcept {
  // Read first, while the old anchor time and running flag still hold.
  anchor_ = position(now);
  anchorTime_ = now;
  running_ = false;
}

void PlaybackClock::set(double at, Clock::time_point now) noexcept {
  anchor_ = at;
  anchorTime_ = now;
}

void PlaybackClock::follow(double heard, Clock::time_point now, double tolerance) noexcept {
  if (!running_ || !std::isfinite(heard)) return;
  // At the default tolerance, 2.010 heard against 2.000 is ignored, 2.020 is taken.
  if (std::abs(position(now) - heard) > tolerance) set(heard, now);
}

}  // namespace korvel::engine
