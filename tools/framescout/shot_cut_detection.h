#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace korvel::framescout {

inline constexpr int kGridWidth = 64;
inline constexpr int kGridHeight = 36;
using LumaGrid = std::array<double, kGridWidth * kGridHeight>;

// An 8-bit luma plane as the decoder stored it (rows top first, `bytes_per_row` apart). Limited
// range (16..235) planes are stretched to full range byte by byte before they are measured.
struct LumaPlane {
  const std::uint8_t* base = nullptr;
  int width = 0;
  int height = 0;
  std::ptrdiff_t bytes_per_row = 0;
  bool limited_range = false;
};

// The 64 x 36 grid of a plane: each cell is the mean of four bytes near the quarter and
// three-quarter points of the cell, on the 0..255 full-range scale (a multiple of 0.25). Nothing
// when the plane has no memory or no pixels.
[[nodiscard]] std::optional<LumaGrid> luma_grid(const LumaPlane& plane);

// One detected cut: the first frame of a new shot.
struct Cut {
  double t = 0;      // seconds from the start of the stretch, never negative
  double score = 0;  // rounded to three decimals
};

// Finds shot cuts frame by frame: a frame is a cut when the smaller of its mean absolute grid
// difference to the previous frame (percent of full scale) and the change of that difference over
// the previous frame's difference reaches the threshold. One per run; one thread.
class ShotCutDetector {
 public:
  explicit ShotCutDetector(double threshold) noexcept : threshold_(threshold) {}

  // Examines the next frame at `t` seconds from the start of the stretch. A plane without memory
  // is passed over and leaves the state as it was.
  [[nodiscard]] std::optional<Cut> step(const LumaPlane& plane, double t);

 private:
  double threshold_;
  std::optional<LumaGrid> previous_grid_;
  double previous_mafd_ = 0;
};

}  // namespace korvel::framescout
