#pragma once

#include <array>
#include <functional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvel::platform {

// Analytic transfer functions and primaries conversions. "decode" turns an encoded signal value
// into linear light, "encode" does the reverse. Every curve is odd-symmetric about 0 and continues
// its formula above 1, so extended-range working values survive a decode/encode round trip.
// Pure functions: any thread.

// IEC 61966-2-1 (sRGB).
[[nodiscard]] float srgb_decode(float v) noexcept;
[[nodiscard]] float srgb_encode(float v) noexcept;
// ITU-R BT.709 camera curve (linear segment below 0.018, exponent 0.45 above); decode is its inverse.
[[nodiscard]] float bt709_decode(float v) noexcept;
[[nodiscard]] float bt709_encode(float v) noexcept;
// A pure power law: decode = v^gamma.
[[nodiscard]] float gamma_decode(float v, float gamma) noexcept;
[[nodiscard]] float gamma_encode(float v, float gamma) noexcept;
// SMPTE ST 2084: signal 0..1 <-> absolute luminance in cd/m² (0..10000).
[[nodiscard]] double pq_to_nits(double signal) noexcept;
[[nodiscard]] double nits_to_pq(double nits) noexcept;
// ITU-R BT.2100 hybrid log-gamma camera curve: signal 0..1 <-> normalised scene light 0..1.
[[nodiscard]] double hlg_to_scene(double signal) noexcept;
[[nodiscard]] double scene_to_hlg(double scene) noexcept;

using Rgb = std::array<double, 3>;
using Matrix3 = std::array<std::array<double, 3>, 3>;

// Linear RGB of BT.709 primaries <-> linear RGB of BT.2020 primaries (both D65).
inline constexpr Matrix3 kBt709ToBt2020 = {{{0.627403895934699, 0.329283038377884, 0.043313065687417},
                                            {0.069097289358232, 0.919540395075459, 0.011362315566309},
                                            {0.016391438875150, 0.088013307877226, 0.895595253247624}}};
inline constexpr Matrix3 kBt2020ToBt709 = {{{1.660491002108435, -0.587641138788550, -0.072849863319885},
                                            {-0.124550474521591, 1.132899897125960, -0.008349422604369},
                                            {-0.018150763354905, -0.100578898008007, 1.118729661362913}}};
[[nodiscard]] Rgb multiply(const Matrix3& m, const Rgb& v) noexcept;

// Rec.709 luma weights.
inline constexpr float kLumaR = 0.2126F;
inline constexpr float kLumaG = 0.7152F;
inline constexpr float kLumaB = 0.0722F;

// A curve sampled once over 0..1 and read back with linear interpolation; values outside 0..1 (and
// NaN, which gives 0) go to the exact function. Thousands of entries keep the error far below one
// 16-bit code for the curves above. Read-only after construction: any thread.
class CurveTable {
 public:
  CurveTable() = default;
  CurveTable(std::function<float(float)> exact, int entries);

  [[nodiscard, gnu::always_inline]] float operator()(float v) const noexcept {
    if (v >= 0.0F && v <= 1.0F) [[likely]] {
      const float position = v * scale_;
      const int i = static_cast<int>(position);
      const float u = position - static_cast<float>(i);
      const float* values = values_.data();
      return values[i] + (values[i + 1] - values[i]) * u;
    }
    return outside(v);
  }

  // The curve applied to the first three of four consecutive values (the red, green and blue of a
  // pixel; the fourth is read, never changed): the results of three calls, computed side by side.
  [[gnu::always_inline]] void apply_to_rgb(float* rgba) const noexcept {
#if defined(__SSE2__)
    const __m128 v = _mm_loadu_ps(rgba);
    const __m128 inside = _mm_and_ps(_mm_cmpge_ps(v, _mm_setzero_ps()), _mm_cmple_ps(v, _mm_set1_ps(1.0F)));
    if ((_mm_movemask_ps(inside) & 7) == 7) [[likely]] {
      const __m128 position = _mm_mul_ps(v, _mm_set1_ps(scale_));
      const __m128i index = _mm_cvttps_epi32(position);
      const __m128 u = _mm_sub_ps(position, _mm_cvtepi32_ps(index));
      alignas(16) int i[4];
      _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
      const float* values = values_.data();
      const __m128 low = _mm_setr_ps(values[i[0]], values[i[1]], values[i[2]], 0.0F);
      const __m128 high = _mm_setr_ps(values[i[0] + 1], values[i[1] + 1], values[i[2] + 1], 0.0F);
      alignas(16) float out[4];
      _mm_store_ps(out, _mm_add_ps(low, _mm_mul_ps(_mm_sub_ps(high, low), u)));
      rgba[0] = out[0];
      rgba[1] = out[1];
      rgba[2] = out[2];
      return;
    }
#endif
    for (int c = 0; c < 3; ++c) rgba[c] = (*this)(rgba[c]);
  }

 private:
  [[gnu::noinline]] float outside(float v) const noexcept;

  std::function<float(float)> exact_;
  std::vector<float> values_;
  float scale_ = 0.0F;
};

}  // namespace korvel::platform
