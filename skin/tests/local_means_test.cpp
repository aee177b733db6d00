#include "skin/local_means.h"

#include "skin/filters.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using kvskin::LightWeightedMean;
using kvskin::LipWeightedMean;
using kvskin::MeanPlanes;
using kvskin::SkinWeightedMean;

constexpr int W = 40, H = 30;
using Plane = std::vector<float>;

Plane random_plane(unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(0.1f, 0.9f);
  Plane p(static_cast<std::size_t>(W) * H);
  for (float& v : p) v = dist(rng);
  return p;
}

struct Work {
  Plane A = Plane(W * H), B = Plane(W * H), T = Plane(W * H);
  MeanPlanes planes() { return {A.data(), B.data(), T.data(), W, H}; }
};

TEST(SkinLocalMeans, NoWeightGivesTheFallbackExactly) {
  const Plane value = random_plane(1), zero(W * H, 0.0f), ff(W * H, 0.0f);
  Work w;
  Plane out(W * H, -1);
  SkinWeightedMean(w.planes(), value.data(), zero.data(), ff.data(), 3.0f, out.data());
  EXPECT_EQ(out, value);
  std::fill(out.begin(), out.end(), -1.0f);
  LightWeightedMean(w.planes(), value.data(), zero.data(), nullptr, false, nullptr, 3.0f, out.data());
  EXPECT_EQ(out, value);
  std::fill(out.begin(), out.end(), -1.0f);
  LipWeightedMean(w.planes(), value.data(), zero.data(), 3.0f, out.data());
  EXPECT_EQ(out, value);
  // Features everywhere cancel the skin weight too.
  const Plane ones(W * H, 1.0f), features(W * H, 0.7f);
  SkinWeightedMean(w.planes(), value.data(), ones.data(), features.data(), 3.0f, out.data());
  EXPECT_EQ(out, value);
}

TEST(SkinLocalMeans, FullWeightGivesTheGaussianMean) {
  const Plane value = random_plane(2), ones(W * H, 1.0f), noFeatures(W * H, 0.0f);
  Plane want(W * H), t(W * H);
  kvskin::Gauss(value.data(), want.data(), t.data(), W, H, 2.5f);
  Work w;
  Plane out(W * H);
  SkinWeightedMean(w.planes(), value.data(), ones.data(), noFeatures.data(), 2.5f, out.data());
  for (int i = 0; i < W * H; ++i) ASSERT_NEAR(out[i], want[i], 1e-6);
  LipWeightedMean(w.planes(), value.data(), ones.data(), 2.5f, out.data());
  for (int i = 0; i < W * H; ++i) ASSERT_NEAR(out[i], want[i], 1e-6);
  // Without faces the feature map is not read at all (null here).
  LightWeightedMean(w.planes(), value.data(), ones.data(), nullptr, false, nullptr, 2.5f, out.data());
  for (int i = 0; i < W * H; ++i) ASSERT_NEAR(out[i], want[i], 1e-6);
}

TEST(SkinLocalMeans, OnlyWeightedPixelsContribute) {
  // Left half skin at 0.2, right half not skin at 0.9: the mean near the border stays 0.2.
  Plane value(W * H), mask(W * H), noFeatures(W * H, 0.0f);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      value[y * W + x] = x < W / 2 ? 0.2f : 0.9f;
      mask[y * W + x] = x < W / 2 ? 1.0f : 0.0f;
    }
  }
  Work w;
  Plane out(W * H);
  SkinWeightedMean(w.planes(), value.data(), mask.data(), noFeatures.data(), 4.0f, out.data());
  for (int y = 0; y < H; ++y) {
    EXPECT_NEAR(out[y * W + W / 2 - 1], 0.2f, 1e-5);
    // Just inside the unweighted half the blurred weight is still large: the skin mean reaches it.
    EXPECT_NEAR(out[y * W + W / 2], 0.2f, 1e-5);
    // Far away the weight vanishes and the pixel keeps its own value.
    EXPECT_EQ(out[y * W + W - 1], 0.9f);
  }
  // An extra plane narrows the light mean further; the features count only with faces active.
  Plane extra(W * H, 0.0f), features(W * H, 1.0f);
  for (int y = 0; y < H; ++y) extra[y * W] = 1.0f;
  LightWeightedMean(w.planes(), value.data(), mask.data(), features.data(), false, extra.data(), 2.0f, out.data());
  EXPECT_NEAR(out[5 * W + 3], 0.2f, 1e-5);
  LightWeightedMean(w.planes(), value.data(), mask.data(), features.data(), true, nullptr, 2.0f, out.data());
  EXPECT_EQ(out, value);
}

TEST(SkinLocalMeans, ThresholdsAreStrict) {
  const Plane value = random_plane(3), noFeatures(W * H, 0.0f);
  Work w;
  Plane out(W * H);
  // sigma below 0.3 leaves the weights as they are: a weight equal to the threshold falls back.
  const Plane atSkin(W * H, 0.001f), aboveSkin(W * H, 0.0011f), atLight(W * H, 0.0001f);
  SkinWeightedMean(w.planes(), value.data(), atSkin.data(), noFeatures.data(), 0.0f, out.data());
  EXPECT_EQ(out, value);
  SkinWeightedMean(w.planes(), value.data(), aboveSkin.data(), noFeatures.data(), 0.0f, out.data());
  for (int i = 0; i < W * H; ++i) ASSERT_NEAR(out[i], value[i], 1e-6);
  LipWeightedMean(w.planes(), value.data(), atLight.data(), 0.0f, out.data());
  EXPECT_EQ(out, value);
}

TEST(SkinLocalMeans, OutputMayBeTheSourceOrAWorkPlane) {
  const Plane value = random_plane(4), mask = random_plane(5), noFeatures(W * H, 0.0f);
  Work w;
  Plane apart(W * H);
  SkinWeightedMean(w.planes(), value.data(), mask.data(), noFeatures.data(), 3.0f, apart.data());
  Plane same = value;
  SkinWeightedMean(w.planes(), same.data(), mask.data(), noFeatures.data(), 3.0f, same.data());
  EXPECT_EQ(same, apart);
  SkinWeightedMean(w.planes(), value.data(), mask.data(), noFeatures.data(), 3.0f, w.A.data());
  EXPECT_EQ(w.A, apart);
}

}  // namespace
