// The CPU skin pipeline on a painted face: the diagnostic views (written as PNGs to look at), the
// face-only crop, the grain pattern, transparency, in-place runs and the reduction.

#include "platform/image/image_file.h"
#include "skin/cpu_pipeline.h"
#include "skin/face_data.h"
#include "skin/skin_settings.h"
#include "skin/stage_clock.h"
#include "skin/tests/synthetic_face.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

namespace kvskin {
namespace {

using korvel::platform::Image;
using korvel::platform::Rgba;
using testing::MakeSyntheticFace;

// Runs the CPU pipeline on painted and flat frames and checks what must hold for its output,
// without stored reference pictures. Frames travel as vectors of four floats per pixel, which
// Floats and ToImage convert from and to images. RunFull drives the full-size stages directly;
// other tests enter through Process, which adds the crop to the face rectangle and the reduction,
// or through ProcessScaled for the reduction alone. The caller supplies the Scratch buffers, and
// the diagnostic and in-place tests also write PNGs.
std::vector<float> Floats(const Image& image) {
  const auto* p = reinterpret_cast<const float*>(image.pixels().data());
  return {p, p + image.pixel_count() * 4};
}

Image ToImage(const std::vector<float>& pixels, int W, int H) {
  // The pixels start unset, so the copy has to cover all of them: the vector must hold exactly W ·
  // H · 4 floats.
  Image image = std::move(*Image::create_unset(W, H));
  std::memcpy(image.pixels().data(), pixels.data(), pixels.size() * sizeof(float));
  return image;
}

Settings SettingsFor(const nlohmann::json& params, int W, int H, int frame = 0) {
  return MakeSettings(params, W, H, frame);
}

std::vector<float> RunFull(const std::vector<float>& in, int W, int H, const Settings& s, const FaceData* faces) {
  // The −1 marks floats that no stage writes, which would then stand out in the comparisons.
  std::vector<float> out(in.size(), -1.0f);
  Scratch scratch;
  ProcessFull(in.data(), out.data(), W, H, s, scratch, faces);
  return out;
}

// The diagnostic views, written beside the test for a person to look at.
std::filesystem::path ViewFolder() {
  // Relative to the working directory of the test run; an existing folder is kept and its pictures
  // are overwritten.
  std::filesystem::path dir = std::filesystem::current_path() / "skin_views";
  std::filesystem::create_directories(dir);
  return dir;
}

// Coordinates are cut down to whole pixels and not checked against the frame. In a 360-wide frame
// (124.6, 250.0) reads pixel 250 · 360 + 124 = 90,124, that is float 360,496 plus the channel.
float At(const std::vector<float>& frame, int W, float x, float y, int c) {
  return frame[4 * (static_cast<std::size_t>(y) * W + static_cast<std::size_t>(x)) + c];
}

TEST(SkinViews, MaskProtectionAndZonesOfAPaintedFace) {
  constexpr int W = 360;
  constexpr int H = 420;
  const auto face = MakeSyntheticFace(W, H, 180, 230, 200);
  const auto in = Floats(face.image);
  const nlohmann::json params = {{"forehead", 100}, {"underEye", 80},    {"folds", 80},
                                 {"lipColor", 60},  {"mouthCorner", 60}, {"faceOnly", 0}};
  ASSERT_TRUE(korvel::platform::write_png(ViewFolder() / "input.png", face.image));
  std::vector<std::vector<float>> views;
  for (int view = 1; view <= 3; ++view) {
    // Works on a copy, so the view number does not get into the shared parameters.
    nlohmann::json p = params;
    p["view"] = view;
    views.push_back(RunFull(in, W, H, SettingsFor(p, W, H), &face.faces));
    const char* names[] = {"mask.png", "protection.png", "zones.png"};
    ASSERT_TRUE(korvel::platform::write_png(ViewFolder() / names[view - 1], ToImage(views.back(), W, H)));
  }
  // Sample points are fractions of the face width from its centre, so they stay on the same
  // feature if the painted face is moved or resized.
  const float cheekX = face.cx - 0.28f * face.width;
  const float cheekY = face.cy + 0.1f * face.width;
  const float eyeX = face.cx - 0.2f * face.width;
  const float eyeY = face.cy - 0.1f * face.width;
  // Mask: skin is white, the background black.
  EXPECT_GT(At(views[0], W, cheekX, cheekY, 0), 0.8f);
  EXPECT_LT(At(views[0], W, 10, 10, 0), 0.05f);
  // Protection: the eyes are protected at the setting (0.8), shown at a quarter outside the skin
  // mask; the plain cheek hardly.
  EXPECT_NEAR(At(views[1], W, eyeX, eyeY, 0), 0.8f * 0.25f, 0.01f);
  EXPECT_LT(At(views[1], W, cheekX, cheekY, 0), 0.2f);
  // Zones: red over the forehead, blue over the lips, grey (equal channels) on the background.
  const float foreheadY = face.cy - 0.35f * face.width;
  EXPECT_GT(At(views[2], W, face.cx, foreheadY, 0) - At(views[2], W, face.cx, foreheadY, 2), 0.2f);
  const float lipY = face.cy + 0.28f * face.width;
  EXPECT_GT(
      At(views[2], W, face.cx - 0.11f * face.width, lipY, 2) - At(views[2], W, face.cx - 0.11f * face.width, lipY, 1),
      0.1f);
  EXPECT_FLOAT_EQ(At(views[2], W, 5, 5, 0), At(views[2], W, 5, 5, 2));
  for (const auto& view : views) {
    // The views replace colour only; the input's alpha has to come through exactly.
    for (std::size_t i = 0; i < view.size(); i += 4) ASSERT_EQ(view[i + 3], in[i + 3]);
  }
}

TEST(SkinViews, WholeFrameMaskMixAndNoProtection) {
  constexpr int W = 40;
  constexpr int H = 24;
  std::vector<float> in(W * H * 4);
  for (int i = 0; i < W * H; ++i) {
    // Alpha runs through 0, 0.25, 0.5, 0.75 and 1, and the colours are multiplied by it, so each
    // level of coverage is met, fully clear included.
    const float a = static_cast<float>(i % 5) / 4.0f;
    in[4 * i] = 0.6f * a;
    in[4 * i + 1] = 0.4f * a;
    in[4 * i + 2] = 0.3f * a;
    in[4 * i + 3] = a;
  }
  struct Case {
    const char* name;
    nlohmann::json params;
    // The output is premultiplied, so a full mask shows as the alpha itself: 0.25 in a pixel
    // covered by a quarter, not 1.
    float grey_per_alpha;  // each colour channel = this × alpha
  };
  const Case cases[] = {
      {"mask, whole frame, full mix", {{"view", 1}, {"maskMode", 2}, {"mix", 100}}, 1.0f},
      {"mask, no mix", {{"view", 1}, {"maskMode", 2}, {"mix", 0}}, 0.0f},
      {"protection off", {{"view", 2}, {"protect", 0}}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = RunFull(in, W, H, SettingsFor(c.params, W, H), nullptr);
    for (int i = 0; i < W * H; ++i) {
      const float a = in[4 * i + 3];
      ASSERT_FLOAT_EQ(out[4 * i + 3], a);
      for (int k = 0; k < 3; ++k) ASSERT_NEAR(out[4 * i + k], c.grey_per_alpha * a, 1e-6f);
    }
  }
}

TEST(SkinPipeline, FaceOnlyLeavesEverythingOutsideTheFaceRectangleAsItWas) {
  constexpr int W = 640;
  constexpr int H = 480;
  const auto face = MakeSyntheticFace(W, H, 300, 260, 130);
  const auto in = Floats(face.image);
  const Settings s = SettingsFor({{"faceOnly", 1}, {"smoothing", 100}, {"grain", 50}, {"texture", 40}}, W, H);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Without a rectangle the whole frame would be retouched and the comparison outside it would
  // have nothing to check.
  ASSERT_TRUE(FaceROI(s, &face.faces, W, H, x0, y0, x1, y1));
  std::vector<float> out(in.size(), -1.0f);
  Scratch scratch;
  Process(in.data(), out.data(), W, H, s, scratch, &face.faces);
  int changedInside = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const std::size_t i = 4 * (static_cast<std::size_t>(y) * W + x);
      const bool inside = x >= x0 && x < x1 && y >= y0 && y < y1;
      if (!inside) {
        // Compared as bytes, which is stricter than comparing values: a changed sign of zero fails
        // too. Grain is on because it would show at once if it were laid over the whole frame.
        ASSERT_EQ(std::memcmp(&out[i], &in[i], 4 * sizeof(float)), 0) << x << "," << y;
      } else if (std::memcmp(&out[i], &in[i], 4 * sizeof(float)) != 0) {
        ++changedInside;
      }
    }
  }
  // At least a tenth of the rectangle must change, otherwise a pipeline that merely copies its
  // input would pass.
  EXPECT_GT(changedInside, (x1 - x0) * (y1 - y0) / 10);
}

TEST(SkinPipeline, GrainRepeatsForTheSameFrameAndChangesWithTheNext) {
  // A small frame runs the full pipeline's grain; a frame 1800 wide is reduced by 2 and gets its
  // grain at full size.
  for (const int W : {300, 1800}) {
    SCOPED_TRACE(W);
    const int H = 120;
    std::vector<float> in(static_cast<std::size_t>(W) * H * 4);
    for (std::size_t i = 0; i < in.size(); i += 4) {
      in[i] = 0.88f;
      in[i + 1] = 0.67f;
      in[i + 2] = 0.55f;
      in[i + 3] = 1.0f;
    }
    // The whole-frame mask lets the grain reach this faceless flat colour.
    const nlohmann::json params = {{"grain", 100}, {"texture", 0}, {"smoothing", 100}, {"maskMode", 2}};
    // Each call brings fresh scratch buffers, so an equal result comes from the frame number and
    // not from data left by the run before.
    auto run = [&](int frame) {
      std::vector<float> out(in.size());
      Scratch scratch;
      ProcessScaled(in.data(), out.data(), W, H, SettingsFor(params, W, H, frame), scratch, nullptr);
      return out;
    };
    const auto first = run(7);
    EXPECT_EQ(first, run(7));
    const auto next = run(8);
    EXPECT_NE(first, next);
    // The grain is there at all: the flat input does not stay flat.
    const auto [lo, hi] = std::minmax_element(first.begin(), first.end());
    EXPECT_GT(*hi - *lo, 0.005f);
  }
}

TEST(SkinPipeline, TransparentPixelsGainNoColour) {
  // Whole-frame mask with fill light, shine and grain over a picture that is clear on the left,
  // half covered in the middle and opaque on the right: no channel ends above its alpha.
  for (const int W : {240, 1800}) {
    SCOPED_TRACE(W);
    const int H = 160;
    // The face is centred at three quarters of the width, inside the opaque part, so the face
    // stages have something to work on.
    auto face = MakeSyntheticFace(W, H, static_cast<float>(W) * 0.75f, 80, 90);
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        // At 240 wide, columns 0 to 79 are clear, 80 to 119 half covered and the rest opaque; at
        // 1800 the borders lie at 600 and 900.
        const float a = x < W / 3 ? 0.0f : (x < W / 2 ? 0.5f : 1.0f);
        Rgba& p = face.image.at(x, y);
        // Premultiplied pixels never have a channel above their alpha. The input must obey this
        // itself before the output can be held to it.
        p = Rgba{p.r * a, p.g * a, p.b * a, a};
      }
    }
    const auto in = Floats(face.image);
    const Settings s = SettingsFor({{"maskMode", 2},
                                    {"faceLight", 100},
                                    {"shine", 100},
                                    {"grain", 100},
                                    {"texture", 0},
                                    {"faceOnly", 0},
                                    {"lipColor", 100}},
                                   W, H, 3);
    std::vector<float> out(in.size());
    Scratch scratch;
    Process(in.data(), out.data(), W, H, s, scratch, &face.faces);
    for (std::size_t i = 0; i < in.size(); i += 4) {
      const float a = in[i + 3];
      ASSERT_EQ(out[i + 3], a);
      for (int c = 0; c < 3; ++c) {
        // Clear pixels are compared with exactly zero, since the slightest added light would glow
        // once the frame is laid over another picture.
        if (a == 0.0f) {
          ASSERT_EQ(out[i + c], 0.0f) << "pixel " << i / 4;
        } else {
          ASSERT_LE(out[i + c], a) << "pixel " << i / 4;
        }
      }
    }
  }
}

TEST(SkinPipeline, InPlaceGivesTheSameFrameAsSeparateBuffers) {
  constexpr int W = 300;
  constexpr int H = 340;
  const auto face = MakeSyntheticFace(W, H, 150, 180, 170);
  const auto in = Floats(face.image);
  // Every stage on: zones, tear trough, lighting, lips and grain.
  const Settings s = SettingsFor({{"forehead", 80},
                                  {"underEye", 80},
                                  {"folds", 80},
                                  {"tear", 80},
                                  {"darkCircles", 80},
                                  {"faceLight", 60},
                                  {"shine", 50},
                                  {"mouthCorner", 70},
                                  {"lipLines", 60},
                                  {"lipColor", 60},
                                  {"grain", 60},
                                  {"texture", 30},
                                  {"faceOnly", 0}},
                                 W, H, 5);
  const auto separate = RunFull(in, W, H, s, &face.faces);
  // A copy, because the run overwrites it and the untouched input is needed once more below.
  auto same = in;
  Scratch scratch;
  // Input and output are the same memory here. A stage that read the input again after the first
  // write to the output would see retouched pixels, and the result would differ.
  ProcessFull(same.data(), same.data(), W, H, s, scratch, &face.faces);
  EXPECT_EQ(same, separate);
  EXPECT_NE(separate, in);
  ASSERT_TRUE(korvel::platform::write_png(ViewFolder() / "retouched.png", ToImage(separate, W, H)));
}

// The entry of the CPU pipeline in place gives what it gives into a separate buffer: on the face
// rectangle alone and on the whole frame, at full size and through the reduced run.
TEST(SkinPipeline, EntryInPlaceMatchesSeparateBuffers) {
  constexpr int W = 640;
  constexpr int H = 400;
  const auto face = MakeSyntheticFace(W, H, 320, 200, 80);
  const auto in = Floats(face.image);
  struct Case {
    const char* name;
    nlohmann::json params;
    float scale;
    bool cropped;
    bool reduced;
  };
  const Case cases[] = {
      {"face rectangle, full size", {{"faceOnly", 1}}, 0, true, false},
      {"face rectangle, reduced", {{"faceOnly", 1}, {"grain", 50}, {"texture", 40}}, 4.0f, true, true},
      {"whole frame, reduced", {{"faceOnly", 0}, {"grain", 50}, {"texture", 40}}, 4.0f, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s = SettingsFor(c.params, W, H, 2);
    // Zero keeps the unit worked out from the frame size. Forcing 4 pushes this small frame
    // through the reduced run without needing a large picture.
    if (c.scale > 0) s.scale = c.scale;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // These two checks prove that the case takes the route it names; 1.8 is the work scale from
    // which the test counts a frame as reduced.
    ASSERT_EQ(FaceROI(s, &face.faces, W, H, x0, y0, x1, y1), c.cropped);
    ASSERT_EQ(WorkScale(s, &face.faces) >= 1.8f, c.reduced);
    std::vector<float> separate(in.size(), -1.0f);
    // One Scratch serves both runs, so buffers still filled from the first must not influence the
    // second.
    Scratch scratch;
    Process(in.data(), separate.data(), W, H, s, scratch, &face.faces);
    auto same = in;
    Process(same.data(), same.data(), W, H, s, scratch, &face.faces);
    EXPECT_EQ(same, separate);
    EXPECT_NE(separate, in);
  }
}

// Stage times are kept only while collection is on, one entry per stage that ran, in pipeline order.
TEST(SkinPipeline, StageTimesAreCollectedOnlyWhenAskedFor) {
  constexpr int W = 200;
  constexpr int H = 160;
  const auto face = MakeSyntheticFace(W, H, 100, 80, 70);
  const auto in = Floats(face.image);
  const Settings s = SettingsFor(nlohmann::json::object(), W, H);
  (void)TakeStageTimes();
  (void)RunFull(in, W, H, s, &face.faces);
  // Times left by earlier tests were taken and dropped before the run, so an empty list here means
  // that this run recorded nothing.
  EXPECT_TRUE(TakeStageTimes().empty());

  // Two runs while collecting must add up in one entry per stage, which is why each stage is
  // expected to count 2 calls.
  CollectStageTimes(true);
  (void)RunFull(in, W, H, s, &face.faces);
  (void)RunFull(in, W, H, s, &face.faces);
  // Switched off before the asserts, as the setting outlives this test and would keep collecting
  // in the next ones.
  CollectStageTimes(false);
  const auto stages = TakeStageTimes();
  std::vector<std::string> names;
  for (const auto& stage : stages) {
    names.push_back(stage.stage);
    EXPECT_EQ(stage.calls, 2) << stage.stage;
    EXPECT_GE(stage.ms, 0.0) << stage.stage;
  }
  // Gives a stage's position, or the number of names when it is missing. The check against the
  // size therefore proves that the skin mask was recorded before its position is used.
  const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
  ASSERT_LT(at("skin mask"), static_cast<std::ptrdiff_t>(names.size()));
  EXPECT_LT(at("colour split"), at("skin mask"));
  EXPECT_LT(at("skin mask"), at("composite"));
  // Taking the times also empties the store, so a second call finds nothing.
  EXPECT_TRUE(TakeStageTimes().empty());
}

TEST(SkinPipeline, EmptySizesLeaveTheOutputUntouched) {
  std::vector<float> in(64, 0.5f);
  std::vector<float> out(64, -1.0f);
  Scratch scratch;
  const Settings s;
  // A negative size matters as much as zero: turned into an unsigned count it would become
  // enormous. All three entry points have to return before touching a buffer.
  for (auto [w, h] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{-1, 4}}) {
    ProcessFull(in.data(), out.data(), w, h, s, scratch, nullptr);
    ProcessScaled(in.data(), out.data(), w, h, s, scratch, nullptr);
    Process(in.data(), out.data(), w, h, s, scratch, nullptr);
  }
  EXPECT_EQ(out, std::vector<float>(64, -1.0f));
}

TEST(SkinPipeline, ReductionAveragesPartialBoxesAtTheEdges) {
  constexpr int W = 1001;
  constexpr int H = 3;
  std::vector<float> src(static_cast<std::size_t>(W) * H * 4);
  // Each value is linear in column, row and channel, so the mean of a box equals the value at its
  // centre and can be worked out by hand.
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      for (int c = 0; c < 4; ++c)
        src[4 * (static_cast<std::size_t>(y) * W + x) + c] = static_cast<float>(x + 10 * y + c);
    }
  }
  // Sizes are rounded up: 1001 columns make 500 pairs and one single column, 3 rows make one pair
  // and one single row.
  const int sw = 501;
  const int sh = 2;
  std::vector<float> dst(static_cast<std::size_t>(sw) * sh * 4);
  DownRGBA(src.data(), W, H, 2, dst.data(), sw, sh);
  // (0, 0): columns 0-1, rows 0-1 → mean x 0.5, mean y 0.5.
  EXPECT_FLOAT_EQ(dst[0], 0.5f + 5.0f);
  // Last column covers the single source column 1000; last row covers the single row 2.
  EXPECT_FLOAT_EQ(dst[4 * (sw - 1)], 1000.0f + 5.0f);
  // The corner box holds only source pixel (1000, 2), whose last channel is 1000 + 20 + 3 = 1023.
  // Dividing by a fixed 4 instead of the pixels really covered would give about 256.
  EXPECT_FLOAT_EQ(dst[4 * (static_cast<std::size_t>(sw) * 1 + sw - 1) + 3], 1000.0f + 20.0f + 3.0f);
}

}  // namespace
}  // namespace kvskin
