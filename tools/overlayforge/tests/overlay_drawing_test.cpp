/*
 * Checks how an overlay is laid out and painted, from single functions up to whole rendered
 * canvases. The helpers style_of, masked and render paste a style fragment into a small JSON
 * config, parse it with read_or_throw and pass the result on to the code under test. Geometry,
 * strokes, glow and homographies are compared with numbers worked out by hand, while the warp,
 * media fill and render tests read pixels back through pixel_at. The MediaFill tests depend on a
 * temporary picture that the fixture writes before and removes after each test. The font test
 * compares the raw bytes of whole renders to tell which face was drawn.
 */
#include "tools/overlayforge/background_box.h"
#include "tools/overlayforge/media_fill.h"
#include "tools/overlayforge/overlay_program.h"
#include "tools/overlayforge/perspective_warp.h"
#include "tools/overlayforge/tests/test_support.h"
#include "tools/overlayforge/text_layers.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace korvel::overlayforge {
namespace {

using testing::catalog;
using testing::pixel_at;
using testing::read_or_throw;

// The fragment is pasted in as raw JSON, so it must be a complete object, at least {}. The 1 × 1
// size and the empty text are dropped along with the rest of the config.
TextStyle style_of(const std::string& json) {
  return read_or_throw(R"({"width": 1, "height": 1, "text": "", "outputPath": "o", "style": )" + json + "}").style;
}

TEST(BoxGeometry, SizesPlacesAndColoursTheBox) {
  // Text measured 200 × 50 on a 1000 × 500 canvas with a 40-point base font.
  struct Case {
    const char* style;
    Rect box;
  };
  // The default box is 200 + 2 × 22 = 244 wide, and 50 + 2 × 11.2 = 72.4 is rounded up to 73. The
  // box is pushed back inside the canvas: an offset of 2000 stops at x = 1000 − 244 = 756. Sizes
  // have limits too: 5 % of 1000 would be 50 but the box gets 100, and a fixed height of 10
  // becomes 24. In the last case 608 and 98 follow from a side padding of 180, a vertical padding
  // of 0 and a border of 24.
  const Case cases[] = {
      // Paddings max(0.55 × 40, 16) = 22 and max(0.28 × 40, 10) = 11.2, centred at 50 %, 82 %.
      {"{}", {500 - 122, 410 - 36.5, 244, 73}},
      {R"({"backgroundBox": {"widthMode": "full"}, "xPercent": 10})", {0, 410 - 36.5, 1000, 73}},
      {R"({"backgroundBox": {"widthMode": "percent", "widthPercent": 5}})", {450, 410 - 36.5, 100, 73}},
      {R"({"backgroundBox": {"heightMode": "fixed", "heightPx": 10}})", {378, 398, 244, 24}},
      {R"({"backgroundBox": {"heightMode": "custom", "heightPx": 5000}})", {378, 0, 244, 500}},
      {R"({"backgroundBox": {"heightMode": "fixed"}})", {378, 410 - 36.2, 244, 72.4}},
      {R"({"xPercent": 0, "yPercent": 0})", {0, 0, 244, 73}},
      {R"({"backgroundBox": {"offsetX": 2000, "offsetY": -2000}})", {756, 0, 244, 73}},
      {R"({"backgroundBox": {"paddingX": 500, "paddingY": -3, "borderWidth": 30}})", {196, 410 - 49, 608, 98}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    // Fixed mode without heightPx keeps 72.4 unrounded where the default mode gives 73, and the
    // tight tolerance tells the two apart.
    const BoxGeometry g = box_geometry(style_of(c.style), 40, 200, 50, 1000, 500);
    EXPECT_NEAR(g.boxRect.x, c.box.x, 1e-9);
    EXPECT_NEAR(g.boxRect.y, c.box.y, 1e-9);
    EXPECT_NEAR(g.boxRect.width, c.box.width, 1e-9);
    EXPECT_NEAR(g.boxRect.height, c.box.height, 1e-9);
    // The text sits inside both padding and border. In the last case that is 180 + 24 = 204 on
    // each side, so the text starts at 196 + 204 = 400 and keeps its width of 200.
    const double inset_x = g.horizontalPadding + g.backgroundBorderWidth;
    EXPECT_NEAR(g.textRect.x, g.boxRect.x + inset_x, 1e-9);
    EXPECT_NEAR(g.textRect.width, g.boxRect.width - 2 * inset_x, 1e-9);
  }

  // Five percent of 1000 is 50, but the width is held to at least 200 in the default mode and 100
  // in percent mode before both paddings of 22 come off.
  EXPECT_EQ(measure_width(style_of(R"({"widthPercent": 5})"), 40, 1000), 200 - 44);
  EXPECT_EQ(measure_width(style_of(R"({"backgroundBox": {"widthMode": "percent", "widthPercent": 5}})"), 40, 1000),
            100 - 44);

  const BoxGeometry plain = box_geometry(style_of("{}"), 40, 200, 50, 1000, 500);
  EXPECT_EQ(plain.backgroundColor, (Rgba{0, 0, 0, 0.62}));
  EXPECT_TRUE(plain.boxEnabled);
  // The box opacity becomes the alpha of both the fill and the border. Colours are filled in even
  // for a disabled box, so boxEnabled has to be looked at separately.
  const BoxGeometry styled = box_geometry(
      style_of(
          R"({"backgroundColor": "#ff0000", "backgroundBox": {"opacity": 0.5, "borderColor": "#00ff00", "enabled": false}})"),
      40, 200, 50, 1000, 500);
  EXPECT_EQ(styled.backgroundColor, (Rgba{1, 0, 0, 0.5}));
  EXPECT_EQ(styled.backgroundBorderColor, (Rgba{0, 1, 0, 0.5}));
  EXPECT_FALSE(styled.boxEnabled);
  // A rotation out of range is clamped, not wrapped: 400 gives 180 and not 40.
  EXPECT_EQ(box_geometry(style_of(R"({"rotation": 400})"), 40, 200, 50, 1000, 500).rotation, 180);
}

TEST(TextLayers, StrokeOrderAndGlowRadius) {
  // Joining the colours of the kept strokes spells out their order. Wider strokes come first, then
  // lower order values, and ties stay as listed: b is 8 wide, d, e and c are 6 wide with orders 1,
  // 1 and 2, and a is 4 wide. Strokes without opacity, without width or switched off are dropped.
  const TextStyle style = style_of(R"({"strokes": [{"width": 4, "opacity": 1, "color": "a"},
      {"width": 8, "opacity": 1, "color": "b"}, {"width": 6, "opacity": 1, "order": 2, "color": "c"},
      {"width": 6, "opacity": 1, "order": 1, "color": "d"}, {"width": 6, "opacity": 1, "order": 1, "color": "e"},
      {"width": 3, "color": "no opacity"}, {"width": 0, "opacity": 1, "color": "no width"},
      {"width": 3, "opacity": 1, "enabled": false, "color": "off"}]})");
  std::string order;
  for (const TextStroke& stroke : enabled_strokes(style)) order += *stroke.color;
  EXPECT_EQ(order, "bdeca");

  // Blur times intensity would be 50 and 200, but large settings are held back to 30 and 180.
  EXPECT_EQ(glow_shadow(style_of(R"({"glow": {"enabled": true, "blur": 10, "intensity": 5, "opacity": 1}})"))->blur,
            30);
  EXPECT_EQ(glow_shadow(style_of(R"({"glow": {"enabled": true, "blur": 100, "intensity": 2, "opacity": 1}})"))->blur,
            180);
  // A glow needs both enabled and an opacity; with either left out there is no shadow.
  EXPECT_FALSE(glow_shadow(style_of(R"({"glow": {"blur": 10, "opacity": 1}})")));
  EXPECT_FALSE(glow_shadow(style_of(R"({"glow": {"enabled": true, "blur": 10}})")));
}

TEST(PerspectiveWarp, SolvesAndProjects) {
  // Pins are percentages listed clockwise from the top left. corner_points keeps that order but
  // flips y, so 0 % on a canvas 100 high becomes y = 100.
  const CornerPin full{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  const auto corners = corner_points(full, 200, 100);
  EXPECT_EQ(corners[0].x, 0);
  EXPECT_EQ(corners[0].y, 100);  // top-left, origin at the bottom
  EXPECT_EQ(corners[2].x, 200);
  EXPECT_EQ(corners[2].y, 0);

  const auto identity = solve_homography(corners, corners);
  ASSERT_TRUE(identity);
  const auto same = project({37, 12}, *identity);
  EXPECT_NEAR(same->x, 37, 1e-9);
  EXPECT_NEAR(same->y, 12, 1e-9);

  // Pins may lie outside the canvas. Ten percent of 200 is 20, so x = 50 lands on 70; clamping 110
  // % to 100 % would squeeze the picture and give 65.
  const CornerPin shifted{{10, 0}, {110, 0}, {110, 100}, {10, 100}};
  const auto shift = solve_homography(corners, corner_points(shifted, 200, 100));
  ASSERT_TRUE(shift);
  EXPECT_NEAR(project({50, 50}, *shift)->x, 70, 1e-9);

  // Four pins on one point make the equations singular, and three pairs are too few for eight
  // unknowns, so neither yields a homography.
  const CornerPin point{{50, 50}, {50, 50}, {50, 50}, {50, 50}};
  EXPECT_FALSE(solve_homography(corners, corner_points(point, 200, 100)));
  EXPECT_FALSE(solve_homography(std::span(corners).first(3), std::span(corners).first(3)));
  // With the ninth coefficient fixed at 1 the denominator is −1 × 1 + 0 × 1 + 1, so the point has
  // no finite image and project returns nothing.
  EXPECT_FALSE(project({1, 1}, Homography{1, 0, 0, 0, 1, 0, -1, 0}));  // d = 0
}

// A canvas with a few distinct pixels.
Surface sample_canvas(int width, int height) {
  auto canvas = make_surface(width, height);
  Context cr = make_context(canvas->get());
  cairo_set_source_rgba(cr.get(), 0.2, 0.4, 0.9, 0.8);
  cairo_rectangle(cr.get(), 3, 2, 7, 5);
  cairo_fill(cr.get());
  cairo_set_source_rgba(cr.get(), 1, 0, 0, 1);
  // Seven radians is more than 2π, so the circle closes.
  cairo_arc(cr.get(), 14, 8, 3.3, 0, 7);
  cairo_fill(cr.get());
  return std::move(*canvas);
}

TEST(PerspectiveWarp, WarpsTheFinishedCanvas) {
  const int W = 20, H = 12;
  Surface canvas = sample_canvas(W, H);
  const CornerPin full{{0, 0}, {100, 0}, {100, 100}, {0, 100}};

  const auto same = apply_perspective(canvas.get(), PerspectiveTransform{full, full}, W, H);
  ASSERT_TRUE(same);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const auto a = pixel_at(canvas.get(), x, y), b = pixel_at(same->get(), x, y);
      ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) << x << "," << y;
    }

  // The destination swaps top and bottom, so row 0 of the result has to match row 11 of the
  // canvas.
  const CornerPin flipped{{0, 100}, {100, 100}, {100, 0}, {0, 0}};
  const auto mirrored = apply_perspective(canvas.get(), PerspectiveTransform{full, flipped}, W, H);
  ASSERT_TRUE(mirrored);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) EXPECT_EQ(pixel_at(mirrored->get(), x, y).a, pixel_at(canvas.get(), x, H - 1 - y).a);

  // Ten percent of 20 is a shift of 2 pixels, which leaves the two left columns transparent.
  const CornerPin right{{10, 0}, {110, 0}, {110, 100}, {10, 100}};
  const auto moved = apply_perspective(canvas.get(), PerspectiveTransform{full, right}, W, H);
  ASSERT_TRUE(moved);
  for (int y = 0; y < H; ++y) {
    EXPECT_EQ(pixel_at(moved->get(), 0, y).a, 0);
    EXPECT_EQ(pixel_at(moved->get(), 1, y).a, 0);
    for (int x = 2; x < W; ++x) EXPECT_EQ(pixel_at(moved->get(), x, y).r, pixel_at(canvas.get(), x - 2, y).r);
  }

  // Without solvable pins or without a transform no surface comes back, and a caller has to go on
  // with the canvas it already has. The collinear set fails because three of its corners share one
  // diagonal.
  const CornerPin point{{50, 50}, {50, 50}, {50, 50}, {50, 50}};
  EXPECT_FALSE(apply_perspective(canvas.get(), PerspectiveTransform{full, point}, W, H));
  const CornerPin collinear{{0, 0}, {50, 50}, {100, 100}, {0, 100}};
  EXPECT_FALSE(apply_perspective(canvas.get(), PerspectiveTransform{collinear, full}, W, H));
  EXPECT_FALSE(apply_perspective(canvas.get(), std::nullopt, W, H));
}

// Keeps a picture file on disk for the length of one test. The process id in its name stops test
// processes that run side by side from overwriting each other's picture.
class MediaFill : public ::testing::Test {
 protected:
  void SetUp() override {
    picture_ = std::filesystem::temp_directory_path() / ("overlayforge-bands-" + std::to_string(::getpid()) + ".png");
    testing::write_band_picture(picture_, 300);
  }
  void TearDown() override { std::filesystem::remove(picture_); }

  // Takes a mediaFill fragment through parsing, font lookup and text layout, then hands the result
  // to media_masked_image as the text matte. The size comes from w and h; the 1 × 1 in the JSON
  // plays no part. The text is pasted in unescaped, so it must not contain quotes or backslashes.
  std::optional<Surface> masked(const std::string& fill_json, double w, double h, const std::string& text = "國") {
    const auto config =
        read_or_throw(R"({"width": 1, "height": 1, "outputPath": "o", "text": ")" + text +
                      R"(", "style": {"fontSize": 90, "color": "#ffffffcc", "mediaFill": )" + fill_json + "}}");
    const auto font = resolve_font(config.style, nullptr, catalog());
    const auto paragraph = make_paragraph(config.style, font);
    const auto fill_text = attributed_text(config.text, config.style, config.textRuns, std::nullopt, catalog());
    return media_masked_image(picture_, w, h, *config.style.mediaFill,
                              MatteText{w, fill_text, font, paragraph, catalog()});
  }

  std::filesystem::path picture_;
};

TEST_F(MediaFill, CoverAndContainPlaceThePicture) {
  const std::string whole = R"("matte": {"kind": "shape", "widthPercent": 100, "heightPercent": 100})";
  struct Case {
    const char* fit;
    const char* offsets;
    int x;
    int want_r, want_g, want_b, want_a;
  };
  // The picture is square, with red, green and blue bands from top to bottom. Cover scales it to
  // 400 × 400 and shows rows 150 to 250 by default, inside the green band from 133 to 267; the y
  // offsets bring red or blue into view. Contain places it at x 150 to 250, so x = 60 stays empty
  // until an offset moves it left.
  const Case cases[] = {
      {"cover", "", 200, 0, 255, 0, 255},  // the middle band
      {"cover", R"(, "offsetYPercent": -100)", 200, 255, 0, 0, 255},
      {"cover", R"(, "offsetYPercent": 100)", 200, 0, 0, 255, 255},
      {"contain", "", 200, 0, 255, 0, 255},
      {"contain", "", 60, 0, 0, 0, 0},  // outside the centred 100 × 100 picture
      {"contain", R"(, "offsetXPercent": -100)", 60, 0, 255, 0, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.fit) + c.offsets);
    const auto image =
        masked(std::string(R"({"enabled": true, "fit": ")") + c.fit + "\"" + c.offsets + ", " + whole + "}", 400, 100);
    ASSERT_TRUE(image);
    EXPECT_EQ(cairo_image_surface_get_width(image->get()), 400);
    const auto p = pixel_at(image->get(), c.x, 50);
    EXPECT_EQ(std::make_tuple(p.r, p.g, p.b, p.a), std::make_tuple(c.want_r, c.want_g, c.want_b, c.want_a));
  }
}

TEST_F(MediaFill, MattesMaskThePicture) {
  // The highest alpha shows the strength of a matte without knowing where the glyph strokes fall.
  // For the text matte it is 0.8 × 0.5 × 255 = 102.
  auto max_alpha = [](const Surface& image) {
    int most = 0;
    for (int y = 0; y < cairo_image_surface_get_height(image.get()); ++y)
      for (int x = 0; x < cairo_image_surface_get_width(image.get()); ++x)
        most = std::max(most, pixel_at(image.get(), x, y).a);
    return most;
  };
  // Text matte: glyph alpha 0.8 × matte opacity 0.5.
  const auto text = masked(R"({"enabled": true, "matte": {"opacity": 0.5}})", 120, 130);
  ASSERT_TRUE(text);
  EXPECT_NEAR(max_alpha(*text), 102, 2);
  // Feather and expansion must leave the peak of a text matte alone; blurring thin strokes that
  // widely would lower it.
  const auto feathered =
      masked(R"({"enabled": true, "matte": {"opacity": 0.5, "feather": 40, "expansion": 30}})", 120, 130);
  EXPECT_EQ(max_alpha(*feathered), max_alpha(*text));
  EXPECT_EQ(pixel_at(text->get(), 2, 2).a, 0);
  const auto inverted = masked(R"({"enabled": true, "matte": {"inverted": true}})", 120, 130);
  EXPECT_EQ(pixel_at(inverted->get(), 2, 2).a, 255);

  // Shape matte defaults: a centred rectangle of 86 % × 78 %.
  const auto shape = masked(R"({"enabled": true, "matte": {"kind": "shape"}})", 200, 100);
  // 86 % of 200 leaves 14 on each side and 78 % of 100 leaves 11 above and below, so the samples
  // lie just inside and just outside those edges.
  EXPECT_EQ(pixel_at(shape->get(), 100, 50).a, 255);
  EXPECT_EQ(pixel_at(shape->get(), 15, 50).a, 255);
  EXPECT_EQ(pixel_at(shape->get(), 13, 50).a, 0);
  EXPECT_EQ(pixel_at(shape->get(), 100, 12).a, 255);
  EXPECT_EQ(pixel_at(shape->get(), 100, 10).a, 0);
  // An ellipse grown by 10 on each side reaches 10 pixels further.
  const auto ellipse =
      masked(R"({"enabled": true, "matte": {"kind": "shape", "shape": "ellipse", "expansion": 10}})", 200, 100);
  // The grown ellipse spans x 4 to 196 and y 1 to 99.
  EXPECT_GT(pixel_at(ellipse->get(), 100, 3).a, 200);
  EXPECT_EQ(pixel_at(ellipse->get(), 100, 0).a, 0);
  EXPECT_GT(pixel_at(ellipse->get(), 5, 50).a, 200);
  EXPECT_EQ(pixel_at(ellipse->get(), 3, 50).a, 0);

  // Pen matte: nothing unless closed; only the first 64 points count.
  std::string points =
      R"([{"xPercent": 10, "yPercent": 10}, {"xPercent": 90, "yPercent": 10}, {"xPercent": 90, "yPercent": 90})";
  // Three corners and 61 repeats of the fourth make exactly 64 points and still outline a square
  // from 10 to 90. The array is left unclosed so that the two extra points can follow.
  for (int i = 3; i < 64; ++i) points += R"(, {"xPercent": 10, "yPercent": 90})";
  const std::string extra = R"(, {"xPercent": 100, "yPercent": 0}, {"xPercent": 0, "yPercent": 0}])";
  const auto open_pen = masked(R"({"enabled": true, "matte": {"kind": "pen", "points": )" + points + "]}}", 100, 100);
  EXPECT_EQ(max_alpha(*open_pen), 0);
  const auto pen = masked(
      R"({"enabled": true, "matte": {"kind": "pen", "closed": true, "points": )" + points + extra + "}}", 100, 100);
  EXPECT_EQ(pixel_at(pen->get(), 50, 50).a, 255);
  EXPECT_EQ(pixel_at(pen->get(), 50, 3).a, 0);  // the points past 64 would cover this
  const auto grown = masked(
      R"({"enabled": true, "matte": {"kind": "pen", "closed": true, "expansion": 5, "points": )" + points + "]}}", 100,
      100);
  EXPECT_EQ(pixel_at(grown->get(), 50, 6).a, 255);
  // The feathered edge runs through x = 14, so that pixel must be neither full nor empty.
  const auto soft = masked(R"({"enabled": true, "matte": {"kind": "shape", "feather": 40}})", 200, 100);
  const int edge = pixel_at(soft->get(), 14, 50).a;
  EXPECT_GT(edge, 60);
  EXPECT_LT(edge, 200);

  EXPECT_FALSE(masked(R"({"enabled": true})", 0, 100));
}

TEST_F(MediaFill, ReadsJpegPicturesAndSkipsUnreadableOnes) {
  // The JPEG is stored under the fixture's .png name, so the reader has to go by the contents.
  // Lossy compression shifts colours a little, hence the ranges around pure green.
  testing::write_band_jpeg(picture_, 300);
  const std::string whole =
      R"({"enabled": true, "matte": {"kind": "shape", "widthPercent": 100, "heightPercent": 100}})";
  const auto image = masked(whole, 400, 100);
  ASSERT_TRUE(image);
  const auto p = pixel_at(image->get(), 200, 50);
  EXPECT_LT(p.r, 20);
  EXPECT_GT(p.g, 235);
  EXPECT_LT(p.b, 20);
  // The temporary stream closes at the end of this statement, so the text has replaced the picture
  // before masked reads it.
  std::ofstream(picture_) << "not a picture";
  EXPECT_FALSE(masked(whole, 400, 100));
}

TEST(PenMatte, HandlesSitAtTheirTangents) {
  // A handle is its point plus its tangent, both in percent: 10 % + 10 % of 200 is 40. Here y runs
  // down from the top, unlike in corner_points. Without a tangent the handle falls on the point
  // itself.
  const TextMattePathPoint p{10, 20, std::nullopt, TextMattePathTangent{10, 0}};
  const PixelPoint handle = pen_mask_handle(p, p.outTangent, 200, 100);
  EXPECT_EQ(handle.x, 40);
  EXPECT_EQ(handle.y, 20);
  const PixelPoint none = pen_mask_handle(p, p.inTangent, 200, 100);
  EXPECT_EQ(none.x, 20);
  // Points and handles are held inside the canvas: 150 % becomes 200, and 150 − 300 is negative
  // and becomes 0.
  const TextMattePathPoint far{150, -5, std::nullopt, TextMattePathTangent{-300, 0}};
  EXPECT_EQ(pen_mask_point(far, 200, 100).x, 200);
  EXPECT_EQ(pen_mask_handle(far, far.outTangent, 200, 100).x, 0);
}

// A failed render throws with its message, so a test stops there instead of comparing pixels it
// does not have. Style and text are pasted in as raw JSON.
Surface render(const std::string& style, const std::string& text = "轉動 Turn") {
  const auto config = read_or_throw(R"({"width": 240, "height": 160, "outputPath": "o", "text": ")" + text +
                                    R"(", "style": )" + style + "}");
  auto rendered = render_overlay(config, catalog());
  if (!rendered) throw std::runtime_error(rendered.error().message);
  return std::move(*rendered);
}

// The size is taken from a, so b must be at least as large.
bool same_pixels(cairo_surface_t* a, cairo_surface_t* b) {
  for (int y = 0; y < cairo_image_surface_get_height(a); ++y)
    for (int x = 0; x < cairo_image_surface_get_width(a); ++x) {
      const auto p = pixel_at(a, x, y), q = pixel_at(b, x, y);
      if (p.r != q.r || p.g != q.g || p.b != q.b || p.a != q.a) return false;
    }
  return true;
}

TEST(RenderOverlay, IdenticalOrDegeneratePinsLeaveTheOverlayUnwarped) {
  const std::string base = R"({"yPercent": 50, "strokes": [{"width": 2, "opacity": 1}])";
  const std::string corners =
      R"("topLeft": {"xPercent": 0, "yPercent": 0}, "topRight": {"xPercent": 100, "yPercent": 0},
      "bottomRight": {"xPercent": 100, "yPercent": 100}, "bottomLeft": {"xPercent": 0, "yPercent": 100})";
  const std::string point = R"("topLeft": {"xPercent": 5, "yPercent": 5}, "topRight": {"xPercent": 5, "yPercent": 5},
      "bottomRight": {"xPercent": 5, "yPercent": 5}, "bottomLeft": {"xPercent": 5, "yPercent": 5})";
  const Surface plain = render(base + "}");
  const Surface same =
      render(base + R"(, "perspectiveTransform": {"source": {)" + corners + R"(}, "destination": {)" + corners + "}}}");
  // A destination squeezed into one point cannot be solved, and the render then falls back to the
  // unwarped overlay instead of failing.
  const Surface degenerate =
      render(base + R"(, "perspectiveTransform": {"source": {)" + corners + R"(}, "destination": {)" + point + "}}}");
  EXPECT_TRUE(same_pixels(plain.get(), same.get()));
  EXPECT_TRUE(same_pixels(plain.get(), degenerate.get()));
}

// The shadows are offset by 150, well clear of the 80-point glyph, so the alpha that builds up
// inside it comes from the glyph being drawn again. The raw string has the json delimiter because
// the colour contains a parenthesis followed by a quote, which would end a plain one.
TEST(RenderOverlay, EachShadowLayerDrawsTheGlyphsAgain) {
  // Fill alpha 0.5 drawn by two shadow layers and the fill: 1 − 0.5³ inside the glyphs.
  const auto config = read_or_throw(R"json({"width": 300, "height": 200, "outputPath": "o", "text": "■",
      "style": {"fontSize": 80, "color": "rgba(255, 255, 255, 0.5)", "backgroundBox": {"enabled": false},
                "yPercent": 50, "shadows": [{"opacity": 1, "x": 150}, {"opacity": 1, "y": 150}]}})json");
  const auto rendered = render_overlay(config, catalog());
  ASSERT_TRUE(rendered);
  int densest = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x) densest = std::max(densest, pixel_at(rendered->get(), x, y).a);
  // 0.875 × 255 is 223; drawing the fill once would stop near 128.
  EXPECT_NEAR(densest, 223, 2);
}

TEST(RenderOverlay, RaisedGlyphsKeepTheirShadows) {
  const auto config = read_or_throw(R"({"width": 300, "height": 300, "outputPath": "o", "text": "ab",
      "textRuns": [{"startOffset": 1, "endOffset": 2, "style": {"baselineOffset": 160}}],
      "style": {"fontSize": 12, "lineHeight": 1, "backgroundBox": {"enabled": false}, "yPercent": 80,
                "shadows": [{"opacity": 1, "color": "#ff0000", "x": 20}]}})");
  const auto rendered = render_overlay(config, catalog());
  ASSERT_TRUE(rendered);
  int top_white = -1, top_red = -1;
  // White needs a strong green channel and red needs none at all, so blended edge pixels with a
  // little green count as neither.
  for (int y = 0; y < 300 && (top_white < 0 || top_red < 0); ++y)
    for (int x = 0; x < 300; ++x) {
      const auto p = pixel_at(rendered->get(), x, y);
      if (top_white < 0 && p.a > 128 && p.g > 128) top_white = y;
      if (top_red < 0 && p.a > 128 && p.r > 128 && p.g == 0) top_red = y;
    }
  ASSERT_GE(top_white, 0);
  EXPECT_LT(top_white, 240 - 100);  // the raised b sits far above its fixed-height line
  // The shadow shifts sideways only, so it starts level with the raised b. Cut to the height of
  // the line, the first red would belong to the a, far below.
  EXPECT_NEAR(top_red, top_white, 3);
}

TEST(RenderOverlay, RotationTurnsBoxAndTextAboutTheBoxCentre) {
  auto bounds = [](cairo_surface_t* s) {
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
    for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
      for (int x = 0; x < cairo_image_surface_get_width(s); ++x)
        if (pixel_at(s, x, y).a > 0)
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    return std::array<int, 4>{left, top, right, bottom};
  };
  const auto flat = bounds(render(R"({"yPercent": 50})").get());
  const auto turned = bounds(render(R"({"yPercent": 50, "rotation": 90})").get());
  EXPECT_GT(flat[2] - flat[0], flat[3] - flat[1]);
  // A quarter turn swaps width and height. The turned box can be taller than the canvas, so the
  // expected height is capped at 160.
  EXPECT_NEAR(turned[2] - turned[0], flat[3] - flat[1], 2);
  EXPECT_NEAR(turned[3] - turned[1], std::min(flat[2] - flat[0], 160), 2);
  EXPECT_NEAR((turned[0] + turned[2]) / 2.0, (flat[0] + flat[2]) / 2.0, 1.5);
}

}  // namespace
}  // namespace korvel::overlayforge

namespace korvel::overlayforge {
namespace {

// The overlay's pixels, as bytes, for a text in one font family list at one weight.
std::string overlay_pixels(const std::string& family, const std::string& weight) {
  // Building the config as a JSON value escapes the quotes in a family list, which pasting strings
  // together would not do.
  const nlohmann::json config = {
      {"width", 800},
      {"height", 200},
      {"text", "Hamburgefonstiv"},
      {"outputPath", "unused.png"},
      {"style", {{"fontFamily", family}, {"fontWeight", weight}, {"fontSize", 64}, {"color", "#ffffff"}}}};
  auto surface = render_overlay(testing::read_or_throw(config.dump()), catalog());
  if (!surface) throw std::runtime_error("the overlay did not render");
  // Cairo may hold drawing back, so a flush has to come before reading its memory directly.
  cairo_surface_flush(surface->get());
  const auto* data = reinterpret_cast<const char*>(cairo_image_surface_get_data(surface->get()));
  // The pointer pair keeps zero bytes, at which a C string would end. The 200 must match the
  // height in the config.
  return {data, data + cairo_image_surface_get_stride(surface->get()) * 200};
}

// A face picked in the title editors is written as `"<PostScript name>", "<family>"`: the overlay
// draws that face, DejaVu Sans Bold at weight 400 exactly as the family at weight 700.
TEST(OverlayFonts, QuotedPostScriptNameDrawsItsFace) {
  if (!catalog().has_postscript_name("DejaVuSans-Bold")) GTEST_SKIP() << "DejaVu Sans Bold is not installed";
  const std::string regular = overlay_pixels("DejaVu Sans", "400");
  const std::string bold = overlay_pixels("DejaVu Sans", "700");
  // If both weights drew the same face, the comparison below would pass without proving anything.
  ASSERT_NE(regular, bold);
  EXPECT_EQ(overlay_pixels(R"("DejaVuSans-Bold", "DejaVu Sans")", "400"), bold);
}

}  // namespace
}  // namespace korvel::overlayforge
