#pragma once

#include "tools/overlayforge/overlay_config.h"

#include <cairo.h>

namespace korvel::overlayforge {

// A rectangle in canvas pixels from the top-left corner, y growing downwards.
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

enum class BoxWidthMode { automatic, full, percent };

// The box around the text and everything derived from it.
struct BoxGeometry {
  double horizontalPadding = 0;
  double verticalPadding = 0;
  double backgroundBorderWidth = 0;
  BoxWidthMode backgroundWidthMode = BoxWidthMode::automatic;
  double boxWidthPercent = 82;
  double maxTextWidth = 0;
  Rect boxRect;
  double rotation = 0;
  bool boxEnabled = true;
  Rgba backgroundColor;
  Rgba backgroundBorderColor;
  Rect textRect;
};

// Width at which the text is measured before the box size is known.
[[nodiscard]] double measure_width(const TextStyle& style, double font_size, int width);

// The box for text of the measured size `text_width` × `text_height` on a width × height canvas,
// with base font size `font_size`.
[[nodiscard]] BoxGeometry box_geometry(const TextStyle& style, double font_size, double text_width, double text_height,
                                       int width, int height);

// Draws the box and its callout when they are visible.
void draw_box_and_callout(cairo_t* cr, const TextStyle& style, const BoxGeometry& box);

}  // namespace korvel::overlayforge
