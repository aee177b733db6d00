#pragma once

#include <cairo.h>

#include <memory>
#include <optional>

namespace korvel::overlayforge {

// Owning handles of Cairo image surfaces and drawing contexts. Move-only; one thread.
struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const noexcept { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* cr) const noexcept { cairo_destroy(cr); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
using Context = std::unique_ptr<cairo_t, ContextDeleter>;

// A transparent image surface (ARGB32 premultiplied or A8), or nothing when it cannot be made
// (a size outside 1..32767, or no memory).
[[nodiscard]] inline std::optional<Surface> make_surface(int width, int height,
                                                         cairo_format_t format = CAIRO_FORMAT_ARGB32) {
  if (width < 1 || height < 1) return std::nullopt;
  Surface surface{cairo_image_surface_create(format, width, height)};
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return std::nullopt;
  return surface;
}

[[nodiscard]] inline Context make_context(cairo_surface_t* surface) { return Context{cairo_create(surface)}; }

}  // namespace korvel::overlayforge
