/*
 * Checks the lines and runs of TextLayout against Pango's own drawing and against expected
 * positions and widths, covering wrapping, alignment, letter spacing, kerning, fallback and emoji.
 * layout() builds on the shared catalog and throws when creation fails, so test bodies work with a
 * finished layout. alpha_of() renders a drawing callback into a tightly packed coverage buffer,
 * and differing() counts the pixels in which two such buffers disagree. Span positions are byte
 * offsets into the UTF-8 text, which matters for the Chinese samples.
 */
#include "platform/text/text_layout.h"

#include "platform/text/tests/shared_catalog.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <pango/pangocairo.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace korvel::platform {
namespace {

// An exception makes the running test fail with the error text. A test that expects creation to
// fail has to call TextLayout::create() directly.
TextLayout layout(std::string_view text, std::vector<TextSpan> spans = {}, TextLayoutOptions options = {},
                  FontRequest base = {}) {
  auto made = TextLayout::create(catalog(), text, base, spans, options);
  if (!made) throw std::runtime_error(made.error());
  return std::move(*made);
}

// Alpha plane of a width × height A8 surface after `draw`.
std::vector<unsigned char> alpha_of(int width, int height, auto draw) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* cr = cairo_create(surface);
  draw(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  std::vector<unsigned char> pixels;
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * stride;
    // Only the visible part of each row is kept. Cairo may pad rows, and without the padding pixel
    // (x, y) is at index y * width + x.
    pixels.insert(pixels.end(), row, row + width);
  }
  cairo_surface_destroy(surface);
  return pixels;
}

// Both buffers must have the same size, since the length of the first one drives the loop. A
// difference equal to the tolerance does not count.
int differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int tolerance) {
  int count = 0;
  for (std::size_t i = 0; i < a.size(); ++i) count += std::abs(int(a[i]) - int(b[i])) > tolerance;
  return count;
}

TEST(TextLayout, RunsDrawnOneByOneMatchPangosOwnDrawing) {
  // Mixed fonts, letter spacing, a raised span and Chinese text that wraps over three lines.
  const std::string text = "Hello 繁體中文字幕 world, 再見 again";
  // "Hello " takes 6 bytes and each Chinese character 3, so 6 to 21 covers five of the six
  // characters and the last one falls into the third span. The blank at byte 5 is in no span and
  // uses the base font.
  const std::vector<TextSpan> spans = {
      {0, 5, {"DejaVu Serif", 700, false, 40}, 4, 0},
      {6, 21, {"PingFang TC", 400, false, 30}, 0, 8},
      {21, text.size(), {"system-ui", 400, true, 28}, -2, 0},
  };
  TextLayoutOptions options;
  options.width = 260;
  options.alignment = TextAlignment::center;
  const TextLayout made = layout(text, spans, options);
  ASSERT_GE(made.lines().size(), 2u);

  const auto ours = alpha_of(300, 300, [&](cairo_t* cr) {
    for (const LayoutLine& line : made.lines())
      for (const LayoutRun& run : line.runs) made.append_run_path(cr, run, 10, 10);
    cairo_fill(cr);
  });
  const auto pangos = alpha_of(300, 300, [&](cairo_t* cr) {
    // Pango draws from the current point as the layout's top left corner, the same origin that the
    // runs above are given.
    cairo_move_to(cr, 10, 10);
    pango_cairo_layout_path(cr, made.get());
    cairo_fill(cr);
  });
  // Two blank surfaces would also compare equal, so real ink is required first.
  int inked = 0;
  for (unsigned char a : ours) inked += a > 0;
  EXPECT_GT(inked, 1000);
  // Up to 2 of 255 levels are allowed for rounding in the run positions, but no pixel may differ
  // by more.
  EXPECT_EQ(differing(ours, pangos, 2), 0);

  // show_run paints the same glyphs as the outline path.
  const auto shown = alpha_of(300, 300, [&](cairo_t* cr) {
    for (const LayoutLine& line : made.lines())
      for (const LayoutRun& run : line.runs) made.show_run(cr, run, 10, 10);
  });
  EXPECT_LT(differing(ours, shown, 8), 20);  // glyph edges shared by two runs add up differently
}

TEST(TextLayout, RunsNeverCrossSpansAndNameTheirSpan) {
  // Two spans with the same font still split runs at their boundary.
  const std::string text = "abcdef";
  const std::vector<TextSpan> spans = {{0, 3, {}, 0, 0}, {3, 6, {}, 0, 0}};
  const TextLayout made = layout(text, spans);
  ASSERT_EQ(made.lines().size(), 1u);
  std::vector<std::size_t> seen;
  for (const LayoutRun& run : made.lines()[0].runs) {
    // This must stop the test before run.span is used as an index, because no_span is not a valid
    // one.
    ASSERT_NE(run.span, TextLayout::no_span);
    EXPECT_GE(run.byte_start, spans[run.span].start);
    EXPECT_LE(run.byte_end, spans[run.span].end);
    seen.push_back(run.span);
  }
  EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(layout("plain").lines()[0].runs[0].span, TextLayout::no_span);
}

TEST(TextLayout, FixedLineHeightStacksLinesExactly) {
  TextLayoutOptions options;
  options.fixed_line_height = 90;
  // The first line takes two characters of 3 bytes and a newline, 7 bytes in all, so the second
  // line's text lies at 7 to 13.
  const std::vector<TextSpan> spans = {{7, 13, {"system-ui", 400, false, 70}, 0, 0}};  // 二行
  const TextLayout made = layout("一行\n二行\n三行", spans, options, FontRequest{"system-ui", 400, false, 30});
  ASSERT_EQ(made.lines().size(), 3u);
  EXPECT_DOUBLE_EQ(made.height(), 270);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(made.lines()[i].top, 90.0 * double(i));
    EXPECT_DOUBLE_EQ(made.lines()[i].height, 90);
    // The baseline has to stay above the line's bottom edge even for the line with the size 70
    // span.
    EXPECT_LT(made.lines()[i].baseline, made.lines()[i].top + 90);
  }
  // Natural heights follow the fonts: the line with the larger span is taller.
  const TextLayout natural = layout("一行\n二行\n三行", spans, {}, FontRequest{"system-ui", 400, false, 30});
  EXPECT_GT(natural.lines()[1].height, natural.lines()[0].height);
}

TEST(TextLayout, WrapsAtWordsAndBreaksWordsTooLongForALine) {
  TextLayoutOptions options;
  options.width = 120;
  const TextLayout words = layout("aaa bbb ccc ddd", {}, options, FontRequest{"DejaVu Sans", 400, false, 20});
  EXPECT_GE(words.lines().size(), 2u);
  EXPECT_LE(words.width(), 120);
  const TextLayout long_word =
      layout("abcdefghijklmnopqrstuvwxyz", {}, options, FontRequest{"DejaVu Sans", 400, false, 20});
  // The text has no place to break between words, so it must be broken between characters to keep
  // within 120.
  EXPECT_GE(long_word.lines().size(), 2u);
  EXPECT_LE(long_word.width(), 120);
  // The length is given because a plain C string would end at the NUL. The NUL is laid out as a
  // space and must neither cut the text nor start a new line.
  const TextLayout with_nul = layout(std::string_view("ab\0cd", 5), {}, options);
  EXPECT_EQ(with_nul.lines().size(), 1u);
  // The bytes 0xff and 0xfe never occur in UTF-8, so creation must report an error.
  EXPECT_FALSE(TextLayout::create(catalog(), "\xff\xfe", {}, {}, {}));
  const TextLayout empty = layout("", {}, options);
  EXPECT_EQ(empty.width(), 0);
  EXPECT_EQ(empty.height(), 0);
}

TEST(TextLayout, AlignsWithinAnotherWidthKeepingTheBreaks) {
  const FontRequest font{"DejaVu Sans", 400, false, 20};
  TextLayoutOptions wide;
  wide.width = 200;
  wide.alignment = TextAlignment::right;
  const TextLayout measured = layout("one two three four five six", {}, wide, font);
  ASSERT_GE(measured.lines().size(), 2u);
  TextLayoutOptions fitted = wide;
  // The wrap width stays 200, so the text breaks at the same places, while the lines now align
  // within the widest measured line.
  fitted.align_width = measured.width();
  const TextLayout drawn = layout("one two three four five six", {}, fitted, font);
  ASSERT_EQ(drawn.lines().size(), measured.lines().size());
  for (std::size_t i = 0; i < drawn.lines().size(); ++i) {
    const LayoutLine& line = drawn.lines()[i];
    EXPECT_EQ(line.runs.front().byte_start, measured.lines()[i].runs.front().byte_start);
    EXPECT_NEAR(line.x + line.width, measured.width(), 1e-9);
    // The runs have to move together with their line; shifting line.x alone would leave the
    // drawing where it was.
    EXPECT_NEAR(line.runs.front().x, line.x, 1e-9);
  }
}

TEST(TextLayout, PairKerningCanBeTurnedOff) {
  const FontRequest font{"Arial", 400, false, 60};
  TextLayoutOptions off;
  off.pair_kerning = false;
  // Kerning pulls A and V together, so the default layout must be strictly narrower than the one
  // without it.
  EXPECT_LT(layout("AVAVAVAV", {}, {}, font).width(), layout("AVAVAVAV", {}, off, font).width());
}

TEST(TextLayout, SpacingAfterTheLastCharacterWidensEachLineByOneSpacing) {
  const FontRequest font{"DejaVu Sans", 400, false, 20};
  const std::string text = "ABC DEF GHI";
  const std::vector<TextSpan> spans = {{0, text.size(), font, 12, 0}};
  const TextLayout plain = layout(text, {{0, text.size(), font, 0, 0}}, {}, font);
  const TextLayout between = layout(text, spans, {}, font);
  TextLayoutOptions after_options;
  after_options.spacing_after_last_character = true;
  const TextLayout after = layout(text, spans, after_options, font);
  // Eleven characters: ten spacings between them, eleven with one after the last.
  EXPECT_NEAR(between.width(), plain.width() + 10 * 12, 0.01);
  EXPECT_NEAR(after.width(), plain.width() + 11 * 12, 0.01);
  // The extra spacing belongs to the last run's advance, so the runs still add up to the line's
  // width.
  EXPECT_NEAR(after.lines()[0].runs.back().advance, between.lines()[0].runs.back().advance + 12, 1e-9);

  // Wrapped and centred: the line keeps its breaks and centres with the spacing after it.
  TextLayoutOptions centred = after_options;
  centred.width = 100;
  centred.alignment = TextAlignment::center;
  const TextLayout wrapped = layout(text, spans, centred, font);
  ASSERT_GE(wrapped.lines().size(), 2u);
  for (const LayoutLine& line : wrapped.lines()) {
    // The middle of the wrap width 100 is 50, and line.width already contains the trailing
    // spacing.
    EXPECT_NEAR(line.x + line.width / 2, 50, 0.01);
    EXPECT_NEAR(line.runs.front().x, line.x, 1e-9);
  }
}

TEST(TextLayout, EmojiDrawInColourWithoutOutlines) {
  const TextLayout made = layout("字😀", {}, {}, FontRequest{"PingFang TC", 400, false, 48});
  EXPECT_EQ(pango_layout_get_unknown_glyphs_count(made.get()), 0);
  // Points into the lines of `made`, so it is valid only while that layout exists.
  const LayoutRun* emoji = nullptr;
  for (const LayoutRun& run : made.lines()[0].runs)
    if (run.color_glyphs) emoji = &run;
  ASSERT_NE(emoji, nullptr);
  // The character before the emoji takes 3 bytes in UTF-8.
  EXPECT_EQ(emoji->byte_start, 3u);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 140, 80);
  cairo_t* cr = cairo_create(surface);
  // With a black source, any colour found in the pixels must come from the font's own glyphs.
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  made.show_run(cr, *emoji, 0, 0);
  made.append_run_path(cr, *emoji, 0, 0);
  cairo_path_t* path = cairo_copy_path(cr);
  // show_run() leaves an empty path behind and append_run_path() adds nothing for colour glyphs,
  // so the path holds no data.
  EXPECT_EQ(path->num_data, 0);
  cairo_path_destroy(path);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  bool coloured = false;
  for (int y = 0; y < 80 && !coloured; ++y)
    for (int x = 0; x < 140 && !coloured; ++x) {
      // Read as a native 32-bit value, an ARGB32 pixel has red in bits 16 to 23 and blue in the
      // lowest 8, whatever the machine's byte order.
      const auto pixel = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                                                y * cairo_image_surface_get_stride(surface))[x];
      coloured = ((pixel >> 16) & 0xff) > 150 && ((pixel >> 16) & 0xff) > (pixel & 0xff) + 80;  // yellow face
    }
  cairo_surface_destroy(surface);
  EXPECT_TRUE(coloured);
}

TEST(TextLayout, ChineseTextUnderAliasedNamesHasNoMissingGlyphs) {
  // The last name is unknown to the catalog, so it checks that fallback alone still finds glyphs
  // for the text.
  for (const char* family : {"PingFang TC", "Songti TC", "Helvetica Neue", "No Such Family 42"}) {
    SCOPED_TRACE(family);
    const TextLayout made = layout("繁體中文字幕：柯維迅裁", {}, {}, FontRequest{family, 700, false, 40});
    EXPECT_EQ(pango_layout_get_unknown_glyphs_count(made.get()), 0);
  }
}

}  // namespace
}  // namespace korvel::platform
