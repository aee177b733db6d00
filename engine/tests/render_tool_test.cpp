// Runs the korvel-native-render program as its callers do and checks exit codes, messages and files.

#include "engine_fixtures.h"
#include "platform/system/process.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace korvel::engine {
namespace {

using testing::TempFolder;

std::string tool_path() {
  const char* build = std::getenv("KORVEL_BUILD_DIR");
  return std::string(build != nullptr ? build : ".") + "/engine/korvel-native-render";
}

platform::ProcessResult run_tool(const std::vector<std::string>& args) {
  auto result = platform::run_process({.program = tool_path(), .args = args});
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error());
  return result ? *result : platform::ProcessResult{};
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(RenderTool, CommandLineShapesAndExitCodes) {
  TempFolder folder;
  const std::string plan = folder / "plan.json";
  std::ofstream(plan) << "{}";
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string message;
  };
  const Case cases[] = {
      {{}, 2, "usage: korvel-native-render render|list|validate ...\n"},
      {{"render", plan}, 2, "unknown command\n"},
      {{"frame", plan, "1"}, 2, "unknown command\n"},
      {{"hdr-cube", "hlg", "sdr", "9"}, 2, "unknown command\n"},
      {{"paint"}, 2, "unknown command\n"},
      {{"render", folder / "missing.json", folder / "out.mov"}, 1, "cannot read plan: "},
      {{"frame", folder / "missing.json", "0", folder / "out.png"}, 1, "frame failed: cannot read plan\n"},
      {{"render", folder.path().string(), folder / "out.mov"},
       1,
       fmt::format("cannot read plan: {}\n", folder.path().string())},
      {{"frame", folder.path().string(), "0", folder / "out.png"}, 1, "frame failed: cannot read plan\n"},
      {{"render", plan, folder / "out.mov"}, 1, "render failed: nothing to render\n"},
      {{"frame", plan, "0", folder / "out.png"}, 1, "frame failed: nothing to render\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{}", fmt::join(c.args, " ")));
    const auto result = run_tool(c.args);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, c.exit);
    EXPECT_EQ(result.stderr_text.rfind(c.message, 0), 0u) << result.stderr_text;
    EXPECT_TRUE(result.stdout_text.empty());
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "out.mov"));
  EXPECT_FALSE(std::filesystem::exists(folder / "out.png"));
}

TEST(RenderTool, UnreadablePlansLeaveTheOutputAlone) {
  TempFolder folder;
  const std::string out = folder / "out.mov";
  std::ofstream(out) << "existing movie";
  const std::string bad = folder / "bad.json";
  std::ofstream(bad) << "{\"fps\": \"\xff\"}";  // not UTF-8
  for (const std::string& plan : {folder / "missing.json", bad}) {
    const auto result = run_tool({"render", plan, out});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.stderr_text, "cannot read plan: " + plan + "\n");
  }
  EXPECT_EQ(read_text(out), "existing movie");
}

TEST(RenderTool, HdrCubeSizesClamp) {
  TempFolder folder;
  struct Case {
    const char* size;
    int points;
  };
  for (const Case& c : {Case{"1", 2}, Case{"3", 3}, Case{"500", 129}, Case{"x", 2}}) {
    SCOPED_TRACE(c.size);
    const std::string out = folder / "cube.cube";
    const auto result = run_tool({"hdr-cube", "hlg", "sdr", c.size, out});
    ASSERT_EQ(result.exit_code, 0) << result.stderr_text;
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "TITLE \"Korvel hlg to sdr\"");
    std::getline(in, line);
    EXPECT_EQ(line, fmt::format("LUT_3D_SIZE {}", c.points));
    if (c.points > 3) continue;
    int rows = 0;
    while (std::getline(in, line)) {
      if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) ++rows;
    }
    EXPECT_EQ(rows, c.points * c.points * c.points);
  }
  const auto failed = run_tool({"hdr-cube", "pq", "sdr", "2", folder / "no/such/x.cube"});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(failed.stderr_text.rfind("hdr-cube failed: ", 0), 0u);
}

TEST(RenderTool, RendersMoviesAndFrames) {
  TempFolder folder;
  const std::string a = testing::make_clip(folder, "a.mp4", 2);
  const std::string b = folder / "b.mp4";
  testing::run_ffmpeg({"-f", "lavfi", "-i", "smptebars=s=64x36:r=10:d=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", b});
  const std::string plan = folder / "plan.json";
  // Two clips crossfading over the second second, with a picture-in-picture overlay on top.
  std::ofstream(plan) << fmt::format(R"({{"duration":3,"fps":10,"renderWidth":64,"renderHeight":36,
      "lanes":[{{"segments":[{{"path":"{0}","duration":2}}]}},
               {{"segments":[{{"path":"{1}","duration":2,"timelineStart":1}}]}},
               {{"segments":[{{"path":"{0}","duration":3,"transforms":[[0.3,30,-30,0,1]]}}]}}],
      "transitions":[{{"from":[0,0],"to":[1,0],"startFrame":10,"frames":10}}],
      "instructions":[{{"end":1,"layers":[[0,0],[2,0]]}},{{"end":2,"layers":[{{"t":0}},[2,0]]}},
                      {{"end":3,"layers":[[1,0],[2,0]]}}]}})",
                                     a, b);
  const std::string movie = folder / "out.mov";
  std::ofstream(movie) << "old";
  auto rendered = run_tool({"render", plan, movie});
  ASSERT_EQ(rendered.exit_code, 0) << rendered.stderr_text;
  auto probed = testing::probe_video(movie, "codec_name,profile,width,height,nb_frames,duration");
  EXPECT_EQ(probed["codec_name"], "prores");
  EXPECT_EQ(probed["profile"], "Standard");
  EXPECT_EQ(probed["width"], "64");
  EXPECT_EQ(probed["height"], "36");
  EXPECT_EQ(probed["nb_frames"], "30");
  EXPECT_NEAR(std::atof(probed["duration"].c_str()), 3.0, 0.001);

  // A frame past the end is the last frame; a time without a number is 0 s.
  const std::string late = folder / "late.png";
  const std::string last = folder / "last.png";
  const std::string zero = folder / "zero.png";
  const std::string words = folder / "words.png";
  for (const auto& [seconds, out] : {std::pair{"100", late}, {"2.95", last}, {"0", zero}, {"soon", words}}) {
    auto frame = run_tool({"frame", plan, seconds, out});
    ASSERT_EQ(frame.exit_code, 0) << frame.stderr_text;
  }
  EXPECT_EQ(read_text(late), read_text(last));
  EXPECT_EQ(read_text(zero), read_text(words));
  EXPECT_NE(read_text(zero), read_text(last));
  EXPECT_EQ(testing::probe_video(late, "width")["width"], "64");
}

}  // namespace
}  // namespace korvel::engine
