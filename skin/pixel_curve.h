#pragma once

// One colour curve applied to the straight colour of a premultiplied float pixel. The skin entry
// takes frames into the encoding it retouches in through it, and face detection samples a frame
// through the same function, so that sampling a frame and encoding it whole give the same values.

#include "platform/image/colour_transfer.h"

namespace kvskin {

// The curve applied to red, green and blue of the premultiplied pixel `from` (divided by its alpha
// first, multiplied by it after; a pixel of alpha 1e-6 or less is copied), alpha kept, into `to`
// (which may be `from`).
[[gnu::always_inline]] inline void CurvedPixel(const float* from, float* to,
                                               const korvel::platform::CurveTable& curve) noexcept {
  const float a = from[3];
  if (a == 1.0f) {
    to[0] = curve(from[0]);
    to[1] = curve(from[1]);
    to[2] = curve(from[2]);
  } else if (a > 1e-6f) {
    const float inv = 1.0f / a;
    to[0] = curve(from[0] * inv) * a;
    to[1] = curve(from[1] * inv) * a;
    to[2] = curve(from[2] * inv) * a;
  } else {
    to[0] = from[0];
    to[1] = from[1];
    to[2] = from[2];
  }
  to[3] = a;
}

}  // namespace kvskin
