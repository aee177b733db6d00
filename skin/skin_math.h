#pragma once

// Small per-pixel functions every stage of the skin engine shares, so that the maps, filters and
// pipeline stages compute the same values wherever they appear.

#include <algorithm>
#include <cstdint>

namespace kvskin {

// 0 below 0, 1 above 1, else x: every 0..1 strength setting is read through it.
[[nodiscard]] constexpr float clamp01(float x) noexcept { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

// Smooth step centred on 0: 0 for x <= -w/2, 1 for x >= w/2, t*t*(3 - 2t) between.
[[nodiscard]] constexpr float sk_soft(float x, float w) noexcept {
  const float t = std::clamp(x / w + 0.5f, 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// Luma of premultiplied red, green and blue.
[[nodiscard]] constexpr float sk_luma(float r, float g, float b) noexcept {
  return 0.299f * r + 0.587f * g + 0.114f * b;
}

// A luma reference that never falls to 0: divisions by it stay bounded on dark or clear pixels.
[[nodiscard]] constexpr float sk_ref(float c, float a) noexcept { return std::max(c, 0.05f * std::max(a, 0.001f)); }

// An integer mixer for position-seeded noise (wrapping 32-bit arithmetic).
[[nodiscard]] constexpr std::uint32_t sk_hash(std::uint32_t x) noexcept {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

}  // namespace kvskin
