#pragma once

// Landmark lists of an upright face laid out the way the detector answers them, for tests of the
// maps and measures: jaw of 17 points round the chin, eyes of 6, brows of 5, outer lips of 12 and
// inner lips of 8. Points only, no picture.

#include "skin/face_data.h"

#include <cmath>
#include <numbers>

namespace kvskin::testing {

// A face of jaw width w whose contour midpoint is (cx, cy); the chin lies 0.6 w below it.
inline Face LandmarkFace(float cx, float cy, float w) {
  Face f;
  const float pi = std::numbers::pi_v<float>;
  for (int i = 0; i < 17; ++i) {
    const float t = pi * static_cast<float>(i) / 16.0f;  // 0 at the image's left, round the chin
    f.contour.push_back({cx - 0.5f * w * std::cos(t), cy + 0.6f * w * std::sin(t)});
  }
  const auto ring = [&](FacePts& list, float x, float y, float rx, float ry, int n) {
    for (int i = 0; i < n; ++i) {
      const float t = 2 * pi * static_cast<float>(i) / static_cast<float>(n);
      list.push_back({x + rx * std::cos(t), y + ry * std::sin(t)});
    }
  };
  ring(f.leftEye, cx + 0.2f * w, cy - 0.12f * w, 0.08f * w, 0.03f * w, 6);
  ring(f.rightEye, cx - 0.2f * w, cy - 0.12f * w, 0.08f * w, 0.03f * w, 6);
  for (int i = 0; i < 5; ++i) {
    const float d = 0.04f * w * static_cast<float>(i);
    f.leftBrow.push_back({cx + 0.1f * w + d, cy - 0.22f * w - 0.01f * w * static_cast<float>(i % 3)});
    f.rightBrow.push_back({cx - 0.26f * w + d, cy - 0.22f * w - 0.01f * w * static_cast<float>((4 - i) % 3)});
  }
  ring(f.outerLips, cx, cy + 0.3f * w, 0.16f * w, 0.06f * w, 12);
  ring(f.innerLips, cx, cy + 0.3f * w, 0.11f * w, 0.02f * w, 8);
  return f;
}

}  // namespace kvskin::testing
