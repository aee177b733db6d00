/*
 * Checks a playback clock's arithmetic by handing it time points offset from a fixed t0, so no
 * test sleeps or depends on the real time.
 */
#include "engine/player/playback_clock.h"

#include <gtest/gtest.h>

namespace korvel::engine {
namespace {

using namespace std::chrono_literals;
using Clock = PlaybackClock::Clock;

TEST(PlaybackClock, RunsAtItsRateAndHoldsWhenStopped) {
  const Clock::time_point t0{};
  PlaybackClock clock;
  EXPECT_EQ(clock.position(t0 + 5s), 0) << "a clock that never ran holds 0";
  EXPECT_EQ(clock.rate(), 0);
  // Position 2 at rate 2: after 1.5 s the clock reads 2 + 1.5 × 2 = 5, and the stop at 1 s freezes
  // it at 2 + 1 × 2 = 4.
  clock.start(2.0, 2.0, t0);
  EXPECT_DOUBLE_EQ(clock.position(t0 + 1500ms), 5.0);
  EXPECT_EQ(clock.rate(), 2.0);
  clock.stop(t0 + 1s);
  EXPECT_DOUBLE_EQ(clock.position(t0 + 10s), 4.0) << "stopped where it was at the stop";
  EXPECT_EQ(clock.rate(), 0);
  clock.start(1.0, 0, t0 + 10s);
  EXPECT_DOUBLE_EQ(clock.position(t0 + 11s), 2.0) << "a rate of 0 or less runs at 1";
}

TEST(PlaybackClock, FollowsTheHeardPositionBeyondTheTolerance) {
  const Clock::time_point t0{};
  struct Case {
    const char* name;
    double heard;
    double want;
  };
  const Case cases[] = {
      {"within the tolerance: the clock keeps its own time", 1.01, 1.0},
      {"behind the sound: the clock takes the heard position", 1.2, 1.2},
      {"ahead of the sound: the clock goes back to it", 0.9, 0.9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlaybackClock clock;
    // Left alone, the clock reads 1.0 after 1 s, so the heard positions differ by 0.01, 0.2 and
    // 0.1, and only the first is small enough to be ignored.
    clock.start(0, 1, t0);
    clock.follow(c.heard, t0 + 1s);
    EXPECT_NEAR(clock.position(t0 + 1s), c.want, 1e-9);
    EXPECT_NEAR(clock.position(t0 + 2s), c.want + 1, 1e-9) << "and runs on from there";
  }
  PlaybackClock stopped;
  stopped.set(3, t0);
  stopped.follow(7, t0 + 1s);
  EXPECT_EQ(stopped.position(t0 + 1s), 3) << "a stopped clock ignores the sound";
}

}  // namespace
}  // namespace korvel::engine
