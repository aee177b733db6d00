// The lighting stage: dark circles, mouth corners, shine removal and face fill light, in that order.
// The luma steps edit base, the chroma steps Cb and Cr, and the fill light makes the gain plane the
// composite multiplies in.

#include "skin/face_maps.h"
#include "skin/filters.h"
#include "skin/pipeline_frame.h"
#include "skin/skin_math.h"
#include "skin/skin_reference.h"
#include "skin/zone_maps.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace kvskin {
namespace {

// Moves the local mean of a zone (small sigma) toward the mean of its surround (large sigma,
// weighted by the surround plane L1): luma only upwards, chroma both ways at `chromaShare`.
void LiftZone(PipelineFrame& f, float amount, float smallSigma, float wideSigma, float chromaShare) {
  float* L0 = f.L[0];
  float* L1 = f.L[1];
  float* L3 = f.L[3];
  LightMean(f, f.base, nullptr, smallSigma, f.C);
  LightMean(f, f.base, L1, wideSigma, L3);
  EachPixel(f, [&](std::size_t i) {
    if (L0[i] > 0.003f) f.base[i] += amount * L0[i] * std::max(0.0f, L3[i] - f.C[i]);
  });
  for (float* c : {f.Cb, f.Cr}) {
    LightMean(f, c, nullptr, smallSigma, f.C);
    LightMean(f, c, L1, wideSigma, L3);
    EachPixel(f, [&](std::size_t i) {
      if (L0[i] > 0.003f) c[i] += chromaShare * amount * L0[i] * (L3[i] - f.C[i]);
    });
  }
}

}  // namespace

std::optional<float> FaceLightLevel(const float* in, const float* base, const float* M, const float* L2, int W, int H) {
  const int step = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(W) * H / 40000.0)));
  std::vector<float> samples;
  for (int y = 0; y < H; y += step) {
    for (int x = 0; x < W; x += step) {
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(x);
      if (L2[i] > 0.05f && M[i] > 0.5f) samples.push_back(base[i] / std::max(in[4 * i + 3], 0.001f));
    }
  }
  if (samples.size() < 30) return std::nullopt;
  const auto rank = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() * 9 / 10);
  std::nth_element(samples.begin(), rank, samples.end());
  return *rank;
}

void Lighting(PipelineFrame& f) {
  const Settings& s = f.s();
  const bool dc = f.faceActive && s.darkCircles > 0;
  const bool mc = f.faceActive && s.mouthCorner > 0;
  const bool sh = s.shine > 0;
  const bool fl = f.faceActive && s.faceLight > 0;
  if (!dc && !mc && !sh && !fl) return;
  const float u = f.unit;
  f.scratch->ensureLight(f.N);
  for (int k = 0; k < 4; ++k) f.L[k] = f.scratch->data(22 + k);
  float* L0 = f.L[0];
  float* L1 = f.L[1];
  float* L2 = f.L[2];
  float* L3 = f.L[3];
  if (dc || mc || fl) BuildFaceMaps(*f.faces, f.FR, f.FF, f.T, f.W, f.H);  // the zone map may hold FR
  if (dc || fl) BuildLightMaps(*f.faces, s.darkCircles > 0, s.faceLight > 0, s.lightDir, L0, L1, L2, f.T, f.W, f.H);

  if (dc) LiftZone(f, clamp01(s.darkCircles), 4.0f * u, 18.0f * u, 1.0f);

  if (mc) {
    BuildLipMaps(*f.faces, nullptr, L0, nullptr, f.T, f.W, f.H);
    EachPixel(f, [&](std::size_t i) {
      L0[i] *= 1.0f - std::min(1.0f, 1.5f * f.FF[i]);
      L1[i] = 1.0f - std::min(1.0f, 2.0f * L0[i]);
    });
    LiftZone(f, clamp01(s.mouthCorner), 3.0f * u, 10.0f * u, 0.6f);
  }

  if (sh) {
    const float a = clamp01(s.shine);
    Gauss(f.base, f.C, f.T, f.W, f.H, 2.0f * u);
    LightMean(f, f.base, nullptr, 15.0f * u, L3);
    EachPixel(f, [&](std::size_t i) {
      const float ex = f.C[i] - 1.04f * L3[i];
      const float w = a * sk_soft(ex / std::max(L3[i], 0.02f) - 0.03f, 0.06f);
      L0[i] = w;
      if (ex > 0 && w > 0) f.base[i] -= 0.85f * w * ex;
    });
    for (float* c : {f.Cb, f.Cr}) {
      LightMean(f, c, nullptr, 15.0f * u, L3);
      EachPixel(f, [&](std::size_t i) {
        if (L0[i] > 0) c[i] += 0.6f * L0[i] * (L3[i] - c[i]);
      });
    }
  }

  if (fl) {
    const float a = clamp01(s.faceLight);
    const std::optional<float> level = FaceLightLevel(f.in, f.base, f.M, L2, f.W, f.H);
    if (!level) return;
    const float yHigh = *level;
    Gauss(f.base, f.C, f.T, f.W, f.H, 6.0f * u);
    EachPixel(f, [&](std::size_t i) {
      const float pa = std::max(f.alpha(i), 0.001f);
      const float yl = std::max(0.02f, f.C[i] / pa);
      const float add = a * L2[i] * (0.45f * std::max(0.0f, yHigh - yl) + 0.08f * yHigh);
      L2[i] = std::min(1.6f, 1.0f + add / yl);
    });
    f.gain = L2;
  }
}

}  // namespace kvskin
