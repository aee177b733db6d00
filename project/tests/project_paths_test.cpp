/*
 * Pins down how project ids, chosen file names and project documents turn into folders, file names
 * and path strings. Tests that touch the disk each work in a temporary folder of their own, and
 * the others compare values only. Several inputs hold Chinese text, full-width spaces or bytes
 * that are not UTF-8, because replacing and trimming have to go by whole characters instead of
 * single bytes.
 */
#include "project/project_paths.h"

#include "project/tests/project_test_support.h"

#include <gtest/gtest.h>

namespace korvel::project {
namespace {
using testing::TempFolder;
namespace fs = std::filesystem;

TEST(ProjectRoot, SafeIdKeepsLettersDigitsAndDashesOnly) {
  TempFolder temp;
  struct Case {
    const char* name;
    std::optional<std::string> id;
    std::string want;
  };
  // One underscore stands for one replaced character, not one byte: the three Chinese characters
  // take nine bytes in UTF-8 yet give three underscores. The last literal is written in two parts
  // because a "b" straight after \xff would be read as part of the hex escape.
  const Case cases[] = {
      {"dots and slash", "../x", "___x"},
      {"empty id", "", "project_korvel_001"},
      {"no id", std::nullopt, "project_korvel_001"},
      {"three Chinese characters", "專案一", "___"},
      {"dash stays, underscore stays", "a-b_c9", "a-b_c9"},
      {"bytes that are not UTF-8", std::string("a\xff") + "b", "a_b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto root = project_root(temp.folders(), c.id);
    ASSERT_TRUE(root) << root.error();
    EXPECT_EQ(*root, temp / "data" / "projects" / c.want);
    EXPECT_TRUE(fs::is_directory(*root));
  }
}

TEST(ProjectRoot, FolderThatCannotBeMadeIsReported) {
  TempFolder temp;
  // A plain file sits where the data folder belongs, so no directory can be created below it.
  testing::write_text(temp / "data", "a file where the data folder should be");
  auto root = project_root(temp.folders(), "p");
  ASSERT_FALSE(root);
  EXPECT_TRUE(root.error().starts_with("failed to create project folder: ")) << root.error();
}

TEST(SanitizeFileName, ReplacesTheNineCharactersAndFallsBackToMedia) {
  struct Case {
    std::string input, want;
  };
  // The first two inputs together cover all nine replaced characters. Blank input falls back to
  // "media", but a name with real text keeps its outer spaces.
  const Case cases[] = {
      {"a/b:c", "a_b_c"}, {"\\*?\"<>|", "_______"}, {"  ", "media"},
      {"", "media"},      {" a ", " a "},           {"影片 01.mp4", "影片 01.mp4"},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_file_name(c.input), c.want) << c.input;
}

TEST(ProjectFilePath, ExtensionCheckIgnoresCase) {
  struct Case {
    const char* path;
    bool want;
  };
  // Only the last extension counts, so "Film.kvcut.bak" is refused.
  const Case cases[] = {{"Film.KVCUT", true},      {"old.Json", true}, {"/p/a b.kvcut", true},
                        {"Film.kvcut.bak", false}, {"Film", false},    {"folder/", false}};
  for (const auto& c : cases) EXPECT_EQ(is_project_file_path(c.path), c.want) << c.path;
  EXPECT_EQ(project_path_check_message("remember"), "project remember path must end with .kvcut (or legacy .json)");
}

TEST(ProjectName, TakenFromTheTrimmedStemUnlessBlank) {
  // One document runs through all four calls, so a stem that is blank or not valid UTF-8 must
  // leave the name that the step before it set.
  nlohmann::json document{{"name", "stored"}};
  set_project_name_from_file_stem(document, "/p/   .kvcut");
  EXPECT_EQ(document["name"], "stored");
  set_project_name_from_file_stem(document, "/p/  My Film .kvcut");
  EXPECT_EQ(document["name"], "My Film");
  set_project_name_from_file_stem(document, "/p/\xe3\x80\x80全形空白\xe3\x80\x80.kvcut");
  EXPECT_EQ(document["name"], "全形空白");
  set_project_name_from_file_stem(document, "/p/bad\xff.kvcut");
  EXPECT_EQ(document["name"], "全形空白");
}

TEST(SidecarPath, RelativeJoinsTheRootAbsoluteStays) {
  EXPECT_EQ(resolve_project_sidecar_path("/r", "cache/thumbnails/a.jpg"), fs::path("/r/cache/thumbnails/a.jpg"));
  EXPECT_EQ(resolve_project_sidecar_path("/r", "/elsewhere/a.jpg"), fs::path("/elsewhere/a.jpg"));
}

TEST(AttachProjectPaths, StampsFourKeysAndCreatesNothing) {
  TempFolder temp;
  nlohmann::json document{{"projectRootPath", "old"}, {"keep", 1}};
  attach_project_paths(document, temp.path(), temp / "Film.kvcut");
  EXPECT_FALSE(fs::exists(temp / "media"));
  EXPECT_FALSE(fs::exists(temp / "cache"));
  EXPECT_EQ(document["projectRootPath"], temp.path().string());
  EXPECT_EQ(document["projectFilePath"], (temp / "Film.kvcut").string());
  EXPECT_EQ(document["mediaFolderPath"], (temp / "media").string());
  EXPECT_EQ(document["cacheFolderPath"], (temp / "cache").string());
  EXPECT_EQ(document["keep"], 1);
}

TEST(PathText, InvalidUtf8BecomesReplacementCharacter) {
  EXPECT_EQ(path_to_string(fs::path(std::string("/p/a\xff.kvcut"))), "/p/a\xef\xbf\xbd.kvcut");
  EXPECT_EQ(platform::trim("\xe3\x80\x80 a b \t"), "a b");
}

TEST(Timestamp, WholeSecondsInDecimal) {
  const std::string stamp = timestamp_string();
  // Unix time in seconds has had ten digits since 2001.
  ASSERT_GE(stamp.size(), 10u);
  EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_NE(stamp.front(), '0');
}

}  // namespace
}  // namespace korvel::project
