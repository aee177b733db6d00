/*
 * Gives tests a shared font catalogue, a config reader, a surface pixel reader and writers of band
 * pictures. The catalogue and the config reader turn an error result into an exception, so a test
 * can use the value directly.
 */
#pragma once

#include "platform/text/font_catalog.h"
#include "tools/overlayforge/overlay_config.h"

#include <cairo.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace korvel::overlayforge::testing {

inline const platform::FontCatalog& catalog() {
  // Opened on the first call and then kept; if opening throws, the next call tries again.
  static platform::FontCatalog instance = [] {
    auto opened = platform::FontCatalog::open();
    if (!opened) throw std::runtime_error(opened.error());
    return std::move(*opened);
  }();
  return instance;
}

inline OverlayConfig read_or_throw(const std::string& json) {
  auto config = read_overlay_config(json);
  if (!config) throw std::runtime_error(config.error());
  return std::move(*config);
}

// A pixel of an ARGB32 surface as premultiplied bytes.
struct Pixel {
  int r, g, b, a;
};
inline Pixel pixel_at(cairo_surface_t* surface, int x, int y) {
  cairo_surface_flush(surface);
  const auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
  // The word is read in native byte order, where ARGB32 keeps alpha in the top eight bits:
  // 0x80400000 gives r 64 and a 128.
  const std::uint32_t v = reinterpret_cast<const std::uint32_t*>(row)[x];
  return {int(v >> 16 & 0xff), int(v >> 8 & 0xff), int(v & 0xff), int(v >> 24)};
}

// Writes a square picture of three horizontal bands, red over green over blue, as PNG.
inline void write_band_picture(const std::string& path, int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  const double colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int band = 0; band < 3; ++band) {
    cairo_set_source_rgb(cr, colours[band][0], colours[band][1], colours[band][2]);
    // Band edges are fractional unless size divides by 3: with size 100 the first edge lies at
    // 33.33, and row 33 is blended.
    cairo_rectangle(cr, 0, band * size / 3.0, size, size / 3.0);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
}

// The band picture as a baseline JPEG.
void write_band_jpeg(const std::string& path, int size);

}  // namespace korvel::overlayforge::testing
