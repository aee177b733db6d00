#pragma once

#include <cairo.h>

#include <vector>

namespace korvel::overlayforge {

// One channel of coverage, 0..1, row by row. Used for masks and the alpha of shadow sources.
struct AlphaPlane {
  int width = 0;
  int height = 0;
  std::vector<float> values;

  [[nodiscard]] float& at(int x, int y) { return values[static_cast<std::size_t>(y) * width + x]; }
  [[nodiscard]] float at(int x, int y) const { return values[static_cast<std::size_t>(y) * width + x]; }
};

// The alpha channel of an A8 or ARGB32 surface, and back into an A8 surface of the same size.
[[nodiscard]] AlphaPlane alpha_of(cairo_surface_t* surface);
void write_alpha(cairo_surface_t* a8_surface, const AlphaPlane& plane);

// What lies beyond the plane's edges: nothing, or copies of the edge pixels.
enum class Edges { transparent, extended };

// Gaussian blur with standard deviation `sigma` (three box passes each way).
void gaussian_blur(AlphaPlane& plane, double sigma, Edges edges);

// Grows (`grow`) or shrinks the opaque area by a disc of `radius` pixels; edges extended.
void morphology(AlphaPlane& plane, double radius, bool grow);

}  // namespace korvel::overlayforge
