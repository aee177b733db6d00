/*
 * Follows a four-cornered region through video frames by tracking four small patches inside it.
 * The constructor places the patches in the first frame and remembers their centres; each `track`
 * call finds the patches again, solves the homography from the remembered centres to the new ones
 * and applies it to the initial corners. A result that is uncertain or implausible leaves the last
 * accepted corners in place, so callers always get a quad along with the confidence.
 */
#include "preview/perspective_tracker.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace korvel::preview {
namespace {

constexpr double kTrustThreshold = 0.12;
// Fractions across and down the quad, in the corner order top left, top right, bottom right,
// bottom left. Patches sit inside the region rather than on its corners.
constexpr std::array<std::pair<double, double>, 4> kPatchSpots{
    {{0.24, 0.24}, {0.76, 0.24}, {0.76, 0.76}, {0.24, 0.76}}};

CornerQuad box_corners(const TrackingRect& box) {
  const double x = box.x;
  const double y = box.y;
  const double right = x + box.width;
  const double bottom = y + box.height;
  return {{{x, y}, {right, y}, {right, bottom}, {x, bottom}}};
}

// Bilinear: moves by s along the top and bottom edges, then by t between those two points. In a
// square from 0 to 100, s = t = 0.24 gives (24, 24).
TrackPoint inside_quad(const CornerQuad& q, double s, double t) {
  const TrackPoint top{q[0].x + s * (q[1].x - q[0].x), q[0].y + s * (q[1].y - q[0].y)};
  const TrackPoint bottom{q[3].x + s * (q[2].x - q[3].x), q[3].y + s * (q[2].y - q[3].y)};
  return {(1.0 - t) * top.x + t * bottom.x, (1.0 - t) * top.y + t * bottom.y};
}

std::uint32_t clamp_position(double value, std::uint32_t last) {
  const double rounded = std::round(value);
  // Written as a negation so that NaN also gives 0; converting NaN or a negative double to
  // unsigned is undefined.
  if (!(rounded > 0.0)) return 0;
  return static_cast<std::uint32_t>(std::min(rounded, static_cast<double>(last)));
}

struct Placement {
  TrackingRect box;
  TrackPoint centre;
};

std::array<Placement, 4> place_patches(const CornerQuad& corners, const TrackingRect& box, std::uint32_t width,
                                       std::uint32_t height) {
  const auto [pw, ph] = perspective_patch_size(box);
  std::array<Placement, 4> placed{};
  for (std::size_t i = 0; i < 4; ++i) {
    const TrackPoint spot = inside_quad(corners, kPatchSpots[i].first, kPatchSpots[i].second);
    const std::uint32_t x = clamp_position(spot.x - pw / 2.0, width > pw ? width - pw : 0);
    const std::uint32_t y = clamp_position(spot.y - ph / 2.0, height > ph ? height - ph : 0);
    // The centre is taken from the rounded, clamped position, not from `spot`. Near a frame edge
    // the two differ, and using `spot` would read as motion that never happened.
    placed[i] = {{x, y, pw, ph}, {x + pw / 2.0, y + ph / 2.0}};
  }
  return placed;
}

}  // namespace

// A quarter of the box, at least 6 and at most 18 by 16, but not larger than the box: 100 by 40
// gives 18 by 10, and a width of 4 stays 4.
std::pair<std::uint32_t, std::uint32_t> perspective_patch_size(const TrackingRect& box) noexcept {
  const std::uint32_t pw = std::min({box.width, std::max(box.width / 4, 6U), 18U});
  const std::uint32_t ph = std::min({box.height, std::max(box.height / 4, 6U), 16U});
  return {pw, ph};
}

// Each point pair gives two linear equations, eight for eight unknowns; the ninth coefficient is
// fixed at 1, as `project_point` assumes. Gauss-Jordan elimination with row pivoting leaves the
// solution in the last column.
std::optional<Homography> solve_homography(const CornerQuad& from, const CornerQuad& to, double min_pivot) {
  std::array<std::array<double, 9>, 8> m{};
  for (std::size_t i = 0; i < 4; ++i) {
    const double x = from[i].x;
    const double y = from[i].y;
    const double u = to[i].x;
    const double v = to[i].y;
    m[2 * i] = {x, y, 1.0, 0.0, 0.0, 0.0, -x * u, -y * u, u};
    m[2 * i + 1] = {0.0, 0.0, 0.0, x, y, 1.0, -x * v, -y * v, v};
  }
  for (std::size_t k = 0; k < 8; ++k) {
    std::size_t pivot = k;
    for (std::size_t r = k + 1; r < 8; ++r)
      if (std::fabs(m[r][k]) > std::fabs(m[pivot][k])) pivot = r;
    // A pivot that is too small means the points do not determine a stable mapping. The negated
    // test refuses NaN as well.
    if (!(std::fabs(m[pivot][k]) >= min_pivot)) return std::nullopt;
    std::swap(m[k], m[pivot]);
    const double divisor = m[k][k];
    for (std::size_t c = k; c < 9; ++c) m[k][c] /= divisor;
    for (std::size_t r = 0; r < 8; ++r) {
      if (r == k) continue;
      const double factor = m[r][k];
      if (factor == 0.0) continue;
      for (std::size_t c = k; c < 9; ++c) m[r][c] -= factor * m[k][c];
    }
  }
  Homography h{};
  for (std::size_t i = 0; i < 8; ++i) h[i] = m[i][8];
  return h;
}

TrackPoint project_point(const Homography& h, TrackPoint p) {
  const double d = h[6] * p.x + h[7] * p.y + 1.0;
  return {(h[0] * p.x + h[1] * p.y + h[2]) / d, (h[3] * p.x + h[4] * p.y + h[5]) / d};
}

// Accepts corners up to one frame size outside the frame on each side.
bool valid_perspective_corners(const CornerQuad& corners, double width, double height) {
  double twice_area = 0.0;
  for (std::size_t i = 0; i < 4; ++i) {
    const TrackPoint& p = corners[i];
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    if (p.x < -width || p.x > 2.0 * width || p.y < -height || p.y > 2.0 * height) return false;
    const TrackPoint& next = corners[(i + 1) % 4];
    twice_area += p.x * next.y - next.x * p.y;
  }
  // The shoelace sum is twice the area, so more than 10 square pixels are needed: a 4 by 4 square
  // (32) passes, a 3 by 3 one (18) does not. `fabs` admits either winding.
  return std::fabs(twice_area) > 20.0;
}

PerspectiveTracker::PerspectiveTracker(std::span<const std::uint8_t> frame, std::uint32_t width, std::uint32_t height,
                                       TrackingRect box, std::uint32_t search_radius,
                                       std::optional<CornerQuad> initial_corners)
    : initial_(initial_corners.value_or(box_corners(box))), current_(initial_) {
  const auto placed = place_patches(initial_, box, width, height);
  patches_.reserve(4);
  for (std::size_t i = 0; i < 4; ++i) {
    // Patch i and centre i must stay paired, because `track` matches them by index.
    patches_.emplace_back(frame, width, placed[i].box, search_radius, false, false);
    centres_[i] = placed[i].centre;
  }
}

PerspectiveTrackAnswer PerspectiveTracker::track(std::span<const std::uint8_t> frame, std::uint32_t width,
                                                 std::uint32_t height) {
  CornerQuad now{};
  double confidence = 1.0;
  for (std::size_t i = 0; i < 4; ++i) {
    const TemplateTrackAnswer answer = patches_[i].track(frame, width, height);
    now[i] = {answer.box.x + answer.box.width / 2.0, answer.box.y + answer.box.height / 2.0};
    // The weakest patch decides, since one misplaced point bends the whole homography. NaN is left
    // out of the minimum.
    if (!std::isnan(answer.confidence)) confidence = std::min(confidence, answer.confidence);
  }
  if (const auto h = solve_homography(centres_, now)) {
    const bool finite = std::all_of(h->begin(), h->end(), [](double v) { return std::isfinite(v); });
    if (finite && confidence >= kTrustThreshold) {
      CornerQuad projected{};
      // Projects the initial corners, not the current ones, because the homography starts at the
      // first frame's centres. Using `current_` would apply the motion twice.
      for (std::size_t i = 0; i < 4; ++i) projected[i] = project_point(*h, initial_[i]);
      if (valid_perspective_corners(projected, width, height)) current_ = projected;
    }
  }
  return {current_, confidence};
}

}  // namespace korvel::preview
