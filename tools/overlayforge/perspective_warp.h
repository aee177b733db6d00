#pragma once

#include "tools/overlayforge/overlay_config.h"
#include "tools/overlayforge/surface.h"

#include <array>
#include <optional>
#include <span>

namespace korvel::overlayforge {

// A point in canvas pixels with the origin at the bottom-left corner, y growing upwards.
struct Point2D {
  double x = 0;
  double y = 0;
};

using Homography = std::array<double, 8>;  // the ninth entry is 1

// The pin's corners topLeft, topRight, bottomRight, bottomLeft, unclamped.
[[nodiscard]] std::array<Point2D, 4> corner_points(const CornerPin& pin, double width, double height);

// The projective map sending the four source points onto the four destination points, or
// nothing when the points are degenerate.
[[nodiscard]] std::optional<Homography> solve_homography(std::span<const Point2D> source,
                                                         std::span<const Point2D> destination);

[[nodiscard]] std::optional<Point2D> project(Point2D point, const Homography& h);

// The canvas (ARGB32) warped by the transform into a new surface of the same size; nothing when
// there is no transform or it cannot be made.
[[nodiscard]] std::optional<Surface> apply_perspective(cairo_surface_t* canvas,
                                                       const std::optional<PerspectiveTransform>& transform, int width,
                                                       int height);

}  // namespace korvel::overlayforge
