/*
 * Finds people with OpenCV's HOG descriptor and turns its margins into confidences. `create`
 * checks the options and loads the built-in SVM into the descriptor; `detect` then only reads that
 * state, so it can be const. Bad pictures and OpenCV exceptions come back as error strings, while
 * a picture too small to hold a person is a success with no detections.
 */
#include "platform/vision/people_detector.h"

#include "platform/vision/vision_image.h"

#include <fmt/format.h>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cmath>
#include <exception>

namespace korvel::platform {

// The same curve as for faces but centred on a margin of 1: a margin of 0.5 gives 1 / (1 + e^1.5),
// about 0.18.
float people_confidence(double margin) noexcept {
  return static_cast<float>(1.0 / (1.0 + std::exp(-3.0 * (margin - 1.0))));
}

struct PeopleDetector::Impl {
  PeopleDetectorOptions options;
  cv::HOGDescriptor hog;
};

PeopleDetector::PeopleDetector(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PeopleDetector::PeopleDetector(PeopleDetector&&) noexcept = default;
PeopleDetector& PeopleDetector::operator=(PeopleDetector&&) noexcept = default;
PeopleDetector::~PeopleDetector() = default;

std::expected<PeopleDetector, std::string> PeopleDetector::create(PeopleDetectorOptions options) {
  // The negated test also refuses NaN. A step of 1 would never shrink the picture from one pyramid
  // level to the next.
  if (!(options.scale_step > 1.0 && options.scale_step <= 2.0))
    return std::unexpected(
        fmt::format("people detector: scale step must be above 1 and at most 2, not {}", options.scale_step));
  try {
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    // The default descriptor's 64 x 128 window matches this SVM; another window size would not fit
    // its number of coefficients.
    impl->hog.setSVMDetector(cv::HOGDescriptor::getDefaultPeopleDetector());
    return PeopleDetector(std::move(impl));
  } catch (const std::exception& error) {
    return std::unexpected(fmt::format("people detector could not be created: {}", error.what()));
  }
}

std::expected<Detections, std::string> PeopleDetector::detect(const cv::Mat& image) const {
  auto gray = gray_image_for_vision(image);
  if (!gray) return std::unexpected("people detection: " + gray.error());
  const cv::Size window = impl_->hog.winSize;
  // The window must fit at the picture's own size, so 64 x 127 pixels already gives an empty
  // result.
  if (gray->cols < window.width || gray->rows < window.height) return Detections{};
  try {
    std::vector<cv::Rect> found;
    std::vector<double> margins;
    // The window moves 8 pixels at a time, with no padding round the picture. The last argument is
    // the grouping threshold: overlapping hits are merged, and those with too few neighbours are
    // dropped.
    impl_->hog.detectMultiScale(*gray, found, margins, impl_->options.margin_threshold, cv::Size(8, 8), cv::Size(0, 0),
                                impl_->options.scale_step, 2.0);
    Detections out;
    out.reserve(found.size());
    for (size_t i = 0; i < found.size(); ++i) {
      // Should a margin be absent, the threshold stands in as the lowest value a kept hit can
      // have.
      const double margin = i < margins.size() ? margins[i] : impl_->options.margin_threshold;
      out.push_back({{static_cast<double>(found[i].x), static_cast<double>(found[i].y),
                      static_cast<double>(found[i].width), static_cast<double>(found[i].height)},
                     margin,
                     people_confidence(margin)});
    }
    std::stable_sort(out.begin(), out.end(), [](const Detection& a, const Detection& b) { return a.score > b.score; });
    return out;
  } catch (const std::exception& error) {
    return std::unexpected(fmt::format("people detection failed: {}", error.what()));
  }
}

}  // namespace korvel::platform
