#pragma once

#include "platform/text/font_catalog.h"
#include "platform/text/text_layout.h"
#include "tools/overlayforge/overlay_config.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace korvel::overlayforge {

// A weight text read the CSS way, on the font manager's 0..15 scale (5 regular, 9 bold), and the
// matching weight on the CSS 100..900 scale that fontconfig and Pango use.
struct FontWeight {
  int manager = 5;
  int css = 400;
  friend bool operator==(const FontWeight&, const FontWeight&) = default;
};
[[nodiscard]] FontWeight css_font_weight(const std::optional<std::string>& weight);

// The font a style asks for: an installed (or aliased) family, else the system font.
[[nodiscard]] platform::FontRequest resolve_font(const TextStyle& style, const TextStyle* fallback,
                                                 const platform::FontCatalog& catalog);

[[nodiscard]] platform::TextAlignment paragraph_alignment(const std::optional<std::string>& align);

// Alignment and the optional fixed line height of the whole text (from the base style only).
struct Paragraph {
  platform::TextAlignment alignment = platform::TextAlignment::center;
  std::optional<double> fixed_line_height;
};
[[nodiscard]] Paragraph make_paragraph(const TextStyle& base, const platform::FontRequest& base_font);

// The shadow of one layer as drawn: blur radius, offset to the right and downwards, colour.
struct ShadowAttribute {
  double blur = 0;
  double x = 0;
  double y = 0;
  Rgba color;
  friend bool operator==(const ShadowAttribute&, const ShadowAttribute&) = default;
};

// Attributes that one character range carries.
struct TextAttributes {
  platform::FontRequest font;
  Rgba foreground = white;
  double kern = 0;
  Rgba background = clear;
  std::optional<ShadowAttribute> shadow;
  std::optional<double> baseline_offset;
};

// Shadows a style draws: its own list (or single shadow), else the fallback's, without disabled
// or invisible ones, stably sorted by `order`.
[[nodiscard]] std::vector<TextShadow> resolved_text_shadows(const TextStyle& style, const TextStyle& fallback);

[[nodiscard]] TextAttributes text_attributes(const TextStyle& style, const TextStyle& fallback,
                                             std::optional<std::size_t> shadow_layer,
                                             const platform::FontCatalog& catalog);

// A piece of the text between two run boundaries, in UTF-16 code units and in UTF-8 bytes.
struct TextSegment {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t byte_start = 0;
  std::size_t byte_end = 0;
  TextAttributes attributes;
};

// The overlay text with its attributes over ranges; the segments cover the text in order.
struct AttributedText {
  std::string text;
  std::vector<TextSegment> segments;

  // Spans for laying the text out (fonts, spacing, baseline shifts), one per segment.
  [[nodiscard]] std::vector<platform::TextSpan> spans() const;
  // Whether any range carries a visible highlight.
  [[nodiscard]] bool any_background() const;
};

// The text with the base style's attributes laid over by each run's, in array order, for one
// shadow layer (none: no shadows at all).
[[nodiscard]] AttributedText attributed_text(const std::string& text, const TextStyle& base,
                                             const std::optional<std::vector<TextRun>>& runs,
                                             std::optional<std::size_t> shadow_layer,
                                             const platform::FontCatalog& catalog);

// Number of shadow layers: the longest shadow list among the base style and the styled runs.
[[nodiscard]] std::size_t shadow_layer_count(const TextStyle& base, const std::optional<std::vector<TextRun>>& runs);

// Lays the attributed text out wrapped at `wrap_width` (the width it was measured at) and aligned
// within `align_width` (the rectangle it is drawn into), with the paragraph's line height.
[[nodiscard]] std::expected<platform::TextLayout, std::string> layout_text(const AttributedText& text,
                                                                           const platform::FontRequest& base_font,
                                                                           const Paragraph& paragraph,
                                                                           double wrap_width, double align_width,
                                                                           const platform::FontCatalog& catalog);

}  // namespace korvel::overlayforge
