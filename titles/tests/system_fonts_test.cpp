#include "titles/system_fonts.h"

#include <gtest/gtest.h>

namespace korvel::titles {
namespace {

TEST(SystemFonts, FamiliesAreTrimmedDeduplicatedWithoutHiddenOnesAndSorted) {
  EXPECT_EQ(
      normalize_system_font_families({" Noto Sans CJK TC ", ".Hidden", "", "DejaVu Sans", "noto sans cjk tc", "c059"}),
      (std::vector<std::string>{"c059", "DejaVu Sans", "Noto Sans CJK TC"}));
}

TEST(SystemFonts, FacesKeepOnePerPostScriptNameInFamilyOrder) {
  const nlohmann::json faces = normalize_font_faces({
      {"Zeta", "", "Zeta-Bold", "Bold", ""},
      {"alpha", "阿爾法", "Alpha-Regular", "Regular", "標準"},
      {"Zeta", "", "Zeta-Bold", "Bold", ""},
      {".Hidden", "", "H", "", ""},
      {"NoName", "", "", "", ""},
  });
  ASSERT_EQ(faces.size(), 2u);
  EXPECT_EQ(faces[0], (nlohmann::json{{"family", "alpha"},
                                      {"localizedFamily", "阿爾法"},
                                      {"postscriptName", "Alpha-Regular"},
                                      {"style", "Regular"},
                                      {"localizedStyle", "標準"}}));
  EXPECT_EQ(faces[1]["localizedFamily"], "Zeta");
}

}  // namespace
}  // namespace korvel::titles
