// Plug-ins through the render tool as their callers use it: the transition commands, and a plan
// whose transition is a built-in plug-in rendered to a movie, its frames compared with a reference
// worked out on the CPU from the frames on either side.

#include "engine_fixtures.h"
#include "platform/gpu/gpu.h"
#include "platform/image/image_file.h"
#include "platform/system/process.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace korvel::engine {
namespace {

using nlohmann::json;
using platform::Image;
using testing::TempFolder;
namespace fs = std::filesystem;

std::string tool_path() {
  const char* build = std::getenv("KORVEL_BUILD_DIR");
  return std::string(build != nullptr ? build : ".") + "/engine/korvel-native-render";
}

platform::ProcessResult run_tool(const std::vector<std::string>& args) {
  auto result = platform::run_process({.program = tool_path(), .args = args, .timeout = std::chrono::seconds(300)});
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error());
  return result ? *result : platform::ProcessResult{};
}

// Frame `n` of a movie as a picture (straight 8-bit values scaled to 0..1).
Image frame_of(const TempFolder& folder, const std::string& movie, int n) {
  const std::string png = folder / fmt::format("frame-{}.png", n);
  testing::run_ffmpeg({"-i", movie, "-vf", fmt::format("select=eq(n\\,{})", n), "-frames:v", "1", png});
  auto image = platform::read_image_file(png);
  EXPECT_TRUE(image) << (image ? "" : image.error());
  return image ? std::move(*image) : Image{};
}

class PluginRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto available = platform::gpu::available(); !available) GTEST_SKIP() << available.error();
  }
  TempFolder folder_;
};

TEST_F(PluginRenderTest, TransitionCommandsPrintJsonAndWriteWholeFiles) {
  const auto listed = run_tool({"list"});
  ASSERT_EQ(listed.exit_code, 0) << listed.stderr_text;
  const json list = json::parse(listed.stdout_text);
  ASSERT_EQ(list.size(), 10u) << "the built-in plug-ins by default";
  for (const json& entry : list) EXPECT_EQ(entry["ok"], 1) << entry.dump();

  const std::string thumb = folder_ / "strip.png";
  const auto made = run_tool({"transition-thumb", "dissolve", thumb});
  ASSERT_EQ(made.exit_code, 0) << made.stderr_text;
  const auto strip = platform::read_image_file(thumb);
  ASSERT_TRUE(strip) << strip.error();
  EXPECT_EQ(strip->width(), 2240);
  EXPECT_EQ(strip->height(), 90);

  const auto unknown = run_tool({"transition-thumb", "nope", folder_ / "nope.png"});
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_EQ(unknown.stderr_text, "transition-thumb failed: 找不到這個轉場\n");
  EXPECT_FALSE(fs::exists(folder_ / "nope.png"));

  // A strip that cannot be written (its folder is a file) fails and leaves nothing behind.
  std::ofstream(folder_ / "plain") << "a file, not a folder";
  const auto refused = run_tool({"transition-thumb", "dissolve", folder_ / "plain/strip.png"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_TRUE(refused.stderr_text.starts_with("transition-thumb failed: ")) << refused.stderr_text;
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_.path())) ++entries;
  EXPECT_EQ(entries, 2u) << "only strip.png and the plain file";

  const auto edges = run_tool({"transition-edges", "nope"});
  EXPECT_EQ(edges.exit_code, 0);
  EXPECT_EQ(edges.stdout_text, "{\"ok\":false,\"problems\":[\"找不到這個轉場\"]}\n");

  // A user folder holding a built-in id is listed beside it, never in its place.
  fs::create_directories(folder_.path() / "user" / "mine");
  std::ofstream(folder_.path() / "user" / "mine" / "transition.json") << R"({"id":"wipe"})";
  std::ofstream(folder_.path() / "user" / "mine" / "transition.metal") << "TRANSITION(uv) { return getToColor(uv); }";
  const auto with_user = run_tool({"list", "--user", folder_ / "user"});
  const json both = json::parse(with_user.stdout_text);
  ASSERT_EQ(both.size(), 11u);
  EXPECT_EQ(both.back()["id"], "wipe#mine");
  EXPECT_EQ(both.back()["error"], "id「wipe」已經有人用了，請換一個");

  const auto valid = run_tool({"validate", folder_ / "user/mine"});
  EXPECT_EQ(valid.exit_code, 0);
  EXPECT_EQ(json::parse(valid.stdout_text)["ok"], 0) << "jumps to the incoming picture at its first frame";
}

TEST_F(PluginRenderTest, AWipeBetweenTwoClipsRendersAsTheCpuReferenceSays) {
  const std::string bars = folder_ / "bars.mp4";
  const std::string ramp = folder_ / "ramp.mp4";
  testing::run_ffmpeg(
      {"-f", "lavfi", "-i", "smptebars=s=64x36:r=10:d=2", "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv444p", bars});
  testing::run_ffmpeg(
      {"-f", "lavfi", "-i", "rgbtestsrc=s=64x36:r=10:d=2", "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv444p", ramp});
  // The bars until 1 s, a wipe to the right over the second second, the ramp after.
  const std::string plan = folder_ / "plan.json";
  std::ofstream(plan) << fmt::format(
      R"({{"duration":3,"fps":10,"renderWidth":64,"renderHeight":36,
      "lanes":[{{"segments":[{{"path":"{0}","duration":2}}]}},
               {{"segments":[{{"path":"{1}","duration":2,"timelineStart":1}}]}}],
      "transitions":[{{"from":[0,0],"to":[1,0],"startFrame":10,"frames":10,"plugin":"wipe",
                       "params":{{"direction":"right","softness":0}}}}],
      "instructions":[{{"end":1,"layers":[[0,0]]}},{{"end":2,"layers":[{{"t":0}}]}},{{"end":3,"layers":[[1,0]]}}]}})",
      bars, ramp);
  const std::string movie = folder_ / "movie.mov";
  const auto rendered = run_tool({"render", plan, movie});
  ASSERT_EQ(rendered.exit_code, 0) << rendered.stderr_text;
  EXPECT_EQ(rendered.stderr_text.find("left out"), std::string::npos) << rendered.stderr_text;

  const Image outgoing = frame_of(folder_, movie, 5);
  const Image incoming = frame_of(folder_, movie, 25);
  const Image middle = frame_of(folder_, movie, 15);
  ASSERT_FALSE(middle.empty());
  // Half way the edge stands at the middle column: the incoming picture left of it, the outgoing
  // right of it. Columns next to the edge are skipped (the movie's chroma is shared by pairs).
  double worst = 0;
  for (int y = 0; y < middle.height(); ++y) {
    for (int x = 0; x < middle.width(); ++x) {
      if (std::abs(x - 32) <= 2) continue;
      const auto& want = x < 32 ? incoming.at(x, y) : outgoing.at(x, y);
      const auto& got = middle.at(x, y);
      worst = std::max({worst, std::abs(double(got.r) - want.r), std::abs(double(got.g) - want.g),
                        std::abs(double(got.b) - want.b)});
    }
  }
  EXPECT_LE(worst * 255, 4.0) << "largest difference in 1/255";
  // The two sides really differ, so the comparison above means something.
  EXPECT_GT(std::abs(double(outgoing.at(10, 5).r) - incoming.at(10, 5).r) +
                std::abs(double(outgoing.at(10, 5).g) - incoming.at(10, 5).g) +
                std::abs(double(outgoing.at(10, 5).b) - incoming.at(10, 5).b),
            0.2);
}

}  // namespace
}  // namespace korvel::engine
