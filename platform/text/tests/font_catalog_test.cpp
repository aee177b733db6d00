#include "platform/text/font_catalog.h"

#include "platform/text/tests/shared_catalog.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>

namespace korvel::platform {
namespace {

TEST(FontCatalog, NamesResolveThroughAliasesOrNotAtAll) {
  struct Case {
    const char* name;
    bool known;
    const char* resolved;
  };
  const Case cases[] = {
      {"PingFang TC", true, "Noto Sans CJK TC"},
      {"pingfang tc", true, "Noto Sans CJK TC"},
      {"Songti TC", true, "Noto Serif CJK TC"},
      {"system-ui", true, "Noto Sans CJK TC"},
      {"Helvetica Neue", true, "Nimbus Sans"},
      {"Menlo", true, "DejaVu Sans Mono"},
      {"Noto Sans CJK TC", true, "Noto Sans CJK TC"},
      {"DejaVu Sans", true, "DejaVu Sans"},
      // Quotes are part of the name; generic fallbacks of the system never make a name known.
      {"'Noto Sans TC'", false, ""},
      {"Inter", false, ""},
      {"No Such Family 42", false, ""},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(catalog().has_family(c.name), c.known);
    EXPECT_EQ(catalog().resolved_family(c.name), c.resolved);
  }
}

TEST(FontCatalog, EveryShippedAliasPointsAtAnInstalledFamily) {
  const std::string text(font_alias_config_text());
  const std::regex alias(R"(<alias binding="same"><family>([^<]+)</family><prefer><family>([^<]+)</family>)");
  int count = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), alias), end; it != end; ++it, ++count) {
    SCOPED_TRACE((*it)[1].str());
    EXPECT_TRUE(catalog().has_family((*it)[1].str()));
    EXPECT_EQ(catalog().resolved_family((*it)[1].str()), (*it)[2].str());
  }
  EXPECT_GT(count, 0);
}

TEST(FontCatalog, ListsInstalledFamiliesAndFaces) {
  const auto families = catalog().family_names();
  EXPECT_NE(std::find(families.begin(), families.end(), "Noto Sans CJK TC"), families.end());
  EXPECT_EQ(std::find(families.begin(), families.end(), "PingFang TC"), families.end());

  bool found_bold = false;
  for (const FontFace& face : catalog().faces()) {
    EXPECT_FALSE(face.family.empty());
    EXPECT_FALSE(face.localized_family.empty());
    if (face.family == "Noto Sans CJK TC" && face.style == "Bold") {
      found_bold = true;
      EXPECT_EQ(face.postscript_name, "NotoSansCJKtc-Bold");
    }
  }
  EXPECT_TRUE(found_bold);
}

TEST(FontCatalog, ProcessConfigurationResolvesTheAliasesToo) {
  const std::string text = process_font_config_text();
  FcConfig* config = FcConfigCreate();
  ASSERT_TRUE(FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(text.c_str()), FcTrue));
  ASSERT_TRUE(FcConfigBuildFonts(config));
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("PingFang TC"));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  ASSERT_NE(match, nullptr);
  FcChar8* family = nullptr;
  FcPatternGetString(match, FC_FAMILY, 0, &family);
  EXPECT_STREQ(reinterpret_cast<const char*>(family), "Noto Sans CJK TC");
  FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
}

TEST(ProcessFontConfig, IsWrittenAndNamedForChildProcessesUnlessTheCallerNamedOne) {
  const char* before = std::getenv("FONTCONFIG_FILE");
  const std::string saved = before ? before : "";
  const auto folder = std::filesystem::temp_directory_path() / ("korvel-fonts-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  ::unsetenv("FONTCONFIG_FILE");
  const auto written = install_process_font_config(folder);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, folder / "fonts.conf");
  EXPECT_STREQ(std::getenv("FONTCONFIG_FILE"), (folder / "fonts.conf").c_str());
  EXPECT_EQ(std::filesystem::file_size(*written), process_font_config_text().size());
  ::setenv("FONTCONFIG_FILE", "/elsewhere/fonts.conf", 1);
  EXPECT_EQ(install_process_font_config(folder).value_or(""), "/elsewhere/fonts.conf");
  if (before)
    ::setenv("FONTCONFIG_FILE", saved.c_str(), 1);
  else
    ::unsetenv("FONTCONFIG_FILE");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace korvel::platform
