/*
 * Computes a small saliency map from the picture's spectrum and cuts it into scored rectangles.
 * `spectral_residual_saliency` shrinks the gray picture, transforms it, keeps the residual
 * amplitude with the original phase, transforms back and divides by the peak. `salient_regions`
 * runs that first, thresholds the map against its own mean, labels connected cells and scales
 * their boxes up to picture pixels. An all-zero map is the signal for "nothing salient" between
 * the two.
 */
#include "platform/vision/saliency.h"

#include "platform/vision/vision_image.h"

#include <fmt/format.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <exception>

namespace korvel::platform {
namespace {

// Below this standard deviation (in 8-bit levels) a picture counts as flat: its spectrum is all
// in the DC term and the residual would only amplify rounding noise.
constexpr double kFlatDeviation = 0.5;

// Relative to the mean spectral amplitude.
constexpr double kAmplitudeFloor = 0.05;

// Keeps the aspect ratio: 640 x 480 with a longer side of 64 gives 64 x 48. The minimum of 1
// matters for very thin pictures: 2000 x 10 would otherwise round to 64 x 0.
cv::Size map_size_for(const cv::Mat& image, int longer_side) {
  const double scale = static_cast<double>(longer_side) / std::max(image.cols, image.rows);
  return {std::max(1, static_cast<int>(std::lround(image.cols * scale))),
          std::max(1, static_cast<int>(std::lround(image.rows * scale)))};
}

}  // namespace

std::expected<cv::Mat, std::string> spectral_residual_saliency(const cv::Mat& image, const SaliencyOptions& options) {
  if (options.map_size < 8 || options.map_size > 1024)
    return std::unexpected(fmt::format("saliency: map size must be 8..1024, not {}", options.map_size));
  auto gray = gray_image_for_vision(image);
  if (!gray) return std::unexpected("saliency: " + gray.error());
  try {
    const cv::Size size = map_size_for(*gray, options.map_size);
    cv::Mat small;
    cv::resize(*gray, small, size, 0, 0, cv::INTER_AREA);
    cv::Mat level;
    small.convertTo(level, CV_32F, 1.0 / 255.0);

    cv::Scalar mean, deviation;
    // Measured on the 8-bit `small`, not on `level`, because the flatness limit is in 8-bit
    // levels.
    cv::meanStdDev(small, mean, deviation);
    if (deviation[0] < kFlatDeviation) return cv::Mat(cv::Mat::zeros(size, CV_32F));

    cv::Mat spectrum;
    cv::dft(level, spectrum, cv::DFT_COMPLEX_OUTPUT);
    cv::Mat parts[2];
    cv::split(spectrum, parts);
    cv::Mat amplitude, phase;
    cv::cartToPolar(parts[0], parts[1], amplitude, phase);

    // A floor under the amplitude keeps exact spectral zeros (clean synthetic pictures have them)
    // from dominating the residual.
    cv::Mat log_amplitude;
    // The floor is a share of the mean, so scaling all amplitudes adds the same constant to the
    // log and to its local average, and the residual is unchanged. It also keeps log away from
    // zero.
    cv::log(amplitude + kAmplitudeFloor * cv::mean(amplitude)[0], log_amplitude);
    cv::Mat averaged;
    cv::blur(log_amplitude, averaged, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    cv::Mat residual_amplitude;
    // Subtracting logs divides amplitudes: a frequency twice as strong as its neighbourhood's
    // geometric mean gets 2, and one that matches it gets 1.
    cv::exp(log_amplitude - averaged, residual_amplitude);

    cv::polarToCart(residual_amplitude, phase, parts[0], parts[1]);
    cv::merge(parts, 2, spectrum);
    cv::Mat back;
    cv::idft(spectrum, back, cv::DFT_COMPLEX_OUTPUT | cv::DFT_SCALE);
    cv::split(back, parts);
    cv::Mat saliency;
    cv::magnitude(parts[0], parts[1], saliency);
    saliency = saliency.mul(saliency);
    cv::GaussianBlur(saliency, saliency, cv::Size(0, 0), options.blur_sigma, options.blur_sigma, cv::BORDER_REPLICATE);

    double low = 0, high = 0;
    cv::minMaxLoc(saliency, &low, &high);
    // Guards the division by `high` below; the negated test catches NaN as well as zero.
    if (!(high > 0) || !std::isfinite(high)) return cv::Mat(cv::Mat::zeros(size, CV_32F));
    saliency.convertTo(saliency, CV_32F, 1.0 / high);
    return saliency;
  } catch (const std::exception& error) {
    return std::unexpected(fmt::format("saliency failed: {}", error.what()));
  }
}

std::expected<Detections, std::string> salient_regions(const cv::Mat& image, const SaliencyOptions& options) {
  auto map = spectral_residual_saliency(image, options);
  if (!map) return std::unexpected(map.error());
  try {
    const double mean = cv::mean(*map)[0];
    // With a mean of 0 the threshold would be 0 too, and every cell would pass as one region
    // covering the picture.
    if (!(mean > 0)) return Detections{};
    // The map peaks at 1, so a mean of 0.1 and a factor of 3 keep cells from 0.3 up, and a product
    // above 1 keeps none.
    const cv::Mat mask = *map >= options.mean_factor * mean;
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids, 8, CV_32S);

    // One total per label, background included, so labels index it directly. The label image and
    // the map have the same size.
    std::vector<double> sums(static_cast<size_t>(count), 0.0);
    for (int row = 0; row < labels.rows; ++row) {
      const int* label = labels.ptr<int>(row);
      const float* value = map->ptr<float>(row);
      for (int col = 0; col < labels.cols; ++col) sums[static_cast<size_t>(label[col])] += value[col];
    }

    // Picture pixels per map cell: a 640-pixel width over 64 cells gives 10, so a box at column
    // 12, 5 cells wide, becomes x = 120, width 50. The two axes are kept apart because rounding
    // the map size can make them differ.
    const double cell_w = static_cast<double>(image.cols) / map->cols;
    const double cell_h = static_cast<double>(image.rows) / map->rows;
    const double min_cells = options.min_area_fraction * map->total();
    Detections out;
    for (int id = 1; id < count; ++id) {  // 0 is the background
      const int area = stats.at<int>(id, cv::CC_STAT_AREA);
      // On a 64 x 48 map a fraction of 0.002 is 6.144 cells, so an area of 6 is dropped and one of
      // 7 stays.
      if (area < min_cells || area <= 0) continue;
      const double strength = sums[static_cast<size_t>(id)] / area;
      out.push_back({{stats.at<int>(id, cv::CC_STAT_LEFT) * cell_w, stats.at<int>(id, cv::CC_STAT_TOP) * cell_h,
                      stats.at<int>(id, cv::CC_STAT_WIDTH) * cell_w, stats.at<int>(id, cv::CC_STAT_HEIGHT) * cell_h},
                     strength,
                     static_cast<float>(strength)});
    }
    std::stable_sort(out.begin(), out.end(), [](const Detection& a, const Detection& b) { return a.score > b.score; });
    // Must follow the sort, so that the cut removes the weakest regions.
    if (out.size() > options.max_regions) out.resize(options.max_regions);
    return out;
  } catch (const std::exception& error) {
    return std::unexpected(fmt::format("salient regions failed: {}", error.what()));
  }
}

}  // namespace korvel::platform
