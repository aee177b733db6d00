#pragma once

#include "platform/text/font_catalog.h"
#include "tools/overlayforge/attributed_text.h"
#include "tools/overlayforge/background_box.h"
#include "tools/overlayforge/media_fill.h"

#include <cairo.h>

#include <optional>
#include <vector>

namespace korvel::overlayforge {

// What the text layers are drawn from. References stay owned by the caller.
struct TextLayerInputs {
  const OverlayConfig& config;
  const TextStyle& style;
  double wrap_width;  // the width the text was measured at
  const AttributedText& fillText;
  const platform::FontRequest& font;
  const Paragraph& paragraph;
  const platform::FontCatalog& catalog;
  const Rect& textRect;
  int width;
  int height;
  const MediaMatte& media;
};

// The strokes to draw, widest first, then by `order`; equal ones in list order.
[[nodiscard]] std::vector<TextStroke> enabled_strokes(const TextStyle& style);

// The glow as a shadow over the whole text, when the glow is on.
[[nodiscard]] std::optional<ShadowAttribute> glow_shadow(const TextStyle& style);

// Draws, bottom to top: the vector-masked picture, the shadow layers, the glow, the strokes and
// the fill (or the text-masked picture) into the text rectangle, under the context's transform.
void draw_text_layers(cairo_t* cr, const TextLayerInputs& in);

// The layer text drawn with its shadows on a canvas-sized bitmap, minus the fill text's glyphs;
// nothing when a bitmap cannot be made.
[[nodiscard]] std::optional<Surface> text_effect_only_image(int width, int height, const Rect& text_rect,
                                                            const platform::TextLayout& layout,
                                                            const AttributedText& effect_text,
                                                            const AttributedText& fill_text);

}  // namespace korvel::overlayforge
