/*
 * Runs the reframe analysis job against a shell script in the analyser's place, and once against
 * the real analyser. The fixture writes the script and points the environment at it; run() then
 * supplies the behaviour for one case, calls analyze_blocking and collects the progress payloads.
 * The script answers with JSON lines on stdout and with PROGRESS and ERROR lines on stderr, so a
 * case controls both streams and the exit status. The cancellation tests bypass run(), because
 * they need a job that was registered under an id before the analysis starts and is unregistered
 * after it returns.
 */
#include "preview/reframe_analysis.h"

#include "platform/system/process.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace korvel::preview::reframe_analysis {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a script that never ran shows up as an
// empty argument list rather than an exception.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The temporary stream closes at the end of the statement, so the text is flushed before the next
// step runs or changes the file.
void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A stand-in analyser in a tool folder of its own: it writes its arguments to a file, then runs the
// shell snippet the case wrote. KORVEL_BUNDLED_TOOL_DIR points the job at it.
class ReframeJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel test processes apart, and the counter keeps the cases within
    // one process apart.
    folder_ = fs::temp_directory_path() / fmt::format("korvel-reframe-{}-{}", ::getpid(), counter_++);
    fs::create_directories(folder_ / "bin");
    video_ = folder_ / "clip.mp4";
    write_file(video_, "not really a video");
    const fs::path helper = folder_ / "bin" / "framescout";
    // The body is sourced with "." rather than started as a child, so its "exit 3", "kill -9 $$"
    // or "exec" acts on the very process the job launched. Each argument goes on its own line, and
    // ">" truncates, so the args file describes the latest run.
    write_file(helper, fmt::format("#!/bin/sh\nprintf '%s\\n' \"$@\" > '{}'\n. '{}'\n", (folder_ / "args").string(),
                                   (folder_ / "body.sh").string()));
    // A freshly written file has no execute bit, and the job could not start the script without
    // it.
    fs::permissions(helper, fs::perms::owner_all);
    ::setenv("KORVEL_BUNDLED_TOOL_DIR", (folder_ / "bin").c_str(), 1);
  }
  // The variable belongs to the whole process, so it has to go before a later test looks for the
  // real analyser.
  void TearDown() override {
    ::unsetenv("KORVEL_BUNDLED_TOOL_DIR");
    fs::remove_all(folder_);
  }

  ReframeAnalysisRequest request(double start = 12.5, double duration = 8.0) const {
    return {.requestId = "job", .sourcePath = video_.string(), .startSeconds = start, .durationSeconds = duration};
  }

  // Runs the job with the analyser's body; progress payloads are collected.
  std::expected<ReframeAnalysisResult, std::string> run(const std::string& body, const ReframeAnalysisRequest& req) {
    // Overwrites the previous body, which lets one test call run() many times. The payloads are
    // not reset here: a test that judges them per case clears progress_ itself.
    write_file(folder_ / "body.sh", body);
    RunningJob job;
    return analyze_blocking(req, job, [this](const nlohmann::json& payload) {
      // Guards the list in case payloads arrive on another thread. The tests read progress_
      // without the lock, but not until analyze_blocking has returned.
      std::lock_guard lock(mutex_);
      progress_.push_back(payload);
    });
  }

  std::vector<std::string> arguments() const {
    std::vector<std::string> lines;
    std::istringstream in(read_file(folder_ / "args"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  static inline int counter_ = 0;
  fs::path folder_;
  fs::path video_;
  std::mutex mutex_;
  std::vector<nlohmann::json> progress_;
};

TEST_F(ReframeJobTest, ArgumentsCarryTheRangeAndTheClampedRate) {
  struct Case {
    const char* name;
    double duration;
    std::optional<double> fps;
    bool cuts;
    std::vector<std::string> want;
    bool warned;
  };
  // The job hands the analyser the resolved path, so the expectation must be resolved too;
  // otherwise a temp directory reached through a symlink would not match.
  const std::string path = fs::canonical(video_).string();
  // The rate is held between 1 and 15 and defaults to 5: 0.2 becomes 1.000 and 30 becomes 15.000.
  // The length is capped at 1200 s, and the warning starts above the cap: 1200 passes silently,
  // while 1201 is sent as 1200 and warns.
  const Case cases[] = {
      {"defaults",
       8.0,
       std::nullopt,
       false,
       {"--input", path, "--start", "12.500000", "--duration", "8.000000", "--fps", "5.000"},
       false},
      {"slow rate and cuts",
       8.0,
       0.2,
       true,
       {"--cuts", "--input", path, "--start", "12.500000", "--duration", "8.000000", "--fps", "1.000"},
       false},
      {"fast rate",
       1200.0,
       30.0,
       false,
       {"--input", path, "--start", "12.500000", "--duration", "1200.000000", "--fps", "15.000"},
       false},
      {"past the cap",
       1201.0,
       std::nullopt,
       false,
       {"--input", path, "--start", "12.500000", "--duration", "1200.000000", "--fps", "5.000"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto req = request(12.5, c.duration);
    req.sampleFps = c.fps;
    req.detectShotChanges = c.cuts;
    auto result = run("echo '{\"type\":\"done\",\"samples\":0}'\n", req);
    // The streamed message is evaluated when the assertion fails, so error() is not touched on a
    // result that holds a value.
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(arguments(), c.want);
    EXPECT_TRUE(result->samples.empty());
    EXPECT_DOUBLE_EQ(result->analyzedDurationSeconds, std::min(c.duration, 1200.0));
    if (c.warned)
      EXPECT_EQ(result->warning, "單段最多分析 20 分鐘，後面維持最後的構圖。");
    else
      EXPECT_FALSE(result->warning);
  }
}

TEST_F(ReframeJobTest, ReadsInfoSamplesAndCuts) {
  auto req = request(0.0, 4.0);
  req.detectShotChanges = true;
  // The quoted 'LINES' marker stops the shell from expanding anything in the JSON. The "done" line
  // claims three samples although two survive, so its count does not decide the result.
  auto result = run(R"(cat <<'LINES'
{"type":"info","width":1920,"height":1080,"nominalFps":25}
{"type":"info","width":640}
{"type":"sample","t":0.5,"people":[{"x":0.1,"y":0.2,"w":0.3,"h":0.4,"c":0.9}],"faces":[],"salient":[]}
{"type":"sample","t":1.0,"people":[{"x":0.1,"y":0.2,"w":0.3,"h":0.4}],"faces":[],"salient":[]}
{"type":"sample","faces":[{"x":0.5,"y":0.5,"w":0.1,"h":0.1,"c":0.4}]}
not json at all
{"type":"cut","t":0.05,"score":30}
{"type":"cut","t":0.0500001,"score":30}
{"type":"cut","t":3.95,"score":30}
{"type":"cut","score":30}
{"type":"cut","t":2.0,"score":30}
{"type":"done","samples":3}
LINES
)",
                    req);
  ASSERT_TRUE(result) << result.error();
  // A later info line replaces the earlier one as a whole: the second gives a width of 640 and no
  // height, so the height falls back to 0 instead of staying 1080.
  EXPECT_EQ(result->width, 640u);
  EXPECT_EQ(result->height, 0u);
  // The sample with a box lacking its confidence is dropped whole.
  ASSERT_EQ(result->samples.size(), 2u);
  EXPECT_DOUBLE_EQ(result->samples[0].t, 0.5);
  ASSERT_EQ(result->samples[0].people.size(), 1u);
  EXPECT_DOUBLE_EQ(result->samples[0].people[0].c, 0.9);
  // A sample without "t" is kept at time 0, and samples stay in arrival order, so 0.0 follows 0.5
  // here.
  EXPECT_DOUBLE_EQ(result->samples[1].t, 0.0);
  EXPECT_EQ(result->samples[1].faces.size(), 1u);
  // Cuts close to either end of the range are dropped, the bound included. In this 4 s range 0.05
  // and 3.95 go, 0.0500001 stays, and the cut without a time is ignored.
  EXPECT_EQ(result->shotChanges, (std::vector<double>{0.0500001, 2.0}));
  ASSERT_FALSE(progress_.empty());
  EXPECT_EQ(progress_.back(), (nlohmann::json{{"requestId", "job"}, {"stage", "done"}, {"progress", 1.0}}));
  const nlohmann::json json = to_json(*result);
  EXPECT_EQ(json["samples"][0]["people"][0],
            (nlohmann::json{{"x", 0.1}, {"y", 0.2}, {"w", 0.3}, {"h", 0.4}, {"c", 0.9}}));
  EXPECT_EQ(json["shotChanges"], (nlohmann::json{0.0500001, 2.0}));
  // The object is const, so indexing cannot add a missing key; to_json has to write "warning" as
  // an explicit null.
  EXPECT_TRUE(json["warning"].is_null());
}

// Values are clamped to 0..1 but not forced to rise: 1.7 gives 1.0 and the following -3 gives 0.0.
// The script prints no "done" line, yet its zero exit is enough for success and the final payload.
TEST_F(ReframeJobTest, ProgressLinesAreClampedAndBadOnesIgnored) {
  auto result =
      run("printf 'PROGRESS 0.250\\nPROGRESS 1.7\\nPROGRESS -3\\nPROGRESS \\nPROGRESS abc\\nPROGRESSX 0.5\\n' >&2\n",
          request());
  ASSERT_TRUE(result) << result.error();
  std::vector<std::pair<std::string, double>> seen;
  for (const auto& payload : progress_) seen.emplace_back(payload["stage"], payload["progress"]);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, double>>{
                      {"subjects", 0.25}, {"subjects", 1.0}, {"subjects", 0.0}, {"done", 1.0}}));
}

TEST_F(ReframeJobTest, FailuresNameTheLastErrorLine) {
  struct Case {
    const char* name;
    const char* body;
    const char* want;
  };
  // With several ERROR lines the last one wins, and its prefix is cut off. A plain non-zero exit
  // and a death by signal both give the bare sentence without a detail.
  const Case cases[] = {
      {"three errors", "echo 'ERROR 第一' >&2; echo 'ERROR 第二' >&2; echo 'ERROR 無法解碼這個影片' >&2; exit 1",
       "構圖分析失敗：無法解碼這個影片"},
      {"no error text", "exit 3", "構圖分析失敗。"},
      {"killed", "kill -9 $$", "構圖分析失敗。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    progress_.clear();
    auto result = run(c.body, request());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.want);
    // A failed run must not send the closing "done" payload, or a listener would take it for
    // finished.
    EXPECT_TRUE(progress_.empty());
  }
}

TEST_F(ReframeJobTest, RequestsAreCheckedInOrder) {
  struct Case {
    const char* name;
    std::string path;
    double start;
    double duration;
    std::string want;
  };
  // The first row is wrong in path, start and length at once, and the path message wins. A start
  // of -0.0 counts as zero, so that row gets as far as the length check; an infinite length is
  // refused with the same message as zero.
  const Case cases[] = {
      {"relative", "clip.mp4", -1, 0, "構圖分析需要本機絕對路徑。"},
      {"blank", "   ", 0, 1, "構圖分析需要本機絕對路徑。"},
      {"missing", (folder_ / "gone.mp4").string(), 0, 1, "找不到要分析的影片：No such file or directory"},
      {"folder", folder_.string(), 0, 1, fmt::format("要分析的來源不是檔案：{}", fs::canonical(folder_).string())},
      {"negative start", video_.string(), -0.5, 1, "分析起點必須是有效的非負秒數。"},
      {"no length", video_.string(), -0.0, 0, "分析範圍必須大於 0 秒。"},
      {"endless", video_.string(), 0, std::numeric_limits<double>::infinity(), "分析範圍必須大於 0 秒。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReframeAnalysisRequest req{
        .requestId = "job", .sourcePath = c.path, .startSeconds = c.start, .durationSeconds = c.duration};
    // This body would make a run succeed, so a request that slipped past the checks would fail the
    // next assertion.
    auto result = run("exit 0", req);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.want);
  }
  ::setenv("KORVEL_BUNDLED_TOOL_DIR", (folder_ / "nowhere").c_str(), 1);
  EXPECT_TRUE(helper_executable());  // the build's own analyser still stands behind the tool folder
}

// The script fills stderr first and stdout second, so a reader that finished one pipe before
// opening the other would block for good. The closing ERROR line comes with a zero exit and
// therefore does not turn the result into a failure.
TEST_F(ReframeJobTest, UnreadableLinesDoNotStopTheDraining) {
  // Invalid UTF-8 on both pipes, then far more than a pipe holds: the job must read to the end.
  auto result =
      run("printf '\\377\\376 bad\\n' >&2; printf '\\377\\376 bad\\n'\n"
          "head -c 1048576 /dev/zero | tr '\\0' 'x' >&2; echo >&2\n"
          "head -c 1048576 /dev/zero | tr '\\0' 'y'; echo\n"
          "echo '{\"type\":\"sample\",\"t\":1.5,\"people\":[],\"faces\":[],\"salient\":[]}'\n"
          "echo 'ERROR late' >&2\n",
          request());
  ASSERT_TRUE(result) << result.error();
  ASSERT_EQ(result->samples.size(), 1u);
  EXPECT_DOUBLE_EQ(result->samples[0].t, 1.5);
}

TEST_F(ReframeJobTest, CancelKillsTheAnalyserAndAnswersCancelled) {
  // With exec, sleep takes over the shell's process, so killing that one process also closes the
  // pipes. A child sleep could survive the shell and hold them open.
  write_file(folder_ / "body.sh", "echo 'PROGRESS 0.100' >&2\nexec sleep 30\n");
  const JobHandle job = register_job("cancel-me");
  std::vector<nlohmann::json> seen;
  // Cancelling goes by the id given to register_job, not by the request's own id, which is "job"
  // here. The call comes from inside the progress callback, so the job must not hold a lock there
  // that cancelling needs.
  auto result = analyze_blocking(request(), *job, [&](const nlohmann::json& payload) {
    seen.push_back(payload);
    if (payload["stage"] == "subjects") {
      EXPECT_TRUE(cancel_reframe_analysis("cancel-me"));
    }
  });
  unregister_job("cancel-me");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "已取消構圖分析。");
  for (const auto& payload : seen) EXPECT_NE(payload["stage"], "done");
  // Once unregistered, an id answers like one that never existed.
  EXPECT_FALSE(cancel_reframe_analysis("cancel-me"));
  EXPECT_FALSE(cancel_reframe_analysis("never-ran"));
}

TEST_F(ReframeJobTest, CancelBeforeTheStartStopsTheAnalyserAtOnce) {
  // Had the analyser been let run, it would leave its mark after its pause.
  const fs::path mark = folder_ / "finished";
  write_file(folder_ / "body.sh", fmt::format("sleep 3\ntouch '{}'\n", mark.string()));
  const JobHandle job = register_job("early");
  // Succeeds before anything runs: the entry exists from registration on, and the job remembers
  // the cancellation until analyze_blocking looks at it.
  ASSERT_TRUE(cancel_reframe_analysis("early"));
  auto result = analyze_blocking(request(), *job, {});
  unregister_job("early");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "已取消構圖分析。");
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // A job that had waited for the script to end would have returned after the touch, and the mark
  // would be there.
  EXPECT_FALSE(fs::exists(mark));
}

// Registering an id again replaces the entry, so cancelling reaches the second job and leaves the
// first untouched. A single unregister then clears the id for both.
TEST_F(ReframeJobTest, ALaterJobUnderTheSameIdTakesTheEntry) {
  const JobHandle first = register_job("same");
  const JobHandle second = register_job("same");
  ASSERT_TRUE(cancel_reframe_analysis("same"));
  EXPECT_FALSE(is_cancelled(*first));
  EXPECT_TRUE(is_cancelled(*second));
  unregister_job("same");
  EXPECT_FALSE(cancel_reframe_analysis("same"));
}

// One bad field rejects the whole line, as do a negative width, a missing type and a non-object.
// Absent lists or a missing time do not, and whole numbers pass as coordinates.
TEST(ReframeHelperLine, BoxesNeedAllFiveNumbers) {
  EXPECT_TRUE(parse_helper_line(R"({"type":"sample","people":[{"x":0,"y":0,"w":1,"h":1,"c":0.5}]})"));
  EXPECT_FALSE(parse_helper_line(R"({"type":"sample","people":[{"x":0,"y":0,"w":1,"h":1,"c":"high"}]})"));
  EXPECT_FALSE(parse_helper_line(R"({"type":"info","width":-4})"));
  EXPECT_FALSE(parse_helper_line(R"({"t":1})"));
  EXPECT_FALSE(parse_helper_line("[1,2]"));
}

// The real analyser, through the job, on a short clip with people-free test footage.
TEST(ReframeWithAnalyser, RunsFramescoutOverARange) {
  const fs::path folder = fs::temp_directory_path() / fmt::format("korvel-reframe-real-{}", ::getpid());
  fs::create_directories(folder);
  const fs::path clip = folder / "two.mp4";
  // Joins two generated 2 s patterns at 10 frames a second, which puts a single hard cut at 2.0 s.
  auto made = platform::run_process(
      {.program = "ffmpeg",
       .args = {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=s=320x180:r=10:d=2", "-f", "lavfi", "-i",
                "smptebars=s=320x180:r=10:d=2", "-filter_complex", "[0:v][1:v]concat=n=2:v=1[v]", "-map", "[v]",
                "-pix_fmt", "yuv420p", clip.string()}});
  ASSERT_TRUE(made && made->succeeded()) << (made ? made->stderr_text : made.error());
  ::unsetenv("KORVEL_BUNDLED_TOOL_DIR");
  ASSERT_TRUE(helper_executable());
  RunningJob job;
  std::vector<nlohmann::json> seen;
  auto result = analyze_blocking({.requestId = "real",
                                  .sourcePath = clip.string(),
                                  .startSeconds = 0,
                                  .durationSeconds = 4,
                                  .sampleFps = 2,
                                  .detectShotChanges = true},
                                 job, [&](const nlohmann::json& payload) { seen.push_back(payload); });
  // Cleaned up ahead of the checks, because a failing ASSERT leaves the test at once.
  fs::remove_all(folder);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->width, 320u);
  EXPECT_EQ(result->height, 180u);
  // Two samples a second over 4 s make about eight; the bound leaves room for one missing at an
  // edge.
  EXPECT_GE(result->samples.size(), 7u);
  ASSERT_EQ(result->shotChanges.size(), 1u);
  // The tolerance is one and a half frames, as a frame lasts 0.1 s in this clip.
  EXPECT_NEAR(result->shotChanges[0], 2.0, 0.15);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back()["stage"], "done");
}

}  // namespace
}  // namespace korvel::preview::reframe_analysis
