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
#include <filesystem>
#include <fstream>

namespace korvel::engine {
namespace {

using nlohmann::json;
using platform::Image;
using testing::frame_of;
using testing::run_render_tool;
using testing::TempFolder;
namespace fs = std::filesystem;

class PluginRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto available = platform::gpu::available(); !available) GTEST_SKIP() << available.error();
  }
  TempFolder folder_;
};

TEST_F(PluginRenderTest, TransitionCommandsPrintJsonAndWriteWholeFiles) {
  const auto listed = run_render_tool({"list"});
  ASSERT_EQ(listed.exit_code, 0) << listed.stderr_text;
  const json list = json::parse(listed.stdout_text);
  ASSERT_EQ(list.size(), 10u) << "the built-in plug-ins by default";
  for (const json& entry : list) EXPECT_EQ(entry["ok"], 1) << entry.dump();

  const std::string thumb = folder_ / "strip.png";
  const auto made = run_render_tool({"transition-thumb", "dissolve", thumb});
  ASSERT_EQ(made.exit_code, 0) << made.stderr_text;
  const auto strip = platform::read_image_file(thumb);
  ASSERT_TRUE(strip) << strip.error();
  EXPECT_EQ(strip->width(), 2240);
  EXPECT_EQ(strip->height(), 90);

  const auto unknown = run_render_tool({"transition-thumb", "nope", folder_ / "nope.png"});
  EXPECT_EQ(unknown.exit_code, 1);
  EXPECT_EQ(unknown.stderr_text, "transition-thumb failed: 找不到這個轉場\n");
  EXPECT_FALSE(fs::exists(folder_ / "nope.png"));

  // A strip that cannot be written (its folder is a file) fails and leaves nothing behind.
  std::ofstream(folder_ / "plain") << "a file, not a folder";
  const auto refused = run_render_tool({"transition-thumb", "dissolve", folder_ / "plain/strip.png"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_TRUE(refused.stderr_text.starts_with("transition-thumb failed: ")) << refused.stderr_text;
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_.path())) ++entries;
  EXPECT_EQ(entries, 2u) << "only strip.png and the plain file";

  // An answer that cannot be written (a full disk) fails the command instead of looking done.
  const std::string errors = folder_ / "errors.txt";
  auto child =
      platform::ChildProcess::spawn({.program = testing::render_tool_path(), .args = {"transition-edges", "wipe"}},
                                    {.stdout_file = "/dev/full", .stderr_file = errors});
  ASSERT_TRUE(child) << child.error();
  const auto full = child->wait();
  EXPECT_EQ(full.exit_code, 1);
  std::ifstream error_text(errors);
  std::string line;
  std::getline(error_text, line);
  EXPECT_EQ(line, "write failed: cannot write the answer to standard output");
  fs::remove(errors);

  const auto edges = run_render_tool({"transition-edges", "nope"});
  EXPECT_EQ(edges.exit_code, 0);
  EXPECT_EQ(edges.stdout_text, "{\"ok\":false,\"problems\":[\"找不到這個轉場\"]}\n");

  // A user folder holding a built-in id is listed beside it, never in its place.
  fs::create_directories(folder_.path() / "user" / "mine");
  std::ofstream(folder_.path() / "user" / "mine" / "transition.json") << R"({"id":"wipe"})";
  std::ofstream(folder_.path() / "user" / "mine" / "transition.metal") << "TRANSITION(uv) { return getToColor(uv); }";
  const auto with_user = run_render_tool({"list", "--user", folder_ / "user"});
  const json both = json::parse(with_user.stdout_text);
  ASSERT_EQ(both.size(), 11u);
  EXPECT_EQ(both.back()["id"], "wipe#mine");
  EXPECT_EQ(both.back()["error"], "id「wipe」已經有人用了，請換一個");

  const auto valid = run_render_tool({"validate", folder_ / "user/mine"});
  EXPECT_EQ(valid.exit_code, 0);
  EXPECT_EQ(json::parse(valid.stdout_text)["ok"], 0) << "jumps to the incoming picture at its first frame";
}

// The bars until 1 s, a wipe to the right over the second second, the ramp after; `effects` is
// the bars segment's effect list.
std::string wipe_plan(const std::string& bars, const std::string& ramp, const std::string& effects) {
  return fmt::format(
      R"({{"duration":3,"fps":10,"renderWidth":64,"renderHeight":36,
      "lanes":[{{"segments":[{{"path":"{0}","duration":2,"effects":{2}}}]}},
               {{"segments":[{{"path":"{1}","duration":2,"timelineStart":1}}]}}],
      "transitions":[{{"from":[0,0],"to":[1,0],"startFrame":10,"frames":10,"plugin":"wipe",
                       "params":{{"direction":"right","softness":0}}}}],
      "instructions":[{{"end":1,"layers":[[0,0]]}},{{"end":2,"layers":[{{"t":0}}]}},{{"end":3,"layers":[[1,0]]}}]}})",
      bars, ramp, effects);
}

// The largest difference of red, green or blue, in 1/255, between `got` and the picture `want`
// gives at each pixel, over the pixels `counts` accepts.
double largest_difference(const Image& got, auto want, auto counts) {
  double worst = 0;
  for (int y = 0; y < got.height(); ++y) {
    for (int x = 0; x < got.width(); ++x) {
      if (!counts(x)) continue;
      const platform::Rgba w = want(x, y);
      const platform::Rgba& g = got.at(x, y);
      worst = std::max({worst, std::abs(double(g.r) - w.r), std::abs(double(g.g) - w.g), std::abs(double(g.b) - w.b)});
    }
  }
  return worst * 255;
}

TEST_F(PluginRenderTest, AWipeBetweenTwoClipsAndAnEffectOnOneRenderAsTheCpuReferenceSays) {
  const std::string bars = testing::make_lossless_clip(folder_, "bars.mp4", "smptebars");
  const std::string ramp = testing::make_lossless_clip(folder_, "ramp.mp4", "rgbtestsrc");
  // An effect plug-in folder that inverts the picture, on the bars.
  const fs::path invert = folder_.path() / "invert";
  fs::create_directories(invert);
  std::ofstream(invert / "effect.json") << R"({"id":"test.invert","name":"反相","version":1,"params":[]})";
  std::ofstream(invert / "effect.metal")
      << "EFFECT(uv) {\n  float4 c = getColor(uv);\n  return float4(c.a - c.rgb, c.a);\n}\n";

  auto render = [&](const std::string& name, const std::string& effects) {
    const std::string plan = folder_ / (name + ".json");
    std::ofstream(plan) << wipe_plan(bars, ramp, effects);
    const std::string movie = folder_ / (name + ".mov");
    const auto rendered = run_render_tool({"render", plan, movie});
    EXPECT_EQ(rendered.exit_code, 0) << rendered.stderr_text;
    EXPECT_EQ(rendered.stderr_text.find("left out"), std::string::npos) << rendered.stderr_text;
    return movie;
  };
  const std::string plain = render("plain", "[]");
  const std::string inverted = render("inverted", fmt::format(R"([{{"dir":"{}","params":{{}}}}])", invert.string()));

  // References from the plain movie: the bars before the transition, the ramp after it.
  const Image outgoing = frame_of(folder_, plain, 5);
  const Image incoming = frame_of(folder_, plain, 25);
  ASSERT_FALSE(outgoing.empty() || incoming.empty());
  ASSERT_GT(largest_difference(
                outgoing, [&](int x, int y) { return incoming.at(x, y); }, [](int) { return true; }),
            50)
      << "the two sides differ, so the comparisons below mean something";
  auto inverse = [&](int x, int y) {
    const platform::Rgba& p = outgoing.at(x, y);
    return platform::Rgba{1 - p.r, 1 - p.g, 1 - p.b, 1};
  };
  // Half way the edge stands at the middle column: the incoming picture left of it, the outgoing
  // right of it. Columns next to the edge are skipped (the movie's chroma is shared by pairs).
  auto left = [](int x) { return x < 30; };
  auto right = [](int x) { return x > 34; };
  auto ramp_at = [&](int x, int y) { return incoming.at(x, y); };
  auto bars_at = [&](int x, int y) { return outgoing.at(x, y); };
  const Image middle = frame_of(folder_, plain, 15);
  EXPECT_LE(largest_difference(middle, ramp_at, left), 4.0);
  EXPECT_LE(largest_difference(middle, bars_at, right), 4.0);

  const Image before = frame_of(folder_, inverted, 5);
  const Image during = frame_of(folder_, inverted, 15);
  EXPECT_LE(largest_difference(before, inverse, [](int) { return true; }), 6.0) << "the effect inverts the bars";
  EXPECT_LE(largest_difference(during, ramp_at, left), 4.0) << "the incoming side has no effect";
  EXPECT_LE(largest_difference(during, inverse, right), 6.0) << "the outgoing side keeps its effect";
}

}  // namespace
}  // namespace korvel::engine
