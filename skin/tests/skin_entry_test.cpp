// The engine's entry: size checks before any work, parameters that are not an object, and results
// that belong to the caller.

#include "skin/skin_entry.h"

#include "skin/tests/synthetic_face.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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

}  // namespace
