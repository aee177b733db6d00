// The output of the retouched frame: the composite rebuilds RGB from the retouched luma and chroma
// and blends it over the input through the skin mask and `mix`, multiplying in the fill light; the
// grain adds fine luminance noise where smoothing removed texture; the input's alpha is carried over.

#include "skin/final_composite.h"

#include "skin/colour_planes.h"
#include "skin/filters.h"
#include "skin/pipeline_frame.h"
#include "skin/skin_math.h"

#include <algorithm>
#include <cstdint>
#include <type_traits>

namespace kvskin {

void Composite(PipelineFrame& f) {
  const float mix = clamp01(f.s().mix);
  const float* in = f.in;
  float* out = f.out;
  const float* gain = f.gain;
  // The gain plane is read only when there is one, decided outside the pixel loop.
  const auto composite = [&](auto withGain) {
    EachPixel(f, [&](std::size_t i) {
      const float m = f.M[i] * mix;
      const Rgb back = MergeColour(f.base[i], f.Cb[i], f.Cr[i]);
      float r = std::max(0.0f, in[4 * i] + (back.r - in[4 * i]) * m);
      float g = std::max(0.0f, in[4 * i + 1] + (back.g - in[4 * i + 1]) * m);
      float b = std::max(0.0f, in[4 * i + 2] + (back.b - in[4 * i + 2]) * m);
      if constexpr (decltype(withGain)::value) {
        const float k = 1.0f + (gain[i] - 1.0f) * mix;
        r *= k;
        g *= k;
        b *= k;
      }
      const float a = in[4 * i + 3];
      out[4 * i] = WithinAlpha(r, in[4 * i], a);
      out[4 * i + 1] = WithinAlpha(g, in[4 * i + 1], a);
      out[4 * i + 2] = WithinAlpha(b, in[4 * i + 2], a);
    });
  };
  if (gain != nullptr) {
    composite(std::true_type{});
  } else {
    composite(std::false_type{});
  }
}

float GrainNoise(int x, int y, int originX, int originY, int frameIndex) noexcept {
  const std::uint32_t h0 = (static_cast<std::uint32_t>(x + originX) * 73856093U) ^
                           (static_cast<std::uint32_t>(y + originY) * 19349663U) ^
                           (static_cast<std::uint32_t>(frameIndex) * 83492791U);
  const std::uint32_t h = sk_hash(h0);
  const float u1 = static_cast<float>(h & 0xFFFFU) / 65535.0f;
  const float u2 = static_cast<float>(h >> 16) / 65535.0f;
  const float u3 = static_cast<float>(sk_hash(h) & 0xFFFFU) / 65535.0f;
  return (u1 + u2 + u3 - 1.5f) * 2.0f;
}

void AddGrain(PipelineFrame& f) {
  const Settings& s = f.s();
  const float removed = clamp01(s.smoothing) * (1.0f - clamp01(s.texture));
  if (!(s.grain > 0 && removed > 0)) return;
  const int W = f.W;
  float* A = f.A;
  EachRow(f.H, [&](int y) {
    float* row = A + static_cast<std::size_t>(y) * static_cast<std::size_t>(W);
    for (int x = 0; x < W; ++x) row[x] = GrainNoise(x, y, s.originX, s.originY, s.frameIndex);
  });
  const float sn = 0.6f * f.unit;
  Gauss(A, A, f.T, W, f.H, sn);
  // 2·√π gives the blurred noise back a spread that does not depend on the blur.
  const float amp = (sn >= 0.3f ? sn * 3.5449078f : 1.0f) * clamp01(s.grain) * 0.08f;
  const float mix = clamp01(s.mix);
  float* out = f.out;
  EachPixel(f, [&](std::size_t i) {
    const float a = f.alpha(i);
    const float w = amp * A[i] * f.M[i] * mix * removed * (1.0f - f.P[i]) * a;
    for (int c = 0; c < 3; ++c) out[4 * i + c] = WithinAlpha(std::max(0.0f, out[4 * i + c] + w), out[4 * i + c], a);
  });
}

void CopyAlpha(PipelineFrame& f) {
  if (f.out == f.in) return;
  EachPixel(f, [&](std::size_t i) { f.out[4 * i + 3] = f.in[4 * i + 3]; });
}

}  // namespace kvskin
