/*
 * Checks how style settings and text runs turn into fonts, paragraph settings, text segments and
 * shadow layers. The tests write their input as JSON and have config read it, so they start from
 * parsed configurations rather than hand-built structures. The parsed style then goes to the
 * function under test, with the shared test catalog where fonts are needed; the expected family
 * names therefore depend on what that catalog holds. For attributed_text the tests pass either no
 * layer or the index of one shadow layer.
 */
#include "tools/overlayforge/attributed_text.h"

#include "tools/overlayforge/tests/test_support.h"

#include <gtest/gtest.h>

namespace korvel::overlayforge {
namespace {

using testing::catalog;
using testing::read_or_throw;

// The arguments are raw JSON fragments, so a text brings its own quotes, as in "\"x\"". The
// default "null" reads as no runs.
OverlayConfig config(const std::string& text, const std::string& style, const std::string& runs = "null") {
  return read_or_throw(R"({"width": 100, "height": 100, "outputPath": "o.png", "text": )" + text + R"(, "style": )" +
                       style + R"(, "textRuns": )" + runs + "}");
}

TEST(ResolveFont, SizeWeightItalicAndFamily) {
  struct Case {
    const char* style;
    const char* family;
    double size;
    int weight;
    bool italic;
  };
  // Sizes are held to 12..480, so 8 becomes 12 and 1000 becomes 480. The first family in the list
  // decides: with "Inter, Arial" the result is system-ui and Arial is not tried. Empty entries are
  // passed over, as in ",, \n Songti TC", but an entry of blanks counts as the first and leads to
  // system-ui. Quotes must match, and "Italic" with a capital is not italic.
  const Case cases[] = {
      {"{}", "system-ui", 32, 400, false},
      {R"({"fontSize": 8})", "system-ui", 12, 400, false},
      {R"({"fontSize": 1000, "fontWeight": "700", "fontStyle": "italic"})", "system-ui", 480, 700, true},
      {R"({"fontStyle": "Italic"})", "system-ui", 32, 400, false},
      {R"({"fontFamily": "Helvetica Neue, Arial"})", "Helvetica Neue", 32, 400, false},
      {R"({"fontFamily": "Inter, Arial"})", "system-ui", 32, 400, false},
      {R"({"fontFamily": "'Noto Sans TC', sans-serif"})", "system-ui", 32, 400, false},
      // A quoted PostScript name names its face (drawn as that face: see the font catalog's tests).
      {R"({"fontFamily": "\"DejaVuSans-Bold\", \"DejaVu Sans\""})", "DejaVuSans-Bold", 32, 400, false},
      {R"({"fontFamily": "'DejaVuSans-Bold'"})", "DejaVuSans-Bold", 32, 400, false},
      {R"({"fontFamily": "\"DejaVuSans-Bold'"})", "system-ui", 32, 400, false},
      {R"({"fontFamily": ",, \n Songti TC\t, serif"})", "Songti TC", 32, 400, false},
      {R"({"fontFamily": " , PingFang TC"})", "system-ui", 32, 400, false},
      {"{\"fontFamily\": \"\u3000PingFang TC\u00a0, serif\"}", "PingFang TC", 32, 400, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    const auto font = resolve_font(config("\"x\"", c.style).style, nullptr, catalog());
    EXPECT_EQ(font.family, c.family);
    EXPECT_EQ(font.size, c.size);
    EXPECT_EQ(font.weight, c.weight);
    EXPECT_EQ(font.italic, c.italic);
  }
}

TEST(Paragraph, LineHeightIsFixedFromTheBaseSizeAndClamped) {
  const auto style = config("\"x\"", R"({"fontSize": 50, "lineHeight": 3, "align": "right"})").style;
  const Paragraph paragraph = make_paragraph(style, resolve_font(style, nullptr, catalog()));
  // 50 times 3 would be 150; the expected 120, which is 2.4 times the size, shows the limit at
  // work.
  EXPECT_EQ(paragraph.fixed_line_height, 120);
  EXPECT_EQ(paragraph.alignment, platform::TextAlignment::right);
  // Without a lineHeight the field stays empty instead of holding a computed default.
  EXPECT_FALSE(make_paragraph(config("\"x\"", "{}").style, {}).fixed_line_height);
  // An alignment value such as "justify" ends up centred.
  EXPECT_EQ(paragraph_alignment(std::string("justify")), platform::TextAlignment::center);
}

TEST(LayoutText, LetterSpacingFollowsEveryCharacterTheLastIncluded) {
  auto width = [](const char* style) {
    const auto c = config(R"("ABC")", style);
    const auto font = resolve_font(c.style, nullptr, catalog());
    const auto text = attributed_text(c.text, c.style, c.textRuns, std::nullopt, catalog());
    return layout_text(text, font, make_paragraph(c.style, font), 1000, 1000, catalog())->width();
  };
  // Three letters give three spacings, 30 in all, not just the two gaps between them.
  EXPECT_NEAR(width(R"({"letterSpacing": 10})"), width("{}") + 3 * 10, 0.01);
}

TEST(AttributedText, RunsOverlayTheBaseAttributesInOrder) {
  // The text has ten characters. The usable runs cover 2..6, 4..99 and -4..1, which cut it at 1,
  // 2, 4 and 6. The run from 3 has no end and makes no cut there; the run 1..2 has no style and
  // leaves that stretch with the base attributes.
  const auto c = config(R"("0123456789")",
                        R"({"color": "#0000ff", "opacity": 0.5, "backgroundColor": "#ffff00", "fontSize": 40,
                            "baselineOffset": 4})",
                        R"([{"startOffset": 2, "endOffset": 6, "style": {"color": "#ff0000"}},
                            {"startOffset": 4, "endOffset": 99, "style": {"fontSize": 20, "backgroundColor": "#00ff00"}},
                            {"startOffset": 3, "style": {"color": "#000000"}},
                            {"startOffset": -4, "endOffset": 1, "style": {"letterSpacing": 50}},
                            {"startOffset": 1, "endOffset": 2}])");
  const AttributedText text = attributed_text(c.text, c.style, c.textRuns, std::nullopt, catalog());
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  for (const TextSegment& s : text.segments) ranges.emplace_back(s.start, s.end);
  EXPECT_EQ(ranges, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 1}, {1, 2}, {2, 4}, {4, 6}, {6, 10}}));

  const TextAttributes& first = text.segments[0].attributes;  // negative start counts as 0
  // The run asks for a letter spacing of 50 and gets the limit of 30.
  EXPECT_EQ(first.kern, 30);
  EXPECT_EQ(first.background, (Rgba{0, 0, 0, 0}));  // a run's highlight never falls back to the base

  const TextAttributes& base = text.segments[1].attributes;
  // The opacity of 0.5 goes into the text colour; the highlight on the next line keeps its full
  // alpha.
  EXPECT_EQ(base.foreground, (Rgba{0, 0, 1, 0.5}));
  EXPECT_EQ(base.background, (Rgba{1, 1, 0, 1}));
  EXPECT_EQ(base.baseline_offset, 4);

  const TextAttributes& red = text.segments[2].attributes;  // colour only: base font and opacity kept
  EXPECT_EQ(red.foreground, (Rgba{1, 0, 0, 0.5}));
  EXPECT_EQ(red.font.size, 40);
  EXPECT_EQ(red.background.alpha, 0);
  EXPECT_EQ(red.baseline_offset, 4);

  const TextAttributes& later = text.segments[3].attributes;  // the later run wins where they overlap
  EXPECT_EQ(later.font.size, 20);
  // The red run covers 4..6 as well, yet the colour is the base's blue: the later run builds on
  // the base style, not on the run before it.
  EXPECT_EQ(later.foreground, (Rgba{0, 0, 1, 0.5}));
  EXPECT_EQ(later.background, (Rgba{0, 1, 0, 1}));
  EXPECT_EQ(text.segments[4].attributes.font.size, 20);  // cut at the text's end
}

TEST(AttributedText, OffsetsCountUtf16CodeUnits) {
  // The emoji takes two UTF-16 units but four UTF-8 bytes, so offset 2 is the letter a, while its
  // byte_start has to be 4.
  const auto c = config(R"("😀ab")", "{}", R"([{"startOffset": 2, "endOffset": 3, "style": {"color": "#ff0000"}}])");
  const AttributedText text = attributed_text(c.text, c.style, c.textRuns, std::nullopt, catalog());
  ASSERT_EQ(text.segments.size(), 3u);
  EXPECT_EQ(text.text.substr(text.segments[1].byte_start, text.segments[1].byte_end - text.segments[1].byte_start),
            "a");
  EXPECT_EQ(text.segments[1].attributes.foreground, (Rgba{1, 0, 0, 1}));
}

TEST(Shadows, ListFilteringOrderAndLayers) {
  const auto listed = config("\"x\"", R"({"shadows": [{"opacity": 1, "order": 2, "x": 1}, {"opacity": 1, "x": 2},
      {"x": 3}, {"opacity": 1, "enabled": false}, {"opacity": 0.5, "order": 2, "x": 4}, {"opacity": 0}]})");
  // The shadow without opacity, the disabled one and the one with opacity 0 drop out. A missing
  // order sorts before 2, and equal orders keep their place in the list, hence 2, 1, 4.
  std::vector<double> xs;
  for (const TextShadow& s : resolved_text_shadows(listed.style, listed.style)) xs.push_back(*s.x);
  EXPECT_EQ(xs, (std::vector<double>{2, 1, 4}));

  // A list that is present but empty still takes precedence over the single shadow, so nothing is
  // drawn.
  const auto empty_list = config("\"x\"", R"({"shadows": [], "shadow": {"opacity": 1}})");
  EXPECT_TRUE(resolved_text_shadows(empty_list.style, empty_list.style).empty());
  const auto single = config("\"x\"", R"({"shadow": {"opacity": 1, "blur": 500}})");
  const auto attributes = text_attributes(single.style, single.style, 0, catalog());
  ASSERT_TRUE(attributes.shadow);
  // A blur of 500 is cut to 120, and a shadow without a colour is black.
  EXPECT_EQ(attributes.shadow->blur, 120);
  EXPECT_EQ(attributes.shadow->color, (Rgba{0, 0, 0, 1}));
}

TEST(Shadows, RunsAddLayersOnlyInTheirRange) {
  const auto c = config(R"("abcdef")", R"({"shadows": [{"opacity": 1, "x": 1}, {"opacity": 1, "x": 2}]})",
                        R"([{"startOffset": 2, "endOffset": 4,
                             "style": {"shadows": [{"opacity": 1, "x": 10}, {"opacity": 1, "x": 20}, {"opacity": 1, "x": 30}]}},
                            {"startOffset": 4, "endOffset": 5, "style": {"shadows": [{"opacity": 1, "x": 40}]}}])");
  // The longest list decides: the base has two shadows, the runs three and one.
  EXPECT_EQ(shadow_layer_count(c.style, c.textRuns), 3u);
  // Collects the shadow's x for each segment in one layer, with -1 standing for no shadow. The
  // segments are 0..2, 2..4, 4..5 and 5..6.
  auto shadow_x = [&](std::size_t layer) {
    std::vector<double> xs;
    for (const TextSegment& s : attributed_text(c.text, c.style, c.textRuns, layer, catalog()).segments)
      xs.push_back(s.attributes.shadow ? s.attributes.shadow->x : -1);
    return xs;
  };
  EXPECT_EQ(shadow_x(0), (std::vector<double>{1, 10, 40, 1}));
  EXPECT_EQ(shadow_x(1), (std::vector<double>{2, 20, 2, 2}));  // past a run's list: the base's shadow
  // The base has no third shadow to fall back on, so just the run with three entries shows one
  // here.
  EXPECT_EQ(shadow_x(2), (std::vector<double>{-1, 30, -1, -1}));

  const auto base_empty = config(R"("abcdef")", R"({"shadows": []})",
                                 R"([{"startOffset": 1, "endOffset": 2, "style": {"shadow": {"opacity": 1}}}])");
  // A run's own single shadow needs a layer even though the base list is empty.
  EXPECT_EQ(shadow_layer_count(base_empty.style, base_empty.textRuns), 1u);
  EXPECT_EQ(shadow_layer_count(config("\"x\"", "{}").style, std::nullopt), 0u);
}

}  // namespace
}  // namespace korvel::overlayforge
