/*
 * Draws a finished layout by walking its lines and runs, taking each colour from the text segment
 * a run belongs to or, for outlines, from the caller. Layout positions are relative, so x and y
 * are added to them or handed on with the run. The functions restore the context's drawing state
 * when they finish.
 */
#include "tools/overlayforge/glyph_painting.h"

#include <algorithm>
#include <cmath>

namespace korvel::overlayforge {
namespace {

// A run's span number is the index of its segment. A number past the end falls back to the first
// segment, and null comes back only when there are no segments.
const TextSegment* segment_of(const AttributedText& text, const platform::LayoutRun& run) {
  if (run.span < text.segments.size()) return &text.segments[run.span];
  return text.segments.empty() ? nullptr : &text.segments.front();
}

}  // namespace

void paint_glyphs(cairo_t* cr, const platform::TextLayout& layout, const AttributedText& text, double x, double y,
                  const GlyphColor& color) {
  cairo_save(cr);
  for (const platform::LayoutLine& line : layout.lines()) {
    for (const platform::LayoutRun& run : line.runs) {
      const TextSegment* segment = segment_of(text, run);
      if (segment == nullptr) continue;
      const auto c = color(*segment);
      // Written as a negation so that a NaN alpha is skipped as well.
      if (!c || !(c->alpha > 0)) continue;
      cairo_set_source_rgba(cr, c->red, c->green, c->blue, c->alpha);
      layout.show_run(cr, run, x, y);
    }
  }
  cairo_restore(cr);
}

void paint_backgrounds(cairo_t* cr, const platform::TextLayout& layout, const AttributedText& text, double x,
                       double y) {
  cairo_save(cr);
  for (const platform::LayoutLine& line : layout.lines()) {
    for (const platform::LayoutRun& run : line.runs) {
      const TextSegment* segment = segment_of(text, run);
      if (segment == nullptr || !(segment->attributes.background.alpha > 0)) continue;
      const Rgba& c = segment->attributes.background;
      cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
      cairo_rectangle(cr, x + run.x, y + line.top, run.advance, line.height);
      cairo_fill(cr);
    }
  }
  cairo_restore(cr);
}

void stroke_glyphs(cairo_t* cr, const platform::TextLayout& layout, double x, double y, const Rgba& color, double width,
                   double base_size) {
  cairo_save(cr);
  cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
  for (const platform::LayoutLine& line : layout.lines()) {
    for (const platform::LayoutRun& run : line.runs) {
      // Clears any path left in the context, which the stroke would otherwise outline too.
      cairo_new_path(cr);
      layout.append_run_path(cr, run, x, y);
      // The sign of `width` is dropped. Width 4 at base size 40 becomes 2 for a run of size 20,
      // and the floor of 1 prevents division by zero.
      cairo_set_line_width(cr, std::fabs(width) * run.font_size / std::max(base_size, 1.0));
      cairo_stroke(cr);
    }
  }
  cairo_restore(cr);
}

}  // namespace korvel::overlayforge
