// The CPU pipeline's output compared with stored reference pictures. The references in
// skin/tests/data/golden_*.png were rendered by the pipeline as it stood before its loops were
// reworked for speed (16-bit RGB PNGs of opaque frames), so any rework that changes what the
// pipeline computes by more than float rounding fails here. Each case renders a painted face or an
// example photo of the landmark library with the default settings or with every retouch on, at the
// frame's own scale (the full pipeline) and at a larger scale (the reduced run with its upsampled
// difference and full-resolution grain).
//
// To render the references again (only after a deliberate change of the results), run the test
// with KVSKIN_WRITE_GOLDEN=1; it then writes the pictures into the source tree instead of comparing.

#include "platform/image/image_file.h"
#include "skin/cpu_pipeline.h"
#include "skin/face_detect.h"
#include "skin/skin_entry.h"
#include "skin/skin_settings.h"
#include "skin/tests/synthetic_face.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace kvskin {
namespace {

using korvel::platform::Image;

// Largest difference a channel may show: one step of a 10-bit picture, plus the 16-bit storage step.
constexpr float kTolerance = 1.0f / 1023.0f + 1.0f / 65535.0f;

const std::filesystem::path kPhoto = "/usr/share/doc/libdlib19.1/examples/faces/2009_004587.jpg";

// The references beside this source (found through the source tree that CTest names, or else
// through this file's own path, for runs started by hand).
std::filesystem::path DataFolder() {
  if (const char* source = std::getenv("KORVEL_SOURCE_DIR")) {
    return std::filesystem::path(source) / "skin" / "tests" / "data";
  }
  return std::filesystem::path(__FILE__).parent_path() / "data";
}

bool Writing() {
  const char* write = std::getenv("KVSKIN_WRITE_GOLDEN");
  return write != nullptr && std::string(write) == "1";
}

// Every retouch on, grain kept visible by leaving some texture out, the whole frame treated.
nlohmann::json AllOn() {
  return {{"smoothing", 80}, {"texture", 60},  {"lines", 90},    {"spots", 90},    {"even", 90},
          {"forehead", 70},  {"underEye", 70}, {"tear", 60},     {"folds", 70},    {"darkCircles", 70},
          {"faceLight", 60}, {"shine", 60},    {"lipLines", 60}, {"lipColor", 60}, {"mouthCorner", 60},
          {"grain", 60},     {"faceOnly", 0},  {"feather", 4},   {"protect", 70}};
}

struct Case {
  std::string name;
  bool photo;  // the example photo (faces found by the detector) or the painted face
  nlohmann::json params;
  float scale;  // 0: the frame's own scale
  int frame;
};

// The source frame of a case (opaque, values 0..1) and, for the painted face, its landmarks.
struct Source {
  Image image;
  FaceData faces;
};

Source MakeSource(bool photo) {
  if (photo) {
    auto read = korvel::platform::read_image_file(kPhoto);
    EXPECT_TRUE(read.has_value()) << (read ? "" : read.error());
    return {read ? std::move(*read) : Image{}, {}};
  }
  auto face = testing::MakeSyntheticFace(320, 240, 160, 130, 130);
  return {std::move(face.image), std::move(face.faces)};
}

// The photo's faces are found by the detector, the painted face comes with the landmarks it was
// painted from; both go straight to the CPU pipeline.
std::vector<float> Render(const Case& c, const Source& source) {
  const int W = source.image.width();
  const int H = source.image.height();
  Settings s = MakeSettings(c.params, W, H, c.frame);
  if (c.scale > 0) s.scale = c.scale;
  const auto* in = reinterpret_cast<const float*>(source.image.pixels().data());
  std::vector<float> out(source.image.pixel_count() * 4, -1.0f);
  Scratch scratch;
  if (c.photo) {
    // Straight to the CPU pipeline, as the painted face: the engine's entry would take the graphics
    // card's path on a machine that has one.
    FaceData found;
    EXPECT_TRUE(DetectFaces(in, W, H, found)) << "no face found in the photo";
    Process(in, out.data(), W, H, s, scratch, &found);
  } else {
    Process(in, out.data(), W, H, s, scratch, &source.faces);
  }
  return out;
}

TEST(SkinGolden, OutputMatchesTheStoredReferences) {
  const std::vector<Case> cases = {
      {"face_default", false, nlohmann::json::object(), 0, 0},
      {"face_all_on", false, AllOn(), 0, 3},
      {"face_default_scaled", false, nlohmann::json::object(), 2.0f, 0},
      {"face_all_on_scaled", false, AllOn(), 2.0f, 5},
      {"face_protection_view", false,
       [] {
         auto p = AllOn();
         p["view"] = 2;
         return p;
       }(),
       0, 0},
      {"photo_default", true, nlohmann::json::object(), 0, 0},
      {"photo_all_on_scaled", true, AllOn(), 2.5f, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Source source = MakeSource(c.photo);
    ASSERT_FALSE(source.image.empty());
    const int W = source.image.width();
    const int H = source.image.height();
    const std::vector<float> out = Render(c, source);
    const std::filesystem::path file = DataFolder() / ("golden_" + c.name + ".png");
    if (Writing()) {
      Image picture = std::move(*Image::create_unset(W, H));
      std::memcpy(picture.pixels().data(), out.data(), out.size() * sizeof(float));
      // Opaque frames stay within 0..1, which the 16-bit file holds; anything else would be clipped.
      for (float v : out) ASSERT_TRUE(v >= 0.0f && v <= 1.0f) << v;
      ASSERT_TRUE(korvel::platform::write_png(file, picture, {.alpha = false, .sixteen_bit = true}).has_value());
      continue;
    }
    auto stored = korvel::platform::read_image_file(file);
    ASSERT_TRUE(stored.has_value()) << stored.error();
    ASSERT_EQ(stored->width(), W);
    ASSERT_EQ(stored->height(), H);
    const auto* want = reinterpret_cast<const float*>(stored->pixels().data());
    float worst = 0;
    std::size_t worstAt = 0;
    std::size_t changed = 0;
    const auto* in = reinterpret_cast<const float*>(source.image.pixels().data());
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (i % 4 == 3) {
        EXPECT_EQ(out[i], in[i]) << "alpha at pixel " << i / 4;
        continue;
      }
      const float d = std::abs(out[i] - want[i]);
      if (!(d <= worst)) {
        worst = d;
        worstAt = i;
      }
      if (std::abs(want[i] - in[i]) > 2.0f / 255.0f) ++changed;
    }
    EXPECT_LE(worst, kTolerance) << "channel " << worstAt % 4 << " of pixel (" << (worstAt / 4) % W << ", "
                                 << (worstAt / 4) / W << ")";
    // The reference itself must show a retouch, or the comparison would prove nothing.
    EXPECT_GT(changed, out.size() / 400) << "the stored reference barely differs from its source";
  }
}

}  // namespace
}  // namespace kvskin
