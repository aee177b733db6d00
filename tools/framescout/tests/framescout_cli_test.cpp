// The framescout program run as a child process on clips made here with the ffmpeg tool, and on
// footage that ships with OpenCV's documentation.
#include "platform/system/process.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Both files come from the opencv-doc package; the two tests that use them fail with a message
// naming it when they are absent.
const fs::path kPedestrians = "/usr/share/doc/opencv-doc/examples/data/vtest.avi";
const fs::path kPlayerPhoto = "/usr/share/doc/opencv-doc/examples/data/messi5.jpg";

// What one child run left behind. The exit code stays -1 when the program could not be started, so
// a test that expects 0 or 1 fails then too. `lines` can be shorter than `out`, because text that
// is not JSON is reported and left out.
struct ScoutRun {
  int exit_code = -1;
  std::vector<std::string> out;  // standard output lines
  std::vector<std::string> err;  // standard error lines
  std::vector<json> lines;       // standard output lines parsed

  [[nodiscard]] std::vector<json> of_type(const std::string& type) const {
    std::vector<json> found;
    for (const json& line : lines) {
      // The empty default lets an object without a "type" key be passed over instead of throwing;
      // the output order of the matches is kept.
      if (line.value("type", "") == type) found.push_back(line);
    }
    return found;
  }
};

// Splits at line feeds without keeping them. A final line feed adds no empty line, so "a\nb\n"
// gives two lines, and empty text gives none; that lets the tests count lines directly. An empty
// line in the middle is kept, and so is a last line without its line feed.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Runs the program to its end, with a limit of 60 seconds, and gathers what it wrote. The
// FRAMESCOUT environment variable names the program to test; without it the plain name
// "framescout" is used. Failures are noted with EXPECT because gtest's ASSERT macros need a
// function that returns void.
ScoutRun framescout(const std::vector<std::string>& args) {
  const char* program = std::getenv("FRAMESCOUT");
  ScoutRun run;
  auto result = korvel::platform::run_process(
      {.program = program ? program : "framescout", .args = args, .timeout = std::chrono::seconds(60)});
  EXPECT_TRUE(result) << (result ? "" : result.error());
  // The result holds no output to read here, so the caller gets the empty run with exit code -1.
  if (!result) return run;
  EXPECT_TRUE(result->exited) << "ended by signal " << result->term_signal;
  run.exit_code = result->exit_code;
  run.out = split_lines(result->stdout_text);
  run.err = split_lines(result->stderr_text);
  for (const std::string& line : run.out) {
    // One bad line is recorded as a test failure and the rest are still parsed, so a single report
    // shows all the lines that are wrong.
    try {
      run.lines.push_back(json::parse(line));
    } catch (const std::exception& error) {
      ADD_FAILURE() << "not JSON: " << line << ": " << error.what();
    }
  }
  return run;
}

// Test media made once for all tests in a temp folder removed at the end.
class FramescoutCli : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test programs running at the same time out of each other's folders.
    folder_ = fs::temp_directory_path() / fmt::format("framescout-cli-{}", ::getpid());
    fs::create_directories(folder_);
  }
  static void TearDownTestSuite() { fs::remove_all(folder_); }

  // Runs the ffmpeg tool to make `name` in the temp folder, once per suite.
  static std::string media(const std::string& name, std::vector<std::string> args) {
    const fs::path path = folder_ / name;
    // The name alone decides whether a clip is made again: a second call with other arguments
    // would get the first clip back. Each name must therefore stand for one set of arguments.
    if (!fs::exists(path)) {
      // Quiet except for errors, and overwriting without asking, so that the tool never waits for
      // an answer. The output path is appended last, after the options that apply to it.
      args.insert(args.begin(), {"-v", "error", "-y"});
      args.push_back(path.string());
      auto made = korvel::platform::run_process({.program = "ffmpeg", .args = args});
      EXPECT_TRUE(made && made->succeeded()) << name << ": " << (made ? made->stderr_text : made.error());
    }
    return path.string();
  }

  // 60 frames at 30 per second. Several tests share the file and must leave it unchanged.
  static std::string two_second_clip() {
    return media("testsrc.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=2", "-c:v", "libx264",
                                 "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
  }

  // Static because the suite's set-up and tear-down, which make and remove the folder, are static
  // and run outside any one test object.
  static inline fs::path folder_;
};

// Whether a box of an output line holds the point (x, y), in fractions of the picture.
bool box_contains(const json& box, double x, double y) {
  // x and y are the top left corner; a point on an edge counts as inside.
  const double left = box.at("x"), top = box.at("y"), width = box.at("w"), height = box.at("h");
  return left <= x && x <= left + width && top <= y && y <= top + height;
}

// Checks a refused run: status 1 and a single error line with exactly this text. The ASSERT guards
// the front() below it, but it leaves only this helper, so the caller goes on with its own checks.
void expect_error(const ScoutRun& run, const std::string& message) {
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_EQ(run.err.size(), 1u) << ::testing::PrintToString(run.err);
  EXPECT_EQ(run.err.front(), "ERROR " + message);
}

TEST_F(FramescoutCli, RefusedRunsWriteOneErrorLineAndNoOutput) {
  const std::string clip = two_second_clip();
  const std::string audio_only =
      media("tone.m4a", {"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac"});
  const std::string empty = (folder_ / "empty.mp4").string();
  // The temporary stream creates the file and closes it at the end of the statement, leaving it at
  // 0 bytes.
  std::ofstream{empty};
  // Nothing ever writes into the pipe: a reader that opened it would wait for ever.
  const std::string pipe = (folder_ / "pipe.mp4").string();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* message;
  };
  // The option errors come first, then files that open but hold no video track, then paths that
  // are refused before any reading. The "concat:" row names a clip that does exist, so it shows
  // that the input is taken as a plain path and not as an ffmpeg protocol.
  const std::vector<Case> cases = {
      {"no arguments", {}, "需要 --input"},
      {"input without value", {"--duration", "2", "--input"}, "需要 --input"},
      {"duration zero", {"--input", clip, "--duration", "0"}, "--duration 必須大於 0"},
      {"duration negative", {"--input", clip, "--duration", "-3"}, "--duration 必須大於 0"},
      {"duration word", {"--input", clip, "--duration", "abc"}, "--duration 必須大於 0"},
      {"audio only", {"--input", audio_only, "--duration", "1"}, "找不到影片軌"},
      {"not a video", {"--input", "/etc/hostname", "--duration", "1"}, "找不到影片軌"},
      {"an empty file", {"--input", empty, "--duration", "1"}, "找不到影片軌"},
      {"missing file",
       {"--input", (folder_ / "missing.mp4").string(), "--duration", "1"},
       "無法讀取影片：No such file or directory"},
      {"a folder", {"--input", folder_.string(), "--duration", "1"}, "無法讀取影片：not a regular file (a folder)"},
      {"a named pipe", {"--input", pipe, "--duration", "1"}, "無法讀取影片：not a regular file (a named pipe)"},
      {"a protocol, not a path",
       {"--input", "concat:" + clip + "|" + clip, "--duration", "1"},
       "無法讀取影片：No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScoutRun run = framescout(c.args);
    expect_error(run, c.message);
    EXPECT_TRUE(run.out.empty()) << ::testing::PrintToString(run.out);
  }
}

// Two seconds at the default 5 samples per second give samples at 0, 0.2 and so on to 1.8, which
// makes 10. With the info line before them and the done line after them that is 12 lines.
TEST_F(FramescoutCli, SamplesAtTheDefaultRateWithProgress) {
  const ScoutRun run = framescout({"--input", two_second_clip(), "--duration", "2"});
  ASSERT_EQ(run.exit_code, 0) << ::testing::PrintToString(run.err);
  ASSERT_GE(run.out.size(), 2u);
  EXPECT_EQ(run.out.front(), R"({"type":"info","width":320,"height":180,"nominalFps":30})");
  EXPECT_EQ(run.out.back(), R"({"type":"done","samples":10})");

  const auto samples = run.of_type("sample");
  ASSERT_EQ(samples.size(), 10u);
  EXPECT_EQ(run.lines.size(), 12u) << "no cut lines without --cuts";
  for (size_t k = 0; k < samples.size(); ++k) {
    // The tolerance is less than the 1/30 s between frames, so a sample taken one frame off fails.
    EXPECT_NEAR(samples[k]["t"].get<double>(), 0.2 * static_cast<double>(k), 0.02);
    for (const char* list : {"people", "faces", "salient"}) ASSERT_TRUE(samples[k][list].is_array());
  }
  // Keys come in a fixed order.
  EXPECT_TRUE(run.out[1].starts_with(R"({"type":"sample","t":0,"people":[)")) << run.out[1];

  // The first sample always reports progress; later ones after a rise of at least 0.02.
  ASSERT_FALSE(run.err.empty());
  EXPECT_EQ(run.err.front(), "PROGRESS 0.000");
  // Starting at -1 lets the first line, 0.000, pass the rise check in the loop.
  double last = -1;
  for (const std::string& line : run.err) {
    ASSERT_TRUE(line.starts_with("PROGRESS ")) << line;
    // "PROGRESS " is 9 characters and a value such as 0.100 is 5, which pins the three decimals;
    // the 9 is also where the number starts below.
    ASSERT_EQ(line.size(), 14u) << line;
    const double value = std::stod(line.substr(9));
    // A little under 0.02, because the printed values are rounded to three decimals.
    EXPECT_GE(value - last, 0.0195);
    EXPECT_LE(value, 1.0);
    last = value;
  }
  // Each sample moves 0.2 s through a stretch of 2 s, a rise of 0.1, so all ten of them report.
  EXPECT_EQ(run.err.size(), 10u);
}

TEST_F(FramescoutCli, SampleRateAndStretch) {
  const std::string clip = two_second_clip();
  struct Case {
    const char* name;
    std::vector<std::string> args;
    size_t samples;
  };
  // The counts follow from rate and length: 15 per second for 2 s is 30, and 0.5 s at 5 per second
  // takes 0, 0.2 and 0.4. The end of the stretch is not part of it, so 0.4 s takes only 0 and 0.2.
  // A stretch wholly past the end of the clip is no error: it still writes its info and done
  // lines.
  const std::vector<Case> cases = {
      {"rate not a number is 1", {"--fps", "nan", "--duration", "2"}, 2},
      {"rate 60 is 15", {"--fps", "60", "--duration", "2"}, 30},
      {"stretch from 1 s", {"--start", "1", "--duration", "0.5"}, 3},
      {"negative start is 0", {"--start", "-2", "--duration", "0.4"}, 2},
      {"stretch past the end", {"--start", "5", "--duration", "1"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = c.args;
    // The input goes last here and first in other tests, so both orders are covered.
    args.insert(args.end(), {"--input", clip});
    const ScoutRun run = framescout(args);
    ASSERT_EQ(run.exit_code, 0) << ::testing::PrintToString(run.err);
    const auto samples = run.of_type("sample");
    EXPECT_EQ(samples.size(), c.samples);
    if (!samples.empty()) {
      EXPECT_EQ(samples.front()["t"].get<double>(), 0.0) << "times count from the start of the stretch";
    }
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.front()["type"], "info");
    // The nested braces build a JSON object, which compares equal whatever the order of its keys.
    EXPECT_EQ(run.lines.back(), json({{"type", "done"}, {"samples", c.samples}}));
  }
}

TEST_F(FramescoutCli, StretchInsideATransportStreamLosesNoFrames) {
  // Seeking in an MPEG transport stream lands on the first key frame after the time asked for
  // (here every 0.48 s), or at the end after the last one; the stretch must still begin at its
  // start.
  const std::string clip = media(
      "mpeg2.ts", {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=4", "-c:v", "mpeg2video", "-g", "12"});
  struct Case {
    const char* start;
    size_t samples;
  };
  // Key frames lie at multiples of 0.48 s, so the first one after 2.6 is at 2.88 and the first
  // after 3.8 is at 3.84; starting there would shift or lose samples. From 3.8 only 0.2 s of the 4
  // s clip is left, which has room for the sample at 0 alone.
  for (const Case& c : {Case{"1", 5}, Case{"2.6", 5}, Case{"3.8", 1}}) {
    SCOPED_TRACE(c.start);
    const ScoutRun run = framescout({"--input", clip, "--start", c.start, "--duration", "1"});
    ASSERT_EQ(run.exit_code, 0) << ::testing::PrintToString(run.err);
    const auto samples = run.of_type("sample");
    ASSERT_EQ(samples.size(), c.samples) << ::testing::PrintToString(run.out);
    for (size_t k = 0; k < samples.size(); ++k) {
      // At 25 frames per second every fifth frame falls exactly on a multiple of 0.2 s, so the
      // tolerance can be much tighter than a frame.
      EXPECT_NEAR(samples[k]["t"].get<double>(), 0.2 * static_cast<double>(k), 0.001);
    }
  }
}

TEST_F(FramescoutCli, DecodingFailureKeepsTheLinesSoFar) {
  // The first part of a clip whose index comes first: the index promises frames the file lacks.
  const std::string whole =
      media("faststart.mp4", {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=2", "-c:v", "libx264",
                              "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-movflags", "+faststart"});
  const fs::path cut_short = folder_ / "cut-short.mp4";
  // The cut is made on a copy, because the whole clip stays in the folder under its own name and
  // media() would hand it out again.
  fs::copy_file(whole, cut_short, fs::copy_options::overwrite_existing);
  fs::resize_file(cut_short, fs::file_size(whole) / 4);

  const ScoutRun run = framescout({"--input", cut_short.string(), "--duration", "2"});
  EXPECT_EQ(run.exit_code, 1);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines.front()["type"], "info");
  // Samples from before the break must stay in the output, while the done line, which marks a
  // complete run, must be missing.
  EXPECT_FALSE(run.of_type("sample").empty());
  EXPECT_TRUE(run.of_type("done").empty());
  ASSERT_FALSE(run.err.empty());
  EXPECT_TRUE(run.err.back().starts_with("ERROR 解碼中斷：")) << run.err.back();
  // The error line comes last, with only progress lines before it. Writing k + 1 < size avoids
  // subtracting from an unsigned size.
  for (size_t k = 0; k + 1 < run.err.size(); ++k) EXPECT_TRUE(run.err[k].starts_with("PROGRESS ")) << run.err[k];
}

// Each clip is one second of one shade and one second of another, so the single cut is at 1 s. The
// check without --cuts at the end opens black-white.mp4 by its path, so the loop has to make that
// file first.
TEST_F(FramescoutCli, OneCutWhereThePictureChanges) {
  // Limited-range luma read in place, full-range luma read in place, and pictures without an
  // 8-bit luma plane (10-bit, RGB) converted first: all are measured on the full 0..255 scale, so
  // black to white scores 100 and gray 64 to gray 192 scores 128 / 255 = 50.2.
  const std::string black_white =
      "color=c=black:s=160x90:r=30:d=1[a];color=c=white:s=160x90:r=30:d=1[b];[a][b]concat=n=2:v=1";
  // 0x40 is 64 and 0xC0 is 192. The bounds 49.2 and 51.2 leave about one point on either side of
  // 50.2 for encoding and conversion.
  const std::string grays =
      "color=c=0x404040:s=160x90:r=30:d=1[a];color=c=0xC0C0C0:s=160x90:r=30:d=1[b];[a][b]concat=n=2:v=1";
  const std::vector<std::string> x264 = {"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
  struct Case {
    const char* file;
    std::string source;
    std::vector<std::string> encoding;
    double low, high;
  };
  const std::vector<Case> cases = {
      {"black-white.mp4", black_white, x264, 99, 100},
      {"grays.mp4", grays, x264, 49.2, 51.2},
      {"grays-full.avi", grays, {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p"}, 49.2, 51.2},
      {"grays-10bit.mkv", grays, {"-c:v", "ffv1", "-pix_fmt", "yuv420p10le"}, 49.2, 51.2},
      {"grays-rgb.mkv", grays, {"-c:v", "ffv1", "-pix_fmt", "bgr0"}, 49.2, 51.2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> args = {"-f", "lavfi", "-i", c.source};
    args.insert(args.end(), c.encoding.begin(), c.encoding.end());
    const std::string clip = media(c.file, args);
    const ScoutRun run = framescout({"--input", clip, "--duration", "2", "--cuts"});
    ASSERT_EQ(run.exit_code, 0) << ::testing::PrintToString(run.err);
    const auto cuts = run.of_type("cut");
    ASSERT_EQ(cuts.size(), 1u) << ::testing::PrintToString(run.out);
    EXPECT_NEAR(cuts[0]["t"].get<double>(), 1.0, 0.001);
    EXPECT_GE(cuts[0]["score"].get<double>(), c.low);
    EXPECT_LE(cuts[0]["score"].get<double>(), c.high);
    // The cut line of a frame comes before that frame's sample line.
    for (size_t k = 0; k + 1 < run.lines.size(); ++k) {
      // The cut at 1 s is also a sample time (five times 0.2 s), so the same frame writes both
      // lines and they can be compared as neighbours.
      if (run.lines[k]["type"] == "cut") {
        EXPECT_EQ(run.lines[k + 1]["type"], "sample");
        EXPECT_EQ(run.lines[k + 1]["t"], run.lines[k]["t"]);
      }
    }
  }
  // Without --cuts the same clip reports none.
  EXPECT_TRUE(
      framescout({"--input", (folder_ / "black-white.mp4").string(), "--duration", "2"}).of_type("cut").empty());
}

TEST_F(FramescoutCli, BrightSquareOnDarkIsSalient) {
  // A 60 x 60 square centred at (440, 90) of a 640 x 360 dark clip.
  const std::string clip = media("square.mp4", {"-f", "lavfi", "-i", "color=c=0x101010:s=640x360:r=10:d=1", "-vf",
                                                "drawbox=x=410:y=60:w=60:h=60:color=white:t=fill", "-c:v", "libx264",
                                                "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
  const ScoutRun run = framescout({"--input", clip, "--duration", "1"});
  ASSERT_EQ(run.exit_code, 0) << ::testing::PrintToString(run.err);
  const auto samples = run.of_type("sample");
  ASSERT_EQ(samples.size(), 5u);
  for (const json& sample : samples) {
    ASSERT_FALSE(sample["salient"].empty()) << sample.dump();
    // Only the first salient box has to hold the square; further boxes are not looked at.
    const json& box = sample["salient"][0];
    EXPECT_TRUE(box_contains(box, 440.0 / 640, 90.0 / 360)) << box.dump();
    EXPECT_GT(box["c"].get<double>(), 0.0);
    EXPECT_LE(box["c"].get<double>(), 1.0);
  }
}

// Writes a display matrix into the first track header of an MP4 file: a quarter turn clockwise
// to show the stored picture, as phones record portrait video.
bool turn_quarter_clockwise(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // Points at the box's type, the four letters themselves; the offsets below are counted from
  // there.
  const size_t box = bytes.find("tkhd");
  if (box == std::string::npos) return false;
  // The byte after the type is the version. Version 1 stores the times and the duration in 8 bytes
  // each instead of 4, which makes that group 32 bytes long instead of 20.
  const bool long_times = bytes[box + 4] == 1;
  // version and flags, times, track id, reserved, duration, reserved, layer, group, volume, reserved
  const size_t matrix = box + 4 + 4 + (long_times ? 32 : 20) + 8 + 8;
  // The matrix sends a stored point (x, y) to (1080 - y, x), so the fixed 1080 is the stored
  // height and the function fits only clips of that height. The entries are 16.16 fixed point,
  // where 0x10000 is 1; the last one is 2.30, where 0x40000000 is 1.
  const std::int32_t values[9] = {0, 0x10000, 0, -0x10000, 0, 0, 1080 << 16, 0, 0x40000000};
  for (int k = 0; k < 9; ++k) {
    const auto v = static_cast<std::uint32_t>(values[k]);
    // MP4 numbers are stored high byte first: -0x10000 becomes FF FF 00 00. Bytes are replaced and
    // none are added, so the file offsets kept in the index still hold.
    for (int byte = 0; byte < 4; ++byte) bytes[matrix + 4 * k + byte] = static_cast<char>(v >> (24 - 8 * byte));
  }
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

TEST_F(FramescoutCli, RotatedPhoneClipIsAnalysedUpright) {
  // Stored 1920 x 1080 with a quarter turn clockwise to show it; a bright square sits near the
  // stored left edge, which is the top of the upright picture.
  const std::string clip = media("phone.mp4", {"-f", "lavfi", "-i", "color=c=0x101010:s=1920x1080:r=10:d=0.2", "-vf",
                                               "drawbox=x=140:y=480:w=120:h=120:color=white:t=fill", "-c:v", "libx264",
                                               "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
  // Changes the clip in place, so no other test may use the name phone.mp4.
  ASSERT_TRUE(turn_quarter_clockwise(clip));
  const ScoutRun run = framescout({"--input", clip, "--duration", "0.2", "--fps", "10"});
  ASSERT_EQ(run.exit_code, 0) << ::testing::PrintToString(run.err);
  ASSERT_FALSE(run.lines.empty());
  // Width and height are those of the upright picture, swapped from the stored 1920 x 1080.
  EXPECT_EQ(run.lines.front()["width"], 1080);
  EXPECT_EQ(run.lines.front()["height"], 1920);
  const auto samples = run.of_type("sample");
  ASSERT_EQ(samples.size(), 2u);
  // Upright, the square's centre (stored 200, 540) is at (1080 - 540, 200) of 1080 x 1920.
  const json& box = samples[0]["salient"].at(0);
  // That is (0.5, 0.104); in the unturned picture the square would be at (0.104, 0.5).
  EXPECT_TRUE(box_contains(box, 540.0 / 1080, 200.0 / 1920)) << box.dump();
  // The square is 120 of 1920 high, about 0.06. The limit rules out a box over the whole picture,
  // which would hold the point as well.
  EXPECT_LT(box["h"].get<double>(), 0.3);
}

TEST_F(FramescoutCli, FindsPeopleInPedestrianFootage) {
  ASSERT_TRUE(fs::exists(kPedestrians)) << "opencv-doc is not installed";
  const ScoutRun run = framescout({"--input", kPedestrians.string(), "--start", "5", "--duration", "6", "--fps", "1"});
  ASSERT_EQ(run.exit_code, 0) << ::testing::PrintToString(run.err);
  const auto samples = run.of_type("sample");
  ASSERT_EQ(samples.size(), 6u);
  size_t with_person = 0;
  for (const json& sample : samples) {
    bool found = false;
    for (const json& person : sample["people"]) {
      EXPECT_GT(person["h"].get<double>(), person["w"].get<double>());
      // Weaker finds do not count towards the total, but they must still pass the shape check
      // above.
      if (person["c"].get<double>() >= 0.2) found = true;
    }
    if (found) ++with_person;
  }
  // More than half of six samples, so at least four; the detector may miss people in the others.
  EXPECT_GT(with_person, samples.size() / 2);
}

TEST_F(FramescoutCli, FindsTheFaceInAPhotoClip) {
  ASSERT_TRUE(fs::exists(kPlayerPhoto)) << "opencv-doc is not installed";
  const std::string clip = media("photo.mp4", {"-loop", "1", "-i", kPlayerPhoto.string(), "-t", "1", "-r", "5", "-c:v",
                                               "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"});
  const ScoutRun run = framescout({"--input", clip, "--duration", "1"});
  ASSERT_EQ(run.exit_code, 0) << ::testing::PrintToString(run.err);
  // The photo's own width, which the positions below are worked out from.
  EXPECT_EQ(run.lines.front()["width"], 548);
  size_t faces = 0;
  for (const json& sample : run.of_type("sample")) {
    for (const json& face : sample["faces"]) {
      // Each face found has to be on the player's head, within about 33 pixels across and 31 down,
      // so a false find elsewhere fails the test. One face over all the samples is enough.
      ++faces;
      // The player's head is at about (240, 110) of the 548 x 342 photo.
      EXPECT_NEAR(face["x"].get<double>() + face["w"].get<double>() / 2, 240.0 / 548, 0.06);
      EXPECT_NEAR(face["y"].get<double>() + face["h"].get<double>() / 2, 110.0 / 342, 0.09);
      EXPECT_GE(face["c"].get<double>(), 0.5);
    }
  }
  EXPECT_GE(faces, 1u);
}

}  // namespace
