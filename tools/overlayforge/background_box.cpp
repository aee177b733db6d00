/*
 * Turns a text style and a measured text size into a box placed on the canvas, and draws that box
 * with its callout through cairo. measure_width comes first, because the text has to be wrapped
 * before its size is known; box_geometry then takes the measured size and settles size, position
 * and colours in one BoxGeometry, which draw_box_and_callout reads. Both steps take padding and
 * border from the same helper, so they agree only when given the same style, font size and canvas
 * width. The rotation is stored in the geometry but not applied by the drawing here.
 */
#include "tools/overlayforge/background_box.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvel::overlayforge {
namespace {

// A style without a box yields one shared default box, so callers can read its optional fields
// without a null check. Otherwise the reference points into `style` and lives no longer than it.
const TextBackgroundBox& box_of(const TextStyle& style) {
  static const TextBackgroundBox none;
  return style.backgroundBox ? *style.backgroundBox : none;
}

struct Paddings {
  double x, y, border;
  BoxWidthMode mode;
  double percent;
};

// Unset padding grows with the font size down to a floor: size 40 gives 22 across and 11.2 down,
// while size 20 gives 16 and 10 instead of 11 and 5.6.
Paddings paddings(const TextStyle& style, double size) {
  const TextBackgroundBox& box = box_of(style);
  BoxWidthMode mode = BoxWidthMode::automatic;
  if (box.widthMode == "full")
    mode = BoxWidthMode::full;
  else if (box.widthMode == "custom" || box.widthMode == "percent")
    mode = BoxWidthMode::percent;
  return {clamp(box.paddingX.value_or(std::max(0.55 * size, 16.0)), 0, 180),
          clamp(box.paddingY.value_or(std::max(0.28 * size, 10.0)), 0, 180), clamp(box.borderWidth.value_or(0), 0, 24),
          mode, clamp(box.widthPercent ? *box.widthPercent : style.widthPercent.value_or(82), 10, 100)};
}

// The outer width limit, with padding and border still inside it. Automatic mode reads the style's
// own percentage with a floor of 20 and ignores `p.percent`; with nothing set, a 1920 canvas gives
// 1574.4.
double max_text_width(const TextStyle& style, const Paddings& p, int width) {
  switch (p.mode) {
    case BoxWidthMode::full:
      return width;
    case BoxWidthMode::percent:
      return p.percent * width / 100;
    case BoxWidthMode::automatic:
      break;
  }
  return clamp(style.widthPercent.value_or(82), 20, 100) * width / 100;
}

void set_color(cairo_t* cr, const Rgba& c) { cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha); }

// Rounded rectangle whose corner radius acts as at most half the width and half the height,
// each on its own axis.
void rounded_rect(cairo_t* cr, const Rect& r, double radius) {
  const double rx = std::min(radius, r.width / 2);
  const double ry = std::min(radius, r.height / 2);
  cairo_new_path(cr);
  // A zero radius or an empty side must not reach the arcs: scaling by zero puts a cairo context
  // into an error state.
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    return;
  }
  // Adds a quarter of a unit circle stretched to rx by ry. Restoring the matrix leaves the path in
  // place, and each later arc joins itself to the previous one with a straight line, which forms
  // the sides.
  auto corner = [&](double cx, double cy, double from) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, from, from + std::numbers::pi / 2);
    cairo_restore(cr);
  };
  const double pi = std::numbers::pi;
  corner(r.x + r.width - rx, r.y + ry, -pi / 2);
  corner(r.x + r.width - rx, r.y + r.height - ry, 0);
  corner(r.x + rx, r.y + r.height - ry, pi / 2);
  corner(r.x + rx, r.y + ry, pi);
  cairo_close_path(cr);
}

// Uses up the current path. The preserving calls keep it alive from fill to stroke, and the last
// line drops it so that the next drawing doesn't include it. The stroke is centred on the edge, so
// half its width lies outside.
void fill_and_stroke(cairo_t* cr, const Rgba& fill, const Rgba& stroke, double line_width) {
  if (fill.alpha > 0) {
    set_color(cr, fill);
    cairo_fill_preserve(cr);
  }
  if (line_width > 0 && stroke.alpha > 0) {
    set_color(cr, stroke);
    cairo_set_line_width(cr, line_width);
    cairo_stroke_preserve(cr);
  }
  cairo_new_path(cr);
}

// A callout has to be switched on explicitly; an unset `enabled` counts as off, unlike that of the
// box.
bool callout_on(const TextStyle& style) { return style.callout && style.callout->enabled == true; }

void draw_callout(cairo_t* cr, const TextCallout& c, const BoxGeometry& g) {
  const double ch = clamp(c.height.value_or(24), 4, 120);
  const double cw = clamp(c.width.value_or(34), 8, 160);
  const double p = clamp(c.position.value_or(28), 10, 90) / 100;
  const std::string direction =
      c.direction == "top" || c.direction == "left" || c.direction == "right" ? *c.direction : std::string("bottom");
  const Rect& box = g.boxRect;
  const double L = box.x, T = box.y, R = box.x + box.width, B = box.y + box.height, b = g.backgroundBorderWidth;
  // The anchor runs along the edge from its left or top end: a box at x = 100, 400 wide, with the
  // default 28 percent puts it at 212.
  const double x0 = L + p * box.width;
  const double y0 = T + p * box.height;

  // Three shrinking circles lead away from the box. With the default 24 by 34 the radii are about
  // 5.8, 3.7 and 2.3 at distances 4.1, 13 and 21.1, so the first one overlaps the edge. The
  // outline is never wider than the box border, and a zero border gives none.
  if (c.shape == "thought") {
    const double base = std::max(0.24 * std::min(ch, cw), 3.0);
    const double radii[3] = {base, std::max(0.64 * base, 2.5), std::max(0.4 * base, 2.0)};
    const double distances[3] = {0.72 * base, 0.54 * ch, 0.88 * ch};
    const double s = std::min(std::max(0.85 * radii[2], 1.0), b);
    for (int k = 0; k < 3; ++k) {
      double cx = x0, cy = B + distances[k];
      if (direction == "top")
        cy = T - distances[k];
      else if (direction == "left")
        cx = L - distances[k], cy = y0;
      else if (direction == "right")
        cx = R + distances[k], cy = y0;
      cairo_new_path(cr);
      cairo_arc(cr, cx, cy, radii[k], 0, 2 * std::numbers::pi);
      fill_and_stroke(cr, g.backgroundColor, g.backgroundBorderColor, s);
    }
    return;
  }

  // The pointer's two base corners lie one border width inside the box, so its fill runs across
  // the border where they join. At the bottom, with B = 200 and b = 2, the base is at y = 198 and
  // the default tip at 224.
  const double hw = cw / 2;
  double p1x, p1y, tx, ty, p2x, p2y;
  if (direction == "top")
    p1x = x0 - hw, p1y = T + b, tx = x0, ty = T - ch, p2x = x0 + hw, p2y = T + b;
  else if (direction == "left")
    p1x = L + b, p1y = y0 - hw, tx = L - ch, ty = y0, p2x = L + b, p2y = y0 + hw;
  else if (direction == "right")
    p1x = R - b, p1y = y0 - hw, tx = R + ch, ty = y0, p2x = R - b, p2y = y0 + hw;
  else
    p1x = x0 - hw, p1y = B - b, tx = x0, ty = B + ch, p2x = x0 + hw, p2y = B - b;

  if (g.backgroundColor.alpha > 0) {
    cairo_new_path(cr);
    cairo_move_to(cr, p1x, p1y);
    cairo_line_to(cr, tx, ty);
    cairo_line_to(cr, p2x, p2y);
    cairo_close_path(cr);
    set_color(cr, g.backgroundColor);
    cairo_fill(cr);
  }
  // Left open on purpose of shape: stroking the base side too would draw a line between box and
  // pointer.
  if (b > 0 && g.backgroundBorderColor.alpha > 0) {
    cairo_new_path(cr);
    cairo_move_to(cr, p1x, p1y);
    cairo_line_to(cr, tx, ty);
    cairo_line_to(cr, p2x, p2y);
    cairo_save(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_width(cr, b);
    set_color(cr, g.backgroundBorderColor);
    cairo_stroke(cr);
    cairo_restore(cr);
  }
}

}  // namespace

// Takes padding and border off both sides, and stays at least 1 so that the layout gets a positive
// width. Font size 40 on a 1920 canvas with defaults gives 1574.4 - 44 = 1530.4.
double measure_width(const TextStyle& style, double font_size, int width) {
  const Paddings p = paddings(style, font_size);
  return std::max(max_text_width(style, p, width) - 2 * p.x - 2 * p.border, 1.0);
}

BoxGeometry box_geometry(const TextStyle& style, double font_size, double text_width, double text_height, int width,
                         int height) {
  const TextBackgroundBox& box = box_of(style);
  const Paddings p = paddings(style, font_size);
  BoxGeometry g;
  g.horizontalPadding = p.x;
  g.verticalPadding = p.y;
  g.backgroundBorderWidth = p.border;
  g.backgroundWidthMode = p.mode;
  g.boxWidthPercent = p.percent;
  g.maxTextWidth = max_text_width(style, p, width);

  const double W = width, H = height;
  // Rounded up so the box is never narrower than its text: 500.3 + 44 becomes 545. The full and
  // percent modes ignore the text width.
  double desired_width = std::ceil(text_width + 2 * p.x + 2 * p.border);
  if (p.mode == BoxWidthMode::full)
    desired_width = W;
  else if (p.mode == BoxWidthMode::percent)
    desired_width = p.percent * W / 100;
  const double fitted_height = text_height + 2 * p.y + 2 * p.border;
  const double desired_height = box.heightMode == "custom" || box.heightMode == "fixed"
                                    ? std::min(std::max(box.heightPx.value_or(fitted_height), 24.0), H)
                                    : std::ceil(fitted_height);
  // Cutting to the canvas comes last, which keeps W - bw and H - bh from going negative as upper
  // limits below.
  const double bw = std::min(std::max(desired_width, 1.0), W);
  const double bh = std::min(std::max(desired_height, 1.0), H);
  const double center_x = clamp(style.xPercent.value_or(50), 0, 100) * W / 100;
  const double center_y = clamp(style.yPercent.value_or(82), 0, 100) * H / 100;
  // The offset is added before the limit, so it can't push the box off the canvas. A 545 wide box
  // centred at 100 percent of 1920 would start at 1647.5 and is held at 1375.
  const double left = clamp(center_x - bw / 2 + box.offsetX.value_or(0), 0, W - bw);
  const double top = clamp(center_y - bh / 2 + box.offsetY.value_or(0), 0, H - bh);
  g.boxRect = {left, top, bw, bh};
  g.rotation = clamp(style.rotation.value_or(0), -180, 180);
  g.boxEnabled = box.enabled != false;
  // The box's own colour goes before the style's background colour. Fill and border share the
  // box's opacity.
  g.backgroundColor =
      color_with_opacity(box.color ? box.color : style.backgroundColor, Rgba{0, 0, 0, 0.62}, box.opacity);
  g.backgroundBorderColor = color_with_opacity(box.borderColor, black, box.opacity);
  const double inset_x = p.x + p.border, inset_y = p.y + p.border;
  g.textRect = {left + inset_x, top + inset_y, bw - 2 * inset_x, bh - 2 * inset_y};
  return g;
}

void draw_box_and_callout(cairo_t* cr, const TextStyle& style, const BoxGeometry& g) {
  const double b = g.backgroundBorderWidth;
  // The callout depends on the box: when the box is disabled or has neither a visible fill nor a
  // visible border, nothing is drawn at all.
  if (!g.boxEnabled || !(g.backgroundColor.alpha > 0 || (b > 0 && g.backgroundBorderColor.alpha > 0))) return;
  const bool thought = callout_on(style) && style.callout->shape == "thought";
  const double radius = thought ? std::min(g.boxRect.width, g.boxRect.height) / 2
                                : clamp(box_of(style).borderRadius.value_or(10), 0, 120);
  cairo_save(cr);
  rounded_rect(cr, g.boxRect, radius);
  fill_and_stroke(cr, g.backgroundColor, g.backgroundBorderColor, b);
  // Comes after the box, since the pointer has to paint over the border it crosses.
  if (callout_on(style)) draw_callout(cr, *style.callout, g);
  cairo_restore(cr);
}

}  // namespace korvel::overlayforge
