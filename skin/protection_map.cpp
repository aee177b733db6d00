// Feature protection and the retouch-zone weights. P says where later edits keep away: strong local
// detail (lashes, hair, brows, outlines) and always the located facial features. When targeted
// wrinkle removal is asked for, the zone maps Z and Zs are finished here and protection is lowered
// inside them, since the wrinkles there are detail too.

#include "skin/filters.h"
#include "skin/pipeline_frame.h"
#include "skin/skin_math.h"
#include "skin/zone_maps.h"

#include <algorithm>
#include <cmath>

namespace kvskin {

void ProtectionAndZones(PipelineFrame& f) {
  const Settings& s = f.s();
  const float u = f.unit;
  const int W = f.W;
  // Edge strength: the difference of two blurs of the luma, blurred again.
  GaussPair(f.Y, 1.5f * u, f.Y, 5.0f * u, f.A, f.B, W, f.H,
            [&](const float* a, const float* b, std::ptrdiff_t stride, std::ptrdiff_t offset, int rows, int cols) {
              EachBlurred(W, a, b, stride, offset, rows, cols,
                          [&](std::size_t i, float fine, float wide) { f.P[i] = std::abs(fine - wide); });
            });
  // Then the soft threshold and, with faces, halved inside the face and full on the features.
  const float t = clamp01(s.edge) * 0.05f + 0.004f;
  const float pr = clamp01(s.protect);
  const bool faces = f.faceActive;
  GaussPair(f.P, 5.0f * u, nullptr, 0.0f, f.T, nullptr, W, f.H,
            [&](const float* a, const float*, std::ptrdiff_t stride, std::ptrdiff_t offset, int rows, int cols) {
              EachBlurred(W, a, nullptr, stride, offset, rows, cols, [&](std::size_t i, float edge, float) {
                float p = pr * sk_soft(edge - 1.1f * t, t);
                if (faces) p = std::max(p * (1.0f - 0.5f * f.FR[i]), pr * f.FF[i]);
                f.P[i] = p;
              });
            });

  f.zonesActive = f.faceActive && (s.forehead > 0 || s.underEye > 0 || s.folds > 0 || s.tear > 0);
  if (!f.zonesActive) return;

  f.Zs = f.scratch->grow(15, f.N);
  float* Z = f.Z();  // written over the face region map
  BuildRetouchZones(*f.faces, std::clamp(s.forehead, 0.0f, 1.0f), std::clamp(s.underEye, 0.0f, 1.0f),
                    std::clamp(s.folds, 0.0f, 1.0f), Z, f.Zs, f.T, f.W, f.H);
  // Zones fade out next to the features and vanish where the blurred feature map reaches 0.5.
  Gauss(f.FF, f.A, f.T, f.W, f.H, 4.0f * u);
  EachPixel(f, [&](std::size_t i) {
    const float g = 1.0f - std::min(1.0f, 2.0f * f.A[i]);
    Z[i] *= g;
    f.Zs[i] *= g;
  });
  if (s.tear > 0) {
    BuildTearZones(*f.faces, std::min(s.tear, 1.0f), f.B, f.T, f.W, f.H);
    EachPixel(f, [&](std::size_t i) {
      const float w = f.B[i] * (1.0f - std::min(1.0f, 1.2f * f.A[i]));
      Z[i] = std::max(Z[i], w);
      f.Zs[i] = std::max(f.Zs[i], w);
    });
  }
  EachPixel(f, [&](std::size_t i) { f.P[i] = std::max(f.P[i] * (1.0f - Z[i]), pr * f.FF[i]); });
}

}  // namespace kvskin
