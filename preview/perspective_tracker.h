#pragma once

#include "preview/template_tracker.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// Follows a planar quadrilateral (a sign, a screen, a wall) through the frames of a tracking run:
// four small patches inside it are followed by template trackers, a plane projection is fitted from
// their first positions to their current ones, and the first frame's corners move with it.
namespace korvel::preview {

struct TrackPoint {
  double x = 0.0;
  double y = 0.0;
};

// Four corners in the order top-left, top-right, bottom-right, bottom-left.
using CornerQuad = std::array<TrackPoint, 4>;

// The eight coefficients h1..h8 of a plane projection whose last coefficient is 1:
// x' = (h1 x + h2 y + h3) / d, y' = (h4 x + h5 y + h6) / d, d = h7 x + h8 y + 1.
using Homography = std::array<double, 8>;

// The projection that maps four points onto four others, by Gauss–Jordan elimination with partial
// pivoting; nothing when a pivot is smaller than `min_pivot` in magnitude.
[[nodiscard]] std::optional<Homography> solve_homography(const CornerQuad& from, const CornerQuad& to,
                                                         double min_pivot = 1e-9);
[[nodiscard]] TrackPoint project_point(const Homography& h, TrackPoint point);

// Corners that can stand for a plane in a frame of width × height: finite, within −W..2W and
// −H..2H, enclosing more than 10 square pixels (shoelace sum above 20 in magnitude).
[[nodiscard]] bool valid_perspective_corners(const CornerQuad& corners, double width, double height);

struct PerspectiveTrackAnswer {
  CornerQuad corners;
  double confidence = 0.0;
};

// The plane being followed; owned by the run's thread.
class PerspectiveTracker {
 public:
  // `box` frames the plane on the first frame (it sizes the patches); the corners are
  // `initial_corners` when given (pixels), else the box's own corners.
  PerspectiveTracker(std::span<const std::uint8_t> frame, std::uint32_t width, std::uint32_t height, TrackingRect box,
                     std::uint32_t search_radius, std::optional<CornerQuad> initial_corners);

  [[nodiscard]] PerspectiveTrackAnswer track(std::span<const std::uint8_t> frame, std::uint32_t width,
                                             std::uint32_t height);

  [[nodiscard]] const CornerQuad& corners() const noexcept { return current_; }
  [[nodiscard]] const CornerQuad& patch_centres() const noexcept { return centres_; }
  [[nodiscard]] TrackingRect patch(std::size_t index) const noexcept { return patches_[index].box(); }

 private:
  std::vector<TemplateTracker> patches_;  // top-left, top-right, bottom-right, bottom-left
  CornerQuad centres_{};
  CornerQuad initial_{};
  CornerQuad current_{};
};

// Patch size for a plane framed by `box`: a quarter of each side, at least 6, at most 18 × 16 and
// never larger than the box.
[[nodiscard]] std::pair<std::uint32_t, std::uint32_t> perspective_patch_size(const TrackingRect& box) noexcept;

}  // namespace korvel::preview
