/*
 * Tests the font lists at three levels: the normalizing functions on hand-written input, the read
 * functions on a folder of generated fonts, and the family list against the system's own
 * `fc-list`. The fixture folder gets its own fontconfig configuration, so its results do not
 * depend on the installed fonts, apart from the one font the files are copied from. Tests that
 * lack that font or the `fc-list` tool are skipped.
 */
#include "titles/system_fonts.h"

#include "titles/tests/font_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace korvel::titles {
namespace {

const std::filesystem::path kSmallFont = "/usr/share/fonts/opentype/mathjax/MathJax_Vector-Regular.otf";

// A font catalog over a private fontconfig configuration that knows only the fonts of `folder`.
// The configuration is named in FONTCONFIG_FILE while the catalog opens, then the name before is back.
std::expected<platform::FontCatalog, std::string> fixture_catalog(const std::filesystem::path& folder) {
  // The cache directory lies in the fixture folder too, so it goes away with the folder in
  // TearDown.
  const auto config = folder / "fonts.conf";
  std::ofstream(config) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << (folder / "fonts").string()
                        << "</dir><cachedir>" << (folder / "cache").string() << "</cachedir></fontconfig>\n";
  const char* before = std::getenv("FONTCONFIG_FILE");
  // The text is copied because the pointer from getenv may no longer be valid once setenv changes
  // the variable. Afterwards `before` serves just to tell a variable that was unset from one that
  // was set. The environment belongs to the whole process, so no other thread may be using it
  // meanwhile.
  const std::string saved = before ? before : "";
  ::setenv("FONTCONFIG_FILE", config.c_str(), 1);
  auto catalog = platform::FontCatalog::open();
  if (before)
    ::setenv("FONTCONFIG_FILE", saved.c_str(), 1);
  else
    ::unsetenv("FONTCONFIG_FILE");
  return catalog;
}

class FixtureFonts : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time apart; the removal that follows
    // clears what an earlier run with the same id may have left.
    folder_ = std::filesystem::temp_directory_path() / ("korvel-font-fixture-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "fonts");
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  void add(const std::string& file, const testing::FixtureNames& names) {
    testing::write_renamed_font(kSmallFont, folder_ / "fonts" / file, names);
  }
  std::filesystem::path folder_;
};

TEST_F(FixtureFonts, FolderListsAsTheTitleEditorsExpect) {
  if (!std::filesystem::exists(kSmallFont)) GTEST_SKIP() << "no " << kSmallFont;
  add("foo-regular.otf", {"Foo", "Regular", "Foo-Regular", "佛"});
  add("foo-lower.otf", {"foo", "Bold", "foo-Bold", ""});
  // The blank before the dot shows that the hidden test must come after trimming. The next font is
  // hidden by its PostScript name alone, so its family stays in the family list while its face is
  // dropped.
  add("hidden.otf", {" .Hidden", "Regular", "Hidden-Regular", ""});
  add("ps-hidden.otf", {"Visible", "Regular", ".VisibleHidden", ""});
  // Both fonts claim the PostScript name "Bar-Same". Faces sort by style within a family, so
  // "Bold" comes first and is the one kept.
  add("bar-one.otf", {"Bar", "Regular", "Bar-Same", ""});
  add("bar-two.otf", {"Bar", "Bold", "Bar-Same", ""});
  add("zed.otf", {"Ärger", "Regular", "Aerger-Regular", ""});
  const auto catalog = fixture_catalog(folder_);
  ASSERT_TRUE(catalog) << catalog.error();

  const auto families = read_system_font_families(catalog);
  ASSERT_TRUE(families) << families.error();
  // "Foo" and "foo" are one family (first kept); the hidden one is gone; "ärger" sorts after "visible".
  EXPECT_EQ(*families, (nlohmann::json{"Bar", "Foo", "Visible", "Ärger"}));

  const auto faces = read_system_font_faces(catalog);
  ASSERT_TRUE(faces) << faces.error();
  nlohmann::json names = nlohmann::json::array();
  for (const auto& face : *faces)
    names.push_back(face["family"].get<std::string>() + "/" + face["style"].get<std::string>() + "/" +
                    face["postscriptName"].get<std::string>());
  // One face per PostScript name (the first after sorting); faces of both spellings of Foo kept.
  EXPECT_EQ(names, (nlohmann::json{"Bar/Bold/Bar-Same", "foo/Bold/foo-Bold", "Foo/Regular/Foo-Regular",
                                   "Ärger/Regular/Aerger-Regular"}));
  // The bold "foo" was given no Chinese family name and falls back to its own family; the regular
  // "Foo" carries one.
  EXPECT_EQ((*faces)[1]["localizedFamily"], "foo");
  EXPECT_EQ((*faces)[2]["localizedFamily"], "佛");
}

// The error is built by hand, so the wording of both messages is checked without fontconfig.
TEST(SystemFonts, FailedCatalogFailsTheLookupTask) {
  const std::expected<platform::FontCatalog, std::string> failed = std::unexpected(std::string("no configuration"));
  EXPECT_EQ(read_system_font_families(failed).error(), "system font lookup task failed: no configuration");
  EXPECT_EQ(read_system_font_faces(failed).error(), "system font face lookup task failed: no configuration");
}

// The families equal the first names `fc-list : family` prints, under the same rules.
TEST(SystemFonts, FamiliesMatchFcList) {
  FILE* pipe = ::popen("fc-list : family 2>/dev/null", "r");
  if (pipe == nullptr) GTEST_SKIP() << "no fc-list";
  std::vector<std::string> listed;
  std::string line;
  // `c` is an int so that EOF stays distinct from a byte of 0xff, which a char could not
  // guarantee.
  for (int c; (c = std::fgetc(pipe)) != EOF;) {
    if (c != '\n') {
      line += char(c);
      continue;
    }
    // fc-list escapes "-", ":", "," and "\\" with a backslash; the first unescaped comma ends the name.
    std::string name;
    // On a backslash the index steps forward and the byte after it is taken as it is, so `A\-B,C`
    // yields "A-B". An escaped comma therefore does not end the name.
    for (std::size_t i = 0; i < line.size() && line[i] != ','; ++i) name += line[i] == '\\' ? line.at(++i) : line[i];
    listed.push_back(std::move(name));
    line.clear();
  }
  if (::pclose(pipe) != 0 || listed.empty()) GTEST_SKIP() << "fc-list did not run";
  const auto families = read_system_font_families(platform::FontCatalog::open());
  ASSERT_TRUE(families) << families.error();
  // The tool's names go through the same normalizing, so a difference points at what the catalog
  // reported and not at order or repeats.
  EXPECT_EQ(*families, nlohmann::json(normalize_system_font_families(listed)));
}

// "c059" comes before "DejaVu Sans" because lower-case forms are compared; by plain bytes the
// capital D would come first.
TEST(SystemFonts, FamiliesAreTrimmedDeduplicatedWithoutHiddenOnesAndSorted) {
  EXPECT_EQ(
      normalize_system_font_families({" Noto Sans CJK TC ", ".Hidden", "", "DejaVu Sans", "noto sans cjk tc", "c059"}),
      (std::vector<std::string>{"c059", "DejaVu Sans", "Noto Sans CJK TC"}));
}

// Five faces shrink to two: one Zeta is a repeat, one face is hidden and one has no PostScript
// name. "alpha" precedes "Zeta" although a capital Z is the smaller byte.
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
