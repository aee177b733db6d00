#pragma once

#include <cstdint>

namespace korvel::framescout {

// Decides which decoded frames are samples at a fixed rate. Sample times are whole multiples of the
// interval 1 / rate, and both they and frame times are compared as whole nanoseconds, so sums of
// the interval never drift from frame times (five times 0.2 s is exactly 1 s here, and a frame at
// 0.6 s meets the sample time 0.6 s whatever rounding its time went through). One run, one thread.
class SampleClock {
 public:
  // `rate`: samples per second, above 0.
  explicit SampleClock(double rate) noexcept : rate_(rate) {}

  // Whether the frame at `t` seconds from the start of the stretch is a sample: it lies at or after
  // the next sample time, or less than 0.0005 s before it. A sample at or after the next sample
  // time moves it on to the first one after `t`; a sample just before it leaves it as it was, so
  // that the frame after is a sample too.
  [[nodiscard]] bool take(double t) noexcept;

  // The next sample time in seconds.
  [[nodiscard]] double next_time() const noexcept;

 private:
  [[nodiscard]] std::int64_t sample_ns(std::int64_t index) const noexcept;

  double rate_;
  std::int64_t next_index_ = 0;
};

}  // namespace korvel::framescout
