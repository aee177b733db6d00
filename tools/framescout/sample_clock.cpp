#include "tools/framescout/sample_clock.h"

#include <algorithm>
#include <cmath>

namespace korvel::framescout {
namespace {

constexpr double kNanoseconds = 1e9;
constexpr std::int64_t kSlackNs = 500'000;  // 0.0005 s
// Times beyond this (some 290 years) are held at it, so that whole nanoseconds never overflow.
constexpr double kLatestNs = 9.0e18;

std::int64_t whole_ns(double seconds) noexcept {
  const double ns = seconds * kNanoseconds;
  if (!(ns > -kLatestNs)) return static_cast<std::int64_t>(-kLatestNs);
  return std::llround(std::min(ns, kLatestNs));
}

}  // namespace

std::int64_t SampleClock::sample_ns(std::int64_t index) const noexcept {
  return whole_ns(static_cast<double>(index) / rate_);
}

double SampleClock::next_time() const noexcept { return static_cast<double>(next_index_) / rate_; }

bool SampleClock::take(double t) noexcept {
  const std::int64_t at = whole_ns(t);
  const std::int64_t next = sample_ns(next_index_);
  if (at + kSlackNs < next) return false;
  if (next <= at) {
    // Straight to about the right interval (a frame far ahead skips whole intervals), then step
    // to the first sample time after the frame.
    const double reached = std::floor(static_cast<double>(at) / kNanoseconds * rate_);
    if (reached > static_cast<double>(next_index_) + 1 && reached < kLatestNs)
      next_index_ = static_cast<std::int64_t>(reached) - 1;
    while (sample_ns(next_index_) <= at) ++next_index_;
  }
  return true;
}

}  // namespace korvel::framescout
