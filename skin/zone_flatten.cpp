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

namespace {

// Lifts detail darker than its surround: d = Gauss(base, small) − Gauss(base, wide), weighted by a
// soft step of −d/ref past `onset` over `width`, kept off protected pixels.
void LiftDarkDetail(PipelineFrame& f, float amount, float small, float wide, float onset, float width, float share) {
  const int W = f.W;
  GaussPair(f.base, small * f.unit, f.base, wide * f.unit, f.A, f.B, W, f.H,
            [&](const float* a, const float* b, std::ptrdiff_t stride, std::ptrdiff_t offset, int rows, int cols) {
              EachBlurred(W, a, b, stride, offset, rows, cols, [&](std::size_t i, float near, float far) {
                const float d = near - far;
                const float ref = sk_ref(f.C[i], f.alpha(i));
                const float w = amount * sk_soft(-d / ref - onset, width) * (1.0f - f.P[i]);
                f.base[i] -= share * w * d;
              });
            });
}

}  // namespace

void SoftenLines(PipelineFrame& f) {
  const Settings& s = f.s();
  if (s.lines > 0) LiftDarkDetail(f, clamp01(s.lines), 1.5f, 12.0f, 0.07f, 0.1f, 0.85f);
}

void RemoveSpots(PipelineFrame& f) {
  const Settings& s = f.s();
  if (s.spots > 0) LiftDarkDetail(f, clamp01(s.spots), 0.7f, 6.0f, 0.045f, 0.05f, 1.0f);
}

}  // namespace kvskin
