/*
 * Checks the split of RGBA pixels into luma and two colour differences, first on hand-worked
 * pixels, then on a random picture that is also merged back.
 */
#include "skin/colour_planes.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using kvskin::MergeColour;
using kvskin::SplitColour;
using kvskin::SplitLuma;

TEST(SkinColourPlanes, SplitsPixelsIntoLumaAndDifferences) {
  struct Case {
    const char* name;
    float r, g, b, a;
    float y, cb, cr;
  };
  // Red has a luma weight of 0.299, so pure red gives 0 - 0.299 and 1 - 0.299. Blue at 2 gives a
  // luma of 2 x 0.114 = 0.228.
  const Case cases[] = {
      {"transparent", 0, 0, 0, 0, 0, 0, 0},
      {"grey", 0.4f, 0.4f, 0.4f, 1, 0.4f, 0, 0},
      {"white", 1, 1, 1, 1, 1, 0, 0},
      {"red", 1, 0, 0, 1, 0.299f, -0.299f, 0.701f},
      {"blue above one stays unclamped", 0, 0, 2, 1, 0.228f, 1.772f, -0.228f},
      {"negative stays", -0.5f, 0, 0, 1, -0.1495f, 0.1495f, -0.3505f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const float in[4] = {c.r, c.g, c.b, c.a};
    // No case expects -9, so an output left unwritten fails.
    float y = -9, cb = -9, cr = -9;
    SplitColour(in, &y, &cb, &cr, 1, 1);
    EXPECT_NEAR(y, c.y, 1e-6);
    EXPECT_NEAR(cb, c.cb, 1e-6);
    EXPECT_NEAR(cr, c.cr, 1e-6);
    // Equal channels must give exactly zero, without a rounding tint.
    if (c.r == c.g && c.g == c.b) {
      EXPECT_EQ(cb, 0.0f);
      EXPECT_EQ(cr, 0.0f);
    }
  }
}

TEST(SkinColourPlanes, RowParallelSplitMatchesThePixelFormulaAndMergesBack) {
  const int W = 37, H = 29;
  std::mt19937 rng(2);
  std::uniform_real_distribution<float> dist(0.0f, 1.0f);
  std::vector<float> in(static_cast<std::size_t>(W) * H * 4);
  for (float& v : in) v = dist(rng);
  std::vector<float> Y(static_cast<std::size_t>(W) * H), Cb(Y.size()), Cr(Y.size());
  SplitColour(in.data(), Y.data(), Cb.data(), Cr.data(), W, H);
  for (std::size_t i = 0; i < Y.size(); ++i) {
    const float r = in[4 * i], g = in[4 * i + 1], b = in[4 * i + 2];
    // Compared exactly: the split of a whole picture must round just as the single-pixel formula
    // does.
    ASSERT_EQ(Y[i], SplitLuma(r, g, b));
    ASSERT_EQ(Cb[i], b - Y[i]);
    ASSERT_EQ(Cr[i], r - Y[i]);
    const auto back = MergeColour(Y[i], Cb[i], Cr[i]);
    ASSERT_NEAR(back.r, r, 1e-6);
    ASSERT_NEAR(back.g, g, 2e-6);
    ASSERT_NEAR(back.b, b, 1e-6);
  }
}

}  // namespace
