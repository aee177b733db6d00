/*
 * Reduces an 8-bit picture of one, three or four channels to a single gray channel and reports
 * refusals and OpenCV exceptions as text.
 */
#include "platform/vision/vision_image.h"

#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

namespace korvel::platform {

std::expected<cv::Mat, std::string> gray_image_for_vision(const cv::Mat& image) {
  if (image.empty() || image.dims != 2) return std::unexpected("image is empty");
  if (image.depth() != CV_8U) return std::unexpected(fmt::format("image is not 8-bit: depth {}", image.depth()));
  try {
    switch (image.channels()) {
      case 1:
        // The result shares its pixels with `image`, so writing into it would change the caller's
        // picture; the converted cases below own theirs.
        return image;
      case 3: {
        cv::Mat gray;
        cv::cvtColor(image, gray, cv::COLOR_RGB2GRAY);
        return gray;
      }
      case 4: {
        cv::Mat gray;
        cv::cvtColor(image, gray, cv::COLOR_RGBA2GRAY);
        return gray;
      }
      default:
        return std::unexpected(fmt::format("image has an unsupported channel count: {}", image.channels()));
    }
  } catch (const std::exception& error) {
    return std::unexpected(fmt::format("failed to convert image to gray: {}", error.what()));
  }
}

}  // namespace korvel::platform
