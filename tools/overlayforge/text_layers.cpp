/*
 * Paints styled text in layers through cairo, using one text layout for the layers so that they
 * line up. Shadow layers and the glow share one path: the glow becomes a shadow without offset,
 * and the shadow painter draws glyph coverage into a temporary alpha bitmap, blurs it and lays it
 * down as a coloured mask. With an inverted text matte the result goes to a bitmap of its own
 * first, and the glyphs are cut out of it. Later layers cover earlier ones, so the drawing steps
 * cannot be swapped freely.
 */
#include "tools/overlayforge/text_layers.h"

#include "tools/overlayforge/alpha_filters.h"
#include "tools/overlayforge/glyph_painting.h"

#include <algorithm>
#include <cmath>

namespace korvel::overlayforge {
namespace {

std::optional<Rgba> fill_color(const TextSegment& segment) { return segment.attributes.foreground; }

// Glyphs in their fill colour together with the shadow each range carries. Shadows fall in the
// target's pixel space: their offset and blur do not turn with the text.
void draw_shadowed(cairo_t* cr, const platform::TextLayout& layout, const AttributedText& text, const Rect& at) {
  // Ranges with equal shadows share one entry, so their glyphs are blurred and composited in a
  // single pass, in order of first appearance.
  std::vector<ShadowAttribute> shadows;
  for (const TextSegment& segment : text.segments)
    if (segment.attributes.shadow &&
        std::find(shadows.begin(), shadows.end(), *segment.attributes.shadow) == shadows.end())
      shadows.push_back(*segment.attributes.shadow);

  cairo_surface_t* target = cairo_get_target(cr);
  const int width = cairo_image_surface_get_width(target);
  const int height = cairo_image_surface_get_height(target);
  cairo_matrix_t user_to_device;
  cairo_get_matrix(cr, &user_to_device);

  // Where glyphs can be, in target pixels: around each run's advance and baseline (shifted
  // baselines included), with room for ascenders, descenders and overhangs.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (const platform::LayoutLine& line : layout.lines())
    for (const platform::LayoutRun& run : line.runs) {
      const double size = run.font_size;
      // With size 20, run.x 10, advance 100 and baseline 50, the box spans -10 to 130 across and
      // 10 to 70 down, relative to the text origin.
      for (double cx : {at.x + run.x - size, at.x + run.x + run.advance + size})
        for (double cy : {at.y + run.baseline - 2 * size, at.y + run.baseline + size}) {
          double dx = cx, dy = cy;
          // All four corners are transformed, since under a rotation any of them can be the
          // outermost.
          cairo_matrix_transform_point(&user_to_device, &dx, &dy);
          x0 = std::min(x0, dx), y0 = std::min(y0, dy), x1 = std::max(x1, dx), y1 = std::max(y1, dy);
        }
    }

  for (const ShadowAttribute& shadow : shadows) {
    if (!(shadow.color.alpha > 0)) continue;
    const double sigma = shadow.blur / 2;
    // Three sigmas hold nearly the whole Gaussian: a blur of 10 gives sigma 5 and a margin of 16.
    const int margin = static_cast<int>(std::ceil(3 * sigma)) + 1;
    // The shadow's pixels: the glyph box moved by the offset and widened by the blur, cut to the target.
    const double left_edge = std::max(std::floor(x0 + shadow.x) - margin, 0.0);
    const double top_edge = std::max(std::floor(y0 + shadow.y) - margin, 0.0);
    const double right_edge = std::min(std::ceil(x1 + shadow.x) + margin, double(width));
    const double bottom_edge = std::min(std::ceil(y1 + shadow.y) + margin, double(height));
    // A shadow wholly off the target stops here. So does text without runs, whose x0 is still
    // 1e300 and x1 -1e300, before those values reach the casts to int.
    if (!(right_edge > left_edge && bottom_edge > top_edge)) continue;
    // Blurring looks `margin` pixels beyond the visible part for glyphs that spread into it.
    const int origin_x = static_cast<int>(left_edge) - margin, origin_y = static_cast<int>(top_edge) - margin;
    auto source = make_surface(static_cast<int>(right_edge - left_edge) + 2 * margin,
                               static_cast<int>(bottom_edge - top_edge) + 2 * margin, CAIRO_FORMAT_A8);
    if (!source) continue;
    {
      Context sc = make_context(source->get());
      // Cairo applies the later call first: points go through the text's transform, then shift in
      // bitmap pixels. With origin_x -16 and an offset of 4, device x 0 lands at 20, and masking
      // at -16 puts it at 4 on the target.
      cairo_translate(sc.get(), shadow.x - origin_x, shadow.y - origin_y);
      cairo_transform(sc.get(), &user_to_device);
      paint_glyphs(sc.get(), layout, text, at.x, at.y, [&](const TextSegment& segment) -> std::optional<Rgba> {
        // Ranges with another shadow, or none, get no colour in this pass. For the rest only the
        // foreground's alpha counts, as the bitmap is A8, so half-transparent text casts a fainter
        // shadow.
        if (segment.attributes.shadow != shadow) return std::nullopt;
        return segment.attributes.foreground;
      });
    }
    if (sigma > 0) {
      AlphaPlane plane = alpha_of(source->get());
      gaussian_blur(plane, sigma, Edges::transparent);
      write_alpha(source->get(), plane);
    }
    cairo_save(cr);
    // The mask is already in target pixels; without the reset the caller's transform would apply a
    // second time.
    cairo_identity_matrix(cr);
    cairo_set_source_rgba(cr, shadow.color.red, shadow.color.green, shadow.color.blue, shadow.color.alpha);
    cairo_mask_surface(cr, source->get(), origin_x, origin_y);
    cairo_restore(cr);
  }
  // Painted after the shadow loop, so one range's shadow cannot cover another range's glyphs.
  paint_glyphs(cr, layout, text, at.x, at.y, fill_color);
}

// A shadow or glow layer: straight onto the canvas, or cut out of the glyphs when the picture
// is masked by the inverted text.
void draw_effect_layer(cairo_t* cr, const TextLayerInputs& in, const platform::TextLayout& layout,
                       const AttributedText& effect_text) {
  if (in.media.textMatteInverted) {
    // The bitmap is built in untransformed canvas coordinates and placed under the context's
    // transform afterwards. If it cannot be made, the layer is drawn directly instead.
    if (auto image = text_effect_only_image(in.width, in.height, in.textRect, layout, effect_text, in.fillText)) {
      cairo_save(cr);
      cairo_set_source_surface(cr, image->get(), 0, 0);
      cairo_rectangle(cr, 0, 0, in.width, in.height);
      cairo_fill(cr);
      cairo_restore(cr);
      return;
    }
  }
  draw_shadowed(cr, layout, effect_text, in.textRect);
}

void draw_picture(cairo_t* cr, cairo_surface_t* picture, const Rect& rect) {
  const double w = cairo_image_surface_get_width(picture);
  const double h = cairo_image_surface_get_height(picture);
  cairo_save(cr);
  cairo_translate(cr, rect.x, rect.y);
  // Width and height scale separately: a 200 by 100 picture in a 400 by 300 rectangle is stretched
  // 2 times across and 3 times down.
  cairo_scale(cr, rect.width / w, rect.height / h);
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_rectangle(cr, 0, 0, w, h);
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace

std::vector<TextStroke> enabled_strokes(const TextStyle& style) {
  std::vector<TextStroke> strokes;
  // A stroke with no enabled value counts as on, but one without a width or opacity is dropped.
  // The sort below and draw_text_layers dereference those optionals without checking and rely on
  // this.
  for (const TextStroke& stroke : style.strokes.value_or(std::vector<TextStroke>{}))
    if (stroke.enabled != false && stroke.width && *stroke.width > 0 && stroke.opacity && *stroke.opacity > 0)
      strokes.push_back(stroke);
  // Widest first keeps narrower strokes visible on top: widths 2, 6, 6 with orders 0, 3, 1 come
  // out as 6 (order 1), 6 (order 3), 2.
  std::stable_sort(strokes.begin(), strokes.end(), [](const TextStroke& a, const TextStroke& b) {
    if (*a.width != *b.width) return *a.width > *b.width;
    return a.order.value_or(0) < b.order.value_or(0);
  });
  return strokes;
}

std::optional<ShadowAttribute> glow_shadow(const TextStyle& style) {
  if (!style.glow) return std::nullopt;
  const TextGlow& glow = *style.glow;
  // Unlike a stroke, a glow has to be switched on explicitly.
  if (glow.enabled != true || !glow.blur || !(*glow.blur > 0) || !glow.opacity || !(*glow.opacity > 0))
    return std::nullopt;
  // Intensity is held to 0..3 and the product to 180: blur 40 at intensity 2 gives 80, blur 100 at
  // intensity 5 gives 180.
  return ShadowAttribute{clamp(*glow.blur * clamp(glow.intensity.value_or(1), 0, 3), 0, 180), 0, 0,
                         color_with_opacity(glow.color, white, glow.opacity)};
}

std::optional<Surface> text_effect_only_image(int width, int height, const Rect& text_rect,
                                              const platform::TextLayout& layout, const AttributedText& effect_text,
                                              const AttributedText& fill_text) {
  auto effect = make_surface(std::max(width, 1), std::max(height, 1));
  auto mask = make_surface(std::max(width, 1), std::max(height, 1), CAIRO_FORMAT_A8);
  if (!effect || !mask) return std::nullopt;
  {
    Context cr = make_context(effect->get());
    draw_shadowed(cr.get(), layout, effect_text, text_rect);
  }
  {
    Context cr = make_context(mask->get());
    paint_glyphs(cr.get(), layout, fill_text, text_rect.x, text_rect.y, [](const TextSegment& segment) {
      return std::optional<Rgba>(Rgba{1, 1, 1, segment.attributes.foreground.alpha});
    });
  }
  Context cr = make_context(effect->get());
  // DEST_OUT keeps the part of the effect that the mask's alpha leaves over: under a glyph with
  // fill alpha 0.25, 75 percent remains; under an opaque one, nothing.
  cairo_set_operator(cr.get(), CAIRO_OPERATOR_DEST_OUT);
  cairo_set_source_surface(cr.get(), mask->get(), 0, 0);
  cairo_paint(cr.get());
  cairo_surface_flush(effect->get());
  return effect;
}

void draw_text_layers(cairo_t* cr, const TextLayerInputs& in) {
  const auto layout = layout_text(in.fillText, in.font, in.paragraph, in.wrap_width, in.textRect.width, in.catalog);
  if (!layout) return;
  const Rect& at = in.textRect;
  cairo_surface_t* picture = in.media.renderedMediaMatte ? in.media.renderedMediaMatte->get() : nullptr;

  if (picture != nullptr && in.media.vectorMatteActive) draw_picture(cr, picture, at);

  const std::size_t shadow_layers = shadow_layer_count(in.style, in.config.textRuns);
  for (std::size_t i = 0; i < shadow_layers; ++i) {
    const AttributedText layer = attributed_text(in.config.text, in.style, in.config.textRuns, i, in.catalog);
    draw_effect_layer(cr, in, *layout, layer);
  }

  if (const auto glow = glow_shadow(in.style)) {
    AttributedText layer = in.fillText;
    // The glow replaces the shadows that the copied segments carry, so the whole text glows in one
    // pass.
    for (TextSegment& segment : layer.segments) segment.attributes.shadow = *glow;
    draw_effect_layer(cr, in, *layout, layer);
  }

  for (const TextStroke& stroke : enabled_strokes(in.style)) {
    Rgba color = color_from(stroke.color, black);
    // The stroke's opacity multiplies the colour's own alpha: 0.5 and 0.5 give 0.25.
    color.alpha *= clamp(*stroke.opacity, 0, 1);
    stroke_glyphs(cr, *layout, at.x, at.y, color, *stroke.width, in.font.size);
  }

  // A picture without a vector matte takes the place of both backgrounds and glyphs; with one, it
  // already lies at the bottom and the fill goes over it.
  if (picture == nullptr || in.media.vectorMatteActive) {
    paint_backgrounds(cr, *layout, in.fillText, at.x, at.y);
    paint_glyphs(cr, *layout, in.fillText, at.x, at.y, fill_color);
  } else {
    draw_picture(cr, picture, at);
  }
}

}  // namespace korvel::overlayforge
