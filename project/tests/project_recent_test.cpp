/*
 * Exercises the stored list of recently used projects, a JSON array of paths in the config folder
 * with the newest first. Remembering a file checks it, resolves it and moves it to the front;
 * reading cleans up what is stored; forgetting drops a file under both its link and its real path.
 * The strict reader reports a broken list, while the lenient loader turns it into an empty one.
 */
#include "project/recent_projects.h"
#include "project/tests/project_test_support.h"

#include <gtest/gtest.h>

namespace korvel::project {
namespace {
using testing::read_text;
using testing::TempFolder;
using testing::write_text;
namespace fs = std::filesystem;
using List = std::vector<std::string>;

TEST(RecentProjects, ReadsInNormalForm) {
  TempFolder temp;
  const fs::path config = temp / "config";
  EXPECT_EQ(read_recent_project_paths(config), List{});  // no file yet
  // Trimming comes before the duplicate check, so the padded and the plain "/a.kvcut" collapse
  // into one entry. Neither path exists on disk, which shows that reading does not drop missing
  // files.
  write_text(config / "recent-projects.json", R"([" /a.kvcut ", "/a.kvcut", "", "/b.kvcut"])");
  EXPECT_EQ(read_recent_project_paths(config), (List{"/a.kvcut", "/b.kvcut"}));

  // Three ways to be broken: valid JSON that is not an array, an array with an entry that is not a
  // string, and text that is not JSON.
  for (const char* broken : {"{}", "[1]", "not json"}) {
    SCOPED_TRACE(broken);
    write_text(config / "recent-projects.json", broken);
    auto read = read_recent_project_paths(config);
    ASSERT_FALSE(read);
    EXPECT_TRUE(read.error().starts_with("failed to parse recent projects: ")) << read.error();
    EXPECT_TRUE(load_recent_projects(config).empty());
  }
}

TEST(RecentProjects, RememberPutsTheCanonicalFileFirstKeepingTen) {
  TempFolder temp;
  const fs::path config = temp / "config";
  std::vector<fs::path> files;
  // Eleven files go into a list of ten, so p0 falls off the end, leaving p10 in front and p1 last.
  for (int i = 0; i < 11; ++i) {
    files.push_back(temp / ("p" + std::to_string(i) + ".kvcut"));
    write_text(files.back(), "{}");
    ASSERT_TRUE(remember_recent_project(config, files.back()));
  }
  auto list = read_recent_project_paths(config);
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 10u);
  EXPECT_EQ(list->front(), files[10].string());
  EXPECT_EQ(list->back(), files[1].string());

  auto moved = remember_recent_project(config, files[5]);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->size(), 10u);
  EXPECT_EQ(moved->front(), files[5].string());
  EXPECT_EQ(std::count(moved->begin(), moved->end(), files[5].string()), 1);

  // A link is stored as the file it points to, so p3 moves up instead of gaining a second entry.
  fs::create_symlink(files[3], temp / "link.kvcut");
  auto linked = remember_recent_project(config, temp / "link.kvcut");
  ASSERT_TRUE(linked);
  EXPECT_EQ(linked->front(), files[3].string());

  write_text(temp / "legacy.json", "{}");
  EXPECT_TRUE(remember_recent_project(config, temp / "legacy.json"));
  const std::string stored = read_text(config / "recent-projects.json");
  EXPECT_TRUE(stored.starts_with("[\n  \"" + (temp / "legacy.json").string() + "\",\n")) << stored;
  EXPECT_TRUE(stored.ends_with("\"\n]\n")) << stored;
}

TEST(RecentProjects, RefusedPaths) {
  TempFolder temp;
  const fs::path config = temp / "config";
  auto missing = remember_recent_project(config, temp / "gone.kvcut");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "project file does not exist: " + (temp / "gone.kvcut").string());
  write_text(temp / "notes.txt", "x");
  auto text_file = remember_recent_project(config, temp / "notes.txt");
  ASSERT_FALSE(text_file);
  EXPECT_EQ(text_file.error(), "project remember path must end with .kvcut (or legacy .json)");
  auto blank = record_recent_project(config, "  ");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error(), "recent project path is required");
}

TEST(RecentProjects, ForgetRemovesBothFormsAndTellsTheMenu) {
  TempFolder temp;
  const fs::path config = temp / "config";
  write_text(temp / "real.kvcut", "{}");
  fs::create_symlink(temp / "real.kvcut", temp / "link.kvcut");
  // The list holds the same project twice, once through its link and once directly; forgetting the
  // link must remove both.
  ASSERT_TRUE(write_recent_project_paths(
      config, {(temp / "link.kvcut").string(), "/other.kvcut", (temp / "real.kvcut").string()}));
  int changes = 0;
  // The hook is set after the list is first written, so it counts the removal alone. It refers to
  // a local counter and has to be cleared before the test returns.
  set_recent_projects_changed_hook([&] { ++changes; });
  auto left = remove_recent_project(config, (temp / "link.kvcut").string());
  set_recent_projects_changed_hook(nullptr);
  ASSERT_TRUE(left);
  EXPECT_EQ(*left, List{"/other.kvcut"});
  EXPECT_EQ(load_recent_projects(config), List{"/other.kvcut"});
  EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace korvel::project
