#pragma once

#include "platform/text/font_catalog.h"
#include "tools/overlayforge/attributed_text.h"
#include "tools/overlayforge/background_box.h"
#include "tools/overlayforge/surface.h"

#include <optional>
#include <string>

namespace korvel::overlayforge {

// A point in pixels of the picture and mask bitmaps, from their top-left corner.
struct PixelPoint {
  double x = 0;
  double y = 0;
};

// The media picture masked by its matte, and how it joins the text layers.
struct MediaMatte {
  std::optional<Surface> renderedMediaMatte;  // ceil(textRect) sized ARGB32, or none
  std::optional<std::string> matteKind;
  bool vectorMatteActive = false;
  bool textMatteInverted = false;
};

// Everything the text matte needs to lay the glyphs out as the fill does.
struct MatteText {
  double wrap_width;
  const AttributedText& fillText;
  const platform::FontRequest& font;
  const Paragraph& paragraph;
  const platform::FontCatalog& catalog;
};

[[nodiscard]] MediaMatte make_media_matte(const TextStyle& style, const std::optional<std::string>& media_fill_path,
                                          const Rect& text_rect, const MatteText& text);

// The picture scaled into w × h (cover or contain, shifted by the offsets) and masked; nothing
// when the picture cannot be read or either size is not above 0.
[[nodiscard]] std::optional<Surface> media_masked_image(const std::string& source_path, double target_width,
                                                        double target_height, const TextMediaFill& fill,
                                                        const MatteText& text);

// Pen matte geometry in a w × h bitmap.
[[nodiscard]] PixelPoint pen_mask_point(const TextMattePathPoint& point, double w, double h);
[[nodiscard]] PixelPoint pen_mask_handle(const TextMattePathPoint& point,
                                         const std::optional<TextMattePathTangent>& tangent, double w, double h);
void append_pen_mask_segment(cairo_t* cr, const TextMattePathPoint& from, const TextMattePathPoint& to, double w,
                             double h);

}  // namespace korvel::overlayforge
