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
  // Edge strength: the difference of two blurs of the luma, blurred again.
  Gauss(f.Y, f.A, f.T, f.W, f.H, 1.5f * u);
  Gauss(f.Y, f.B, f.T, f.W, f.H, 5.0f * u);
  EachPixel(f, [&](std::size_t i) { f.P[i] = std::abs(f.A[i] - f.B[i]); });
  Gauss(f.P, f.P, f.T, f.W, f.H, 5.0f * u);

  const float t = clamp01(s.edge) * 0.05f + 0.004f;
  const float pr = clamp01(s.protect);
  EachPixel(f, [&](std::size_t i) { f.P[i] = pr * sk_soft(f.P[i] - 1.1f * t, t); });
  if (f.faceActive)
    EachPixel(f, [&](std::size_t i) { f.P[i] = std::max(f.P[i] * (1.0f - 0.5f * f.FR[i]), pr * f.FF[i]); });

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
