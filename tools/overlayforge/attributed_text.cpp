/*
 * Turns a base text style and a list of styled runs into segments with complete attributes, and
 * hands these to the text layout. Missing style values are filled from the base, limited to their
 * ranges and given defaults in text_attributes; attributed_text then cuts the text at the run
 * borders and lays the runs over the base in list order. Run offsets count UTF-16 units while the
 * layout works on UTF-8 bytes, so segments carry both. Shadows are handled by layer:
 * shadow_layer_count tells how many there are, and one attributed text carries at most one layer.
 */
#include "tools/overlayforge/attributed_text.h"

#include "platform/system/text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace korvel::overlayforge {
namespace {

// Takes the style's own value, then the fallback's, and otherwise leaves the choice of a default
// to the caller. The fallback may be null.
template <typename T>
std::optional<T> either(const std::optional<T>& own, const TextStyle* fallback, std::optional<T> TextStyle::*key) {
  if (own) return own;
  if (fallback != nullptr) return fallback->*key;
  return std::nullopt;
}

struct WeightStep {
  int below;  // the step holds whole weights below this one
  int manager;
  int css;
};
// Must stay in ascending order of `below`, because css_font_weight takes the first step that fits.
constexpr WeightStep weight_steps[] = {
    {150, 2, 100}, {250, 3, 200}, {350, 4, 300}, {450, 5, 400},
    {550, 6, 500}, {650, 8, 600}, {750, 9, 700}, {850, 12, 800},
};

// UTF-8 byte offset of every UTF-16 offset 0..length; an offset inside a surrogate pair maps to
// the start of its character.
std::vector<std::size_t> utf16_to_bytes(const std::string& text) {
  std::vector<std::size_t> bytes;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    bytes.push_back(i);
    if (length == 4) bytes.push_back(i);
    i += length;
  }
  bytes.push_back(text.size());
  return bytes;
}

// The run's range in UTF-16 units, or nothing when the run changes nothing.
std::optional<std::pair<std::size_t, std::size_t>> run_range(const TextRun& run, std::size_t length) {
  if (!run.style) return std::nullopt;
  const auto n = static_cast<std::int64_t>(length);
  const std::int64_t start = std::clamp<std::int64_t>(run.startOffset.value_or(0), 0, n);
  // A run without an end offset is empty and is skipped, as is one that ends before it starts. For
  // a text of 5 units, −2 to 9 becomes 0 to 5.
  const std::int64_t end = std::min(run.endOffset.value_or(start), n);
  if (start >= end) return std::nullopt;
  return std::pair{static_cast<std::size_t>(start), static_cast<std::size_t>(end)};
}

// Font, colour and kern of a run are already filled from the base, so they replace what is there.
// The background is replaced too, even by a clear one. Shadow and baseline offset replace only
// when the run has them.
void overlay(TextAttributes& into, const TextAttributes& from) {
  into.font = from.font;
  into.foreground = from.foreground;
  into.kern = from.kern;
  into.background = from.background;
  if (from.shadow) into.shadow = from.shadow;
  if (from.baseline_offset) into.baseline_offset = from.baseline_offset;
}

}  // namespace

FontWeight css_font_weight(const std::optional<std::string>& weight) {
  double number = platform::parse_decimal(weight.value_or("400")).value_or(400);
  // A NaN would fail each comparison below and end as 900, so it is treated like a missing weight.
  // As for the steps, 449 gives 400, 450 gives 500, and 850 or more gives 900.
  if (std::isnan(number)) number = 400;
  const double whole = std::trunc(number);
  for (const WeightStep& step : weight_steps)
    if (whole < step.below) return {step.manager, step.css};
  return {15, 900};
}

platform::FontRequest resolve_font(const TextStyle& style, const TextStyle* fallback,
                                   const platform::FontCatalog& catalog) {
  platform::FontRequest font;
  font.size = clamp(either(style.fontSize, fallback, &TextStyle::fontSize).value_or(32), 12, 480);
  font.weight = css_font_weight(either(style.fontWeight, fallback, &TextStyle::fontWeight)).css;
  font.italic = either(style.fontStyle, fallback, &TextStyle::fontStyle) == "italic";
  // Stays in place when the wanted family or face is not in the catalog.
  font.family = std::string(platform::FontCatalog::system_family);
  if (const auto families = either(style.fontFamily, fallback, &TextStyle::fontFamily)) {
    // The first non-empty piece of the comma-separated list, trimmed; quotes stay part of it.
    std::string_view list = *families;
    while (!list.empty()) {
      const std::size_t comma = std::min(list.find(','), list.size());
      const std::string_view piece = list.substr(0, comma);
      list.remove_prefix(std::min(comma + 1, list.size()));
      // Only a piece with no characters at all is passed over. A piece of blanks is trimmed to an
      // empty name and ends the search, so the system family is kept; later names are not tried as
      // substitutes.
      if (piece.empty()) continue;
      const std::string name(platform::trim(piece));
      if (!name.empty() && catalog.has_family(name)) {
        font.family = name;
      } else if (name.size() > 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front()) {
        // A face picked in the title editors is written as its quoted PostScript name: that names
        // the face. Quoted family names stay unknown.
        const std::string face = name.substr(1, name.size() - 2);
        if (catalog.has_postscript_name(face)) font.family = face;
      }
      break;
    }
  }
  return font;
}

platform::TextAlignment paragraph_alignment(const std::optional<std::string>& align) {
  if (align == "left") return platform::TextAlignment::left;
  if (align == "right") return platform::TextAlignment::right;
  return platform::TextAlignment::center;
}

Paragraph make_paragraph(const TextStyle& base, const platform::FontRequest& base_font) {
  Paragraph paragraph;
  paragraph.alignment = paragraph_alignment(base.align);
  // The line height is a multiple of the font size, limited to 0.8..2.4: at size 32, a value of 3
  // gives 76.8. Without one, no fixed height is set.
  if (base.lineHeight) paragraph.fixed_line_height = base_font.size * clamp(*base.lineHeight, 0.8, 2.4);
  return paragraph;
}

// The style's own list comes first, then its single shadow, then the same two of the fallback. A
// list that is present but empty still counts, so it hides the fallback's shadows.
std::vector<TextShadow> resolved_text_shadows(const TextStyle& style, const TextStyle& fallback) {
  std::vector<TextShadow> candidates;
  if (style.shadows)
    candidates = *style.shadows;
  else if (style.shadow)
    candidates = {*style.shadow};
  else if (fallback.shadows)
    candidates = *fallback.shadows;
  else if (fallback.shadow)
    candidates = {*fallback.shadow};
  // A shadow without an opacity is dropped like one at zero, while a missing `enabled` counts as
  // on.
  std::erase_if(candidates, [](const TextShadow& shadow) {
    return shadow.enabled == false || !shadow.opacity || !(*shadow.opacity > 0);
  });
  // The position after sorting is the layer number. The stable sort keeps shadows of equal order
  // as they were listed, so the numbers do not change between calls.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const TextShadow& a, const TextShadow& b) { return a.order.value_or(0) < b.order.value_or(0); });
  return candidates;
}

TextAttributes text_attributes(const TextStyle& style, const TextStyle& fallback,
                               std::optional<std::size_t> shadow_layer, const platform::FontCatalog& catalog) {
  TextAttributes attributes;
  attributes.font = resolve_font(style, &fallback, catalog);
  attributes.foreground = color_with_opacity(either(style.color, &fallback, &TextStyle::color), white,
                                             either(style.opacity, &fallback, &TextStyle::opacity));
  attributes.kern = clamp(either(style.letterSpacing, &fallback, &TextStyle::letterSpacing).value_or(0), -5, 30);
  // Unlike the other values, the background is not taken from the fallback: a run without one gets
  // a clear background.
  attributes.background = color_from(style.backgroundColor, clear);
  if (shadow_layer) {
    const auto shadows = resolved_text_shadows(style, fallback);
    // A style with fewer shadows than the requested layer simply gets none for it.
    if (*shadow_layer < shadows.size()) {
      const TextShadow& shadow = shadows[*shadow_layer];
      attributes.shadow =
          ShadowAttribute{clamp(shadow.blur.value_or(0), 0, 120), shadow.x.value_or(0), shadow.y.value_or(0),
                          color_with_opacity(shadow.color, black, shadow.opacity)};
    }
  }
  // Left unset when neither style has an offset, so that overlay does not replace an offset
  // already in the segment.
  if (const auto offset = either(style.baselineOffset, &fallback, &TextStyle::baselineOffset))
    attributes.baseline_offset = clamp(*offset, -160, 160);
  return attributes;
}

// Passes on only what affects the layout: byte range, font, kern and baseline offset, which is 0
// when unset.
std::vector<platform::TextSpan> AttributedText::spans() const {
  std::vector<platform::TextSpan> spans;
  spans.reserve(segments.size());
  for (const TextSegment& segment : segments)
    spans.push_back({segment.byte_start, segment.byte_end, segment.attributes.font, segment.attributes.kern,
                     segment.attributes.baseline_offset.value_or(0)});
  return spans;
}

bool AttributedText::any_background() const {
  return std::any_of(segments.begin(), segments.end(),
                     [](const TextSegment& segment) { return segment.attributes.background.alpha > 0; });
}

AttributedText attributed_text(const std::string& text, const TextStyle& base,
                               const std::optional<std::vector<TextRun>>& runs, std::optional<std::size_t> shadow_layer,
                               const platform::FontCatalog& catalog) {
  AttributedText result;
  result.text = text;
  const std::vector<std::size_t> bytes = utf16_to_bytes(text);
  const std::size_t length = bytes.size() - 1;

  struct Active {
    std::size_t start, end;
    TextAttributes attributes;
  };
  std::vector<Active> active;
  // The set sorts the borders and merges equal ones. For 10 units with runs 2–6 and 4–8 the cuts
  // are 0, 2, 4, 6, 8 and 10, which makes five segments; 4–6 gets both runs, the later one on top.
  std::set<std::size_t> cuts{0, length};
  for (const TextRun& run : runs.value_or(std::vector<TextRun>{})) {
    const auto range = run_range(run, length);
    if (!range) continue;
    active.push_back({range->first, range->second, text_attributes(*run.style, base, shadow_layer, catalog)});
    cuts.insert(range->first);
    cuts.insert(range->second);
  }
  const TextAttributes base_attributes = text_attributes(base, base, shadow_layer, catalog);
  // An empty text has a single cut and would produce no segment below, so it gets one empty
  // segment that carries the base attributes.
  if (length == 0) {
    result.segments.push_back({0, 0, 0, 0, base_attributes});
    return result;
  }
  for (auto it = cuts.begin(); std::next(it) != cuts.end(); ++it) {
    TextSegment segment{*it, *std::next(it), bytes[*it], bytes[*std::next(it)], base_attributes};
    // As the borders of each active run are cuts, a segment lies either wholly inside a run or
    // wholly outside it.
    for (const Active& run : active)
      if (run.start <= segment.start && segment.end <= run.end) overlay(segment.attributes, run.attributes);
    result.segments.push_back(std::move(segment));
  }
  return result;
}

// The largest number of shadows that the base or a styled run resolves to, so layers 0 to count −
// 1 reach them all. Runs count here even if their range turns out to be empty.
std::size_t shadow_layer_count(const TextStyle& base, const std::optional<std::vector<TextRun>>& runs) {
  std::size_t count = resolved_text_shadows(base, base).size();
  for (const TextRun& run : runs.value_or(std::vector<TextRun>{}))
    if (run.style) count = std::max(count, resolved_text_shadows(*run.style, base).size());
  return count;
}

std::expected<platform::TextLayout, std::string> layout_text(const AttributedText& text,
                                                             const platform::FontRequest& base_font,
                                                             const Paragraph& paragraph, double wrap_width,
                                                             double align_width, const platform::FontCatalog& catalog) {
  platform::TextLayoutOptions options;
  // Wrapping needs a positive width, so it is at least 1; the alignment width is passed on as
  // given.
  options.width = std::max(wrap_width, 1.0);
  options.align_width = align_width;
  options.alignment = paragraph.alignment;
  options.fixed_line_height = paragraph.fixed_line_height;
  // Every range carries a kern value, which turns pair kerning off; the kern is extra advance
  // after every character, the last of a line included.
  options.pair_kerning = false;
  options.spacing_after_last_character = true;
  const auto spans = text.spans();
  return platform::TextLayout::create(catalog, text.text, base_font, spans, options);
}

}  // namespace korvel::overlayforge
