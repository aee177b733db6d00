#pragma once

#include "platform/vision/vision_types.h"

#include <opencv2/core/mat.hpp>

#include <expected>
#include <memory>
#include <string>

namespace korvel::platform {

// Whole standing or walking people in a still picture, found by OpenCV's HOG people detector (its
// linear SVM is built into the library; no model file). Its window is 64 x 128 pixels: people
// shorter than about 100 pixels are missed, so give it a picture large enough.
//
// Confidence: c = 1 / (1 + exp(-3 * (m - 1))), where m is the SVM margin OpenCV reports for the
// detection. The detector keeps detections with m >= `margin_threshold` (default 0, giving
// c >= 0.05); m = 1 gives 0.5, m = 1.5 gives 0.82, m = 2 gives 0.95. On pedestrian footage whole
// people standing clear score m of 1.2 to 4 and the usual false detections (boxes spanning
// several people, upright clutter) 0.4 to 1, so a caller that drops confidences below about 0.2
// loses mostly false ones.
//
// `detect` is const and may run on several threads at once (OpenCV also spreads one call over its
// own worker threads).
struct PeopleDetectorOptions {
  double margin_threshold = 0.0;
  double scale_step = 1.05;  // ratio between the sizes of the picture pyramid
};

[[nodiscard]] float people_confidence(double margin) noexcept;

class PeopleDetector {
 public:
  [[nodiscard]] static std::expected<PeopleDetector, std::string> create(PeopleDetectorOptions options = {});

  PeopleDetector(PeopleDetector&&) noexcept;
  PeopleDetector& operator=(PeopleDetector&&) noexcept;
  ~PeopleDetector();

  // People in an 8-bit picture (gray, RGB or RGBA), in pixels of that picture, strongest first.
  [[nodiscard]] std::expected<Detections, std::string> detect(const cv::Mat& image) const;

 private:
  struct Impl;
  explicit PeopleDetector(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvel::platform
