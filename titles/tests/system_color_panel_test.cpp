/*
 * Checks the two pure conversions of the colour panel, from page text to components and from
 * components to "#rrggbb". The first table runs texts through both, so it sees the result as a
 * page would; the other tests look at one direction alone. No window is opened.
 */
#include "titles/system_color_panel.h"

#include <gtest/gtest.h>

#include <limits>

namespace korvel::titles {
namespace {

TEST(SystemColorPanel, ColourTextsOpenThePanelAtTheirColour) {
  struct Case {
    const char* name;
    std::string_view text;
    std::string want;
  };
  // A bad pair costs its own component and no other: "#12#456" loses one hash sign and is read as
  // 12, #4 and 56, which gives "#12ff56".
  const Case cases[] = {
      {"short form", "#0af", "#00aaff"},
      {"two hash signs, capitals", "##00AAFF", "#00aaff"},
      {"blanks around", "  #A1b2C3\t", "#a1b2c3"},
      {"no hash", "102030", "#102030"},
      {"empty", "", "#ffffff"},
      {"only blanks", "   ", "#ffffff"},
      {"only hash signs", "###", "#ffffff"},
      {"four digits", "#abcd", "#ffffff"},
      {"seven digits", "#1234567", "#ffffff"},
      {"a bad middle pair", "#12zz56", "#12ff56"},
      {"a half-bad pair", "#1g2233", "#ff2233"},
      {"a signed pair", "#-12233", "#ff2233"},
      {"a bad short digit", "#a?c", "#aaffcc"},
      {"hash inside", "#12#456", "#12ff56"},
      {"six characters, not six bytes", "#éééééé", "#ffffff"},
      {"rgb() text", "rgb(1,2,3)", "#ffffff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(panel_hex(parse_hex_color(c.text)), c.want);
  }
}

TEST(SystemColorPanel, PanelColoursAreWrittenClampedAndRounded) {
  struct Case {
    const char* name;
    PanelColor color;
    std::optional<std::string> want;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  // The halves work out as 0.5 to 1, 1.5 to 2 and 254.5 to 255; 0.2 times 255 is 51, or 33 in
  // hexadecimal. Infinity must give nothing, although a finite 1.7 is clamped.
  const Case cases[] = {
      {"black and white", {0, 1, 0}, "#00ff00"},
      {"half rounds away from zero", {0.5 / 255, 1.5 / 255, 254.5 / 255}, "#0102ff"},
      {"just under half rounds down", {0.49 / 255, 0, 0}, "#000000"},
      {"out of range clamped", {-0.3, 1.7, 0.2}, "#00ff33"},
      {"not a number", {nan, 0, 0}, std::nullopt},
      {"infinite", {0, 0, infinity}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(panel_hex(c.color), c.want);
  }
}

// Looks at the components before any rounding for output could hide a small error: "a" is read as
// "aa", which is 170 of 255.
TEST(SystemColorPanel, ShortFormsReadEachDigitTwice) {
  const PanelColor color = parse_hex_color("#0af");
  EXPECT_DOUBLE_EQ(color.red, 0.0);
  EXPECT_DOUBLE_EQ(color.green, 170.0 / 255.0);
  EXPECT_DOUBLE_EQ(color.blue, 1.0);
}

}  // namespace
}  // namespace korvel::titles
