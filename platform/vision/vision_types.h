#pragma once

#include <vector>

namespace korvel::platform {

// A rectangle in pixels of the image a detector was given: origin at the top left, rows top first.
struct PixelRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// A point in pixels of the image it was found in.
struct PixelPoint {
  double x = 0;
  double y = 0;
};

// One thing a detector found: where, the detector's own raw score, and that score mapped to a
// 0..1 confidence by the detector's fixed mapping (documented beside each detector).
struct Detection {
  PixelRect rect;
  double score = 0;
  float confidence = 0;
};

using Detections = std::vector<Detection>;

}  // namespace korvel::platform
