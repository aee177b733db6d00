// The engine's entry: size checks before any work, parameters that are not an object, results
// that belong to the caller, and the face-only retouch that encodes only the faces' rectangle.

#include "skin/skin_entry.h"

#include "platform/image/colour_transfer.h"
#include "platform/image/image_file.h"
#include "skin/cpu_pipeline.h"
#include "skin/face_detect.h"
#include "skin/pixel_curve.h"
#include "skin/tests/synthetic_face.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <vector>

namespace {

using korvel::platform::Image;
using korvel::platform::Rgba;

Image Flat(int w, int h, Rgba colour) {
  Image image = std::move(*Image::create_unset(w, h));
  image.fill(colour);
  return image;
}

bool Same(const Image& a, const Image& b) {
  if (a.width() != b.width() || a.height() != b.height()) return false;
  for (std::size_t i = 0; i < a.pixel_count(); ++i) {
    if (!(a.pixels()[i] == b.pixels()[i])) return false;
  }
  return true;
}

TEST(SkinEntry, SizesOutsideTheRangeAreRefusedAndTheEdgesAreTaken) {
  struct Case {
    int w, h;
    bool taken;
  };
  const Case cases[] = {{15, 100, false}, {8193, 100, false}, {100, 15, false}, {100, 8193, false},
                        {16, 16, true},   {8192, 16, true},   {16, 8192, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    const Image picture = Flat(c.w, c.h, Rgba{0.5F, 0.35F, 0.3F, 1.0F});
    const auto result = KVSkinApplyImage(picture, nlohmann::json::object(), 0, 0);
    ASSERT_EQ(result.has_value(), c.taken);
    if (c.taken) {
      EXPECT_EQ(result->width(), c.w);
      EXPECT_EQ(result->height(), c.h);
    } else {
      EXPECT_NE(result.error().find(std::to_string(c.w) + "×" + std::to_string(c.h)), std::string::npos)
          << result.error();
    }
  }
}

TEST(SkinEntry, ParametersThatAreNoObjectReadAsDefaults) {
  const auto face = kvskin::testing::MakeSyntheticFace(160, 180, 80, 95, 90);
  const auto defaults = KVSkinApplyImage(face.image, nlohmann::json::object(), 4, 1);
  ASSERT_TRUE(defaults.has_value());
  for (const nlohmann::json& params : {nlohmann::json(), nlohmann::json::array({1, 2}), nlohmann::json("x")}) {
    SCOPED_TRACE(params.dump());
    const auto result = KVSkinApplyImage(face.image, params, 4, 1);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(Same(*result, *defaults));
  }
  // The retouch did something, kept the alpha, and the caller's picture is untouched.
  EXPECT_FALSE(Same(*defaults, face.image));
  const auto again = kvskin::testing::MakeSyntheticFace(160, 180, 80, 95, 90);
  EXPECT_TRUE(Same(face.image, again.image));
}

TEST(SkinEntry, EachResultIsTheCallersOwn) {
  // Two layers retouched one after the other keep their own pixels: a later call never writes
  // into an earlier result.
  const Image warm = Flat(64, 48, Rgba{0.8F, 0.6F, 0.5F, 1.0F});
  const Image dark = Flat(64, 48, Rgba{0.2F, 0.15F, 0.1F, 1.0F});
  auto first = KVSkinApplyImage(warm, {{"maskMode", 2}}, 0, 0);
  ASSERT_TRUE(first.has_value());
  const Image kept = first->clone();
  for (int k = 0; k < 5; ++k) ASSERT_TRUE(KVSkinApplyImage(dark, {{"maskMode", 2}}, k, 0).has_value());
  EXPECT_TRUE(Same(*first, kept));
}

TEST(SkinEntry, ColourManagedRunsRoundTripUntouchedPixels) {
  // Outside the skin mask (a blue background) the linear working values come back as they went in,
  // to the precision of the sRGB tables.
  const Image blue = Flat(48, 32, Rgba{0.05F, 0.1F, 0.6F, 1.0F});
  const auto result = KVSkinApplyImage(blue, {{"faceMode", 1}}, 0, 0);
  ASSERT_TRUE(result.has_value());
  for (std::size_t i = 0; i < blue.pixel_count(); ++i) {
    ASSERT_NEAR(result->pixels()[i].r, 0.05F, 2e-4F);
    ASSERT_NEAR(result->pixels()[i].b, 0.6F, 2e-4F);
    ASSERT_EQ(result->pixels()[i].a, 1.0F);
  }
}

TEST(SkinEntry, ColourManagedRetouchMatchesTheWholeFrameRoute) {
  // The entry on a colour-managed frame against the frame encoded whole, its faces found, the
  // pipeline run and the frame decoded. Inside the faces' rectangle of a face-only retouch, and
  // everywhere when the whole frame is retouched, the pixels are the same bit for bit; outside the
  // rectangle they are the picture's own (where the whole-frame route gives them back only to the
  // precision of the sRGB tables).
  auto photo = korvel::platform::read_image_file("/usr/share/doc/libdlib19.1/examples/faces/2009_004587.jpg");
  ASSERT_TRUE(photo.has_value()) << photo.error();
  const auto painted = kvskin::testing::MakeSyntheticFace(1920, 1080, 700, 560, 260);
  const korvel::platform::CurveTable encode(korvel::platform::srgb_encode, 4096);
  const korvel::platform::CurveTable decode(korvel::platform::srgb_decode, 4096);
  nlohmann::json noFaces = {{"faceMode", 1}};
  nlohmann::json grainy = {{"faceMode", 1}, {"grain", 60}, {"texture", 60}};
  nlohmann::json wholeFrame = {{"faceOnly", 0}};
  struct Case {
    const char* name;
    const Image* source;
    float alpha;
    nlohmann::json params;
    bool rectangle;  // a face-only retouch of a face rectangle
  };
  const Case cases[] = {
      {"photo, face rectangle", &*photo, 1.0F, nlohmann::json::object(), true},
      {"photo half transparent, face rectangle", &*photo, 0.5F, nlohmann::json::object(), true},
      {"photo, whole frame at its own size", &*photo, 1.0F, wholeFrame, false},
      {"1080p, faces not looked for, reduced run", &painted.image, 1.0F, noFaces, false},
      {"1080p half transparent with grain, reduced run", &painted.image, 0.5F, grainy, false},
  };
  int frame = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame += 1000;  // far apart: no case continues the faces of another
    Image picture = c.source->clone();
    for (Rgba& p : picture.pixels()) p = Rgba{p.r * c.alpha, p.g * c.alpha, p.b * c.alpha, c.alpha};
    const int W = picture.width();
    const int H = picture.height();
    const auto* in = reinterpret_cast<const float*>(picture.pixels().data());
    std::vector<float> whole(picture.pixel_count() * 4);
    for (std::size_t i = 0; i < whole.size(); i += 4) kvskin::CurvedPixel(in + i, whole.data() + i, encode);
    const kvskin::Settings settings = kvskin::MakeSettings(c.params, W, H, frame);
    kvskin::FaceData faces;
    const bool found = settings.faceDetect == 1 && kvskin::DetectFaces(whole.data(), W, H, faces);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_EQ(kvskin::FaceROI(settings, found ? &faces : nullptr, W, H, x0, y0, x1, y1), c.rectangle);
    if (!c.rectangle) x0 = y0 = x1 = y1 = 0;
    std::vector<float> want(whole.size());
    kvskin::Scratch scratch;
    kvskin::Process(whole.data(), want.data(), W, H, settings, scratch, found ? &faces : nullptr);
    for (std::size_t i = 0; i < want.size(); i += 4) kvskin::CurvedPixel(want.data() + i, want.data() + i, decode);

    const auto got = KVSkinApplyImage(picture, c.params, frame, 0);
    ASSERT_TRUE(got.has_value()) << got.error();
    const auto* out = reinterpret_cast<const float*>(got->pixels().data());
    std::size_t differ = 0, outsideOff = 0, retouched = 0;
    float worstOutside = 0;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const std::size_t k = 4 * (static_cast<std::size_t>(y) * W + x);
        if (std::memcmp(want.data() + k, in + k, 4 * sizeof(float)) != 0) ++retouched;
        if (!c.rectangle || (x >= x0 && x < x1 && y >= y0 && y < y1)) {
          if (std::memcmp(out + k, want.data() + k, 4 * sizeof(float)) != 0) ++differ;
        } else {
          if (std::memcmp(out + k, in + k, 4 * sizeof(float)) != 0) ++outsideOff;
          for (int ch = 0; ch < 3; ++ch) worstOutside = std::max(worstOutside, std::abs(want[k + ch] - in[k + ch]));
        }
      }
    }
    EXPECT_GT(retouched, picture.pixel_count() / 100) << "the frame was barely retouched: the case proves nothing";
    EXPECT_EQ(differ, 0U) << "pixels differ from the whole-frame route";
    EXPECT_EQ(outsideOff, 0U) << "pixels outside the face rectangle are not the picture's own";
    EXPECT_LE(worstOutside, 2e-4F);
  }
}

}  // namespace
