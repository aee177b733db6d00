/*
 * Checks the reading of the JSON configuration and the interpretation of colour and font weight
 * texts. The two halves treat bad input differently: read_overlay_config refuses a document whose
 * values have the wrong type and returns a message, whereas color_from and css_font_weight accept
 * any of the tested texts and resort to a fallback or default. Most checks are tables of inputs
 * and expected results, with a trace naming the row that failed.
 */
#include "tools/overlayforge/overlay_config.h"

#include "tools/overlayforge/attributed_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace korvel::overlayforge {
namespace {

// Both arguments are raw JSON. extra follows the style directly, so it has to begin with its own
// comma.
std::string config_with(const std::string& style, const std::string& extra = "") {
  return R"({"width": 100, "height": 50, "text": "abc", "outputPath": "o.png", "style": )" + style + extra + "}";
}

TEST(OverlayConfigReader, AcceptsOrRejectsByJsonType) {
  struct Case {
    const char* name;
    std::string json;
    bool readable;
  };
  const std::string point = R"({"xPercent": 1, "yPercent": 2})";
  // Types are strict: a number in quotes, or 0 for a boolean, is refused, while 10.0 passes as an
  // integer and 10.5 does not. null counts as absent, and unknown keys are ignored. Widths are
  // checked here for fitting a signed 64-bit integer, not for being drawable: 2^63 - 1 is
  // readable, 2^64 - 1 is not.
  const Case cases[] = {
      {"minimal", config_with("{}"), true},
      {"unknown keys at every level", config_with(R"({"fancy": 1, "shadow": {"spread": "x"}})", R"(, "extra": [1])"),
       true},
      {"nulls mean absent",
       config_with(R"({"fontSize": null, "strokes": null})", R"(, "textRuns": null, "mediaFillPath": null)"), true},
      {"numeric fontWeight", config_with(R"({"fontWeight": 700})"), false},
      {"string fontWeight", config_with(R"({"fontWeight": "700"})"), true},
      {"string fontSize", config_with(R"({"fontSize": "32"})"), false},
      {"0 for a boolean", config_with(R"({"glow": {"enabled": 0}})"), false},
      {"fractional width", R"({"width": 10.5, "height": 5, "text": "", "outputPath": "o", "style": {}})", false},
      {"integral float width", R"({"width": 10.0, "height": 5, "text": "", "outputPath": "o", "style": {}})", true},
      {"width beyond 64 bits",
       R"({"width": 18446744073709551615, "height": 5, "text": "", "outputPath": "o", "style": {}})", false},
      {"largest 64-bit width",
       R"({"width": 9223372036854775807, "height": 5, "text": "", "outputPath": "o", "style": {}})", true},
      {"missing text", R"({"width": 10, "height": 5, "outputPath": "o", "style": {}})", false},
      {"missing style", R"({"width": 10, "height": 5, "text": "", "outputPath": "o"})", false},
      {"missing outputPath", R"({"width": 10, "height": 5, "text": "", "style": {}})", false},
      {"style not an object", config_with("[]"), false},
      {"fractional run offset", config_with("{}", R"(, "textRuns": [{"startOffset": 1.5}])"), false},
      {"pen point without yPercent",
       config_with(R"({"mediaFill": {"matte": {"kind": "pen", "points": [{"xPercent": 1}]}}})"), false},
      {"stroke without width", config_with(R"({"strokes": [{"color": "#fff"}]})"), true},
      {"tangent without yPercent",
       config_with(
           R"({"mediaFill": {"matte": {"points": [{"xPercent": 1, "yPercent": 2, "inTangent": {"xPercent": 3}}]}}})"),
       false},
      {"corner pin missing a corner",
       config_with(R"({"perspectiveTransform": {"source": {"topLeft": )" + point + R"(, "topRight": )" + point +
                   R"(, "bottomRight": )" + point + R"(}, "destination": {}}})"),
       false},
      {"not JSON", "{width: 1}", false},
      {"not an object", "[1, 2]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto config = read_overlay_config(c.json);
    EXPECT_EQ(config.has_value(), c.readable) << (config ? "" : config.error());
  }
}

TEST(OverlayConfigReader, ErrorNamesTheKey) {
  const auto config = read_overlay_config(config_with(R"({"strokes": [{"width": "2"}]})"));
  ASSERT_FALSE(config);
  // Looks for the key's path, index included, and leaves the rest of the wording free to change.
  EXPECT_NE(config.error().find("style.strokes[0].width"), std::string::npos) << config.error();
}

TEST(OverlayConfigReader, ReadsNestedValues) {
  const auto config = read_overlay_config(config_with(
      R"({"fontFamily": "PingFang TC", "shadows": [], "shadow": {"opacity": 1},
          "mediaFill": {"enabled": true, "matte": {"kind": "pen", "closed": true,
            "points": [{"xPercent": 10, "yPercent": 20, "outTangent": {"xPercent": 10, "yPercent": 0}}]}}})",
      R"(, "textRuns": [{"startOffset": 1, "endOffset": 2, "style": {"color": "#ff0000"}, "label": "x"}])"));
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(config->style.fontFamily, "PingFang TC");
  // An empty list must remain distinct from an absent one, because an empty list suppresses the
  // single shadow given beside it.
  ASSERT_TRUE(config->style.shadows);
  EXPECT_TRUE(config->style.shadows->empty());
  const auto& points = *config->style.mediaFill->matte->points;
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].outTangent->xPercent, 10);
  EXPECT_FALSE(points[0].inTangent);
  ASSERT_EQ(config->textRuns->size(), 1u);
  EXPECT_EQ((*config->textRuns)[0].endOffset, 2);
}

TEST(OverlayColors, ReadTheColourTexts) {
  // Four different values, so that a fallback with swapped channels would show.
  const Rgba fallback{0.1, 0.2, 0.3, 0.4};
  struct Case {
    const char* text;
    Rgba want;
  };
  // Hex colours need six or eight digits, with or without the #; the short form #f00 gives the
  // fallback. In the rgb forms numbers are clamped, so 300 becomes 1 and -5 becomes 0, and a part
  // that is no number counts as 0. Fewer than three parts give the fallback. An upper-case RGB(
  // still yields a colour, but its red comes out as 0.
  const Case cases[] = {
      {"#FF000080", {1, 0, 0, 128.0 / 255}},
      {"ff0000", {1, 0, 0, 1}},
      {"  #00ff00\n", {0, 1, 0, 1}},
      {"\u00a0#00ff00\u3000\u2028", {0, 1, 0, 1}},  // Unicode white space and line breaks trim too
      {"rgb(\u3000 10,20 ,30\u00a0)", {10.0 / 255, 20.0 / 255, 30.0 / 255, 1}},
      {"#f00", fallback},
      {"red", fallback},
      {"transparent", fallback},
      {"", fallback},
      {"rgb(300, -5, 20)", {1, 0, 20.0 / 255, 1}},
      {"rgba(0,0,0)", {0, 0, 0, 1}},
      {"rgba(0, 0, 0, 0.62)", {0, 0, 0, 0.62}},
      {"rgba(10, 20, 30, 7)", {10.0 / 255, 20.0 / 255, 30.0 / 255, 1}},
      {"rgb(1, 2)", fallback},
      {"rgb(10, x, 30)", {10.0 / 255, 0, 30.0 / 255, 1}},
      {"RGB(10, 20, 30)", {0, 20.0 / 255, 30.0 / 255, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Rgba got = color_from(std::string(c.text), fallback);
    EXPECT_NEAR(got.red, c.want.red, 1e-9);
    EXPECT_NEAR(got.green, c.want.green, 1e-9);
    EXPECT_NEAR(got.blue, c.want.blue, 1e-9);
    EXPECT_NEAR(got.alpha, c.want.alpha, 1e-9);
  }
  EXPECT_EQ(color_from(std::nullopt, fallback), fallback);
  // The opacity multiplies the colour's own alpha: 128/255 times 0.5 is about 0.251. The next line
  // shows an opacity of 7 held to 1.
  EXPECT_NEAR(color_with_opacity(std::string("#ffffff80"), white, 0.5).alpha, 128.0 / 255 / 2, 1e-9);
  EXPECT_NEAR(color_with_opacity(std::string("#ffffff"), white, 7).alpha, 1, 1e-9);
  EXPECT_NEAR(color_with_opacity(std::nullopt, black, std::nullopt).alpha, 1, 1e-9);
}

TEST(OverlayFonts, WeightTextsMapToFontManagerWeights) {
  struct Case {
    std::optional<std::string> text;
    int manager;
  };
  // The steps lie halfway between the hundreds: 449 gives 5 and 450 gives 6, 649.9 gives 8 and 650
  // gives 9. Values beyond the ends take the end weights, 2 for -40 and 15 for inf. Texts not read
  // as a number, among them "bold", "nan" and " 700" with its leading blank, get the default 5.
  const Case cases[] = {
      {std::nullopt, 5}, {"700", 9},   {"bold", 5}, {" 700", 5},    {"649.9", 8}, {"650", 9},
      {"100", 2},        {"1000", 15}, {"149", 2},  {"150", 3},     {"-40", 2},   {"nan", 5},
      {"inf", 15},       {"449", 5},   {"450", 6},  {"849.99", 12}, {"850", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.value_or("(absent)"));
    EXPECT_EQ(css_font_weight(c.text).manager, c.manager);
  }
  EXPECT_EQ(css_font_weight(std::string("700")).css, 700);
  // The CSS weight falls back together with the manager weight: "bold" gives 400 here and 5 in the
  // table.
  EXPECT_EQ(css_font_weight(std::string("bold")).css, 400);
}

}  // namespace
}  // namespace korvel::overlayforge
