/*
 * Reduces each luma plane to a small grid of brightness means and scores how far it differs from
 * the previous frame's grid to find shot cuts. step calls luma_grid, compares, then keeps the new
 * grid and difference for the next call, so frames must come in the order they are shown. The
 * first usable frame only fills that state and is never a cut.
 */
#include "tools/framescout/shot_cut_detection.h"

#include <algorithm>
#include <cmath>

namespace korvel::framescout {
namespace {

// Full-range value of each limited-range luma byte: (v - 16) * 255 / 219, rounded, held in 0..255.
constexpr std::array<std::uint8_t, 256> make_full_range_table() {
  std::array<std::uint8_t, 256> table{};
  for (int v = 0; v < 256; ++v) {
    const int scaled = ((v - 16) * 255 * 2 + 219) / (219 * 2);  // rounds half up for v >= 16
    table[static_cast<size_t>(v)] = static_cast<std::uint8_t>(v < 16 ? 0 : std::min(scaled, 255));
  }
  return table;
}
constexpr std::array<std::uint8_t, 256> kFullRange = make_full_range_table();

}  // namespace

std::optional<LumaGrid> luma_grid(const LumaPlane& plane) {
  if (plane.base == nullptr || plane.width <= 0 || plane.height <= 0) return std::nullopt;
  const long w = plane.width;
  const long h = plane.height;
  // A quarter of a cell in whole pixels: at width 320, qx is 1, and cell 1 (pixels 5 to 9) reads
  // columns 6 and 8.
  const long qx = w / (4 * kGridWidth);
  const long qy = h / (4 * kGridHeight);
  auto byte_at = [&](long y, long x) -> int {
    const std::uint8_t v = plane.base[y * plane.bytes_per_row + x];
    return plane.limited_range ? kFullRange[v] : v;
  };
  LumaGrid grid{};
  for (long i = 0; i < kGridHeight; ++i) {
    const long y0 = std::min(qy + (2 * i * h) / (2 * kGridHeight), h - 1);
    const long y1 = std::min(qy + ((2 * i + 1) * h) / (2 * kGridHeight), h - 1);
    for (long j = 0; j < kGridWidth; ++j) {
      const long x0 = std::min(qx + (2 * j * w) / (2 * kGridWidth), w - 1);
      const long x1 = std::min(qx + ((2 * j + 1) * w) / (2 * kGridWidth), w - 1);
      const int sum = byte_at(y0, x0) + byte_at(y0, x1) + byte_at(y1, x0) + byte_at(y1, x1);
      grid[static_cast<size_t>(i * kGridWidth + j)] = sum / 4.0;
    }
  }
  return grid;
}

std::optional<Cut> ShotCutDetector::step(const LumaPlane& plane, double t) {
  const auto grid = luma_grid(plane);
  if (!grid) return std::nullopt;
  if (!previous_grid_) {
    previous_grid_ = grid;
    return std::nullopt;
  }
  double sum = 0;
  for (size_t k = 0; k < grid->size(); ++k) sum += std::fabs((*grid)[k] - (*previous_grid_)[k]);
  const double mafd = sum / static_cast<double>(grid->size()) * 100.0 / 255.0;
  // A lone jump scores high and steady motion does not: differences 0 then 100 give 100, while 12
  // then 12 give 0. The still frame after a cut has difference 0, so the minimum keeps it from
  // counting as a second cut.
  const double score = std::min(mafd, std::fabs(mafd - previous_mafd_));
  std::optional<Cut> cut;
  if (score >= threshold_) cut = Cut{std::max(t, 0.0), std::round(score * 1000.0) / 1000.0};
  previous_mafd_ = mafd;
  previous_grid_ = grid;
  return cut;
}

}  // namespace korvel::framescout
