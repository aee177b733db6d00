// The first luma corrections after the guided smoothing: zone flattening and targeted line removal
// inside the face zones, the luma reference, line softening and spot removal. Each edits `base`
// in place and lifts only detail that is darker than its surround.

#include "skin/filters.h"
#include "skin/pipeline_frame.h"
#include "skin/skin_math.h"

namespace kvskin {

void FlattenZones(PipelineFrame& f) {
  if (!f.zonesActive) return;
  const float u = f.unit;
  const float* Z = f.Z();
  // Medium-scale relief between the 8- and 20-unit skin means is removed inside Zs.
  SkinMean(f, 8.0f * u, f.C);
  SkinMean(f, 20.0f * u, f.A);
  EachPixel(f, [&](std::size_t i) {
    if (f.Zs[i] > 0.005f) f.base[i] += (f.A[i] - f.C[i]) * f.Zs[i];
  });
  // Inside Z base is pulled toward the 7-unit skin mean.
  SkinMean(f, 7.0f * u, f.A);
  EachPixel(f, [&](std::size_t i) {
    if (Z[i] > 0.005f) f.base[i] += (f.A[i] - f.base[i]) * Z[i];
  });
}

void LumaReference(PipelineFrame& f) { Gauss(f.Y, f.C, f.T, f.W, f.H, 6.0f * f.unit); }

void SoftenLines(PipelineFrame& f) {
  const Settings& s = f.s();
  if (!(s.lines > 0)) return;
  Gauss(f.base, f.A, f.T, f.W, f.H, 1.5f * f.unit);
  Gauss(f.base, f.B, f.T, f.W, f.H, 12.0f * f.unit);
  const float amount = clamp01(s.lines);
  EachPixel(f, [&](std::size_t i) {
    const float d = f.A[i] - f.B[i];
    const float ref = sk_ref(f.C[i], f.alpha(i));
    const float w = amount * sk_soft(-d / ref - 0.07f, 0.1f) * (1.0f - f.P[i]);
    f.base[i] -= 0.85f * w * d;
  });
}

void RemoveSpots(PipelineFrame& f) {
  const Settings& s = f.s();
  if (!(s.spots > 0)) return;
  Gauss(f.base, f.A, f.T, f.W, f.H, 0.7f * f.unit);
  Gauss(f.base, f.B, f.T, f.W, f.H, 6.0f * f.unit);
  const float amount = clamp01(s.spots);
  EachPixel(f, [&](std::size_t i) {
    const float d = f.A[i] - f.B[i];
    const float ref = sk_ref(f.C[i], f.alpha(i));
    const float w = amount * sk_soft(-d / ref - 0.045f, 0.05f) * (1.0f - f.P[i]);
    f.base[i] -= w * d;
  });
}

}  // namespace kvskin
