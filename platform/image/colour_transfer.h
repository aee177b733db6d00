#pragma once

#include <array>
#include <functional>
#include <vector>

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

 private:
  [[gnu::noinline]] float outside(float v) const noexcept;

  std::function<float(float)> exact_;
  std::vector<float> values_;
  float scale_ = 0.0F;
};

}  // namespace korvel::platform
