#include "skin/local_means.h"

#include "skin/filters.h"
#include "skin/parallel.h"

#include <algorithm>
#include <cstddef>

namespace kvskin {

namespace {

// Fills A with the weight and B with value * weight, blurs both, then writes the mean or the
// fallback value to `out`. `weight(i)` and `value(i)` read pixel i.
template <class Weight>
void weighted_mean(const MeanPlanes& p, const float* value, Weight&& weight, float sigma, float threshold, float* out) {
  const int W = p.W, H = p.H;
  if (W <= 0 || H <= 0) return;
  korvel_parallel::ForRows(H, [&](int y) {
    const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(y) * W;
    for (std::ptrdiff_t i = o; i < o + W; ++i) {
      const float w = weight(i);
      p.A[i] = w;
      p.B[i] = value[i] * w;
    }
  });
  // Both blurs in place, the mean written block by block as they come out.
  GaussPair(p.A, sigma, p.B, sigma, p.A, p.B, W, H,
            [&](const float* a, const float* b, std::ptrdiff_t stride, std::ptrdiff_t offset, int rows, int cols) {
              for (int y = 0; y < rows; ++y) {
                const std::ptrdiff_t o = offset + static_cast<std::ptrdiff_t>(y) * W;
                const float* ar = a + static_cast<std::ptrdiff_t>(y) * stride;
                const float* br = b + static_cast<std::ptrdiff_t>(y) * stride;
                for (int c = 0; c < cols; ++c) out[o + c] = ar[c] > threshold ? br[c] / ar[c] : value[o + c];
              }
            });
}

inline float away_from_features(float ff) noexcept { return 1.0f - std::min(1.0f, 1.5f * ff); }

}  // namespace

void SkinWeightedMean(const MeanPlanes& planes, const float* base, const float* M, const float* FF, float sigma,
                      float* out) {
  weighted_mean(
      planes, base, [&](std::ptrdiff_t i) { return M[i] * away_from_features(FF[i]); }, sigma, 0.001f, out);
}

void LightWeightedMean(const MeanPlanes& planes, const float* src, const float* M, const float* FF, bool faceActive,
                       const float* extra, float sigma, float* out) {
  weighted_mean(
      planes, src,
      [&](std::ptrdiff_t i) {
        float w = M[i];
        if (faceActive) w *= away_from_features(FF[i]);
        if (extra) w *= extra[i];
        return w;
      },
      sigma, 0.0001f, out);
}

void LipWeightedMean(const MeanPlanes& planes, const float* src, const float* Lp, float sigma, float* out) {
  weighted_mean(
      planes, src, [&](std::ptrdiff_t i) { return Lp[i]; }, sigma, 0.0001f, out);
}

}  // namespace kvskin
