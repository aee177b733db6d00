#pragma once

#include "platform/text/text_layout.h"
#include "tools/overlayforge/attributed_text.h"

#include <cairo.h>

#include <functional>
#include <optional>

namespace korvel::overlayforge {

// Painting a laid-out attributed text run by run, with the layout's top-left at (x, y) in the
// context's user space. The layout must have been made from the text's spans.

// Colour of a segment's glyphs; nothing leaves them out.
using GlyphColor = std::function<std::optional<Rgba>(const TextSegment&)>;

void paint_glyphs(cairo_t* cr, const platform::TextLayout& layout, const AttributedText& text, double x, double y,
                  const GlyphColor& color);

// The highlight of each run with a visible background colour, the line's height tall.
void paint_backgrounds(cairo_t* cr, const platform::TextLayout& layout, const AttributedText& text, double x, double y);

// Outlines every glyph, centred on its edge, `width` wide for glyphs of `base_size` and in
// proportion for glyphs of other sizes.
void stroke_glyphs(cairo_t* cr, const platform::TextLayout& layout, double x, double y, const Rgba& color, double width,
                   double base_size);

}  // namespace korvel::overlayforge
