/*
 * Lays out UTF-8 text with Pango, copies the result into lines and runs measured in plain units,
 * and draws single runs with cairo. create() validates the text, sets up a context on the
 * catalog's font map, passes the spans to Pango as attributes, then walks the finished lines once
 * to fill lines_, width_ and height_. A span's index travels through Pango as a colour tag from
 * span_tag() and is read back by span_of(). Each run keeps a pointer to glyphs owned by the
 * PangoLayout, so runs can be drawn only while their TextLayout lives.
 */
#include "platform/text/text_layout.h"

#include <cairo-ft.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace korvel::platform {
namespace {

// Pango counts in whole steps of 1/1024 unit, so 1.5 becomes 1536. Rounding to the nearest step
// treats negative spacing the same way as positive.
int to_pango(double units) { return static_cast<int>(std::lround(units * PANGO_SCALE)); }
double from_pango(int units) { return static_cast<double>(units) / PANGO_SCALE; }

struct DescriptionDeleter {
  void operator()(PangoFontDescription* description) const noexcept { pango_font_description_free(description); }
};
using Description = std::unique_ptr<PangoFontDescription, DescriptionDeleter>;

Description description_for(const FontRequest& font) {
  Description description{pango_font_description_new()};
  pango_font_description_set_family(description.get(), font.family.c_str());
  pango_font_description_set_weight(description.get(), static_cast<PangoWeight>(std::clamp(font.weight, 100, 1000)));
  pango_font_description_set_style(description.get(), font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // An absolute size is in device units, so no resolution scales it as it would a size in points.
  // The lower bound keeps zero and negative sizes away from Pango.
  pango_font_description_set_absolute_size(description.get(), std::max(font.size, 0.01) * PANGO_SCALE);
  return description;
}

// Start and end are byte offsets, with the end excluded. The list takes ownership of the
// attribute, so callers must not free or reuse it.
void insert(PangoAttrList* list, PangoAttribute* attribute, std::size_t start, std::size_t end) {
  attribute->start_index = static_cast<guint>(start);
  attribute->end_index = static_cast<guint>(end);
  pango_attr_list_insert(list, attribute);
}

// Every span gets a distinct foreground value as a tag: Pango splits runs wherever such a
// non-shaping attribute changes, so no run crosses a span boundary, and each run names its span.
PangoAttribute* span_tag(std::size_t index) {
  // The low 16 bits of index + 1 go into red, the next 16 into green, and blue 1 marks the colour
  // as a tag. Index 0 gives red 1, green 0; index 65535 gives red 0, green 1.
  const std::size_t tag = index + 1;
  return pango_attr_foreground_new(static_cast<guint16>(tag & 0xffff), static_cast<guint16>((tag >> 16) & 0xffff), 1);
}

// Reverses span_tag(): joins red and green and takes off the 1, so red 1, green 0 is span 0. A run
// without a tag lies outside all spans and yields no_span.
std::size_t span_of(const PangoGlyphItem* run) {
  for (GSList* item = run->item->analysis.extra_attrs; item != nullptr; item = item->next) {
    const auto* attribute = static_cast<const PangoAttribute*>(item->data);
    if (attribute->klass->type != PANGO_ATTR_FOREGROUND) continue;
    const PangoColor& color = reinterpret_cast<const PangoAttrColor*>(attribute)->color;
    if (color.blue != 1) continue;
    return (static_cast<std::size_t>(color.red) | (static_cast<std::size_t>(color.green) << 16)) - 1;
  }
  return TextLayout::no_span;
}

double run_font_size(const PangoGlyphItem* run) {
  Description description{pango_font_describe_with_absolute_size(run->item->analysis.font)};
  return from_pango(pango_font_description_get_size(description.get()));
}

bool has_color_glyphs(PangoFont* font) {
  if (font == nullptr || !PANGO_IS_CAIRO_FONT(font)) return false;
  cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
  // The FreeType calls below work only on a scaled font of that type, so other fonts count as
  // having no colour glyphs.
  if (scaled == nullptr || cairo_scaled_font_get_type(scaled) != CAIRO_FONT_TYPE_FT) return false;
  FT_Face face = cairo_ft_scaled_font_lock_face(scaled);
  // This is a property of the whole face, so a run set in a colour font is treated as coloured
  // whatever its glyphs are.
  const bool color = face != nullptr && FT_HAS_COLOR(face);
  cairo_ft_scaled_font_unlock_face(scaled);
  return color;
}

}  // namespace

void TextLayout::LayoutDeleter::operator()(PangoLayout* layout) const noexcept { g_object_unref(layout); }

// Moving hands over the PangoLayout pointer without touching the object, so the glyph pointers
// held by the runs stay valid.
TextLayout::TextLayout(TextLayout&&) noexcept = default;
TextLayout& TextLayout::operator=(TextLayout&&) noexcept = default;
TextLayout::~TextLayout() = default;

std::expected<TextLayout, std::string> TextLayout::create(const FontCatalog& catalog, std::string_view utf8_text,
                                                          const FontRequest& base_font, std::span<const TextSpan> spans,
                                                          const TextLayoutOptions& options) {
  // NUL characters are laid out as spaces (same byte length, so offsets stay valid).
  std::string text(utf8_text);
  // Must come before the validation, because g_utf8_validate() with an explicit length rejects NUL
  // bytes.
  std::replace(text.begin(), text.end(), '\0', ' ');
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
    return std::unexpected(std::string("text is not valid UTF-8"));

  PangoContext* context = pango_font_map_create_context(catalog.font_map());
  if (context == nullptr) return std::unexpected(std::string("cannot create a Pango context"));
  // Unhinted outlines and unrounded advances: the same text lays out the same at every size.
  cairo_font_options_t* font_options = cairo_font_options_create();
  cairo_font_options_set_antialias(font_options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(font_options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(font_options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context, font_options);
  // The context keeps its own copy of the options.
  cairo_font_options_destroy(font_options);
  pango_context_set_round_glyph_positions(context, FALSE);
  pango_context_set_language(context, pango_language_from_string(options.language.c_str()));

  TextLayout result;
  result.layout_.reset(pango_layout_new(context));
  // The layout holds its own reference to the context, so the one from creation can be dropped
  // here.
  g_object_unref(context);
  PangoLayout* layout = result.layout_.get();
  result.text_ = std::move(text);

  pango_layout_set_text(layout, result.text_.data(), static_cast<int>(result.text_.size()));
  pango_layout_set_font_description(layout, description_for(base_font).get());
  if (options.width) {
    // Pango takes a width of -1 as no wrapping, so zero and negative widths are raised to its
    // smallest positive step.
    pango_layout_set_width(layout, std::max(to_pango(*options.width), 1));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  // With an align_width the lines are placed by the loop below, so Pango is kept at left alignment
  // and does not shift them first.
  switch (options.align_width ? TextAlignment::left : options.alignment) {
    case TextAlignment::left:
      pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
      break;
    case TextAlignment::center:
      pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
      break;
    case TextAlignment::right:
      pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
      break;
  }

  PangoAttrList* attributes = pango_attr_list_new();
  if (!options.pair_kerning) insert(attributes, pango_attr_font_features_new("-kern"), 0, result.text_.size());
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const TextSpan& span = spans[i];
    // Offsets are cut to the text. With 5 bytes, a span 3 to 9 becomes 3 to 5, and a span 7 to 9
    // is skipped, as are empty and reversed ones. Skipped spans still use up their index, so
    // run.span always refers to the caller's list.
    const std::size_t end = std::min(span.end, result.text_.size());
    if (span.start >= end) continue;
    insert(attributes, pango_attr_font_desc_new(description_for(span.font).get()), span.start, end);
    if (span.letter_spacing != 0)
      insert(attributes, pango_attr_letter_spacing_new(to_pango(span.letter_spacing)), span.start, end);
    if (span.rise != 0) insert(attributes, pango_attr_rise_new(to_pango(span.rise)), span.start, end);
    insert(attributes, span_tag(i), span.start, end);
  }
  pango_layout_set_attributes(layout, attributes);
  pango_attr_list_unref(attributes);

  // Pango reports one line even for empty text; returning here leaves lines_ empty.
  if (result.text_.empty()) return result;

  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  double top = 0;
  do {
    PangoRectangle logical;
    pango_layout_iter_get_line_extents(iter, nullptr, &logical);
    // Both values are measured from the top of the layout, so their difference is the line's own
    // ascent.
    const double ascent = from_pango(pango_layout_iter_get_baseline(iter) - logical.y);
    const double natural = from_pango(logical.height);
    LayoutLine line;
    line.top = top;
    line.height = options.fixed_line_height ? *options.fixed_line_height : natural;
    // A fixed height keeps the descent at the bottom and puts the spare room above. With top 90,
    // height 90, natural 40 and ascent 30, the baseline is 90 + 90 - 10 = 170.
    line.baseline = options.fixed_line_height ? top + line.height - (natural - ascent) : top + ascent;
    line.x = from_pango(logical.x);
    line.width = from_pango(logical.width);

    PangoLayoutLine* layout_line = pango_layout_iter_get_line_readonly(iter);
    // Runs come in visual order from left to right, so each one starts where the previous one
    // ended.
    double x = line.x;
    for (GSList* item = layout_line->runs; item != nullptr; item = item->next) {
      auto* glyphs = static_cast<PangoGlyphItem*>(item->data);
      LayoutRun run;
      run.span = span_of(glyphs);
      run.byte_start = static_cast<std::size_t>(glyphs->item->offset);
      run.byte_end = run.byte_start + static_cast<std::size_t>(glyphs->item->length);
      run.x = x + from_pango(glyphs->start_x_offset);
      run.advance = from_pango(pango_glyph_string_get_width(glyphs->glyphs));
      // A positive y_offset raises the run, and y grows downwards here, so it is subtracted.
      run.baseline = line.baseline - from_pango(glyphs->y_offset);
      run.font_size = run_font_size(glyphs);
      run.color_glyphs = has_color_glyphs(glyphs->item->analysis.font);
      run.glyphs = glyphs;
      x = run.x + run.advance + from_pango(glyphs->end_x_offset);
      line.runs.push_back(run);
    }
    // The spacing comes from the span of the line's last run; the bound keeps the index below
    // inside `spans`.
    if (options.spacing_after_last_character && !line.runs.empty() && line.runs.back().span < spans.size()) {
      const double trailing = spans[line.runs.back().span].letter_spacing;
      line.runs.back().advance += trailing;
      line.width += trailing;
      // Pango aligned the line by its narrower width within the wrap width; move it as its
      // alignment asks. (Unwrapped lines align to the widest line, which grew alike.)
      const double shift = options.alignment == TextAlignment::center  ? -trailing / 2
                           : options.alignment == TextAlignment::right ? -trailing
                                                                       : 0;
      if (!options.align_width && options.width) {
        for (LayoutRun& run : line.runs) run.x += shift;
        line.x += shift;
      }
    }
    if (options.align_width) {
      double aligned = line.x;
      if (options.alignment == TextAlignment::center)
        aligned = (*options.align_width - line.width) / 2;
      else if (options.alignment == TextAlignment::right)
        aligned = *options.align_width - line.width;
      // Uses the old line.x, so it has to come before the line itself is moved.
      for (LayoutRun& run : line.runs) run.x += aligned - line.x;
      line.x = aligned;
    }
    // Tops are summed from the chosen heights, not taken from Pango, so fixed heights stack
    // without gaps.
    top += line.height;
    result.width_ = std::max(result.width_, line.width);
    result.lines_.push_back(std::move(line));
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);
  result.height_ = top;
  return result;
}

void TextLayout::show_run(cairo_t* cr, const LayoutRun& run, double origin_x, double origin_y) const {
  // Drops any path the caller has pending; otherwise the fill at the end would paint it too.
  cairo_new_path(cr);
  if (run.color_glyphs) {
    // These defaults stay in place when the source is not a plain colour, and the run is then
    // painted at full alpha.
    double red = 0, green = 0, blue = 0, alpha = 1;
    cairo_pattern_get_rgba(cairo_get_source(cr), &red, &green, &blue, &alpha);
    cairo_save(cr);
    // The glyphs are collected in a group, so the alpha is applied once to the finished picture.
    cairo_push_group(cr);
    cairo_move_to(cr, origin_x + run.x, origin_y + run.baseline);
    pango_cairo_show_glyph_string(cr, run.glyphs->item->analysis.font, run.glyphs->glyphs);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
    // Brings back the caller's source, which the popped group replaced. The current path is not
    // part of the saved state and is cleared separately.
    cairo_restore(cr);
    cairo_new_path(cr);
    return;
  }
  append_run_path(cr, run, origin_x, origin_y);
  cairo_fill(cr);
}

// Adds to the current path without clearing or filling it, so a caller can collect several runs
// and fill them together. The origin is the top left corner of the layout.
void TextLayout::append_run_path(cairo_t* cr, const LayoutRun& run, double origin_x, double origin_y) const {
  // Colour glyphs are left to show_run(); the path and its current point stay untouched.
  if (run.color_glyphs) return;
  cairo_move_to(cr, origin_x + run.x, origin_y + run.baseline);
  pango_cairo_glyph_string_path(cr, run.glyphs->item->analysis.font, run.glyphs->glyphs);
}

}  // namespace korvel::platform
