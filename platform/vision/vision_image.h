#pragma once

#include <opencv2/core/mat.hpp>

#include <expected>
#include <string>

namespace korvel::platform {

// The 8-bit gray picture every detector works on. Accepts one channel (taken as luma), three
// channels (RGB) or four channels (RGBA), all 8-bit. Answers a view (no copy) for gray input.
[[nodiscard]] std::expected<cv::Mat, std::string> gray_image_for_vision(const cv::Mat& image);

}  // namespace korvel::platform
