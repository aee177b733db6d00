/*
 * Checks shot boundary detection built on FFmpeg's scdet filter, first in pieces and then as a
 * whole. The first tests feed plain values and log text to the functions that plan a run, build
 * its arguments, parse its log and pick an error line, so they start no process. The fixture tests
 * then run FFmpeg on a generated clip whose cut is known, and on inputs that must be refused or
 * must fail. That clip is made once and shared, so a test may add files to the folder but must
 * leave the clip alone.
 */
#include "preview/shot_boundary_analysis.h"

#include "platform/system/process.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace korvel::preview::shot_boundary_analysis {
namespace {

namespace fs = std::filesystem;

TEST(ShotBoundaryParser, ReadsTheDetectorLines) {
  struct Case {
    const char* name;
    const char* log;
    std::vector<std::pair<double, double>> want;  // time, score
  };
  // The filter's own log line uses ": ", while the metadata printer writes the same keys with "=".
  // Both can appear in one log, so reading just the first form avoids counting a cut twice. A time
  // is compared with the point before it alone: 1.00005 after 1.0 is dropped, but 1.00001 after
  // 2.0 is kept, and the list is not sorted. A score or time that is missing, negative or not a
  // number yields no point.
  const Case cases[] = {
      {"detector line", "[scdet @ 0x1] lavfi.scd.score: 14.215, lavfi.scd.time: 3.4\n", {{3.4, 14.215}}},
      {"extra commas", "lavfi.scd.score: 12.0,, lavfi.scd.time: 5.5,", {{5.5, 12.0}}},
      {"printer lines never match", "lavfi.scd.score=14.2\nlavfi.scd.time=3.4\n", {}},
      {"near repeat dropped",
       "lavfi.scd.score: 9, lavfi.scd.time: 1.0\nlavfi.scd.score: 11, lavfi.scd.time: 1.00005\n",
       {{1.0, 9}}},
      {"only the previous point counts",
       "lavfi.scd.score: 1, lavfi.scd.time: 1.0\nlavfi.scd.score: 2, lavfi.scd.time: 2.0\n"
       "lavfi.scd.score: 3, lavfi.scd.time: 1.00001\n",
       {{1.0, 1}, {2.0, 2}, {1.00001, 3}}},
      {"bad times skipped",
       "lavfi.scd.score: 9, lavfi.scd.time: -1\nlavfi.scd.score: 9, lavfi.scd.time: soon\n"
       "lavfi.scd.score: nan, lavfi.scd.time: 4\nlavfi.scd.score: 9\n",
       {}},
      {"second score on a line ends the first", "lavfi.scd.score: 20 lavfi.scd.score: 30, lavfi.scd.time: 2", {}},
      {"carriage returns", "lavfi.scd.score: 10.5, lavfi.scd.time: 7.25\r\n", {{7.25, 10.5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<double, double>> got;
    for (const auto& point : parse_scdet_output(c.log)) got.emplace_back(point.timeSeconds, point.score);
    // Exact comparison works because the parsed text and the literals round to the same doubles.
    EXPECT_EQ(got, c.want);
  }
}

TEST(ShotBoundaryPlan, ClampsTheThresholdAndCapsTheLength) {
  struct Case {
    std::optional<double> threshold;
    double duration;
    double want_threshold;
    double want_length;
    bool warned;
  };
  // Thresholds are held between 8 and 14, with 10 when none is given: 5 becomes 8, 20 becomes 14
  // and 11.5 stays. The length is capped at 60 s, and exactly 60 raises no warning while 90 does.
  const Case cases[] = {{5.0, 10, 8, 10, false},
                        {20.0, 10, 14, 10, false},
                        {std::nullopt, 60, 10, 60, false},
                        {11.5, 90, 11.5, 60, true}};
  for (const auto& c : cases) {
    const auto plan = plan_analysis({.sourcePath = "/x", .durationSeconds = c.duration, .threshold = c.threshold});
    EXPECT_EQ(plan.threshold, c.want_threshold);
    EXPECT_EQ(plan.analyzedSeconds, c.want_length);
    if (c.warned)
      EXPECT_EQ(plan.warning, "單次最多分析 60 秒；較長字幕只分析前段，仍需人工播放複查。");
    else
      EXPECT_FALSE(plan.warning);
  }
  // "-ss" stands before "-i", so FFmpeg seeks in the input and timestamps restart near zero there.
  // The length comes from the plan, not the request, which is how the cap reaches the command. The
  // path is passed on its own, so the request's empty sourcePath plays no part.
  const auto args = ffmpeg_arguments({.startSeconds = 1.5}, plan_analysis({.durationSeconds = 2}), "/a.mp4");
  EXPECT_EQ(args, (std::vector<std::string>{
                      "-hide_banner", "-nostdin", "-ss", "1.500000", "-i", "/a.mp4", "-t", "2.000000", "-an", "-sn",
                      "-dn", "-vf",
                      "scale=320:-2:flags=bilinear,format=yuv420p,scdet=threshold=10.000:sc_pass=1,metadata=mode=print",
                      "-f", "null", "-"}));
}

// Lines are trimmed of spaces and carriage returns before the blank test, so trailing "\r\n" or
// padding cannot hide the real message. If nothing is left, a fixed sentence takes its place.
TEST(ShotBoundaryFailure, NamesTheLastNonBlankLine) {
  EXPECT_EQ(failure_detail(""), "FFmpeg 沒有回傳可讀錯誤");
  EXPECT_EQ(failure_detail(" \n\r\n"), "FFmpeg 沒有回傳可讀錯誤");
  EXPECT_EQ(failure_detail("first\n  Conversion failed!  \r\n\n  \n"), "Conversion failed!");
  EXPECT_EQ(failure_detail(std::string(300, 'x')), std::string(240, 'x'));
  std::string wide;
  for (int i = 0; i < 250; ++i) wide += "錯";
  // The limit counts characters, not bytes: each of these takes three bytes in UTF-8, so 240 of
  // them make 720. A cut by bytes could split a character and leave invalid text.
  EXPECT_EQ(failure_detail(wide).size(), 240u * 3);
}

class ShotBoundaryRun : public ::testing::Test {
 protected:
  // Runs once for the suite, since encoding the clip for each test would be slow; the paths are
  // static for that reason.
  static void SetUpTestSuite() {
    folder_ = fs::temp_directory_path() / fmt::format("korvel-shots-{}", ::getpid());
    fs::create_directories(folder_);
    // Two scenes of 2 s at 25 frames a second, joined by FFmpeg: the cut sits at 2.0 s.
    clip_ = folder_ / "two-scenes.mp4";
    auto made = platform::run_process(
        {.program = "ffmpeg",
         .args = {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=320x180:r=25:d=2", "-f", "lavfi", "-i",
                  "smptebars=s=320x180:r=25:d=2", "-filter_complex", "[0:v][1:v]concat=n=2:v=1[v]", "-map", "[v]",
                  "-pix_fmt", "yuv420p", clip_.string()}});
    // Covers both ways to fail: the process could not be run, or it ran and exited with an error,
    // in which case its stderr is shown.
    ASSERT_TRUE(made && made->succeeded()) << (made ? made->stderr_text : made.error());
  }
  static void TearDownTestSuite() { fs::remove_all(folder_); }
  static inline fs::path folder_;
  static inline fs::path clip_;
};

TEST_F(ShotBoundaryRun, FindsTheJoinOfTwoScenes) {
  auto result = analyze_shot_boundaries_blocking({.sourcePath = clip_.string(), .durationSeconds = 4});
  ASSERT_TRUE(result) << result.error();
  ASSERT_EQ(result->boundaries.size(), 1u);
  // Allows one frame, 0.04 s at 25 frames a second, plus a little for rounding in the printed
  // time.
  EXPECT_NEAR(result->boundaries[0].timeSeconds, 2.0, 1.0 / 25 + 1e-6);
  // No threshold was requested, so the default of 10 applies and a reported cut has to reach it.
  EXPECT_GE(result->boundaries[0].score, 10.0);
  const nlohmann::json json = to_json(*result);
  EXPECT_EQ(json["threshold"], 10.0);
  EXPECT_EQ(json["analysisWidth"], 320);
  EXPECT_TRUE(json["warning"].is_null());

  // From a later start, times count from the seek point.
  auto later =
      analyze_shot_boundaries_blocking({.sourcePath = clip_.string(), .startSeconds = 1, .durationSeconds = 3});
  ASSERT_TRUE(later) << later.error();
  ASSERT_EQ(later->boundaries.size(), 1u);
  // The cut at 2.0 s in the clip is reported as 1.0 after a start of 1 s, so a caller has to add
  // the start to get clip time.
  EXPECT_NEAR(later->boundaries[0].timeSeconds, 1.0, 1.0 / 25 + 1e-6);
}

TEST_F(ShotBoundaryRun, RefusesBadRequestsAndReportsFFmpegFailures) {
  struct Case {
    const char* name;
    std::string path;
    double start;
    double duration;
    std::string want;
  };
  const fs::path junk = folder_ / "junk.mp4";
  std::ofstream(junk) << "not a video";
  // Each row breaks one rule. The NaN start matters because it compares false with everything, so
  // a plain "less than zero" test would let it through.
  const Case cases[] = {
      {"relative", "two-scenes.mp4", 0, 1, "影片剪接點分析需要本機絕對路徑。"},
      {"missing", (folder_ / "none.mp4").string(), 0, 1, "找不到要分析的影片：No such file or directory"},
      {"folder", folder_.string(), 0, 1, fmt::format("要分析的來源不是檔案：{}", fs::canonical(folder_).string())},
      {"bad start", clip_.string(), std::nan(""), 1, "分析起點必須是有效的非負秒數。"},
      {"bad duration", clip_.string(), 0, -2, "分析範圍必須大於 0 秒。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = analyze_shot_boundaries_blocking(
        {.sourcePath = c.path, .startSeconds = c.start, .durationSeconds = c.duration});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.want);
  }
  // The junk file exists and is a regular file, so it passes the path checks and fails inside
  // FFmpeg. The wording there is FFmpeg's own, hence the test fixes the prefix and requires some
  // detail other than the fallback.
  auto broken = analyze_shot_boundaries_blocking({.sourcePath = junk.string(), .durationSeconds = 1});
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().starts_with("影片剪接點分析失敗：")) << broken.error();
  EXPECT_NE(broken.error(), "影片剪接點分析失敗：FFmpeg 沒有回傳可讀錯誤");

  // An FFmpeg that fails silently.
  const fs::path silent = folder_ / "silent-ffmpeg";
  // The stream must be closed before the script is started, since Linux refuses to execute a file
  // that is still open for writing.
  std::ofstream(silent) << "#!/bin/sh\nexit 1\n";
  fs::permissions(silent, fs::perms::owner_all);
  ::setenv("KORVEL_FFMPEG_PATH", silent.c_str(), 1);
  // The override is in force for this call alone and is removed before the assertions, so a
  // failing one cannot leave it set for later tests.
  auto quiet = analyze_shot_boundaries_blocking({.sourcePath = clip_.string(), .durationSeconds = 1});
  ::unsetenv("KORVEL_FFMPEG_PATH");
  ASSERT_FALSE(quiet);
  EXPECT_EQ(quiet.error(), "影片剪接點分析失敗：FFmpeg 沒有回傳可讀錯誤");
}

}  // namespace
}  // namespace korvel::preview::shot_boundary_analysis
