/*
 * Checks the colour transfer curves, the primaries matrices and the table that stands in for a
 * curve. The curves are compared with fixed reference numbers and then run there and back, so an
 * error shared by both directions still shows up in the first check. The table is held against the
 * exact curve, and its whole-pixel form against its own single reads.
 */
#include "platform/image/colour_transfer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace korvel::platform {
namespace {

// Covers both pieces of the piecewise curves. The toes are linear and easy to verify by hand:
// 12.92 x 0.002 = 0.02584 for sRGB and 4.5 x 0.01 = 0.045 for BT.709. At the HLG knee the square
// segment gives 0.5 x 0.5 / 3 = 1/12.
TEST(ColourTransferTest, KnownValues) {
  struct Case {
    std::string name;
    double got;
    double want;
    double tolerance;
  };
  const Case cases[] = {
      {"sRGB mid grey", srgb_decode(0.5F), 0.214041, 1e-5},
      {"sRGB linear toe", srgb_encode(0.002F), 0.02584, 1e-6},
      {"BT.709 mid", bt709_decode(0.5F), 0.259719, 1e-5},
      {"BT.709 toe", bt709_encode(0.01F), 0.045, 1e-7},
      {"gamma 2.4", gamma_decode(0.5F, 2.4F), 0.189465, 1e-5},
      {"PQ reference white", nits_to_pq(203.0), 0.580688, 1e-5},
      {"PQ peak", pq_to_nits(1.0), 10000.0, 1e-6},
      {"PQ 100 nits", nits_to_pq(100.0), 0.508078, 1e-5},
      {"HLG knee", hlg_to_scene(0.5), 1.0 / 12.0, 1e-12},
      {"HLG reference", hlg_to_scene(0.75), 0.264962, 1e-5},
      {"HLG top", scene_to_hlg(1.0), 1.0, 1e-6},
      {"negative sRGB mirrors", srgb_decode(-0.5F), -0.214041, 1e-5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(c.got, c.want, c.tolerance);
  }
}

TEST(ColourTransferTest, DecodeThenEncodeIsIdentityIncludingExtendedRange) {
  struct Curve {
    std::string name;
    std::function<double(double)> decode;
    std::function<double(double)> encode;
  };
  const Curve curves[] = {
      {"sRGB", [](double v) { return srgb_decode(float(v)); }, [](double v) { return srgb_encode(float(v)); }},
      {"BT.709", [](double v) { return bt709_decode(float(v)); }, [](double v) { return bt709_encode(float(v)); }},
      {"gamma 1.961", [](double v) { return gamma_decode(float(v), 1.961F); },
       [](double v) { return gamma_encode(float(v), 1.961F); }},
      {"PQ", pq_to_nits, nits_to_pq},
      {"HLG", hlg_to_scene, scene_to_hlg},
  };
  for (const Curve& curve : curves) {
    // The samples fall on both sides of the joins between curve pieces: 0.081 is where BT.709
    // leaves its linear toe, and 0.5 is the HLG knee.
    for (double v : {0.0, 0.001, 0.02, 0.081, 0.3, 0.5, 0.75, 0.9, 1.0}) {
      SCOPED_TRACE(curve.name + " at " + std::to_string(v));
      EXPECT_NEAR(curve.encode(curve.decode(v)), v, 2e-6);
    }
  }
  // Values above 1 and below 0 must survive the round trip too, since working images are not
  // clamped.
  EXPECT_NEAR(srgb_encode(srgb_decode(1.3F)), 1.3F, 1e-5);
  EXPECT_NEAR(bt709_encode(bt709_decode(-0.4F)), -0.4F, 1e-5);
}

TEST(ColourTransferTest, PrimariesMatricesAreInversesAndKeepWhite) {
  // White stays white only if each row of the matrix sums to 1.
  const Rgb white = multiply(kBt709ToBt2020, Rgb{1, 1, 1});
  for (double c : white) EXPECT_NEAR(c, 1.0, 1e-6);
  // Sending pure red there and back reads off the first column of the combined matrix, which
  // should be 1, 0, 0.
  const Rgb red = multiply(kBt2020ToBt709, multiply(kBt709ToBt2020, Rgb{1, 0, 0}));
  EXPECT_NEAR(red[0], 1.0, 1e-6);
  EXPECT_NEAR(red[1], 0.0, 1e-6);
  EXPECT_NEAR(red[2], 0.0, 1e-6);
}

TEST(ColourTransferTest, CurveTableFollowsTheExactCurve) {
  const CurveTable table([](float v) { return bt709_encode(v); }, 4096);
  float worst = 0.0F;
  // 100000 steps do not line up with 4096 table steps, so most samples land between entries, where
  // the table has to approximate.
  for (int i = 0; i <= 100000; ++i) {
    const float v = static_cast<float>(i) / 100000.0F;
    worst = std::max(worst, std::abs(table(v) - bt709_encode(v)));
  }
  // The largest error must stay below one 16-bit code, about 0.0000153.
  EXPECT_LT(worst, 1.0F / 65535.0F);
  // Outside 0..1 the table must still follow the curve instead of holding its end value, and NaN
  // must read as 0.
  EXPECT_FLOAT_EQ(table(2.0F), bt709_encode(2.0F));
  EXPECT_EQ(table(std::nanf("")), 0.0F);
}

TEST(ColourTransferTest, CurveTableOnAPixelGivesTheValuesOfThreeReadsAndKeepsTheFourth) {
  const CurveTable table([](float v) { return bt709_encode(v); }, 16384);
  struct Case {
    const char* name;
    std::array<float, 4> pixel;
  };
  const Case cases[] = {
      {"inside 0..1", {0.25F, 0.5F, 0.75F, 1.0F}},
      {"the ends and a last-step value", {0.0F, 1.0F, 0.99999994F, 0.3F}},
      {"steps of the table", {1.0F / 16384, 8191.0F / 16384, 0.123456F, 7.0F}},
      {"one channel above 1", {0.2F, 1.5F, 0.4F, 1.0F}},
      {"one channel below 0", {-0.1F, 0.5F, 0.5F, 1.0F}},
      {"NaN", {0.5F, std::nanf(""), 0.5F, 1.0F}},
      {"NaN in the fourth only", {0.1F, 0.2F, 0.3F, std::nanf("")}},
  };
  // Equality is exact here: a pixel must give the same floats whichever way it is read, including
  // when one channel lies outside the table or is NaN.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<float, 4> got = c.pixel;
    table.apply_to_rgb(got.data());
    for (int k = 0; k < 3; ++k) EXPECT_EQ(got[k], table(c.pixel[k])) << "channel " << k;
    // Compared as bytes because NaN is unequal to itself, and the fourth channel must come through
    // unchanged even then.
    EXPECT_EQ(std::memcmp(&got[3], &c.pixel[3], sizeof(float)), 0);
  }
  // Every step of the table and the values between.
  for (int i = 0; i < 16384 * 4; ++i) {
    const float v = static_cast<float>(i) / (16384.0F * 4);
    std::array<float, 4> got = {v, 1.0F - v, v * 0.5F, 1.0F};
    table.apply_to_rgb(got.data());
    // ASSERT stops at the first mismatch, which avoids tens of thousands of repeated failures.
    ASSERT_EQ(got[0], table(v)) << v;
    ASSERT_EQ(got[1], table(1.0F - v)) << v;
    ASSERT_EQ(got[2], table(v * 0.5F)) << v;
  }
}

}  // namespace
}  // namespace korvel::platform
