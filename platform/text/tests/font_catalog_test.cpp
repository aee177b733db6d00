/*
 * Checks which font names the shared catalog knows, which installed family each one resolves to,
 * and that the generated fontconfig text leads fontconfig itself to the same family. Most tests
 * read the catalog that catalog() opens on first use, so their results depend on the fonts
 * installed on the machine. One test loads the text into an FcConfig of its own, another compares
 * pixels rendered through TextLayout. The last one writes a configuration file and changes
 * FONTCONFIG_FILE, which the whole process shares, and puts the variable back after its final
 * check.
 */
#include "platform/text/font_catalog.h"

#include "platform/text/tests/shared_catalog.h"
#include "platform/text/text_layout.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    // An unknown name must resolve to the empty string, not to the font that fontconfig would
    // substitute for it.
    EXPECT_EQ(catalog().resolved_family(c.name), c.resolved);
  }
}

TEST(FontCatalog, EveryShippedAliasPointsAtAnInstalledFamily) {
  const std::string text(font_alias_config_text());
  // Group 1 is the alias and group 2 the family it prefers. The pattern allows no blanks between
  // the tags, so it depends on the exact way the configuration text is written.
  const std::regex alias(R"(<alias binding="same"><family>([^<]+)</family><prefer><family>([^<]+)</family>)");
  int count = 0;
  for (std::sregex_iterator it(text.begin(), text.end(), alias), end; it != end; ++it, ++count) {
    SCOPED_TRACE((*it)[1].str());
    EXPECT_TRUE(catalog().has_family((*it)[1].str()));
    EXPECT_EQ(catalog().resolved_family((*it)[1].str()), (*it)[2].str());
  }
  // Without this check, a text the pattern no longer matches would run the loop zero times and
  // pass.
  EXPECT_GT(count, 0);
}

TEST(FontCatalog, ListsInstalledFamiliesAndFaces) {
  const auto families = catalog().family_names();
  EXPECT_NE(std::find(families.begin(), families.end(), "Noto Sans CJK TC"), families.end());
  // An alias is known to has_family() but is not listed, because the list holds installed
  // families.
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
  // The configuration is never made the current one, so the other tests keep seeing the process's
  // own fonts.
  ASSERT_TRUE(FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(text.c_str()), FcTrue));
  ASSERT_TRUE(FcConfigBuildFonts(config));
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("PingFang TC"));
  // Fontconfig expects both substitution steps before FcFontMatch(). This one applies the alias
  // rules to the request; the next fills in whatever the request left open.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  ASSERT_NE(match, nullptr);
  FcChar8* family = nullptr;
  FcPatternGetString(match, FC_FAMILY, 0, &family);
  // The family string belongs to the match pattern, so it has to be compared before that pattern
  // is destroyed.
  EXPECT_STREQ(reinterpret_cast<const char*>(family), "Noto Sans CJK TC");
  FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
}

TEST(PostScriptNameRules, MapEachNameOntoItsFaceUnlessTheNameIsAFamily) {
  const std::string rules = postscript_name_rules(
      {
          {"Foo Sans", "", "FooSans-Bold", "Bold", ""},
          {"Foo Sans", "", "FooSans", "Regular", ""},     // equals the family without blanks
          {"Foo Sans", "", "foosans-bold", "Heavy", ""},  // a repeat, letter case aside
          {"Bar & Co", "", "Bar<1>", "", ""},             // escaped; no style to set
          {"Baz", "", "", "Regular", ""},                 // no PostScript name
      },
      {"Foo Sans", "Bar & Co", "Baz"});
  // Two of the five faces yield a rule, in the order of the faces. The first spelling of a
  // repeated name wins, so FooSans-Bold sets Bold and not Heavy, and a face without a style gets
  // no style edit.
  EXPECT_EQ(rules,
            "  <match target=\"pattern\"><test name=\"family\" compare=\"eq\"><string>FooSans-Bold</string></test>"
            "<edit name=\"family\" mode=\"assign\" binding=\"same\"><string>Foo Sans</string></edit>"
            "<edit name=\"style\" mode=\"assign\" binding=\"same\"><string>Bold</string></edit></match>\n"
            "  <match target=\"pattern\"><test name=\"family\" compare=\"eq\"><string>Bar&lt;1&gt;</string></test>"
            "<edit name=\"family\" mode=\"assign\" binding=\"same\"><string>Bar &amp; Co</string></edit></match>\n");
}

// Ink of "Hamburgefonstiv" drawn black on white in one font, as 8-bit grey pixels.
std::vector<unsigned char> drawn(std::string_view family, int weight) {
  FontRequest font;
  font.family = std::string(family);
  font.weight = weight;
  font.size = 40;
  auto layout = TextLayout::create(catalog(), "Hamburgefonstiv", font, {}, {});
  if (!layout) throw std::runtime_error(layout.error());
  // A new image surface starts cleared, so untouched pixels are zero and two drawings differ only
  // where their ink differs.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 480, 64);
  cairo_t* cr = cairo_create(surface);
  for (const LayoutLine& line : layout->lines())
    for (const LayoutRun& run : line.runs) layout->show_run(cr, run, 4, 4);
  cairo_destroy(cr);
  // Cairo must finish pending drawing before the pixel memory is read directly.
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // Whole rows are copied, padding included. Results stay comparable because every call uses the
  // same surface size, and the copy must be made before the surface is destroyed.
  std::vector<unsigned char> pixels(data, data + cairo_image_surface_get_stride(surface) * 64);
  cairo_surface_destroy(surface);
  return pixels;
}

TEST(FontCatalog, PostScriptNameDrawsItsFace) {
  if (!catalog().has_postscript_name("DejaVuSans-Bold")) GTEST_SKIP() << "DejaVu Sans Bold is not installed";
  EXPECT_TRUE(catalog().has_family("dejavusans-bold"));
  // "DejaVuSans" spells the family itself: it keeps meaning the whole family, no rule for it.
  EXPECT_FALSE(catalog().has_postscript_name("DejaVuSans"));
  const auto regular = drawn("DejaVu Sans", 400);
  const auto bold = drawn("DejaVu Sans", 700);
  // If both weights gave the same picture, the comparisons below would prove nothing.
  ASSERT_NE(regular, bold);
  // Weight 400 is requested, yet the bold picture is expected: the PostScript name decides the
  // face, also at the head of a family list.
  EXPECT_EQ(drawn("DejaVuSans-Bold, DejaVu Sans", 400), bold);
  EXPECT_EQ(drawn("DejaVuSans-Bold", 400), bold);
}

TEST(ProcessFontConfig, IsWrittenAndNamedForChildProcessesUnlessTheCallerNamedOne) {
  const char* before = std::getenv("FONTCONFIG_FILE");
  // Copied now, because changing the environment may invalidate the pointer from getenv().
  const std::string saved = before ? before : "";
  // The process id keeps test runs at the same time out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("korvel-fonts-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  ::unsetenv("FONTCONFIG_FILE");
  const auto written = install_process_font_config(folder);
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(*written, folder / "fonts.conf");
  EXPECT_STREQ(std::getenv("FONTCONFIG_FILE"), (folder / "fonts.conf").c_str());
  const std::string text = process_font_config_text("/etc/fonts/fonts.conf", catalog().postscript_name_rules());
  EXPECT_EQ(std::filesystem::file_size(*written), text.size());
  // The next start finds the same text and leaves the file alone; a file holding anything else is
  // written again.
  const auto inode = [&] {
    struct stat info {};
    return ::stat(written->c_str(), &info) == 0 ? info.st_ino : 0;
  };
  const auto first = inode();
  ::unsetenv("FONTCONFIG_FILE");
  // The variable was cleared again because the first call set it, and a value already present is
  // returned as it is instead of leading to a write.
  ASSERT_TRUE(install_process_font_config(folder));
  EXPECT_EQ(inode(), first);
  {
    std::ofstream stale(*written, std::ios::trunc);
    // One byte short of the right text, so the file counts as stale. Truncating in place keeps its
    // inode.
    stale << text.substr(0, text.size() - 1);
  }
  ::unsetenv("FONTCONFIG_FILE");
  ASSERT_TRUE(install_process_font_config(folder));
  // A new inode shows that the file was replaced by another one, not overwritten in place.
  EXPECT_NE(inode(), first);
  EXPECT_EQ(std::filesystem::file_size(*written), text.size());
  ::setenv("FONTCONFIG_FILE", "/elsewhere/fonts.conf", 1);
  EXPECT_EQ(install_process_font_config(folder).value_or(""), "/elsewhere/fonts.conf");
  // The pointer only tells whether the variable was set at all; an empty saved string could mean
  // either unset or empty.
  if (before)
    ::setenv("FONTCONFIG_FILE", saved.c_str(), 1);
  else
    ::unsetenv("FONTCONFIG_FILE");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace korvel::platform
