#pragma once

#include "platform/vision/vision_types.h"

#include <opencv2/core/mat.hpp>

#include <cstddef>
#include <expected>
#include <string>

namespace korvel::platform {

// Where the eye is drawn in a still picture, by the spectral residual of its log amplitude
// spectrum: the picture is shrunk to a small map, the part of its log spectrum that a local
// average of the spectrum does not predict is kept with the original phase and turned back into
// an image, whose squared magnitude, blurred, is the saliency. No model file.
//
// Regions: the map cells at or above `mean_factor` times the map's mean, in connected areas
// (8-connected); each area's bounding rectangle is a region. Confidence = the mean of the
// normalised map (0..1, 1 at the most salient cell) over the area's cells, so compact strong
// regions score high and faint spread ones low. A flat picture has no regions.
struct SaliencyOptions {
  int map_size = 64;        // longer side of the saliency map, in cells
  double blur_sigma = 2.5;  // in cells
  double mean_factor = 3.0;
  double min_area_fraction = 0.002;  // smaller areas are dropped
  std::size_t max_regions = 5;       // the strongest are kept
};

// The saliency map of an 8-bit picture (gray, RGB or RGBA): 32-bit float, 0..1, `map_size` cells
// on its longer side. All zero for a flat picture. Any thread may call it.
[[nodiscard]] std::expected<cv::Mat, std::string> spectral_residual_saliency(const cv::Mat& image,
                                                                             const SaliencyOptions& options = {});

// Salient regions of an 8-bit picture, in pixels of that picture, strongest first. Any thread may
// call it.
[[nodiscard]] std::expected<Detections, std::string> salient_regions(const cv::Mat& image,
                                                                     const SaliencyOptions& options = {});

}  // namespace korvel::platform
