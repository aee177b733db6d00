// The preview player on generated clips, without a window: plans, the media-key rule, transport,
// the end of the item, frames against the still-frame render, and sound without a sound server.
#include "engine/player/preview_player.h"

#include "engine/offline_render.h"
#include "engine/player/preview_sound.h"
#include "engine/tests/engine_fixtures.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace korvel::engine {
namespace {

using Json = nlohmann::json;
using namespace std::chrono_literals;

// Waits (up to 20 s, a slow machine's worth) until `done` holds.
bool eventually(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return done();
}

// A plan of one clip on one lane, `seconds` long at 10 fps, drawn (`drawn`) or not.
Json clip_plan(const std::string& clip, double seconds, const std::string& key, bool drawn = true) {
  Json plan = {{"fps", 10},
               {"renderWidth", 64},
               {"renderHeight", 36},
               {"duration", seconds},
               {"mediaKey", key},
               {"lanes", {{{"segments", {{{"path", clip}, {"sourceStart", 0}, {"duration", seconds}}}}}}},
               {"instructions", {{{"end", seconds}, {"layers", drawn ? Json::array({{0, 0}}) : Json::array()}}}}};
  return plan;
}

PreviewPlayerOptions silent() {
  PreviewPlayerOptions options;
  options.sound = false;
  return options;
}

// The frame the screen would show next, waiting for one of the item's current state.
std::optional<PreviewFrame> next_frame(PreviewPlayer& player) {
  std::optional<PreviewFrame> frame;
  eventually([&] {
    frame = player.frameToShow();
    return frame.has_value();
  });
  return frame;
}

double mean_level(const PreviewPicture& picture) {
  double sum = 0;
  for (std::size_t i = 0; i < picture.pixels.size(); i += 4)
    sum += picture.pixels[i] + picture.pixels[i + 1] + picture.pixels[i + 2];
  return sum / static_cast<double>(picture.pixels.size() / 4 * 3);
}

class PreviewPlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::TempFolder();
    clip_ = new std::string(testing::make_clip(*folder_, "clip.mp4", 3.0));
  }
  static void TearDownTestSuite() {
    delete clip_;
    delete folder_;
  }
  static testing::TempFolder* folder_;
  static std::string* clip_;
};
testing::TempFolder* PreviewPlayerTest::folder_ = nullptr;
std::string* PreviewPlayerTest::clip_ = nullptr;

TEST_F(PreviewPlayerTest, WithoutAnItemTheStateIsIdleAndTransportDoesNothing) {
  PreviewPlayer player(silent());
  player.play(1, 1);
  player.seek(true, 2);
  const PreviewPlayerState state = player.state();
  EXPECT_EQ(state.seconds, 0);
  EXPECT_EQ(state.rate, 0);
  EXPECT_EQ(state.status, PreviewItemStatus::none);
  EXPECT_EQ(state.control, PreviewControl::paused);
  EXPECT_FALSE(player.frameToShow());
}

TEST_F(PreviewPlayerTest, RefusedPlansKeepTheLoadedItem) {
  int builds = 0;
  PreviewPlayerOptions options = silent();
  const PreviewItemBuilder real = options.builder;
  std::string failure;
  options.builder.full = [&](const CompositionPlan& plan) -> std::expected<PreviewItemParts, std::string> {
    ++builds;
    if (plan.media_key == "fails") return std::unexpected(failure);
    return real.full(plan);
  };
  PreviewPlayer player(std::move(options));
  ASSERT_TRUE(player.setTimeline(clip_plan(*clip_, 3, "a").dump()));
  player.seek(true, 1.5);

  struct Case {
    const char* name;
    std::string text;
    std::string failure;
    std::string want;
  };
  const Case cases[] = {
      {"not JSON", "{", "", "invalid timeline json"},
      {"not an object", "[1, 2]", "", "invalid timeline json"},
      {"the build says why", clip_plan(*clip_, 3, "fails").dump(), "video clip.mp4: cannot open",
       "video clip.mp4: cannot open"},
      {"the build says nothing", clip_plan(*clip_, 3, "fails").dump(), "", "timeline build failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    failure = c.failure;
    auto loaded = player.setTimeline(c.text);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), c.want);
    EXPECT_EQ(player.mediaKey(), "a") << "the item stays";
    EXPECT_NEAR(player.state().seconds, 1.5, 1e-9);
  }
  EXPECT_EQ(builds, 3) << "text that is not a plan never reaches the builder";
}

TEST_F(PreviewPlayerTest, SameMediaKeyKeepsPositionAndRateAndShowsTheNewInstructions) {
  int full_builds = 0;
  PreviewPlayerOptions options = silent();
  const PreviewItemBuilder real = options.builder;
  options.builder.full = [&](const CompositionPlan& plan) {
    ++full_builds;
    return real.full(plan);
  };
  PreviewPlayer player(std::move(options));
  ASSERT_TRUE(player.setTimeline(clip_plan(*clip_, 3, "k", /*drawn=*/false).dump()));
  auto black = next_frame(player);
  ASSERT_TRUE(black);
  EXPECT_EQ(mean_level(*black->picture), 0) << "no layer: the background only";

  player.play(1.0, 2.0);
  ASSERT_TRUE(eventually([&] { return player.state().control == PreviewControl::playing; }));
  const double before = player.state().seconds;
  ASSERT_TRUE(player.setTimeline(clip_plan(*clip_, 3, "k", /*drawn=*/true).dump()));
  const PreviewPlayerState after = player.state();
  EXPECT_EQ(full_builds, 1) << "the composition is not built again";
  EXPECT_EQ(after.rate, 2.0);
  EXPECT_EQ(after.control, PreviewControl::playing);
  EXPECT_GE(after.seconds, before) << "no jump back to the start";
  EXPECT_LT(after.seconds, before + 0.5);

  player.pause();
  auto drawn = next_frame(player);
  ASSERT_TRUE(drawn);
  EXPECT_GT(mean_level(*drawn->picture), 20) << "the clip is drawn now";

  // Another key builds a new item that keeps the position and the rate.
  player.play(-1, 1.5);
  ASSERT_TRUE(eventually([&] { return player.state().control == PreviewControl::playing; }));
  const double running = player.state().seconds;
  ASSERT_TRUE(player.setTimeline(clip_plan(*clip_, 3, "other").dump()));
  EXPECT_EQ(full_builds, 2);
  EXPECT_EQ(player.mediaKey(), "other");
  EXPECT_EQ(player.state().rate, 1.5);
  EXPECT_GE(player.state().seconds, running);
  ASSERT_TRUE(eventually([&] { return player.state().control == PreviewControl::playing; })) << "plays on";
}

// A paused player keeps its open decoders across plan changes: after each change it shows, pixel
// for pixel, what a player loading that plan afresh shows, whether the change kept the files and
// source times (a transform, an opacity), moved the source range, or showed another file or the
// same file written anew.
TEST_F(PreviewPlayerTest, PlanChangesShowWhatAFreshPlayerShows) {
  const testing::TempFolder folder;
  const std::string bars = testing::make_lossless_clip(folder, "bars.mp4", "smptebars");
  const std::string rewritten = testing::make_clip(folder, "rewritten.mp4", 3.0);
  struct Case {
    const char* name;
    std::string clip;
    double sourceStart;
    std::string key;
    Json transforms;
    bool rewrite = false;  // write the clip again (another size and content) before the change
  };
  const Case cases[] = {
      {"a transform", *clip_, 0, "k", {{0.5, 20, 10, 0, 1}}},
      {"an opacity", *clip_, 0, "k", {{1, 0, 0, 0, 0.5}}},
      {"a later source range", *clip_, 1.5, "later", Json::array()},
      {"an earlier source range", *clip_, 0.5, "earlier", Json::array()},
      {"another file", bars, 0, "bars", Json::array()},
      {"a third file", rewritten, 0, "rewritten", Json::array()},
      {"that file written anew", rewritten, 0, "rewritten-again", Json::array(), true},
  };
  auto plan_of = [](const Case& c) {
    Json plan = clip_plan(c.clip, 1.5, c.key);
    plan["lanes"][0]["segments"][0]["sourceStart"] = c.sourceStart;
    if (!c.transforms.empty()) plan["lanes"][0]["segments"][0]["transforms"] = c.transforms;
    return plan.dump();
  };
  PreviewPlayer kept(silent());
  ASSERT_TRUE(kept.setTimeline(clip_plan(*clip_, 1.5, "k").dump()));
  kept.seek(true, 1.0);
  auto previous = next_frame(kept);
  ASSERT_TRUE(previous);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.rewrite) testing::make_clip(folder, "rewritten.mp4", 3.0, 32, 18);
    ASSERT_TRUE(kept.setTimeline(plan_of(c)));
    auto shown = next_frame(kept);
    PreviewPlayer fresh(silent());
    ASSERT_TRUE(fresh.setTimeline(plan_of(c)));
    fresh.seek(true, 1.0);
    auto want = next_frame(fresh);
    ASSERT_TRUE(shown && want);
    EXPECT_EQ(shown->index, 10);
    EXPECT_EQ(want->index, 10);
    EXPECT_NE(want->picture->pixels, previous->picture->pixels) << "the change shows another picture";
    ASSERT_EQ(shown->picture->width, want->picture->width);
    EXPECT_TRUE(shown->picture->pixels == want->picture->pixels) << "differs from a fresh player's picture";
    previous = shown;
  }
}

TEST_F(PreviewPlayerTest, SeeksClampAndPauseLandsOnTheAskedFrame) {
  PreviewPlayer player(silent());
  ASSERT_TRUE(player.setTimeline(clip_plan(*clip_, 3, "s").dump()));
  player.seek(false, -3);
  EXPECT_EQ(player.state().seconds, 0) << "a negative seek lands on 0";
  player.seek(true, 99);
  EXPECT_NEAR(player.state().seconds, 3, 1e-9) << "no further than the end";

  // play (5.01, 1) at 5.0 does not seek: here, play(1.01) right after a seek to 1.
  player.seek(true, 1.0);
  player.play(1.01, 1);
  EXPECT_NEAR(player.state().seconds, 1.0, 0.02);
  player.pause();

  // A paused seek shows the frame the still render makes at that time.
  const std::string plan = clip_plan(*clip_, 3, "s").dump();
  for (double at : {0.0, 1.25, 2.0}) {
    SCOPED_TRACE(at);
    player.seek(true, at);
    auto frame = next_frame(player);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->index, static_cast<std::int64_t>(std::floor(at * 10 + 0.0001)));
    auto still = render_frame(plan, at);
    ASSERT_TRUE(still) << still.error();
    ASSERT_EQ(frame->picture->width, still->width());
    double difference = 0;
    for (int y = 0; y < still->height(); ++y) {
      for (int x = 0; x < still->width(); ++x) {
        const std::uint8_t* p = frame->picture->pixels.data() + y * frame->picture->stride + x * 4;
        difference += std::abs(p[2] / 255.0 - std::clamp(still->at(x, y).r, 0.0f, 1.0f));
      }
    }
    EXPECT_LT(difference / (still->width() * still->height()), 0.01);
  }
}

TEST_F(PreviewPlayerTest, PicturesAreMadeAtTheShownSizeAndMatchTheStillRenderScaledDown) {
  PreviewPlayer player(silent());
  // A clip with a half-size inset over it, so that placement at a smaller size shows too.
  Json plan = clip_plan(*clip_, 3, "small");
  plan["lanes"].push_back(
      {{"segments", {{{"path", *clip_}, {"sourceStart", 1}, {"duration", 2}, {"transforms", {{0.5, 20, 20, 0, 1}}}}}}});
  plan["instructions"][0]["layers"] = {{0, 0}, {1, 0}};
  ASSERT_TRUE(player.setTimeline(plan.dump()));
  auto still = render_frame(plan.dump(), 1.0);
  ASSERT_TRUE(still) << still.error();
  struct Case {
    const char* name;
    int box_width, box_height, want_width, want_height;
  };
  for (const Case& c : {Case{"half", 32, 18, 32, 18}, Case{"fitted into a tall box", 32, 100, 32, 18},
                        Case{"never above the render size", 640, 360, 64, 36}}) {
    SCOPED_TRACE(c.name);
    player.setPictureSize(c.box_width, c.box_height);
    player.seek(true, 1.0);
    std::optional<PreviewFrame> frame;
    ASSERT_TRUE(eventually([&] {
      frame = player.frameToShow();
      return frame && frame->picture && frame->picture->width == c.want_width;
    }));
    ASSERT_EQ(frame->picture->height, c.want_height);
    // Each shown pixel against the mean of the still's pixels under it (signal values): composing
    // smaller averages in linear light and softens the inset's edges over a shown pixel, which on
    // a picture this small moves the mean by about 0.03; a misplaced inset moves it far more.
    const int k = still->width() / c.want_width;
    double difference = 0;
    for (int y = 0; y < c.want_height; ++y) {
      for (int x = 0; x < c.want_width; ++x) {
        double red = 0;
        for (int j = 0; j < k; ++j) {
          for (int i = 0; i < k; ++i) red += std::clamp(still->at(x * k + i, y * k + j).r, 0.0f, 1.0f);
        }
        const std::uint8_t* p = frame->picture->pixels.data() + y * frame->picture->stride + x * 4;
        difference += std::abs(p[2] / 255.0 - red / (k * k));
      }
    }
    EXPECT_LT(difference / (c.want_width * c.want_height), 0.04);
  }
}

TEST_F(PreviewPlayerTest, SeekingBackAfterPlayingShowsTheAskedFrame) {
  const testing::TempFolder folder;
  const std::string clip = testing::make_clip(folder, "long.mp4", 4.0, 64, 36, 30);
  Json plan = clip_plan(clip, 4, "back");
  plan["fps"] = 30;
  PreviewPlayer player(silent());
  ASSERT_TRUE(player.setTimeline(plan.dump()));
  player.play(0.5, 1);
  ASSERT_TRUE(eventually([&] { return player.state().seconds > 1.4; }));
  player.pause();
  player.seek(true, 1.0);
  std::optional<PreviewFrame> frame;
  ASSERT_TRUE(eventually([&] {
    if (auto next = player.frameToShow()) frame = next;
    return frame && frame->index == 30;
  })) << (frame ? frame->index : -1);
  auto still = render_frame(plan.dump(), 1.0);
  ASSERT_TRUE(still);
  double difference = 0;
  for (int y = 0; y < still->height(); ++y) {
    for (int x = 0; x < still->width(); ++x) {
      const std::uint8_t* p = frame->picture->pixels.data() + y * frame->picture->stride + x * 4;
      difference += std::abs(p[1] / 255.0 - std::clamp(still->at(x, y).g, 0.0f, 1.0f));
    }
  }
  EXPECT_LT(difference / (still->width() * still->height()), 0.01)
      << "the picture of that frame, not of the one paused on";
}

// Frames that take longer to compose than they stay due: the screen still gets a steady run of
// them, each the latest one due, instead of none while every late frame is thrown away.
TEST_F(PreviewPlayerTest, ComposingSlowerThanTheClockStillShowsTheFramesDue) {
  const testing::TempFolder folder;
  // Long enough that a busy machine still composes a few frames before the end is reached.
  const std::string clip = testing::make_clip(folder, "large.mp4", 24.0, 640, 360, 30);
  Json plan = clip_plan(clip, 24, "slow");
  plan["fps"] = 30;
  plan["renderWidth"] = 640;
  plan["renderHeight"] = 360;
  PreviewPlayer player(silent());
  ASSERT_TRUE(player.setTimeline(plan.dump()));
  ASSERT_TRUE(next_frame(player));
  // At 16× a frame is due every 2 ms, less than composing one takes.
  player.play(0, 16);
  std::vector<std::int64_t> shown;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
  while (std::chrono::steady_clock::now() < until && player.state().control != PreviewControl::paused) {
    if (auto frame = player.frameToShow()) {
      EXPECT_LE(frame->time, player.state().seconds + 0.001) << "a frame shown before it is due";
      shown.push_back(frame->index);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_GE(shown.size(), 3u) << "composed " << player.stats().composed << " dropped " << player.stats().dropped
                              << " at " << player.state().seconds;
  EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
}

// The state names the frame on screen, so the page can draw its layers at the picture's time:
// none right after a jump (the screen still holds a frame of the old position), then each frame
// handed to the screen.
TEST_F(PreviewPlayerTest, TheStateNamesTheFrameOnScreen) {
  PreviewPlayer player(silent());
  ASSERT_TRUE(player.setTimeline(clip_plan(*clip_, 3, "shown").dump()));
  const auto still = next_frame(player);
  ASSERT_TRUE(still);
  ASSERT_TRUE(player.state().shownSeconds);
  EXPECT_DOUBLE_EQ(*player.state().shownSeconds, still->time);
  player.play(2.0, 1);
  EXPECT_FALSE(player.state().shownSeconds) << "the frame on screen is of the position before the jump";
  std::optional<PreviewFrame> last;
  ASSERT_TRUE(eventually([&] {
    if (auto frame = player.frameToShow()) last = frame;
    return last && last->time >= 2.2;
  }));
  const PreviewPlayerState state = player.state();
  ASSERT_TRUE(state.shownSeconds);
  EXPECT_DOUBLE_EQ(*state.shownSeconds, last->time);
  EXPECT_GE(state.seconds + 1e-9, *state.shownSeconds) << "never a frame ahead of the clock";
}

TEST_F(PreviewPlayerTest, PlayingPastTheEndPausesThere) {
  PreviewPlayer player(silent());
  ASSERT_TRUE(player.setTimeline(clip_plan(*clip_, 3, "e").dump()));
  player.play(2.6, 2);
  ASSERT_TRUE(eventually([&] { return player.state().control == PreviewControl::paused; }));
  EXPECT_NEAR(player.state().seconds, 3, 1e-9);
  EXPECT_EQ(player.state().rate, 0);
  EXPECT_GT(player.stats().composed, 0u);
  player.clearItem();
  EXPECT_EQ(player.state().status, PreviewItemStatus::none);
  EXPECT_EQ(player.mediaKey(), "");
}

TEST(PreviewSound, MixesSegmentsWithTheirGainsAndSpeeds) {
  const testing::TempFolder folder;
  const std::string tone = folder / "tone.wav";
  testing::run_ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2", tone});
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  auto plan = parse_composition_plan(Json({{"duration", 4},
                                           {"audio",
                                            {{{"path", tone}, {"duration", 1}, {"timelineStart", 0}},
                                             {{"path", tone}, {"duration", 2}, {"timelineStart", 2}, {"speed", 2}}}}})
                                         .dump());
  ASSERT_TRUE(plan);
  CompositionBuilder builder;
  auto composition = builder.buildComposition(*plan);
  ASSERT_TRUE(composition);
  PreviewSoundMix sound(std::make_shared<const Composition>(std::move(*composition)), 48000);
  auto peak = [&](double at, const AudioMix* mix) {
    std::vector<float> block(4800 * 2);
    sound.render(at, 1.0 / 48000, mix, block);
    float most = 0;
    for (float sample : block) most = std::max(most, std::abs(sample));
    return most;
  };
  EXPECT_GT(peak(0.2, nullptr), 0.05) << "the first segment sounds";
  EXPECT_EQ(peak(1.5, nullptr), 0) << "the gap is silent";
  EXPECT_GT(peak(2.5, nullptr), 0.05) << "the sped-up segment sounds";
  EXPECT_EQ(peak(3.2, nullptr), 0) << "2 s of source at speed 2 end at 3 s";
  AudioMix quiet;
  quiet.lanes.push_back({sound.composition().audioTracks[0].trackID, {{0, 0, 0, 0}}});
  EXPECT_EQ(peak(0.2, &quiet), 0) << "a gain of 0 silences the lane";
}

TEST_F(PreviewPlayerTest, WithoutASoundServerItPlaysSilentlyOnTheSystemClock) {
  const testing::TempFolder folder;
  const std::string tone = folder / "tone.wav";
  testing::run_ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=3", tone});
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  // A server address that answers nothing: the connection fails at once.
  ::setenv("PULSE_SERVER", (folder / "no-such-server").c_str(), 1);
  PreviewPlayer player;  // with sound
  Json plan = clip_plan(*clip_, 3, "sound");
  plan["audio"] = {{{"path", tone}, {"duration", 3}}};
  ASSERT_TRUE(player.setTimeline(plan.dump()));
  player.play(0, 1);
  ASSERT_TRUE(eventually([&] { return player.state().sound == PreviewSoundOutput::none; }));
  ASSERT_TRUE(eventually([&] { return player.state().seconds > 0.5; })) << "the clock runs on";
  EXPECT_EQ(player.state().control, PreviewControl::playing);
  ::unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace korvel::engine
