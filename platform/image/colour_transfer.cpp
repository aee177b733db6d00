/*
 * Computes transfer curves between encoded signal and linear light, applies 3x3 colour matrices,
 * and fills the lookup table that stands in for a slow curve. The sRGB, BT.709 and gamma curves
 * mirror negative input through one helper, while the PQ and HLG functions return 0 for it.
 * CurveTable keeps the exact function next to its samples and falls back to it outside 0..1.
 */
#include "platform/image/colour_transfer.h"

#include <cmath>
#include <utility>

namespace korvel::platform {
namespace {

// Mirrors the curve through 0, because std::pow of a negative base with a fractional exponent
// gives NaN. A NaN input fails the comparison and passes through positive.
template <typename F>
float odd(float v, F positive) noexcept {
  return v < 0.0F ? -positive(-v) : positive(v);
}

// The BT.709 constants at full precision, so that both pieces of the curve meet.
constexpr float kBt709Alpha = 1.09929682680944F;
// The joint in linear light; the decoder tests against 4.5 times this, about 0.0812, which is the
// same point on the encoded side.
constexpr float kBt709Beta = 0.018053968510807F;

constexpr double kPqM1 = 2610.0 / 16384.0;
constexpr double kPqM2 = 2523.0 / 4096.0 * 128.0;
// C1 equals C3 - C2 + 1, which makes signal 1 correspond to exactly 10000 nits.
constexpr double kPqC1 = 3424.0 / 4096.0;
constexpr double kPqC2 = 2413.0 / 4096.0 * 32.0;
constexpr double kPqC3 = 2392.0 / 4096.0 * 32.0;

constexpr double kHlgA = 0.17883277;
constexpr double kHlgB = 1.0 - 4.0 * kHlgA;
// Chosen so that the logarithmic piece gives 0.5 at scene 1/12, where the square root piece ends.
const double kHlgC = 0.5 - kHlgA * std::log(4.0 * kHlgA);

}  // namespace

float srgb_decode(float v) noexcept {
  return odd(v, [](float x) { return x <= 0.04045F ? x / 12.92F : std::pow((x + 0.055F) / 1.055F, 2.4F); });
}

float srgb_encode(float v) noexcept {
  return odd(v, [](float x) { return x <= 0.0031308F ? x * 12.92F : 1.055F * std::pow(x, 1.0F / 2.4F) - 0.055F; });
}

float bt709_decode(float v) noexcept {
  return odd(v, [](float x) {
    return x < 4.5F * kBt709Beta ? x / 4.5F : std::pow((x + kBt709Alpha - 1.0F) / kBt709Alpha, 1.0F / 0.45F);
  });
}

float bt709_encode(float v) noexcept {
  return odd(
      v, [](float x) { return x < kBt709Beta ? x * 4.5F : kBt709Alpha * std::pow(x, 0.45F) - (kBt709Alpha - 1.0F); });
}

float gamma_decode(float v, float gamma) noexcept {
  return odd(v, [gamma](float x) { return std::pow(x, gamma); });
}

float gamma_encode(float v, float gamma) noexcept {
  return odd(v, [gamma](float x) { return std::pow(x, 1.0F / gamma); });
}

double pq_to_nits(double signal) noexcept {
  // Written as a negation so that NaN also returns 0.
  if (!(signal > 0.0)) return 0.0;
  const double p = std::pow(signal, 1.0 / kPqM2);
  // Very small signals put p below C1; without the clamp, pow would get a negative base.
  const double num = std::max(p - kPqC1, 0.0);
  return 10000.0 * std::pow(num / (kPqC2 - kPqC3 * p), 1.0 / kPqM1);
}

double nits_to_pq(double nits) noexcept {
  if (!(nits > 0.0)) return 0.0;
  const double y = std::pow(nits / 10000.0, kPqM1);
  return std::pow((kPqC1 + kPqC2 * y) / (1.0 + kPqC3 * y), kPqM2);
}

double hlg_to_scene(double signal) noexcept {
  if (!(signal > 0.0)) return 0.0;
  // At 0.5 this gives 1/12, the threshold used by scene_to_hlg.
  if (signal <= 0.5) return signal * signal / 3.0;
  return (std::exp((signal - kHlgC) / kHlgA) + kHlgB) / 12.0;
}

double scene_to_hlg(double scene) noexcept {
  if (!(scene > 0.0)) return 0.0;
  if (scene <= 1.0 / 12.0) return std::sqrt(3.0 * scene);
  return kHlgA * std::log(12.0 * scene - kHlgB) + kHlgC;
}

Rgb multiply(const Matrix3& m, const Rgb& v) noexcept {
  Rgb out{};
  for (int r = 0; r < 3; ++r) out[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2];
  return out;
}

// Only NaN differs from itself.
float CurveTable::outside(float v) const noexcept { return v == v ? exact_(v) : 0.0F; }

CurveTable::CurveTable(std::function<float(float)> exact, int entries)
    : exact_(std::move(exact)), values_(static_cast<std::size_t>(entries) + 2), scale_(static_cast<float>(entries)) {
  // Reads the member exact_, since the parameter has been moved from. entries must be at least 1.
  // With 4 entries, v = 0.3 lies at position 1.2 and blends 20% of node 2 into node 1.
  for (int i = 0; i <= entries; ++i) values_[i] = exact_(static_cast<float>(i) / static_cast<float>(entries));
  values_[entries + 1] = values_[entries];  // v == 1 reads entry `entries` with u == 0
}

}  // namespace korvel::platform
