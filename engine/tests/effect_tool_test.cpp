// Effect plug-ins through the render tool as plug-in authors and the render service use it: the
// effect commands, and a plan with an effect on one clip and a dissolve into another rendered to a
// movie, its frames compared with a reference worked out on the CPU.

#include "engine/tests/effect_test_support.h"
#include "engine/tests/engine_fixtures.h"
#include "engine/transition_plugins.h"
#include "platform/gpu/gpu.h"
#include "platform/image/image_file.h"
#include "platform/system/process.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

namespace korvel::engine {
namespace {

using nlohmann::json;
using platform::Image;
using testing::frame_of;
using testing::TempFolder;
using testing::write_file;
namespace fs = std::filesystem;

// The tool in its own home, seeing no built-in effects but those the test names.
platform::ProcessResult run_tool(const std::vector<std::string>& args, const std::string& home,
                                 std::map<std::string, std::string> env = {},
                                 std::chrono::seconds timeout = std::chrono::seconds(300)) {
  // Set after the caller's variables have arrived, so these two win over anything passed under the
  // same names.
  env["HOME"] = home;
  env["KORVEL_EFFECTS_BUILTIN"] = "";
  return testing::run_render_tool(args, std::move(env), timeout);
}

// Gives each test a scratch folder and a root of user effects, and builds the options that point
// the tool at both roots. Tests add further effects to user_ before they run the tool, which
// starts as a new process each time and so sees them at once.
class EffectToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto available = platform::gpu::available(); !available) GTEST_SKIP() << available.error();
    // The user's effects: an inverting effect and a copy of the colour match under a taken id.
    write_file(user_ / "invert/effect.json", R"({"id":"invert","name":"反相","version":1})");
    // Colours are premultiplied, so they are taken from alpha and not from 1. With alpha 0.5 a red
    // of 0.2 becomes 0.3, which is 0.4 turned into 0.6 once alpha is divided out, and no colour
    // ends above its alpha.
    write_file(user_ / "invert/effect.metal",
               "EFFECT(uv) {\n  float4 c = getColor(uv);\n  return float4(c.a - c.rgb, c.a);\n}\n");
    write_file(user_ / "taken/effect.json", R"({"id":"korvel.match","name":"copy","version":1})");
    write_file(user_ / "taken/effect.metal", "EFFECT(uv) { return getColor(uv); }\n");
  }
  std::vector<std::string> roots() const {
    // Without the variable the current directory is taken as the source tree, so the tests then
    // have to run from its top.
    const char* source = std::getenv("KORVEL_SOURCE_DIR");
    return {"--effects-builtin", std::string(source != nullptr ? source : ".") + "/engine/plugins/effects",
            "--effects-user", user_.path().string()};
  }
  // Takes its own copy of the arguments and adds the root options after the command and its
  // operands.
  std::vector<std::string> with_roots(std::vector<std::string> args) const {
    for (const auto& a : roots()) args.push_back(a);
    return args;
  }
  // Serves as the tool's home and holds clips, plans and results. The user effects live in the
  // other folder, so nothing written here gets scanned as a plug-in.
  TempFolder folder_;
  TempFolder user_;
};

TEST_F(EffectToolTest, CommandsPrintTheirAnswers) {
  const std::string home = folder_.path().string();
  const auto list = run_tool(with_roots({"effects-list"}), home);
  ASSERT_EQ(list.exit_code, 0) << list.stderr_text;
  const json entries = json::parse(list.stdout_text);
  // The built-in effects come first, then the user's.
  ASSERT_EQ(entries.size(), 4U) << list.stdout_text;
  EXPECT_EQ(entries[0]["id"], "korvel.match");
  EXPECT_EQ(entries[0]["ok"], 1) << entries[0].value("error", "");
  EXPECT_EQ(entries[1]["id"], "korvel.mosaic");
  EXPECT_EQ(entries[1]["ok"], 1) << entries[1].value("error", "");
  EXPECT_EQ(entries[2]["id"], "invert");
  EXPECT_EQ(entries[3]["id"], "korvel.match#taken");
  EXPECT_EQ(entries[3]["ok"], 0);

  const auto selftest = run_tool(with_roots({"effect-rgba-selftest", "invert"}), home);
  EXPECT_EQ(selftest.exit_code, 0);
  // The missing effect below shows the untouched input: 200,0,0 at the top left and 0,0,200 at the
  // bottom left. Inverted, 200 becomes 255 - 200 = 55 and 0 becomes 255. Two different corners
  // would also show a picture turned upside down.
  EXPECT_EQ(selftest.stdout_text, "ok top-left=55,255,255 bottom-left=255,255,55 \n");
  const auto missing = run_tool(with_roots({"effect-rgba-selftest", "nope"}), home);
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.stdout_text, "fail top-left=200,0,0 bottom-left=0,0,200 找不到畫面效果外掛\n");

  // Takes a folder and no root options: validation works on the folder itself, without the list of
  // effects.
  const auto validate = run_tool({"effects-validate", user_ / "invert"}, home);
  EXPECT_EQ(json::parse(validate.stdout_text)["ok"], 1);

  auto clear = Image::create(8, 8).value();
  ASSERT_TRUE(platform::write_png(folder_ / "clear.png", clear));
  const auto stats = run_tool({"image-stats", folder_ / "clear.png"}, home);
  // A picture without statistics is still an answer: the command succeeds and gives the reason in
  // its JSON.
  EXPECT_EQ(stats.exit_code, 0);
  EXPECT_EQ(json::parse(stats.stdout_text), (json{{"ok", false}, {"error", "整張都是透明的"}}));

  auto grey = Image::create(8, 8).value();
  grey.fill({0.25F, 0.5F, 0.75F, 1});
  ASSERT_TRUE(platform::write_png(folder_ / "in.png", grey));
  // Names the effect by its folder, while the failing call further down uses its id, so both ways
  // are covered.
  const auto image =
      run_tool(with_roots({"effect-image", user_ / "invert", folder_ / "in.png", folder_ / "out.png"}), home);
  ASSERT_EQ(image.exit_code, 0) << image.stderr_text;
  auto out = platform::read_image_file(folder_ / "out.png");
  ASSERT_TRUE(out);
  // 1 - 0.25 = 0.75 for red, and the other way round for blue. The tolerance is one step of an
  // 8-bit channel, which the trip through PNG may cost.
  EXPECT_NEAR(out->at(3, 3).r, 0.75, 1.0 / 255);
  EXPECT_NEAR(out->at(3, 3).b, 0.25, 1.0 / 255);
  // The params are valid JSON but an array, and only an object is accepted.
  const auto bad = run_tool(
      with_roots({"effect-image", "invert", folder_ / "in.png", folder_ / "x.png", "--params", "[1, 2]"}), home);
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(bad.stderr_text, "effect-image failed: 參數不是 JSON 物件\n");
}

TEST_F(EffectToolTest, AnEffectAndADissolveRenderAsTheCpuReferenceSays) {
  const std::string home = folder_.path().string();
  // Lossless sources keep coding errors of the inputs out of the small tolerances below.
  const std::string bars = testing::make_lossless_clip(folder_, "bars.mp4", "smptebars");
  const std::string ramp = testing::make_lossless_clip(folder_, "ramp.mp4", "rgbtestsrc");
  // The bars inverted until 1 s, a dissolve into the ramp over the second second, the ramp after.
  auto plan_text = [&](bool effect) {
    // Doubled braces stand for single ones in the JSON, and {0}, {1} and {2} are filled in by fmt.
    // The last follows the clip's duration directly, so it brings its own leading comma or is
    // empty. At 10 fps the dissolve starts at frame 10 and lasts 10 frames. Both clips cover it:
    // the first runs for 2 s and the second starts at 1 s.
    return fmt::format(
        R"({{"duration":3,"fps":10,"renderWidth":64,"renderHeight":36,
        "lanes":[{{"segments":[{{"path":"{0}","duration":2{2}}}]}},
                 {{"segments":[{{"path":"{1}","duration":2,"timelineStart":1}}]}}],
        "transitions":[{{"from":[0,0],"to":[1,0],"startFrame":10,"frames":10,"plugin":"dissolve"}}],
        "instructions":[{{"end":1,"layers":[[0,0]]}},{{"end":2,"layers":[{{"t":0}}]}},{{"end":3,"layers":[[1,0]]}}]}})",
        bars, ramp, effect ? R"(,"effects":[{"plugin":"invert","params":{}}])" : "");
  };
  write_file(folder_ / "plan.json", plan_text(true));
  // The same plan without the effect supplies the reference frames. They pass through the same
  // rendering and encoding, so losses there fall on both sides of the comparison.
  write_file(folder_ / "plain.json", plan_text(false));
  const std::string movie = folder_ / "movie.mov";
  const std::string plain = folder_ / "plain.mov";
  const auto rendered = run_tool(with_roots({"render", folder_ / "plan.json", movie}), home);
  ASSERT_EQ(rendered.exit_code, 0) << rendered.stderr_text;
  // A render that leaves an effect out still exits with 0, so the exit code alone wouldn't show
  // that the inversion ran.
  EXPECT_EQ(rendered.stderr_text.find("left out"), std::string::npos) << rendered.stderr_text;
  ASSERT_EQ(run_tool(with_roots({"render", folder_ / "plain.json", plain}), home).exit_code, 0);

  // Before the dissolve: the bars inverted in video values. Half way: a mix of the inverted bars and
  // the ramp, the same share of each everywhere.
  const Image effect_frame = frame_of(folder_, movie, 5);
  const Image bars_frame = frame_of(folder_, plain, 5);
  const Image middle = frame_of(folder_, movie, 15);
  const Image ramp_frame = frame_of(folder_, plain, 25);
  // Checked before any pixel is read, because an empty frame has none to compare.
  ASSERT_FALSE(effect_frame.empty() || bars_frame.empty() || middle.empty() || ramp_frame.empty());
  auto channel = [](const Image& image, int x, int y, int c) {
    const auto& p = image.at(x, y);
    return static_cast<double>(c == 0 ? p.r : c == 1 ? p.g : p.b);
  };
  // Pixels whose row neighbours match them in both pictures: the movie's chroma is shared by pairs
  // of columns, so pixels at a vertical edge of either picture are left out.
  auto flat = [&](const Image& image, int x, int y) {
    for (int c = 0; c < 3; ++c) {
      const double v = channel(image, x, y, c);
      if (std::abs(channel(image, x - 1, y, c) - v) > 0.01 || std::abs(channel(image, x + 1, y, c) - v) > 0.01)
        return false;
    }
    return true;
  };
  // The largest error of the inverted frame, then the two sums from which the share is worked out:
  // the squared spans, and the spans times the change seen in the middle frame.
  double worst_effect = 0;
  double both = 0;
  double weighted = 0;
  for (int y = 0; y < 36; ++y) {
    for (int x = 1; x < 63; ++x) {
      for (int c = 0; c < 3; ++c) {
        const double inverted = 1 - channel(bars_frame, x, y, c);
        worst_effect = std::max(worst_effect, std::abs(channel(effect_frame, x, y, c) - inverted));
        // Least squares share of the incoming picture: middle = inverted + share × (ramp − inverted).
        const double span = channel(ramp_frame, x, y, c) - inverted;
        both += span * span;
        weighted += span * (channel(middle, x, y, c) - inverted);
      }
    }
  }
  EXPECT_LE(worst_effect * 255, 4.0) << "largest difference in 1/255";
  // Guards the division, and makes sure that the two pictures differ enough for the share to mean
  // anything.
  ASSERT_GT(both, 1.0);
  // With inverted 0.2, ramp 0.8 and middle 0.5 the span is 0.6, and 0.6 × 0.3 / 0.36 gives a share
  // of 0.5. Pixels where the two pictures differ most weigh most.
  const double share = weighted / both;
  // The range is wide because the exact share at frame 15 isn't what is tested; what matters is
  // that one share fits the whole frame, as the next loop checks.
  EXPECT_GT(share, 0.3);
  EXPECT_LT(share, 0.7);
  // Needs the finished share, so it can't be folded into the loop above.
  double worst_middle = 0;
  for (int y = 0; y < 36; ++y) {
    for (int x = 1; x < 63; ++x) {
      // Both sources have to be flat here, since the mixed frame has the edges of both.
      if (!flat(bars_frame, x, y) || !flat(ramp_frame, x, y)) continue;
      for (int c = 0; c < 3; ++c) {
        const double inverted = 1 - channel(bars_frame, x, y, c);
        const double want = inverted + share * (channel(ramp_frame, x, y, c) - inverted);
        worst_middle = std::max(worst_middle, std::abs(channel(middle, x, y, c) - want));
      }
    }
  }
  EXPECT_LE(worst_middle * 255, 6.0) << "largest difference in 1/255; share of the incoming picture " << share;
}

TEST_F(EffectToolTest, APlanWhoseEffectCannotRunSaysSo) {
  const std::string home = folder_.path().string();
  const std::string clip = testing::make_clip(folder_, "clip.mp4", 1);
  write_file(folder_ / "plan.json", fmt::format(R"({{"duration":1,"fps":10,"renderWidth":64,"renderHeight":36,
               "lanes":[{{"segments":[{{"path":"{0}","duration":1,"effects":[{{"plugin":"korvel.match#taken"}}]}}]}}],
               "instructions":[{{"end":1,"layers":[[0,0]]}}]}})",
                                                clip));
  const auto rendered = run_tool(with_roots({"render", folder_ / "plan.json", folder_ / "out.mov"}), home);
  ASSERT_EQ(rendered.exit_code, 0) << rendered.stderr_text;
  // The whole of stderr is compared, so any further warning fails the test too. The id is the
  // marked one, which the list shows as not ok.
  EXPECT_EQ(rendered.stderr_text, "warning: left out (not built yet): effect \"korvel.match#taken\"\n");
}

TEST_F(EffectToolTest, ManifestsThatAreNotSmallRegularFilesAreRefusedPromptly) {
  const std::string home = folder_.path().string();
  const std::string source = "EFFECT(uv) { return getColor(uv); }\n";
  // A named pipe (reading it waits for a writer that never comes), a link to an endless device and
  // a manifest past the size limit of plug-in manifests.
  write_file(user_ / "pipe/effect.metal", source);
  // Mode 0600 lets the test's own user read the pipe, so a refusal can't be put down to missing
  // permission.
  ASSERT_EQ(::mkfifo((user_ / "pipe/effect.json").c_str(), 0600), 0);
  write_file(user_ / "zero/effect.metal", source);
  fs::create_symlink("/dev/zero", user_ / "zero/effect.json");
  write_file(user_ / "big/effect.metal", source);
  // The notes alone are as long as the limit, so the rest of the JSON pushes the file past it. The
  // content is otherwise valid, which leaves the size as the only reason to refuse it.
  write_file(user_ / "big/effect.json",
             json{{"id", "big"}, {"name", "big"}, {"version", 1}, {"notes", std::string(kMostPluginManifestBytes, 'x')}}
                 .dump());
  const std::vector<std::string> names = {"pipe", "zero", "big"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // A time limit well below the default of 300 s turns a read that never ends into a clear
    // failure here.
    const auto report = run_tool({"effects-validate", user_ / name}, home, {}, std::chrono::seconds(30));
    ASSERT_FALSE(report.timed_out) << "validating the folder did not end within 30 s";
    ASSERT_EQ(report.exit_code, 0) << report.stderr_text;
    EXPECT_EQ(json::parse(report.stdout_text)["errors"], json::array({"effect.json 讀不到，或不是合法的 JSON。"}));
  }
  const auto list = run_tool(with_roots({"effects-list"}), home, {}, std::chrono::seconds(60));
  ASSERT_FALSE(list.timed_out) << "listing the effects did not end within 60 s";
  ASSERT_EQ(list.exit_code, 0) << list.stderr_text;
  // The scan takes only folders whose effect.json is a regular file; the one too large is listed
  // with its message.
  std::map<std::string, json> by_id;
  // Keyed by id, so the checks don't depend on where the scan places these folders among the
  // others.
  for (const json& entry : json::parse(list.stdout_text)) by_id[entry["id"]] = entry;
  EXPECT_FALSE(by_id.contains("pipe") || by_id.contains("zero")) << list.stdout_text;
  ASSERT_TRUE(by_id.contains("big")) << list.stdout_text;
  EXPECT_EQ(by_id["big"]["ok"], 0);
  EXPECT_EQ(by_id["big"]["error"], "effect.json 讀不到，或不是合法的 JSON。");
}

TEST_F(EffectToolTest, AnEffectPastItsTimeLimitIsLeftOutOfTheFrameAndNamed) {
  const std::string home = folder_.path().string();
  // Every pixel runs the whole loop budget over a long body: far longer than the limit below.
  write_file(user_ / "slow/effect.json", R"({"id":"slow","name":"慢","version":1})");
  // Each pass of the loop runs STEP twelve times, so 100,000 passes make 1.2 million steps for one
  // pixel. The result goes into the colour through fract(a), so the driver can't drop the loop as
  // unused work.
  write_file(user_ / "slow/effect.metal", R"(#define STEP a = sin(a * 1.3 + cos(a * 0.7)) * cos(a + float(i));
EFFECT(uv) {
  float a = uv.x;
  for (int i = 0; i < 100000; ++i) { STEP STEP STEP STEP STEP STEP STEP STEP STEP STEP STEP STEP }
  return float4(getColor(uv).rgb * 0.0 + fract(a), 1.0);
}
)");
  const std::string clip = testing::make_clip(folder_, "clip.mp4", 1);
  // Takes the effects as JSON text, so the slow plan and the plain one differ in nothing else and
  // their frames can be compared.
  auto plan = [&](const char* effects) {
    return fmt::format(R"({{"duration":1,"fps":10,"renderWidth":640,"renderHeight":360,
               "lanes":[{{"segments":[{{"path":"{0}","duration":1,"effects":{1}}}]}}],
               "instructions":[{{"end":1,"layers":[[0,0]]}}]}})",
                       clip, effects);
  };
  write_file(folder_ / "slow.json", plan(R"([{"plugin":"slow"}])"));
  write_file(folder_ / "plain.json", plan("[]"));
  // Applies to the slow run only. The message expected below repeats the value as 0.05 seconds.
  const std::map<std::string, std::string> limit = {{"KORVEL_GPU_PASS_SECONDS", "0.05"}};
  const auto rendered = run_tool(with_roots({"frame", folder_ / "slow.json", "0.5", folder_ / "slow.png"}), home, limit,
                                 std::chrono::seconds(60));
  ASSERT_FALSE(rendered.timed_out) << "the frame did not end within 60 s";
  ASSERT_EQ(rendered.exit_code, 0) << rendered.stderr_text;
  EXPECT_EQ(rendered.stderr_text,
            "warning: effect left out: effect \"slow\": 畫面效果外掛算不出來：GPU 算圖超過 0.05 秒，已停下\n");
  ASSERT_EQ(run_tool(with_roots({"frame", folder_ / "plain.json", "0.5", folder_ / "plain.png"}), home).exit_code, 0);
  auto slow = platform::read_image_file(folder_ / "slow.png");
  auto plain = platform::read_image_file(folder_ / "plain.png");
  ASSERT_TRUE(slow && plain);
  // Compared exactly: both frames show the same clip at 0.5 s, and a frame left black or half
  // drawn would differ.
  EXPECT_EQ(slow->at(100, 90), plain->at(100, 90)) << "the frame is drawn without the effect";
}

TEST_F(EffectToolTest, WithoutOpenGLEffectsAreListedAsBrokenAndRendersNameThem) {
  // Mesa finds no renderer in an empty driver folder: no GL context can be made.
  const std::map<std::string, std::string> no_gl = {{"LIBGL_DRIVERS_PATH", folder_ / "no-drivers"}};
  const std::string home = folder_.path().string();
  const auto list = run_tool(with_roots({"effects-list"}), home, no_gl);
  ASSERT_EQ(list.exit_code, 0) << list.stderr_text;
  // The two built-in effects come first here too, so the user's first effect has index 2.
  const json invert = json::parse(list.stdout_text)[2];
  EXPECT_EQ(invert["id"], "invert");
  EXPECT_EQ(invert["ok"], 0);
  // Without a context no shader can be compiled, so even a valid effect is listed with this
  // reason, while the command itself succeeds.
  EXPECT_EQ(invert["error"], "這台電腦沒有 OpenGL");

  const std::string clip = testing::make_clip(folder_, "clip.mp4", 1);
  write_file(folder_ / "plan.json", fmt::format(R"({{"duration":1,"fps":10,"renderWidth":64,"renderHeight":36,
               "lanes":[{{"segments":[{{"path":"{0}","duration":1,"effects":[{{"plugin":"invert"}}]}}]}}],
               "instructions":[{{"end":1,"layers":[[0,0]]}}]}})",
                                                clip));
  const auto rendered = run_tool(with_roots({"render", folder_ / "plan.json", folder_ / "out.mov"}), home, no_gl);
  EXPECT_EQ(rendered.exit_code, 0) << rendered.stderr_text;
  // Searched for and not compared as a whole, so other warnings that a run without OpenGL may
  // print don't matter.
  EXPECT_NE(rendered.stderr_text.find("warning: left out (not built yet): effect \"invert\"\n"), std::string::npos)
      << rendered.stderr_text;
  // The movie is still written when the effect can't run.
  EXPECT_TRUE(fs::exists(folder_ / "out.mov"));
}

}  // namespace
}  // namespace korvel::engine
