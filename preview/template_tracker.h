#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Follows one rectangular patch of an 8-bit gray frame from frame to frame: exhaustive template
// matching inside a search window around the last trusted position, optionally also searching a
// scale factor and a rotation of the patch. Frames are one byte of luma per pixel, rows top to
// bottom; coordinates are pixels with x to the right and y downwards.
namespace korvel::preview {

// A box in frame pixels: x, y is its top-left pixel.
struct TrackingRect {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  friend bool operator==(const TrackingRect&, const TrackingRect&) = default;
};

// What one tracked frame answers: the (possibly moved) box, the scale and rotation in degrees of
// the patch, and how far the match can be trusted (0..1).
struct TemplateTrackAnswer {
  TrackingRect box;
  double scale = 1.0;
  double rotation = 0.0;
  double confidence = 0.0;
};

// Mean absolute difference between a template and the frame under it, sampled every `step`-th
// template pixel in both directions, with the template placed at (x, y), scaled and turned
// (degrees, clockwise on screen) about its centre. Samples that fall outside the frame count 255.
// The frame's row stride is its width. Lower is better; an empty template scores 0.
[[nodiscard]] double transformed_template_score(std::span<const float> patch, std::span<const std::uint8_t> frame,
                                                std::uint32_t frame_width, std::uint32_t frame_height, double x,
                                                double y, double scale, double rotation, std::uint32_t width,
                                                std::uint32_t height, std::uint32_t step);

// One patch being followed. Created from the first frame of a run; each `track` call reads the next
// frame and moves the patch when the match is trusted. Owned by one thread.
class TemplateTracker {
 public:
  // Copies the box's pixels (rows `stride` bytes apart) as the template. The box must lie inside
  // the frame data; callers clamp it.
  TemplateTracker(std::span<const std::uint8_t> frame, std::size_t stride, TrackingRect box,
                  std::uint32_t search_radius, bool track_scale, bool track_rotation);

  // Finds the patch in a frame of `width` × `height` pixels (stride = width).
  [[nodiscard]] TemplateTrackAnswer track(std::span<const std::uint8_t> frame, std::uint32_t width,
                                          std::uint32_t height);

  // Continues from a known scale and rotation instead of the first frame's 1 and 0.
  void set_pose(double scale, double rotation) noexcept {
    scale_ = scale;
    rotation_ = rotation;
  }

  [[nodiscard]] const TrackingRect& box() const noexcept { return box_; }
  [[nodiscard]] double scale() const noexcept { return scale_; }
  [[nodiscard]] double rotation() const noexcept { return rotation_; }
  [[nodiscard]] std::span<const float> patch() const noexcept { return patch_; }

 private:
  std::vector<float> patch_;
  TrackingRect box_;
  std::uint32_t radius_;
  double scale_ = 1.0;
  double rotation_ = 0.0;
  bool track_scale_;
  bool track_rotation_;
};

// The top-left positions `track` may try for a box and radius in a frame, bounds inclusive; empty
// when a minimum passes its maximum.
struct SearchWindow {
  std::uint32_t x_min = 0, x_max = 0, y_min = 0, y_max = 0;
};
[[nodiscard]] SearchWindow search_window(const TrackingRect& box, std::uint32_t radius, std::uint32_t frame_width,
                                         std::uint32_t frame_height) noexcept;

}  // namespace korvel::preview
