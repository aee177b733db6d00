// Lip retouch on the composited frame: lip creases are smoothed and lip colour evened and enriched,
// only inside the lip map.

#include "skin/colour_planes.h"
#include "skin/face_maps.h"
#include "skin/pipeline_frame.h"
#include "skin/skin_math.h"

#include <algorithm>

namespace kvskin {

// Rewrites RGB in `out` inside the lip map, working on luma and two colour differences (blue and
// red minus luma). Each step has LipMean blur a plane into a separate one before that plane is
// edited, so pixels compare with unedited neighbours; the lip map replaces whatever FR held.
void RetouchLips(PipelineFrame& f) {
  const Settings& s = f.s();
  if (!(f.faceActive && (s.lipLines > 0 || s.lipColor > 0))) return;
  const float u = f.unit;
  float* Lp = f.FR;
  BuildLipMaps(*f.faces, Lp, nullptr, f.FF, f.T, f.W, f.H);
  float* out = f.out;
  float* Y = f.Y;
  float* Cb = f.Cb;
  float* Cr = f.Cr;
  // Splits the whole frame, because LipMean also weighs pixels below the 0.003 cut used later.
  EachPixel(f, [&](std::size_t i) {
    const float y = SplitLuma(out[4 * i], out[4 * i + 1], out[4 * i + 2]);
    Y[i] = y;
    Cb[i] = out[4 * i + 2] - y;
    Cr[i] = out[4 * i] - y;
  });
  if (s.lipLines > 0) {
    const float ll = clamp01(s.lipLines);
    LipMean(f, Lp, Y, 1.2f * u, f.C);
    EachPixel(f, [&](std::size_t i) {
      if (!(Lp[i] >= 0.003f)) return;
      const float d = Y[i] - f.C[i];
      // Dark creases are lifted fully, highlights lowered less: at full strength d = -0.1 adds
      // 0.1, d = 0.1 removes only 0.04.
      Y[i] -= ll * Lp[i] * (d < 0 ? d : 0.4f * d);
    });
    for (float* c : {Cb, Cr}) {
      LipMean(f, Lp, c, 1.2f * u, f.C);
      EachPixel(f, [&](std::size_t i) {
        if (Lp[i] >= 0.003f) c[i] += 0.6f * ll * Lp[i] * (f.C[i] - c[i]);
      });
    }
  }
  if (s.lipColor > 0) {
    const float lc = clamp01(s.lipColor);
    LipMean(f, Lp, Y, 6.0f * u, f.base);
    EachPixel(f, [&](std::size_t i) {
      // Only pixels darker than the wide mean change, by at most a fifth of the gap.
      if (Lp[i] >= 0.003f) Y[i] += 0.2f * lc * Lp[i] * std::max(0.0f, f.base[i] - Y[i]);
    });
    const float sats[2] = {0.0f, 0.18f};
    float* planes[2] = {Cb, Cr};
    for (int k = 0; k < 2; ++k) {
      float* c = planes[k];
      const float sat = sats[k];
      LipMean(f, Lp, c, 6.0f * u, f.C);
      EachPixel(f, [&](std::size_t i) {
        if (!(Lp[i] >= 0.003f)) return;
        const float w = lc * Lp[i];
        // With w = 1, a Cr of 0.10 and mean 0.20 gives 0.135, then 0.1593 after the 1.18 gain.
        c[i] = (c[i] + 0.35f * w * (f.C[i] - c[i])) * (1.0f + sat * w);
      });
    }
  }
  const float mix = clamp01(s.mix);
  EachPixel(f, [&](std::size_t i) {
    if (!(Lp[i] >= 0.003f)) return;
    const Rgb back = MergeColour(Y[i], Cb[i], Cr[i]);
    const float a = f.alpha(i);
    const float want[3] = {back.r, back.g, back.b};
    for (int c = 0; c < 3; ++c) {
      const float before = out[4 * i + c];
      out[4 * i + c] = WithinAlpha(std::max(0.0f, before + (want[c] - before) * mix), before, a);
    }
  });
}

}  // namespace kvskin
