/*
 * Tests SampleClock by feeding it rising frame times and looking at which ones it takes.
 * frame_times builds the times and samples_of runs them through a new clock, returning the
 * accepted ones unchanged, so no state passes from one case to the next. The first test compares
 * how many were taken, the second exactly which.
 */
#include "tools/framescout/sample_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace korvel::framescout {
namespace {

// Frame times as a decoder gives them: stamps in a time base, multiplied out in floating point.
std::vector<double> frame_times(std::int64_t frames, std::int64_t stamps_per_frame, double time_base,
                                double start = 0) {
  std::vector<double> times;
  // Each time comes from its own integer stamp, not from a running sum, so rounding errors do not
  // add up: frame 6 at 3000 stamps of 1/90000 is 18000/90000, about 0.2.
  for (std::int64_t k = 0; k < frames; ++k)
    times.push_back(static_cast<double>(k * stamps_per_frame) * time_base - start);
  return times;
}

std::vector<double> samples_of(double rate, const std::vector<double>& times) {
  SampleClock clock(rate);
  std::vector<double> taken;
  for (double t : times) {
    if (clock.take(t)) taken.push_back(t);
  }
  return taken;
}

TEST(SampleClock, SamplesOnePerIntervalWithoutDrift) {
  struct Case {
    const char* name;
    double rate;
    std::vector<double> times;
    std::size_t want;
  };
  const Case cases[] = {
      {"2 s at 30 fps, 5 a second", 5, frame_times(60, 512, 1.0 / 15360), 10},
      {"2 s at 30 fps in 1/90000, 5 a second", 5, frame_times(60, 3000, 1.0 / 90000), 10},
      {"2 s at 29.97 fps, 5 a second", 5, frame_times(60, 1001, 1.0 / 30000), 10},
      {"2 s at 30 fps, 3 a second", 3, frame_times(60, 1, 1.0 / 30), 6},
      {"2 s at 30 fps, 15 a second", 15, frame_times(60, 1, 1.0 / 30), 30},
      {"2 s at 25 fps, 15 a second", 15, frame_times(50, 1, 1.0 / 25), 30},
      // From a start of 1.4 s the frames at 0, 0.0333 … 0.5667 s of the stretch are sampled at 0, 0.2, 0.4.
      {"stretch from 1.4 s at 30 fps, 5 a second", 5, frame_times(60, 1, 1.0 / 30, 1.4), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(samples_of(c.rate, c.times).size(), c.want);
  }
}

TEST(SampleClock, AFrameJustBeforeTheSampleTimeIsASampleAndLeavesItAlone) {
  struct Case {
    const char* name;
    std::vector<double> times;
    std::vector<double> want;
  };
  // At 5 a second the sample times are 0.2 apart. In the gap case 7.1 is taken late and the next
  // sample time becomes 7.2, not 0.4, so 7.15 is passed over.
  const Case cases[] = {
      {"0.0004 s before: sampled, and the frame after as well", {0, 0.1996, 0.2333, 0.3}, {0, 0.1996, 0.2333}},
      {"0.0006 s before: not sampled", {0, 0.1994, 0.2333, 0.3}, {0, 0.2333}},
      {"just before the start", {-0.0004, 0.0333, 0.1}, {-0.0004, 0.0333}},
      {"far before the start", {-0.001, 0.0333, 0.1}, {0.0333}},
      {"a gap skips whole intervals", {0, 7.1, 7.15, 7.2}, {0, 7.1, 7.2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(samples_of(5, c.times), c.want);
  }
  SampleClock edge(5);
  ASSERT_TRUE(edge.take(0));
  ASSERT_TRUE(edge.take(0.1998));
  EXPECT_DOUBLE_EQ(edge.next_time(), 0.2);
}

}  // namespace
}  // namespace korvel::framescout
