/*
 * Checks the box blur, the Gauss blur and the guided filter against slow versions of the same
 * sums, written directly in double, and the box blur against OpenCV as well. Planes are row-major
 * floats, sample (x, y) at y * W + x, filled from fixed seeds, and each test hands the filters
 * their scratch planes. The Gauss reference takes its radius and weights from GaussParams, so it
 * proves the passes only; the constants have a table of their own. Copying, in-place and paired
 * calls are compared exactly, without a tolerance, and the paired blur is measured against Gauss
 * itself.
 */
#include "skin/filters.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using kvskin::Box;
using kvskin::Gauss;
using kvskin::GaussPair;
using kvskin::GaussParams;
using kvskin::Guided;

using Plane = std::vector<float>;

// The same seed gives the same plane again within a build, so a failure can be repeated. Values
// lie from lo up to, but not including, hi.
Plane random_plane(int W, int H, unsigned seed, float lo = 0.0f, float hi = 1.0f) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(lo, hi);
  Plane p(static_cast<std::size_t>(W) * H);
  for (float& v : p) v = dist(rng);
  return p;
}

// Replicates the border: with n = 5, index -3 reads sample 0 and index 7 reads sample 4. n must be
// at least 1, since std::clamp needs its lower bound not to exceed the upper.
int clamp_index(int i, int n) { return std::clamp(i, 0, n - 1); }

// One extended box pass written out directly (no running sum), in double.
std::vector<double> reference_pass(const std::vector<double>& s, int r, double a, double norm) {
  // Results go to a separate vector because each sum needs the unfiltered neighbours on both
  // sides.
  const int n = static_cast<int>(s.size());
  std::vector<double> out(s.size());
  for (int x = 0; x < n; ++x) {
    double sum = 0;
    for (int k = -r; k <= r; ++k) sum += s[clamp_index(x + k, n)];
    // The two samples just outside the radius count with the fraction a, which lets the width vary
    // between whole radii. For r = 1 and a = 0.375 the weights add up to 3 + 0.75, hence a norm of
    // 1 / 3.75 = 0.266667.
    sum += a * (s[clamp_index(x - r - 1, n)] + s[clamp_index(x + r + 1, n)]);
    out[x] = sum * norm;
  }
  return out;
}

// `passes` passes along rows, then along columns.
std::vector<double> reference_separable(const Plane& src, int W, int H, int r, double a, double norm, int passes) {
  // Works in double throughout, so that the rounding of the reference stays far below the
  // tolerances. With a = 0, norm = 1 / (2r + 1) and one pass this is the plain box mean.
  std::vector<double> p(src.begin(), src.end());
  for (int y = 0; y < H; ++y) {
    std::vector<double> line(p.begin() + y * W, p.begin() + (y + 1) * W);
    for (int k = 0; k < passes; ++k) line = reference_pass(line, r, a, norm);
    std::copy(line.begin(), line.end(), p.begin() + y * W);
  }
  for (int x = 0; x < W; ++x) {
    std::vector<double> line(H);
    for (int y = 0; y < H; ++y) line[y] = p[y * W + x];
    for (int k = 0; k < passes; ++k) line = reference_pass(line, r, a, norm);
    for (int y = 0; y < H; ++y) p[y * W + x] = line[y];
  }
  return p;
}

void expect_near_plane(const Plane& got, const std::vector<double>& want, double tolerance) {
  // A failed ASSERT leaves only this helper, not the calling test; it keeps the loop below from
  // reading past the shorter plane.
  ASSERT_EQ(got.size(), want.size());
  double worst = 0;
  std::size_t at = 0;
  for (std::size_t i = 0; i < got.size(); ++i) {
    const double d = std::abs(got[i] - want[i]);
    if (!(d <= worst)) {
      worst = d;
      at = i;
    }
  }
  // Reports the worst sample once instead of failing for each one; the index splits into y = at /
  // W and x = at % W.
  EXPECT_LE(worst, tolerance) << "at sample " << at;
}

TEST(SkinFilters, GaussPassConstants) {
  struct Case {
    float sigma;
    int r;
    float a, norm;
  };
  // Three equal passes must add up to a variance of sigma squared. For sigma 2, r = 1 and a =
  // 0.375 give (2 * 1 + 2 * 0.375 * 4) / 3.75 = 4/3 per pass, so 4 in all.
  const Case cases[] = {
      {0.3f, 0, 0.015464f, 0.97f}, {1, 0, 0.25f, 0.666667f},   {2, 1, 0.375f, 0.266667f},
      {5, 4, 0.45f, 0.10101f},     {10, 9, 0.475f, 0.050125f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sigma);
    const auto g = GaussParams(c.sigma);
    ASSERT_FALSE(g.identity);
    EXPECT_EQ(g.pass.r, c.r);
    EXPECT_NEAR(g.pass.a, c.a, 1e-6);
    EXPECT_NEAR(g.pass.norm, c.norm, 1e-6);
  }
  // Anything below 0.3 means no blur, and so do negative values and NaN.
  for (float sigma : {0.0f, 0.29f, -1.0f, std::nanf("")}) EXPECT_TRUE(GaussParams(sigma).identity) << sigma;
}

TEST(SkinFilters, BoxMatchesOpenCvWithReplicatedBorders) {
  const int W = 97, H = 61;
  const Plane src = random_plane(W, H, 7);
  // Radius 70 makes a window of 141 samples, wider and higher than the whole plane, so both
  // borders are replicated within one sum.
  for (int r : {1, 2, 5, 17, 70}) {
    SCOPED_TRACE(r);
    Plane dst(src.size()), tmp(src.size());
    Box(src.data(), dst.data(), tmp.data(), W, H, r);
    // The Mat only wraps the samples of src without copying them. Its constructor wants a mutable
    // pointer, hence the cast; boxFilter just reads from it.
    const cv::Mat in(H, W, CV_32F, const_cast<float*>(src.data()));
    cv::Mat want;
    cv::boxFilter(in, want, CV_32F, cv::Size(2 * r + 1, 2 * r + 1), cv::Point(-1, -1), true, cv::BORDER_REPLICATE);
    double worst = 0;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) worst = std::max(worst, std::abs(double(dst[y * W + x]) - want.at<float>(y, x)));
    }
    EXPECT_LE(worst, 1e-5);
  }
}

TEST(SkinFilters, GaussIsThreeExtendedBoxPassesPerAxis) {
  // Widths around the 16-column blocks of the vertical pass, and planes one sample wide or high.
  struct Size {
    int W, H;
  };
  for (const Size s : {Size{97, 61}, Size{1, 37}, Size{37, 1}, Size{1, 1}, Size{17, 5}, Size{33, 40}, Size{16, 16}}) {
    for (float sigma : {0.3f, 1.0f, 2.5f, 12.0f}) {
      SCOPED_TRACE(testing::Message() << s.W << "x" << s.H << " sigma " << sigma);
      // The range goes below 0 and above 1, so a blur that clamped its samples would fail here.
      const Plane src = random_plane(s.W, s.H, 11, -0.5f, 2.0f);
      Plane dst(src.size()), tmp(src.size());
      Gauss(src.data(), dst.data(), tmp.data(), s.W, s.H, sigma);
      const auto g = GaussParams(sigma);
      expect_near_plane(dst, reference_separable(src, s.W, s.H, g.pass.r, g.pass.a, g.pass.norm, 3), 2e-6);
    }
  }
}

TEST(SkinFilters, OddSizesOfBoxMatchTheDirectSum) {
  struct Size {
    int W, H;
  };
  for (const Size s : {Size{1, 23}, Size{23, 1}, Size{31, 9}, Size{15, 17}}) {
    // Radius 30 reaches past both ends of even the longest side here, 31 samples.
    for (int r : {1, 4, 30}) {
      SCOPED_TRACE(testing::Message() << s.W << "x" << s.H << " r " << r);
      const Plane src = random_plane(s.W, s.H, 5);
      Plane dst(src.size()), tmp(src.size());
      Box(src.data(), dst.data(), tmp.data(), s.W, s.H, r);
      expect_near_plane(dst, reference_separable(src, s.W, s.H, r, 0, 1.0 / (2 * r + 1), 1), 2e-6);
    }
  }
}

TEST(SkinFilters, InPlaceEqualsOutOfPlaceBitForBit) {
  const int W = 45, H = 29;
  const Plane src = random_plane(W, H, 3);
  Plane tmp(src.size());

  Plane apart(src.size()), inplace = src;
  Gauss(src.data(), apart.data(), tmp.data(), W, H, 3.3f);
  Gauss(inplace.data(), inplace.data(), tmp.data(), W, H, 3.3f);
  // Compares the bits, so even a change in the order of float additions between the two ways of
  // calling would show.
  EXPECT_EQ(std::memcmp(apart.data(), inplace.data(), sizeof(float) * apart.size()), 0);

  // The Gauss call above overwrote this plane, so it has to be filled from the source again.
  inplace = src;
  Box(src.data(), apart.data(), tmp.data(), W, H, 4);
  Box(inplace.data(), inplace.data(), tmp.data(), W, H, 4);
  EXPECT_EQ(std::memcmp(apart.data(), inplace.data(), sizeof(float) * apart.size()), 0);
}

TEST(SkinFilters, SmallSigmaAndZeroRadiusCopyExactly) {
  const int W = 20, H = 9;
  const Plane src = random_plane(W, H, 9);
  // Both fill values lie outside the source's range of 0 to 1, so samples left unwritten or taken
  // from the scratch plane cannot pass for copied ones.
  Plane dst(src.size(), -1.0f), tmp(src.size(), 5.0f);
  Gauss(src.data(), dst.data(), tmp.data(), W, H, 0.29f);
  EXPECT_EQ(dst, src);
  std::fill(dst.begin(), dst.end(), -1.0f);
  Box(src.data(), dst.data(), tmp.data(), W, H, 0);
  EXPECT_EQ(dst, src);
  Plane same = src;
  Gauss(same.data(), same.data(), tmp.data(), W, H, 0);
  EXPECT_EQ(same, src);
}

TEST(SkinFilters, ConstantPlanesStayConstantAtEveryRadius) {
  const int W = 23, H = 14;
  const Plane flat(static_cast<std::size_t>(W) * H, 0.37f);
  for (int r : {1, 6, 40}) {
    SCOPED_TRACE(r);
    Plane out(flat.size()), a(flat.size()), b(flat.size()), c(flat.size()), t(flat.size());
    Gauss(flat.data(), out.data(), t.data(), W, H, static_cast<float>(r));
    for (float v : out) ASSERT_NEAR(v, 0.37f, 1e-6);
    Box(flat.data(), out.data(), t.data(), W, H, r);
    for (float v : out) ASSERT_NEAR(v, 0.37f, 1e-6);
    // A flat plane has a variance of about 0, so the guided filter's slope is about 0 and its
    // offset about the mean, which gives back 0.37.
    Guided(flat.data(), out.data(), a.data(), b.data(), c.data(), t.data(), W, H, r, 0.0001f);
    for (float v : out) ASSERT_NEAR(v, 0.37f, 1e-6);
  }
}

TEST(SkinFilters, GaussSpreadsOneSampleSymmetrically) {
  const int W = 21, H = 21;
  Plane src(static_cast<std::size_t>(W) * H, 0.0f), dst(src.size()), tmp(src.size());
  // Each of the three passes reaches one sample to either side at sigma 1, so the spot covers 7 to
  // 13 on both axes. It stays clear of the borders, which is why the total must remain 1.
  src[10 * W + 10] = 1;
  Gauss(src.data(), dst.data(), tmp.data(), W, H, 1.0f);
  double total = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      total += dst[y * W + x];
      EXPECT_FLOAT_EQ(dst[y * W + x], dst[y * W + (20 - x)]);
      // Swapping x and y compares the row passes with the column passes; this needs a square
      // plane.
      EXPECT_FLOAT_EQ(dst[y * W + x], dst[x * W + y]);
    }
  }
  EXPECT_NEAR(total, 1.0, 1e-5);
  // Each pass weighs (0.25, 1, 0.25) * 2/3 = (1, 4, 1) / 6; three passes give (1, 12, 51, 88, 51, 12, 1) / 216.
  const double per_axis = 88.0 / 216;
  // Three columns from the centre but on its row: the outermost weight 1/216 across, times the
  // middle weight 88/216 down.
  EXPECT_NEAR(dst[10 * W + 13], 1.0 / 216 * per_axis, 1e-7);
  EXPECT_NEAR(dst[10 * W + 10], per_axis * per_axis, 1e-6);
}

// The guided filter written out with direct box sums in double.
std::vector<double> reference_guided(const Plane& I, int W, int H, int r, double eps) {
  // Sums the full square window for each sample, so the cost grows with r squared; keep the planes
  // and radii small.
  const auto box = [&](const std::vector<double>& p) {
    std::vector<double> out(p.size());
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        double s = 0;
        for (int dy = -r; dy <= r; ++dy) {
          for (int dx = -r; dx <= r; ++dx) s += p[clamp_index(y + dy, H) * W + clamp_index(x + dx, W)];
        }
        out[y * W + x] = s / ((2 * r + 1) * (2 * r + 1));
      }
    }
    return out;
  };
  std::vector<double> i(I.begin(), I.end()), ii(I.size());
  for (std::size_t k = 0; k < I.size(); ++k) ii[k] = i[k] * i[k];
  const auto mean = box(i), meanSq = box(ii);
  std::vector<double> a(I.size()), b(I.size());
  for (std::size_t k = 0; k < I.size(); ++k) {
    // Rounding can push the difference slightly below 0 on flat areas; the floor keeps the slope
    // within 0 to 1.
    const double var = std::max(0.0, meanSq[k] - mean[k] * mean[k]);
    // The slope decides between keeping and smoothing. With eps 0.0025, a window split evenly over
    // a step of 0.6 has variance 0.09 and a slope near 0.97, while noise spread over 0.05 has
    // about 0.0002 and a slope near 0.08.
    a[k] = var / (var + eps);
    b[k] = mean[k] - a[k] * mean[k];
  }
  // The coefficients are averaged over the windows covering a sample before they are applied to
  // it.
  const auto ma = box(a), mb = box(b);
  std::vector<double> out(I.size());
  for (std::size_t k = 0; k < I.size(); ++k) out[k] = ma[k] * i[k] + mb[k];
  return out;
}

TEST(SkinFilters, GuidedMatchesTheDirectFormula) {
  struct Case {
    int W, H, r;
    float eps;
  };
  for (const Case c :
       {Case{33, 21, 2, 0.0025f}, Case{17, 40, 5, 0.0001f}, Case{1, 19, 3, 0.01f}, Case{12, 7, 0, 0.01f}}) {
    SCOPED_TRACE(testing::Message() << c.W << "x" << c.H << " r " << c.r << " eps " << c.eps);
    // A step edge with noise: the filter must keep the edge and smooth the noise.
    Plane I = random_plane(c.W, c.H, 21, 0.0f, 0.05f);
    for (int y = 0; y < c.H; ++y) {
      // In the plane one column wide, W / 2 is 0, so the whole column is raised and there is no
      // edge. In the case with r = 0 each window is a single sample without variance, and the
      // input comes back.
      for (int x = c.W / 2; x < c.W; ++x) I[y * c.W + x] += 0.6f;
    }
    Plane out(I.size()), m(I.size()), b(I.size()), a(I.size()), t(I.size());
    Guided(I.data(), out.data(), m.data(), b.data(), a.data(), t.data(), c.W, c.H, c.r, c.eps);
    expect_near_plane(out, reference_guided(I, c.W, c.H, c.r, c.eps), 2e-5);
  }
}

TEST(SkinFilters, GuidedWithLargeEpsApproachesTheMeanOfMeans) {
  // With eps far above the local variance every coefficient is about 0 and the offset is the box
  // mean, so the result is the box mean of the box mean.
  const int W = 30, H = 20, r = 3;
  const Plane I = random_plane(W, H, 4, 0.4f, 0.6f);
  Plane out(I.size()), m(I.size()), b(I.size()), a(I.size()), t(I.size()), box(I.size());
  Guided(I.data(), out.data(), m.data(), b.data(), a.data(), t.data(), W, H, r, 100.0f);
  Box(I.data(), box.data(), t.data(), W, H, r);
  Box(box.data(), box.data(), t.data(), W, H, r);
  // Samples between 0.4 and 0.6 have a variance near 0.003, so the slopes are around 0.00003 and
  // their share of the result is well under the tolerance.
  for (std::size_t k = 0; k < I.size(); ++k) ASSERT_NEAR(out[k], box[k], 1e-4);
}

// The fused pair hands over exactly the samples two separate Gauss calls store, whatever the
// plane shape (partial bands and column blocks), sigma (including the copying ones), sharing of
// the source, and scratch planes that are their own sources.
TEST(SkinFilters, GaussPairHandsOverWhatGaussStores) {
  struct Case {
    const char* name;
    int W, H;
    float sigmaA, sigmaB;
    bool second, shared, inPlace;
  };
  const Case cases[] = {
      {"two sigmas of one plane", 83, 61, 1.5f, 12.0f, true, true, false},
      {"two planes, one sigma, in place", 70, 45, 3.0f, 3.0f, true, false, true},
      {"one blur, in place", 33, 17, 5.0f, 0, false, false, true},
      {"first copies", 40, 20, 0.2f, 2.0f, true, true, false},
      {"second copies, in place", 19, 37, 2.0f, 0.0f, true, false, true},
      {"one column and one row", 1, 1, 2.0f, 4.0f, true, false, false},
      {"radius past the plane", 16, 16, 30.0f, 0.7f, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Plane a0 = random_plane(c.W, c.H, 11);
    // A shared source still needs its own expected result, as the two sigmas may differ.
    const Plane b0 = c.shared ? a0 : random_plane(c.W, c.H, 12, -1.0f, 2.0f);
    Plane wantA(a0.size()), wantB(a0.size()), t(a0.size());
    // The expected planes come from the untouched originals, since the in-place cases below let
    // the pair overwrite its sources.
    Gauss(a0.data(), wantA.data(), t.data(), c.W, c.H, c.sigmaA);
    if (c.second) Gauss(b0.data(), wantB.data(), t.data(), c.W, c.H, c.sigmaB);

    Plane a = a0, b = b0, tmpA(a0.size(), -7.0f), tmpB(a0.size(), -7.0f);
    // A null second source asks for one blur only; the callback must then receive a null second
    // block.
    float* srcB = c.second ? (c.shared ? a.data() : b.data()) : nullptr;
    float* scratchA = c.inPlace ? a.data() : tmpA.data();
    // A shared source is never used as the second scratch plane, and a single blur still passes a
    // real plane here.
    float* scratchB = c.inPlace && c.second && !c.shared ? b.data() : tmpB.data();
    // NaN equals nothing, so a sample that was never handed over also fails the comparison at the
    // end.
    Plane gotA(a0.size(), NAN), gotB(a0.size(), NAN);
    std::vector<int> visits(a0.size(), 0);
    GaussPair(a.data(), c.sigmaA, srcB, c.sigmaB, scratchA, scratchB, c.W, c.H,
              [&](const float* ba, const float* bb, std::ptrdiff_t stride, std::ptrdiff_t offset, int rows, int cols) {
                EXPECT_EQ(bb != nullptr, c.second);
                for (int y = 0; y < rows; ++y) {
                  for (int x = 0; x < cols; ++x) {
                    // The block's own rows lie stride apart, but its place in the plane is counted
                    // from offset in steps of the plane's width.
                    const std::size_t i = static_cast<std::size_t>(offset + static_cast<std::ptrdiff_t>(y) * c.W + x);
                    gotA[i] = ba[y * stride + x];
                    if (bb != nullptr) gotB[i] = bb[y * stride + x];
                    ++visits[i];
                  }
                }
              });
    // Counting the visits also catches blocks that overlap, which the values alone would hide when
    // both write the same result.
    EXPECT_TRUE(std::all_of(visits.begin(), visits.end(), [](int v) { return v == 1; })) << "every sample once";
    for (std::size_t i = 0; i < a0.size(); ++i) {
      ASSERT_EQ(gotA[i], wantA[i]) << "first blur at " << i;
      if (c.second) {
        ASSERT_EQ(gotB[i], wantB[i]) << "second blur at " << i;
      }
    }
  }
}

}  // namespace
