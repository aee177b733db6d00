/*
 * Drives the project-file commands by name through a command table, with JSON in and JSON out, and
 * checks both the answers and the files they leave behind. Data and config folders are redirected
 * into a temporary folder before the commands are registered. The commands share the managed
 * ProjectFileState and the process-wide ProjectLock, so the lock is released after each fixture
 * test. The save dialog's options are computed from a document and a set of folders, and are
 * tested without the table.
 */
#include "project/project_file_commands.h"

#include "project/project_lock.h"
#include "project/recent_projects.h"
#include "project/tests/command_test_table.h"
#include "project/tests/project_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace korvel::project {
namespace {
using testing::read_json;
using testing::TempFolder;
using testing::write_text;
namespace fs = std::filesystem;

// The project-file handlers, the editor's folders pointed into a test folder.
class ProjectFileCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_DATA_HOME", (temp / "xdg-data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (temp / "xdg-config").c_str(), 1);
    // The state has to be managed before a command looks it up; the table reaches it through the
    // pointer to `states`.
    ASSERT_TRUE(states.manage<ProjectFileState>("ProjectFileState"));
    ASSERT_TRUE(register_project_file_commands(table));
  }
  // The lock object outlives the fixture, so a lock left here would carry over into the next test.
  // This runs before `temp` is destroyed, while the folder still exists.
  void TearDown() override { ProjectLock::process().set_current(std::nullopt); }

  nlohmann::json call(const std::string& name, const nlohmann::json& arguments) { return table.call(name, arguments); }
  // A successful answer turns into a fixed text, so a comparison with an expected error fails with
  // a readable message.
  static std::string failure(const nlohmann::json& answer) {
    return answer.is_object() && answer.contains("failure") ? answer["failure"].get<std::string>() : "(no failure)";
  }
  // Records the failure and carries on, as a fatal assertion cannot be used in a function that
  // returns a value.
  static nlohmann::json value(const nlohmann::json& answer) {
    if (answer.is_object() && answer.contains("failure")) ADD_FAILURE() << "failed: " << failure(answer);
    return answer;
  }

  TempFolder temp;
  platform::ManagedStates states;
  // Declared after `states`, whose address it takes, so it is also destroyed first.
  testing::CommandTestTable table{&states};
};

TEST_F(ProjectFileCommands, SaveOpenRecordAndRecoverThroughTheHandlers) {
  const fs::path film = temp / "work" / "Film.kvcut";
  // The name sent is "x", but the saved project takes its name from the file: Film.kvcut gives
  // "Film".
  auto saved = value(call("save_project_file_path", {{"path", film.string()}, {"project", {{"name", "x"}}}}));
  EXPECT_EQ(saved["name"], "Film");
  // No path is passed this time; the document returned by the first save carries it in
  // projectFilePath.
  auto again = value(call("save_project_file", {{"project", saved}}));
  EXPECT_EQ(again["projectFilePath"], film.string());

  auto opened = value(call("load_project_file_path", {{"path", film.string()}}));
  EXPECT_EQ(opened["name"], "Film");
  // notes.txt does not exist, yet the error is about the ending: the name is checked before the
  // file is read.
  EXPECT_EQ(failure(call("load_project_file_path", {{"path", (temp / "work/notes.txt").string()}})),
            "project load path must end with .kvcut (or legacy .json)");
  // The ending is accepted here, so the failure comes from parsing the content.
  write_text(temp / "work" / "broken.kvcut", "<xml/>");
  EXPECT_TRUE(failure(call("load_project_file_path", {{"path", (temp / "work/broken.kvcut").string()}}))
                  .starts_with("failed to parse project file: "));

  auto recent = value(call("record_recent_project_file", {{"path", film.string()}}));
  EXPECT_EQ(recent, nlohmann::json::array({film.string()}));
  // Read back from the config folder, which shows that the list was stored and not just returned.
  EXPECT_EQ(load_recent_projects(temp / "xdg-config" / "柯維迅裁"), std::vector<std::string>{film.string()});

  auto versions = value(call("list_project_recovery_versions", {{"projectPath", film.string()}}));
  // Fatal, because the lines below index the first version.
  ASSERT_EQ(versions.size(), 1u);
  EXPECT_EQ(versions[0]["kind"], "history");
  auto recovered = value(
      call("load_project_recovery_version", {{"projectPath", film.string()}, {"versionPath", versions[0]["path"]}}));
  EXPECT_EQ(recovered["name"], "Film 復原");

  // This document has no projectFilePath, so the autosave goes under the data folder, in a folder
  // named by the project's id.
  auto autosaved = value(call("autosave_project_file", {{"project", {{"id", "p1"}, {"name", "Film"}}}}));
  EXPECT_EQ(autosaved["path"], (temp / "xdg-data/柯維迅裁/projects/p1/autosaves/Film.autosave.json").string());
  // An unknown id is answered with null and not with a failure, which value() would report.
  EXPECT_TRUE(value(call("load_project", {{"projectId", "nothing-here"}})).is_null());
}

TEST_F(ProjectFileCommands, EditorProjectPathMovesTheLock) {
  const fs::path film = temp / "Film.kvcut";
  write_text(film, "{}");
  value(call("load_project_file_path", {{"path", film.string()}}));
  // Loading alone takes the lock. Its file sits beside the project, named with a leading dot and a
  // trailing .lock.
  EXPECT_TRUE(fs::exists(temp / ".Film.kvcut.lock"));

  EXPECT_TRUE(value(call("set_editor_project_file_path", {{"path", film.string()}})).is_null());
  EXPECT_EQ(states.find<ProjectFileState>()->path, film);
  EXPECT_TRUE(fs::exists(temp / ".Film.kvcut.lock"));

  // A path of blanks counts as no path: it clears the stored one and gives up the lock, whose file
  // disappears.
  value(call("set_editor_project_file_path", {{"path", "  "}}));
  EXPECT_FALSE(states.find<ProjectFileState>()->path);
  EXPECT_FALSE(fs::exists(temp / ".Film.kvcut.lock"));
}

TEST(SaveAsDialog, SuggestedNameAndPresetFolder) {
  TempFolder temp;
  const auto folders = temp.folders();
  fs::create_directories(temp / "films");
  fs::create_directories(folders.app_data_dir / "projects/p1");
  struct Case {
    const char* name;
    nlohmann::json document;
    fs::path want;
  };
  // A slash in the name would act as a folder separator, so "a/b" becomes "a_b"; a document with
  // no name gets korvel-project. When the project lies inside the data folder, or its folder is
  // gone, the wanted path is a file name alone, so no folder is preset.
  const Case cases[] = {
      {"folder of the project file",
       {{"name", "a/b"}, {"projectFilePath", (temp / "films/x.kvcut").string()}},
       temp / "films/a_b.kvcut"},
      {"project root outside the data folder",
       {{"projectRootPath", (temp / "films").string()}},
       temp / "films/korvel-project.kvcut"},
      {"unsaved project in the data folder",
       {{"name", "新片"}, {"projectRootPath", (folders.app_data_dir / "projects/p1").string()}},
       fs::path("新片.kvcut")},
      {"folder that does not exist",
       {{"name", "x"}, {"projectRootPath", (temp / "gone").string()}},
       fs::path("x.kvcut")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto options = save_as_dialog_options(c.document, folders);
    EXPECT_EQ(options.title, "儲存專案");
    ASSERT_EQ(options.filters.size(), 1u);
    EXPECT_EQ(options.filters[0].name, "柯維迅裁專案");
    EXPECT_EQ(options.filters[0].extensions, std::vector<std::string>{"kvcut"});
    EXPECT_EQ(options.default_path, c.want);
  }
}

}  // namespace
}  // namespace korvel::project
