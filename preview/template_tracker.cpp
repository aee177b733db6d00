/*
 * Follows a gray patch through successive frames by comparing a stored template with many
 * placements of it and keeping the one with the lowest mean difference. Each frame goes through a
 * chain of narrowing searches: coarse position, fine position, coarse and fine scale and turn,
 * then position once more. Each stage starts from the winner of the one before. The last score and
 * the template's contrast give a confidence, and only a confident match changes the stored box,
 * pose and template. Frames must therefore be passed in order, as each search is centred on the
 * last trusted result.
 */
#include "preview/template_tracker.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>

namespace korvel::preview {
namespace {

// The fine reach must cover the gaps of the coarse grid: with positions 3 apart no skipped one is
// more than 2 from a tried neighbour, and a reach of 3 takes them all in.
constexpr std::uint32_t kCoarseSpacing = 3;
constexpr std::uint32_t kFineReach = 3;
constexpr std::uint32_t kFineStep = 4;
constexpr std::uint32_t kFinalReach = 2;
constexpr std::uint32_t kFinalStep = 3;
constexpr double kMinScale = 0.35;
constexpr double kMaxScale = 3.0;
// The middle entry of each table must stay neutral (factor 1.0, turn 0.0), since track picks it by
// index when scale or rotation is not being followed.
constexpr double kCoarseScales[] = {0.94, 0.97, 1.0, 1.03, 1.06};
constexpr double kCoarseTurns[] = {-6.0, -3.0, 0.0, 3.0, 6.0};
constexpr double kFineScales[] = {0.985, 1.0, 1.015};
constexpr double kFineTurns[] = {-1.25, 0.0, 1.25};
constexpr double kOutside = 255.0;
constexpr double kTextureDivisor = 30.0;
constexpr double kTextureFloor = 0.2;
constexpr double kScoreDivisor = 72.0;
constexpr double kTrustThreshold = 0.12;
// The two weights add up to 1, so blending does not brighten or darken the template. After 20
// trusted frames about half of the first pattern is left (0.965 to the power of 20 is about 0.49).
constexpr float kKeep = 0.965F;
constexpr float kTake = 0.035F;

// The centre of a row of pixels counted from 0: a side of 5 gives 2.0, a side of 4 gives 1.5. A
// side of 0 is caught so the centre does not become -0.5.
double half_side(std::uint32_t side) { return side == 0 ? 0.0 : (static_cast<double>(side) - 1.0) / 2.0; }

// The best candidate of one search stage: the first of equal scores wins.
struct Best {
  // Starting at infinity lets the first finite candidate win. A stage that is offered nothing
  // keeps its starting placement and an infinite score.
  double score = std::numeric_limits<double>::infinity();
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  double scale = 1.0;
  double rotation = 0.0;

  void offer(double candidate, std::uint32_t cx, std::uint32_t cy, double cs, double cr) {
    if (candidate < score) {
      score = candidate;
      x = cx;
      y = cy;
      scale = cs;
      rotation = cr;
    }
  }
};

double clamp_scale(double scale) { return std::clamp(scale, kMinScale, kMaxScale); }

// The contrast of the template as a weight from 0.2 to 1: a standard deviation of 15 gives 0.5,
// and 30 or more gives 1. A flat patch matches almost anywhere, so even a perfect score then
// yields a confidence of only 0.2.
double texture_of(std::span<const float> patch) {
  if (patch.empty()) return kTextureFloor;
  double sum = 0.0;
  for (float value : patch) sum += value;
  const double mean = sum / static_cast<double>(patch.size());
  double squares = 0.0;
  for (float value : patch) squares += (value - mean) * (value - mean);
  const double deviation = std::sqrt(squares / static_cast<double>(patch.size()));
  return std::clamp(deviation / kTextureDivisor, kTextureFloor, 1.0);
}

// Where template pixels land in the frame for one placement of the patch: its top-left corner,
// scale and turn about its centre.
struct Placement {
  // The members a and b are the offsets from the patch's corner to its centre. They do not change
  // with the scale, so x + a, y + b stays the fixed point of scaling and turning.
  double a, b, x, y, scale, cos_r, sin_r, right, bottom;
  std::size_t stride, length;

  Placement(std::uint32_t width, std::uint32_t height, double px, double py, double s, double degrees,
            std::uint32_t frame_width, std::uint32_t frame_height, std::size_t frame_length)
      : a(half_side(width)),
        b(half_side(height)),
        x(px),
        y(py),
        scale(s),
        cos_r(std::cos(degrees * std::numbers::pi / 180.0)),
        sin_r(std::sin(degrees * std::numbers::pi / 180.0)),
        right(static_cast<double>(frame_width) - 1.0),
        bottom(static_cast<double>(frame_height) - 1.0),
        stride(frame_width),
        length(frame_length) {}

  // The frame position of template pixel (u, v) and the index of the frame pixel at its top-left
  // when the four pixels around it lie in the frame.
  struct Spot {
    double fx, fy;
    std::size_t at;
  };
  [[nodiscard]] std::optional<Spot> spot(std::uint32_t u, std::uint32_t v) const {
    const double du = static_cast<double>(u) - a;
    const double dv = static_cast<double>(v) - b;
    // Because y grows downwards, a positive turn is clockwise: at 90 degrees a pixel one to the
    // right of the centre (du 1, dv 0) lands one below it.
    const double fx = x + a + scale * (cos_r * du - sin_r * dv);
    const double fy = y + b + scale * (sin_r * du + cos_r * dv);
    // The last column and row are refused as well, because interpolation also reads the pixel to
    // the right and the one below. In a frame 10 wide, fx 8.5 passes and 9.0 does not. The test
    // also has to precede the casts, as a negative or non-finite value cannot be converted to an
    // index.
    if (!std::isfinite(fx) || !std::isfinite(fy) || fx < 0.0 || fy < 0.0 || fx >= right || fy >= bottom)
      return std::nullopt;
    const std::size_t at = static_cast<std::size_t>(std::floor(fy)) * stride + static_cast<std::size_t>(std::floor(fx));
    // Checks the lower right of the four pixels against the real buffer, which may be shorter than
    // width times height.
    if (at + stride + 1 >= length) return std::nullopt;
    return Spot{fx, fy, at};
  }
};

}  // namespace

double transformed_template_score(std::span<const float> patch, std::span<const std::uint8_t> frame,
                                  std::uint32_t frame_width, std::uint32_t frame_height, double x, double y,
                                  double scale, double rotation, std::uint32_t width, std::uint32_t height,
                                  std::uint32_t step) {
  if (width == 0 || height == 0 || patch.empty()) return 0.0;
  // A step of 0 would never advance the loops.
  step = std::max(step, 1U);
  const Placement placement(width, height, x, y, scale, rotation, frame_width, frame_height, frame.size());
  const std::size_t stride = frame_width;
  double total = 0.0;
  std::size_t samples = 0;
  for (std::uint32_t v = 0; v < height; v += step) {
    for (std::uint32_t u = 0; u < width; u += step) {
      // Samples outside the frame count towards the mean too, so leaving the frame is costly: 10
      // outside out of 100, with a perfect match elsewhere, score 25.5.
      ++samples;
      const auto spot = placement.spot(u, v);
      if (!spot) {
        total += kOutside;
        continue;
      }
      const double tx = spot->fx - std::floor(spot->fx);
      const double ty = spot->fy - std::floor(spot->fy);
      const double p00 = frame[spot->at];
      const double p10 = frame[spot->at + 1];
      const double p01 = frame[spot->at + stride];
      const double p11 = frame[spot->at + stride + 1];
      // Bilinear mix of the four pixels: with ty 0 and tx 0.25, neighbours of 100 and 200 give
      // 125.
      const double value = (1.0 - ty) * ((1.0 - tx) * p00 + tx * p10) + ty * ((1.0 - tx) * p01 + tx * p11);
      total += std::fabs(static_cast<double>(patch[static_cast<std::size_t>(v) * width + u]) - value);
    }
  }
  return total / static_cast<double>(std::max<std::size_t>(samples, 1));
}

// For a box at x 100, 40 wide, with radius 20 in a frame 130 wide, x runs from 80 to 90: the right
// edge allows no more than 130 - 40. A box larger than the frame gets 0 as its last position
// instead of a wrapped unsigned difference.
SearchWindow search_window(const TrackingRect& box, std::uint32_t radius, std::uint32_t frame_width,
                           std::uint32_t frame_height) noexcept {
  const std::uint32_t last_x = box.width > frame_width ? 0 : frame_width - box.width;
  const std::uint32_t last_y = box.height > frame_height ? 0 : frame_height - box.height;
  SearchWindow window;
  window.x_min = box.x > radius ? box.x - radius : 0;
  window.y_min = box.y > radius ? box.y - radius : 0;
  // Added in 64 bits so that a very large radius cannot wrap round to a small maximum.
  window.x_max = static_cast<std::uint32_t>(std::min<std::uint64_t>(last_x, std::uint64_t{box.x} + radius));
  window.y_max = static_cast<std::uint32_t>(std::min<std::uint64_t>(last_y, std::uint64_t{box.y} + radius));
  return window;
}

TemplateTracker::TemplateTracker(std::span<const std::uint8_t> frame, std::size_t stride, TrackingRect box,
                                 std::uint32_t search_radius, bool track_scale, bool track_rotation)
    : patch_(static_cast<std::size_t>(box.width) * box.height),
      box_(box),
      radius_(search_radius),
      track_scale_(track_scale),
      track_rotation_(track_rotation) {
  for (std::uint32_t v = 0; v < box.height; ++v) {
    for (std::uint32_t u = 0; u < box.width; ++u) {
      const std::size_t at = (static_cast<std::size_t>(box.y) + v) * stride + box.x + u;
      patch_[static_cast<std::size_t>(v) * box.width + u] = at < frame.size() ? static_cast<float>(frame[at]) : 0.0F;
    }
  }
}

TemplateTrackAnswer TemplateTracker::track(std::span<const std::uint8_t> frame, std::uint32_t width,
                                           std::uint32_t height) {
  const std::uint32_t w = box_.width;
  const std::uint32_t h = box_.height;
  const SearchWindow window = search_window(box_, radius_, width, height);
  auto score = [&](std::uint32_t x, std::uint32_t y, double scale, double rotation, std::uint32_t step) {
    return transformed_template_score(patch_, frame, width, height, x, y, scale, rotation, w, h, step);
  };
  auto search_positions = [&](Best& best, std::uint32_t cx, std::uint32_t cy, std::uint32_t reach,
                              std::uint32_t spacing, double scale, double rotation, std::uint32_t step) {
    const std::uint32_t y_from = std::max(window.y_min, cy > reach ? cy - reach : 0);
    const std::uint32_t y_to = std::min(window.y_max, cy + reach);
    const std::uint32_t x_from = std::max(window.x_min, cx > reach ? cx - reach : 0);
    const std::uint32_t x_to = std::min(window.x_max, cx + reach);
    for (std::uint32_t y = y_from; y <= y_to; y += spacing)
      for (std::uint32_t x = x_from; x <= x_to; x += spacing)
        best.offer(score(x, y, scale, rotation, step), x, y, scale, rotation);
  };

  // Coarse positions: every third position of the window, sparse sampling.
  const std::uint32_t coarse_step = static_cast<std::uint64_t>(w) * h > 12'000 ? 8 : 5;
  Best coarse{.x = box_.x, .y = box_.y, .scale = scale_, .rotation = rotation_};
  for (std::uint32_t y = window.y_min; y <= window.y_max; y += kCoarseSpacing)
    for (std::uint32_t x = window.x_min; x <= window.x_max; x += kCoarseSpacing)
      coarse.offer(score(x, y, scale_, rotation_, coarse_step), x, y, scale_, rotation_);

  // Every position around the coarse winner.
  Best fine{.x = coarse.x, .y = coarse.y, .scale = scale_, .rotation = rotation_};
  search_positions(fine, coarse.x, coarse.y, kFineReach, 1, scale_, rotation_, kFineStep);

  // Scale and turn at that position: coarse, then fine around the coarse winner.
  Best shape{.x = fine.x, .y = fine.y, .scale = scale_, .rotation = rotation_};
  // When scale or rotation is not followed, its span holds just the neutral entry, so the loop
  // runs once and changes nothing. With both followed, 25 combinations are tried.
  for (double factor :
       track_scale_ ? std::span<const double>(kCoarseScales) : std::span<const double>(&kCoarseScales[2], 1))
    for (double turn :
         track_rotation_ ? std::span<const double>(kCoarseTurns) : std::span<const double>(&kCoarseTurns[2], 1)) {
      const double scale = clamp_scale(scale_ * factor);
      const double rotation = rotation_ + turn;
      shape.offer(score(fine.x, fine.y, scale, rotation, kFineStep), fine.x, fine.y, scale, rotation);
    }
  Best shape_fine{.x = fine.x, .y = fine.y, .scale = shape.scale, .rotation = shape.rotation};
  for (double factor :
       track_scale_ ? std::span<const double>(kFineScales) : std::span<const double>(&kFineScales[1], 1))
    for (double turn :
         track_rotation_ ? std::span<const double>(kFineTurns) : std::span<const double>(&kFineTurns[1], 1)) {
      // Refines around the coarse winner. Together the two stages can follow a turn of up to 7.25
      // degrees (6 + 1.25) from one frame to the next; a faster one is out of reach.
      const double scale = clamp_scale(shape.scale * factor);
      const double rotation = shape.rotation + turn;
      shape_fine.offer(score(fine.x, fine.y, scale, rotation, kFinalStep), fine.x, fine.y, scale, rotation);
    }

  // The position again with the scale and turn found.
  Best last{.x = fine.x, .y = fine.y, .scale = shape_fine.scale, .rotation = shape_fine.rotation};
  search_positions(last, fine.x, fine.y, kFinalReach, 1, shape_fine.scale, shape_fine.rotation, kFinalStep);

  // A texture of 0.5 and a score of 18 give 0.5 × (1 - 18/72) = 0.375; a score of 72 or more gives
  // 0. With an empty search window the score is still infinite, which also clamps to 0.
  const double confidence = std::clamp(texture_of(patch_) * (1.0 - last.score / kScoreDivisor), 0.0, 1.0);
  // Below the threshold nothing stored changes, so the answer repeats the old box and pose with
  // the low confidence, and the next frame is searched around the same place.
  if (confidence >= kTrustThreshold) {
    box_.x = last.x;
    box_.y = last.y;
    scale_ = shape_fine.scale;
    // The stored turn stays within -180..180: one that passes 180 continues from -180.
    double rotation = shape_fine.rotation;
    while (rotation > 180.0) rotation -= 360.0;
    while (rotation < -180.0) rotation += 360.0;
    rotation_ = rotation;
    if (!track_scale_ && !track_rotation_) {
      // The template slowly takes on the patch's look, so lighting changes do not lose it.
      const Placement placement(w, h, box_.x, box_.y, scale_, rotation_, width, height, frame.size());
      for (std::uint32_t v = 0; v < h; ++v) {
        for (std::uint32_t u = 0; u < w; ++u) {
          const auto spot = placement.spot(u, v);
          // Template pixels that land outside the frame keep their old value.
          if (!spot) continue;
          const std::size_t at = spot->at;
          const float tx = static_cast<float>(spot->fx - std::floor(spot->fx));
          const float ty = static_cast<float>(spot->fy - std::floor(spot->fy));
          const float value = (1.0F - ty) * ((1.0F - tx) * frame[at] + tx * frame[at + 1]) +
                              ty * ((1.0F - tx) * frame[at + width] + tx * frame[at + width + 1]);
          float& cell = patch_[static_cast<std::size_t>(v) * w + u];
          // A cell of 100 over a frame value of 200 moves to 103.5.
          cell = kKeep * cell + kTake * value;
        }
      }
    }
  }
  return {box_, scale_, rotation_, confidence};
}

}  // namespace korvel::preview
