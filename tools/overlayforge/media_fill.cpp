/*
 * Cuts a picture to the form of the text, a simple shape or a drawn outline. media_masked_image
 * scales the picture onto a surface, draws the matte into a separate alpha mask, filters or
 * inverts that mask, and finally keeps the picture only where the mask is opaque. make_media_matte
 * decides whether this happens and reports which kind of matte is in effect. A picture that can't
 * be read or a surface that can't be made gives an empty result rather than an error.
 */
#include "tools/overlayforge/media_fill.h"

#include "tools/overlayforge/alpha_filters.h"
#include "tools/overlayforge/glyph_painting.h"
#include "tools/overlayforge/picture_file.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvel::overlayforge {
namespace {

bool is_vector_kind(const std::optional<std::string>& kind) { return kind == "shape" || kind == "pen"; }

// Only alpha reaches the mask, so the white is arbitrary: a foreground alpha of 0.5 with matte
// opacity 0.8 leaves 0.4. Wrapping uses the measured width to keep the line breaks, while
// alignment uses the target width. If the layout fails, the mask is left as it was.
void draw_text_matte(cairo_t* cr, const MatteText& text, double w, double m) {
  const auto layout = layout_text(text.fillText, text.font, text.paragraph, text.wrap_width, w, text.catalog);
  if (!layout) return;
  paint_glyphs(cr, *layout, text.fillText, 0, 0, [m](const TextSegment& segment) -> std::optional<Rgba> {
    return Rgba{1, 1, 1, segment.attributes.foreground.alpha * m};
  });
}

void draw_shape_matte(cairo_t* cr, const TextMatteSource& matte, double w, double h, double m) {
  const double e = clamp(matte.expansion.value_or(0), -200, 200);
  // Expansion moves each side, hence twice its value: 86 percent of 400 with expansion 10 is 364.
  // Strong negative values stop at one pixel.
  const double shape_width = std::max(2 * e + clamp(matte.widthPercent.value_or(86), 5, 100) * w / 100, 1.0);
  const double shape_height = std::max(2 * e + clamp(matte.heightPercent.value_or(78), 5, 100) * h / 100, 1.0);
  const double cx = clamp(matte.xPercent.value_or(50), 0, 100) * w / 100;
  const double cy = clamp(matte.yPercent.value_or(50), 0, 100) * h / 100;
  const double rotation = clamp(matte.rotation.value_or(0), -180, 180);
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  cairo_rotate(cr, -rotation * std::numbers::pi / 180);  // counter-clockwise as seen
  if (matte.shape == "ellipse") {
    cairo_scale(cr, shape_width / 2, shape_height / 2);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
  } else {
    cairo_rectangle(cr, -shape_width / 2, -shape_height / 2, shape_width, shape_height);
  }
  // The path keeps its rotated and scaled form after the restore, because cairo transforms points
  // as they are added.
  cairo_restore(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, m);
  cairo_fill(cr);
}

// An outline that is not closed or has fewer than three points draws nothing. Points after the
// 64th are ignored.
void draw_pen_matte(cairo_t* cr, const TextMatteSource& matte, double w, double h, double m) {
  if (matte.closed != true || !matte.points) return;
  const std::vector<TextMattePathPoint> points(matte.points->begin(),
                                               matte.points->begin() + std::min<std::size_t>(matte.points->size(), 64));
  if (points.size() < 3) return;
  const PixelPoint start = pen_mask_point(points[0], w, h);
  cairo_move_to(cr, start.x, start.y);
  for (std::size_t i = 0; i + 1 < points.size(); ++i) append_pen_mask_segment(cr, points[i], points[i + 1], w, h);
  // The way back to the first point may be curved, so it needs its own segment; cairo_close_path
  // alone would make it straight.
  append_pen_mask_segment(cr, points.back(), points.front(), w, h);
  cairo_close_path(cr);
  // Under this rule, an area that the outline circles twice in the same direction stays filled.
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_set_source_rgba(cr, 1, 1, 1, m);
  cairo_fill(cr);
}

}  // namespace

PixelPoint pen_mask_point(const TextMattePathPoint& point, double w, double h) {
  return {clamp(point.xPercent, 0, 100) * w / 100, clamp(point.yPercent, 0, 100) * h / 100};
}

// A tangent is an offset from its point, not a position: a point at 50 percent with tangent 20 on
// a width of 200 gives 140. The result may lie outside the surface, and without a tangent it is
// the point itself.
PixelPoint pen_mask_handle(const TextMattePathPoint& point, const std::optional<TextMattePathTangent>& tangent,
                           double w, double h) {
  const PixelPoint at = pen_mask_point(point, w, h);
  if (!tangent) return at;
  return {at.x + clamp(tangent->xPercent, -100, 100) * w / 100, at.y + clamp(tangent->yPercent, -100, 100) * h / 100};
}

void append_pen_mask_segment(cairo_t* cr, const TextMattePathPoint& from, const TextMattePathPoint& to, double w,
                             double h) {
  const PixelPoint end = pen_mask_point(to, w, h);
  // One tangent is enough for a curve; the control point on the other side then falls on its end
  // point.
  if (!from.outTangent && !to.inTangent) {
    cairo_line_to(cr, end.x, end.y);
    return;
  }
  const PixelPoint c1 = pen_mask_handle(from, from.outTangent, w, h);
  const PixelPoint c2 = pen_mask_handle(to, to.inTangent, w, h);
  cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, end.x, end.y);
}

std::optional<Surface> media_masked_image(const std::string& source_path, double target_width, double target_height,
                                          const TextMediaFill& fill, const MatteText& text) {
  // The negated tests turn down NaN along with zero and negative sizes.
  if (!(target_width > 0) || !(target_height > 0)) return std::nullopt;
  auto picture = read_picture(source_path);
  if (!picture) return std::nullopt;
  const double pw = cairo_image_surface_get_width(picture->get());
  const double ph = cairo_image_surface_get_height(picture->get());
  if (!(pw > 0) || !(ph > 0)) return std::nullopt;

  const int w = std::max(static_cast<int>(std::ceil(target_width)), 1);
  const int h = std::max(static_cast<int>(std::ceil(target_height)), 1);
  auto image = make_surface(w, h);
  auto mask = make_surface(w, h, CAIRO_FORMAT_A8);
  if (!image || !mask) return std::nullopt;

  // The picture, covering or contained, shifted inside the free room by the offsets.
  const double s = fill.fit == "contain" ? std::min(w / pw, h / ph) : std::max(w / pw, h / ph);
  // The free room is negative when the picture covers the target. A 200 by 100 picture on 100 by
  // 100 gives rx = -100: offset 0 shifts it by -50 and centres it, -100 shows its left edge and
  // 100 its right edge.
  const double rx = w - s * pw, ry = h - s * ph;
  const double ox = clamp(fill.offsetXPercent.value_or(0), -100, 100);
  const double oy = clamp(fill.offsetYPercent.value_or(0), -100, 100);
  {
    Context cr = make_context(image->get());
    cairo_translate(cr.get(), rx / 2 * (1 + ox / 100), ry / 2 * (1 + oy / 100));
    cairo_scale(cr.get(), s, s);
    cairo_set_source_surface(cr.get(), picture->get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_GOOD);
    // Limits the fill to the picture, so a contained one leaves the rest of the surface untouched.
    cairo_rectangle(cr.get(), 0, 0, pw, ph);
    cairo_fill(cr.get());
  }

  static const TextMatteSource text_matte;
  const TextMatteSource& matte = fill.matte ? *fill.matte : text_matte;
  const double m = clamp(matte.opacity.value_or(1), 0, 1);
  {
    Context cr = make_context(mask->get());
    if (matte.kind == "shape")
      draw_shape_matte(cr.get(), matte, w, h, m);
    else if (matte.kind == "pen")
      draw_pen_matte(cr.get(), matte, w, h, m);
    else
      draw_text_matte(cr.get(), text, w, m);
  }

  const double expansion = clamp(matte.expansion.value_or(0), -200, 200);
  const double radius = std::max(clamp(matte.feather.value_or(0), 0, 200) / 2, 0.0);
  // Expansion is filtered in for pen mattes only, since shapes already include it in their size.
  // Feathering applies to both vector kinds with half its value as radius, 12 giving 6; text
  // mattes take neither.
  const bool filtered =
      (matte.kind == "pen" && std::fabs(expansion) > 0.001) || (is_vector_kind(matte.kind) && radius > 0);
  if (filtered) {
    AlphaPlane plane = alpha_of(mask->get());
    // The edge is moved before it is softened; in the other order the morphology would work on
    // blurred alpha.
    if (matte.kind == "pen" && std::fabs(expansion) > 0.001) morphology(plane, expansion, expansion > 0);
    if (is_vector_kind(matte.kind) && radius > 0) gaussian_blur(plane, radius, Edges::extended);
    write_alpha(mask->get(), plane);
  }
  // Starts from full alpha and takes the mask away, so 0.3 becomes 0.7. It follows the filters, so
  // a feathered edge is inverted along with the rest, and an empty mask becomes a full one.
  if (matte.inverted == true) {
    auto inverted = make_surface(w, h, CAIRO_FORMAT_A8);
    if (!inverted) return std::nullopt;
    Context cr = make_context(inverted->get());
    cairo_set_source_rgba(cr.get(), 1, 1, 1, 1);
    cairo_paint(cr.get());
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_DEST_OUT);
    cairo_set_source_surface(cr.get(), mask->get(), 0, 0);
    cairo_paint(cr.get());
    mask = std::move(inverted);
  }
  {
    Context cr = make_context(image->get());
    // Multiplies the picture's alpha by the mask's, which clears the picture wherever the mask is
    // empty.
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_DEST_IN);
    cairo_set_source_surface(cr.get(), mask->get(), 0, 0);
    cairo_paint(cr.get());
  }
  cairo_surface_flush(image->get());
  return image;
}

MediaMatte make_media_matte(const TextStyle& style, const std::optional<std::string>& media_fill_path,
                            const Rect& text_rect, const MatteText& text) {
  MediaMatte result;
  // Set before the checks below, so the kind is reported even when the fill is disabled or fails.
  if (style.mediaFill && style.mediaFill->matte) result.matteKind = style.mediaFill->matte->kind;
  if (!style.mediaFill || style.mediaFill->enabled != true || !media_fill_path) return result;
  result.renderedMediaMatte =
      media_masked_image(*media_fill_path, text_rect.width, text_rect.height, *style.mediaFill, text);
  if (!result.renderedMediaMatte) return result;
  const auto& matte = style.mediaFill->matte;
  result.vectorMatteActive = is_vector_kind(result.matteKind);
  // An unset kind counts as text here. Inversion of a vector matte is not reported by this flag,
  // although the mask itself is inverted.
  result.textMatteInverted = !result.vectorMatteActive && (!result.matteKind || *result.matteKind == "text") && matte &&
                             matte->inverted == true;
  return result;
}

}  // namespace korvel::overlayforge
