// The compositor's skin step: end to end through korvel-native-render on a still portrait, sizes the
// skin engine refuses, and the HDR path that carries only the retouch's change back.

#include "engine/skin_step.h"

#include "engine_fixtures.h"
#include "platform/image/image_file.h"
#include "platform/system/paths.h"
#include "platform/system/process.h"
#include "skin/tests/synthetic_face.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <vector>

namespace korvel::engine {
namespace {

using platform::Image;
using platform::Rgba;
using testing::TempFolder;

// A two-second movie of one still picture (lossless), as stills reach the engine.
std::string still_movie(const TempFolder& folder, const Image& picture, const std::string& name) {
  const std::string png = folder / (name + ".png");
  EXPECT_TRUE(platform::write_png(png, picture, {.alpha = false}));
  const std::string movie = folder / (name + ".mov");
  testing::run_ffmpeg({"-loop", "1", "-framerate", "1", "-i", png, "-t", "2", "-c:v", "png", movie});
  return movie;
}

std::string plan_text(const std::string& movie, int width, int height, const std::string& effects) {
  return fmt::format(R"({{"duration":2,"fps":10,"renderWidth":{1},"renderHeight":{2},
      "lanes":[{{"segments":[{{"path":"{0}","duration":2{3}}}]}}],
      "instructions":[{{"end":2,"layers":[[0,0]]}}]}})",
                     movie, width, height, effects.empty() ? "" : R"(,"effects":)" + effects);
}

struct Frame {
  platform::ProcessResult run;
  Image picture;
};

// Renders the frame at 0.5 s; the tool's logs go to the folder's "state" (XDG_STATE_HOME).
Frame render_frame(const TempFolder& folder, const std::string& name, const std::string& plan,
                   std::map<std::string, std::string> env = {}, std::vector<std::string> unset_env = {}) {
  const std::string plan_path = folder / (name + ".json");
  std::ofstream(plan_path) << plan;
  const std::string out = folder / (name + ".png");
  env["XDG_STATE_HOME"] = folder / "state";
  auto result = platform::run_process({.program = testing::render_tool_path(),
                                       .args = {"frame", plan_path, "0.5", out},
                                       .env = std::move(env),
                                       .unset_env = std::move(unset_env),
                                       .timeout = std::chrono::seconds(120)});
  EXPECT_TRUE(result.has_value());
  Frame frame{result ? *result : platform::ProcessResult{}, Image{}};
  EXPECT_EQ(frame.run.exit_code, 0) << frame.run.stderr_text;
  if (auto read = platform::read_image_file(out)) frame.picture = std::move(*read);
  return frame;
}

int code(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0F, 1.0F) * 255.0F)); }

std::string skin_log(const TempFolder& folder) {
  std::ifstream file(std::filesystem::path(folder / "state") / platform::kAppFolderName / "Logs" / "Skin.log");
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The GPU twin inside the render tool: on a software renderer it runs only when asked for, and then
// draws the portrait as the CPU pipeline does; not asked, the CPU pipeline runs and the log says why.
TEST(SkinStep, RenderToolRunsTheGpuTwinWhenAskedAndDrawsWhatTheCpuDraws) {
  TempFolder cpu_folder;
  TempFolder gpu_folder;
  constexpr int W = 360;
  constexpr int H = 420;
  const auto face = kvskin::testing::MakeSyntheticFace(W, H, 180, 230, 200);
  const std::string movie = still_movie(cpu_folder, face.image, "portrait");
  const std::string plan = plan_text(movie, W, H, R"([{"skin":true,"params":{"smoothing":90}}])");
  const Frame cpu = render_frame(cpu_folder, "skin", plan, {}, {"KORVEL_SKIN_GPU"});
  const Frame gpu = render_frame(gpu_folder, "skin", plan, {{"KORVEL_SKIN_GPU", "software"}});
  EXPECT_EQ(gpu.run.stderr_text, "");
  ASSERT_EQ(cpu.picture.width(), W);
  ASSERT_EQ(gpu.picture.width(), W);
  int worst = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const Rgba& a = cpu.picture.at(x, y);
      const Rgba& b = gpu.picture.at(x, y);
      worst = std::max(
          {worst, std::abs(code(a.r) - code(b.r)), std::abs(code(a.g) - code(b.g)), std::abs(code(a.b) - code(b.b))});
    }
  }
  EXPECT_LE(worst, 2);
  EXPECT_EQ(skin_log(gpu_folder).find(" gpu "), std::string::npos) << skin_log(gpu_folder);
  const std::string log = skin_log(cpu_folder);
  if (log.find("只有軟體算圖") == std::string::npos) {
    // Only a machine with a graphics card runs the twin unasked; the log then holds no reason.
    EXPECT_EQ(log.find(" gpu GPU 無法使用"), std::string::npos) << log;
  } else {
    EXPECT_NE(log.find(" gpu GPU 無法使用，改用 CPU：沒有可用的 GPU 裝置: 只有軟體算圖的 llvmpipe"), std::string::npos)
        << log;
  }
}

TEST(SkinStep, RenderToolRetouchesOnlyInsideTheSkinMask) {
  TempFolder folder;
  constexpr int W = 360;
  constexpr int H = 420;
  const auto face = kvskin::testing::MakeSyntheticFace(W, H, 180, 230, 200);
  const std::string movie = still_movie(folder, face.image, "portrait");
  const Frame plain = render_frame(folder, "plain", plan_text(movie, W, H, ""));
  const Frame skin =
      render_frame(folder, "skin", plan_text(movie, W, H, R"([{"skin":true,"params":{"smoothing":90}}])"));
  const Frame mask =
      render_frame(folder, "mask", plan_text(movie, W, H, R"([{"skin":true,"params":{"smoothing":90,"view":1}}])"));
  // Skin retouching is drawn: nothing is reported as left out.
  EXPECT_EQ(skin.run.stderr_text, "");
  ASSERT_EQ(plain.picture.width(), W);
  ASSERT_EQ(skin.picture.width(), W);
  ASSERT_EQ(mask.picture.width(), W);
  int retouched = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const Rgba& a = plain.picture.at(x, y);
      const Rgba& b = skin.picture.at(x, y);
      const int change =
          std::max({std::abs(code(a.r) - code(b.r)), std::abs(code(a.g) - code(b.g)), std::abs(code(a.b) - code(b.b))});
      const bool in_mask = code(mask.picture.at(x, y).r) > 0;
      // Outside the mask nothing moves by more than the rounding of one code.
      if (!in_mask) {
        ASSERT_LE(change, 1) << x << "," << y;
      }
      if (change > 1) ++retouched;
    }
  }
  EXPECT_GT(retouched, 2000);
}

TEST(SkinStep, SizesTheEngineRefusesKeepTheLayerAndAreReported) {
  TempFolder folder;
  Image narrow = std::move(*Image::create_unset(15, 100));
  narrow.fill(Rgba{0.85F, 0.65F, 0.55F, 1.0F});
  const std::string movie = still_movie(folder, narrow, "narrow");
  const Frame plain = render_frame(folder, "plain", plan_text(movie, 15, 100, ""));
  const Frame skin = render_frame(folder, "skin", plan_text(movie, 15, 100, R"([{"skin":true,"params":{}}])"));
  EXPECT_EQ(skin.run.stderr_text,
            "warning: skin retouch left out: skin retouch takes pictures of 16 to 8192 pixels a side, not 15×100\n");
  // The reason is in the skin log of the state folder too.
  std::ifstream log(std::filesystem::path(folder / "state") / "柯維迅裁" / "Logs" / "Skin.log");
  std::stringstream logged;
  logged << log.rdbuf();
  EXPECT_NE(logged.str().find(" cpu skin retouch takes pictures of 16 to 8192 pixels a side, not 15×100\n"),
            std::string::npos)
      << logged.str();
  ASSERT_EQ(skin.picture.width(), plain.picture.width());
  ASSERT_EQ(skin.picture.height(), plain.picture.height());
  for (std::size_t i = 0; i < plain.picture.pixel_count(); ++i)
    ASSERT_EQ(plain.picture.pixels()[i], skin.picture.pixels()[i]);

  // In process: a refused picture gives no result, and the reason is kept once (logged beside the
  // tool's).
  ASSERT_EQ(setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1), 0);
  Image wide = std::move(*Image::create(8193, 100));
  for (int k = 0; k < 2; ++k) {
    EXPECT_FALSE(skin_step(nlohmann::json::object(), wide, 0, OutputColorState{}).has_value());
  }
  const auto reasons = skin_step_failures();
  EXPECT_EQ(std::count(reasons.begin(), reasons.end(),
                       "skin retouch takes pictures of 16 to 8192 pixels a side, not 8193×100"),
            1);
}

TEST(SkinStep, HdrPicturesGetOnlyTheChangeAndKeepTransparencyClear) {
  // A skin-coloured picture in PQ signal values, its left quarter fully transparent.
  Image picture = std::move(*Image::create_unset(64, 48));
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      const float a = x < 16 ? 0.0F : 1.0F;
      const float n = static_cast<float>((x * 7 + y * 13) % 11) / 400.0F;
      picture.at(x, y) = Rgba{(0.58F + n) * a, (0.52F + n) * a, (0.49F + n) * a, a};
    }
  }
  OutputColorState hdr;
  hdr.hdrMode = ColorKind::pq;
  const auto result = skin_step({{"maskMode", 2}, {"smoothing", 100}, {"faceMode", 1}}, picture, 0, hdr);
  ASSERT_TRUE(result.has_value());
  int changed = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      const Rgba& in = picture.at(x, y);
      const Rgba& out = result->at(x, y);
      ASSERT_EQ(out.a, in.a);
      if (in.a == 0.0F) {
        ASSERT_EQ(out, in) << x << "," << y;
      }
      if (std::abs(out.r - in.r) > 1e-4F) ++changed;
    }
  }
  EXPECT_GT(changed, 100);
}

}  // namespace
}  // namespace korvel::engine
