#pragma once

#include "platform/image/colour_transfer.h"
#include "platform/image/image.h"

#include <algorithm>

namespace korvel::engine {

// A premultiplied pixel with its colour (not its alpha) passed through `curve`.
[[nodiscard, gnu::always_inline]] inline platform::Rgba recoded_pixel(const platform::Rgba& p,
                                                                      const platform::CurveTable& curve) noexcept {
  if (p.a <= 1e-6F) return platform::Rgba{};
  if (p.a >= 0.99999F) return platform::Rgba{curve(p.r), curve(p.g), curve(p.b), p.a};
  const float inverse = 1.0F / p.a;
  return platform::Rgba{curve(p.r * inverse) * p.a, curve(p.g * inverse) * p.a, curve(p.b * inverse) * p.a, p.a};
}

// One pixel of the plain-mix transition (the built-in dissolve) between two encoded, premultiplied
// sides, as the transition kernel draws it: the mix by progress held to the outgoing side by the
// start guard and to the incoming one by the end guard, never more transparent than both sides,
// clamped to 0..1.
[[nodiscard, gnu::always_inline]] inline platform::Rgba plain_mix_encoded(const platform::Rgba& f,
                                                                          const platform::Rgba& t, float progress,
                                                                          float start_guard, float end_guard) noexcept {
  const float keep = 1.0F - progress;
  const platform::Rgba mixed{f.r * keep + t.r * progress, f.g * keep + t.g * progress, f.b * keep + t.b * progress,
                             f.a * keep + t.a * progress};
  auto held = [](float value, float side, float guard) { return side + std::clamp(value - side, -guard, guard); };
  platform::Rgba c{held(mixed.r, f.r, start_guard), held(mixed.g, f.g, start_guard), held(mixed.b, f.b, start_guard),
                   held(mixed.a, f.a, start_guard)};
  c = platform::Rgba{held(c.r, t.r, end_guard), held(c.g, t.g, end_guard), held(c.b, t.b, end_guard),
                     held(c.a, t.a, end_guard)};
  const float floor = std::min(f.a, t.a);
  if (c.a < floor) {
    if (c.a > 0.0001F) {
      const float lift = floor / c.a;
      c = platform::Rgba{c.r * lift, c.g * lift, c.b * lift, c.a * lift};
    } else {
      c = mixed;
    }
  }
  return platform::Rgba{std::clamp(c.r, 0.0F, 1.0F), std::clamp(c.g, 0.0F, 1.0F), std::clamp(c.b, 0.0F, 1.0F),
                        std::clamp(c.a, 0.0F, 1.0F)};
}

// The same between two linear working pixels: both sRGB-encoded first (`encode`), the result
// decoded again (`decode`).
[[nodiscard, gnu::always_inline]] inline platform::Rgba plain_mix_linear(const platform::Rgba& from,
                                                                         const platform::Rgba& to, float progress,
                                                                         float start_guard, float end_guard,
                                                                         const platform::CurveTable& encode,
                                                                         const platform::CurveTable& decode) noexcept {
  return recoded_pixel(
      plain_mix_encoded(recoded_pixel(from, encode), recoded_pixel(to, encode), progress, start_guard, end_guard),
      decode);
}

}  // namespace korvel::engine
