// Texture restore and fold lines. The fine texture of the unretouched frame is given back so the
// smoothed skin does not look plastic, with deep dark texture (wrinkles) compressed and protected
// features kept as they were; inside the face zones, line-shaped creases are found with a
// directional line detector and removed.

#include "skin/filters.h"
#include "skin/pipeline_frame.h"
#include "skin/skin_math.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace kvskin {
namespace {

// Directions of the line detector.
constexpr int kDirs[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};

}  // namespace

void RestoreTexture(PipelineFrame& f) {
  const float tx = clamp01(f.s().texture);
  const float* Z = f.zonesActive ? f.Z() : nullptr;
  const int W = f.W;
  // Gauss(Y) and Gauss(base) at one unit, used block by block as they are made. The zone map is
  // read only when zones are active, decided outside the pixel loop so that it vectorises.
  const auto restore = [&](auto zones) {
    GaussPair(f.Y, f.unit, f.base, f.unit, f.A, f.B, W, f.H,
              [&](const float* a, const float* b, std::ptrdiff_t stride, std::ptrdiff_t offset, int rows, int cols) {
                EachBlurred(W, a, b, stride, offset, rows, cols, [&](std::size_t i, float lumaBlur, float baseBlur) {
                  float z = 0.0f;
                  if constexpr (decltype(zones)::value) z = Z[i];
                  const float ref = sk_ref(f.C[i], f.alpha(i));
                  const float tex = f.Y[i] - lumaBlur;
                  const float t = 0.035f * ref * (1.0f - 0.7f * z);
                  float texc = tex >= -t ? tex : -t + (tex + t) * 0.3f * (1.0f - 0.8f * z);
                  const float p = f.P[i];
                  texc = texc * (1.0f - p) + tex * p;
                  float y2 = baseBlur + texc * tx;
                  y2 += (f.Y[i] - y2) * p;
                  f.base[i] = y2;
                });
              });
  };
  if (Z != nullptr) {
    restore(std::true_type{});
  } else {
    restore(std::false_type{});
  }
}

void FoldLines(PipelineFrame& f) {
  if (!f.zonesActive) return;
  const float u = f.unit;
  const int W = f.W;
  const int H = f.H;
  float* A = f.A;
  float* B = f.B;
  float* Zs = f.Zs;
  const float* Z = f.Z();
  // Band-pass detail.
  Gauss(f.base, A, f.T, W, H, 0.8f * u);
  Gauss(f.base, B, f.T, W, H, 5.0f * u);
  EachPixel(f, [&](std::size_t i) { A[i] -= B[i]; });
  const int L = std::max(2, static_cast<int>(std::lround(4.0f * u)));
  // Darkest and brightest directional means through each zone pixel (B and Zs).
  EachRow(H, [&](int y) {
    for (int x = 0; x < W; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(x);
      if (Z[i] <= 0.01f) {
        B[i] = 0.0f;
        Zs[i] = 0.0f;
        continue;
      }
      float dark = 0.0f;
      float bright = 0.0f;
      for (const auto& dir : kDirs) {
        float sum = 0.0f;
        for (int t = -L; t <= L; ++t) {
          const int sx = std::clamp(x + t * dir[0], 0, W - 1);
          const int sy = std::clamp(y + t * dir[1], 0, H - 1);
          sum += A[static_cast<std::size_t>(sy) * static_cast<std::size_t>(W) + static_cast<std::size_t>(sx)];
        }
        const float m = sum / static_cast<float>(2 * L + 1);
        dark = std::min(dark, m);
        bright = std::max(bright, m);
      }
      B[i] = dark;
      Zs[i] = bright;
    }
  });
  EachPixel(f, [&](std::size_t i) {
    if (!(Z[i] > 0.01f)) return;
    const float ref = sk_ref(f.C[i], f.alpha(i));
    if (A[i] < 0.0f) {
      f.base[i] -= Z[i] * sk_soft(-B[i] / ref - 0.012f, 0.02f) * A[i];
    } else {
      f.base[i] -= 0.8f * Z[i] * sk_soft(Zs[i] / ref - 0.012f, 0.02f) * A[i];
    }
  });
}

}  // namespace kvskin
