// The diagnostic views: instead of the retouched picture, a false-colour picture of what the engine
// found — the skin mask (1), the protected features (2) or the wrinkle zones with the lip and
// mouth-corner areas (3). Every pixel of `out` is written, alpha included.

#include "skin/face_maps.h"
#include "skin/pipeline_frame.h"
#include "skin/skin_math.h"

#include <algorithm>

namespace kvskin {

void WriteView(PipelineFrame& f, int view) {
  const Settings& s = f.s();
  const float mix = std::clamp(s.mix, 0.0f, 1.0f);
  const float* in = f.in;
  float* out = f.out;
  if (view == 1) {
    EachPixel(f, [&](std::size_t i) {
      const float a = in[4 * i + 3];
      const float v = a * std::clamp(f.M[i] * mix, 0.0f, 1.0f);
      out[4 * i] = v;
      out[4 * i + 1] = v;
      out[4 * i + 2] = v;
      out[4 * i + 3] = a;
    });
    return;
  }
  if (view == 2) {
    EachPixel(f, [&](std::size_t i) {
      const float a = in[4 * i + 3];
      const float v = a * std::min(f.P[i] * std::min(1.5f * f.M[i] + 0.25f, 1.0f), 1.0f);
      out[4 * i] = v;
      out[4 * i + 1] = v;
      out[4 * i + 2] = v;
      out[4 * i + 3] = a;
    });
    return;
  }
  const bool lipMaps = f.faceActive && (s.lipLines > 0 || s.lipColor > 0);
  const bool cornerMap = f.faceActive && s.mouthCorner > 0;
  if (lipMaps || cornerMap) {
    BuildLipMaps(*f.faces, lipMaps ? f.A : nullptr, cornerMap ? f.B : nullptr, f.C, f.T, f.W, f.H);
  }
  const float* Z = f.zonesActive ? f.Z() : nullptr;
  const float* Zs = f.zonesActive ? f.Zs : nullptr;
  EachPixel(f, [&](std::size_t i) {
    const float r = in[4 * i];
    const float g = in[4 * i + 1];
    const float b = in[4 * i + 2];
    const float a = in[4 * i + 3];
    const float y = sk_luma(r, g, b);
    const float z1 = Z != nullptr ? Z[i] : 0.0f;
    const float z2 = Zs != nullptr ? Zs[i] : 0.0f;
    const float lm = lipMaps ? f.A[i] : 0.0f;
    const float cm = cornerMap ? f.B[i] : 0.0f;
    out[4 * i] = 0.5f * y + 0.5f * a * z1;
    out[4 * i + 1] = 0.5f * y + 0.5f * a * z2;
    out[4 * i + 2] = 0.5f * y + 0.6f * a * std::max(lm, cm);
    out[4 * i + 3] = a;
  });
}

}  // namespace kvskin
