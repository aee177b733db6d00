/*
 * Covers saving from the raw file write up to the three ways a project gets stored: in place, to a
 * chosen path, and as an autosave. The write tests show that a target is replaced whole or not at
 * all, that a damaged project file is refused, and that replaced content moves into a limited set
 * of recovery versions. The higher-level tests follow the returned document, whose path, name and
 * time keys must match the disk, and the recent list, which a save in place or to a chosen path
 * updates and an autosave leaves alone.
 */
#include "project/project_save.h"

#include "project/project_lock.h"
#include "project/recent_projects.h"
#include "project/tests/project_test_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <regex>

namespace korvel::project {
namespace {
using testing::folder_names;
using testing::read_json;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;
namespace fs = std::filesystem;

// Opening part of the refusal message; the reason found by validation is appended to it, so tests
// compare against this text plus a reason.
constexpr const char* kDamaged = "原專案檔已損壞，為免覆蓋，這次沒有存檔。請從復原版本另存。";

// Looks for the hidden files a save writes next to its target, such as ".Film.kvcut.writing-...".
// One that remains after a refused save would mean the refusal came after writing had begun.
bool has_writing_sibling(const fs::path& folder) {
  for (const auto& name : folder_names(folder))
    if (name.find(".writing-") != std::string::npos) return true;
  return false;
}

TEST(ProjectWrite, StoredFormSortsKeysWithTwoSpaceIndentAndNoFinalNewline) {
  TempFolder temp;
  // An ordered document keeps insertion order, so it dumps with name before id. Parsing that text
  // into the plain json type sorts the keys, and the expected text therefore starts with id.
  nlohmann::ordered_json page_order;
  page_order["name"] = "影片";
  page_order["id"] = "p1";
  page_order["tracks"] = {1};
  const auto document = nlohmann::json::parse(page_order.dump());
  ASSERT_TRUE(save_project_to_file(temp / "Film.kvcut", document));
  EXPECT_EQ(read_text(temp / "Film.kvcut"),
            "{\n  \"id\": \"p1\",\n  \"name\": \"影片\",\n  \"tracks\": [\n    1\n  ]\n}");
  // The first save of a new file keeps no recovery version.
  EXPECT_TRUE(folder_names(recovery_folder(temp.path())).empty());
}

TEST(ProjectWrite, DamagedTargetIsNeverOverwritten) {
  struct Case {
    const char* name;
    std::string old_text;
    std::string want_error_after_prefix;  // a prefix of the validation message
  };
  // The old contents fail in different ways: the first parses but is an array, the second stops
  // midway, and the third is a complete object followed by extra text, which a parser that stops
  // at the first value would accept.
  const Case cases[] = {
      {"array", "[]", "專案 JSON 必須是物件。"},
      {"not JSON", "{\"name\": ", "專案 JSON 驗證失敗："},
      {"trailing text", "{} x", "專案 JSON 驗證失敗："},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    const fs::path target = temp / "Film.kvcut";
    write_text(target, c.old_text);
    auto saved = save_project_to_file(target, nlohmann::json{{"name", "new"}});
    ASSERT_FALSE(saved);
    EXPECT_TRUE(saved.error().starts_with(std::string(kDamaged) + c.want_error_after_prefix)) << saved.error();
    // The array message is fixed and can be compared whole. The other two carry further text after
    // the prefix, so only their beginning is checked above.
    if (c.want_error_after_prefix == std::string("專案 JSON 必須是物件。")) {
      EXPECT_EQ(saved.error(), std::string(kDamaged) + "專案 JSON 必須是物件。");
    }
    EXPECT_EQ(read_text(target), c.old_text);
    // A refused save must leave no trace: the damaged text is not copied into the recovery folder,
    // and no half-finished file stays beside the target.
    EXPECT_TRUE(folder_names(recovery_folder(temp.path())).empty());
    EXPECT_FALSE(has_writing_sibling(temp.path()));
  }
}

// A file this process saved is trusted only while it is exactly as written: damaged afterwards, in
// place or replaced, it is refused like any other.
TEST(ProjectWrite, TargetDamagedAfterOurOwnSaveIsNeverOverwritten) {
  TempFolder temp;
  const fs::path target = temp / "Film.kvcut";
  ASSERT_TRUE(save_project_to_file(target, nlohmann::json{{"name", "first"}}));
  // The damage is done behind the writer's back, after a successful save of the same path. If the
  // writer relied on remembering that save, it would skip the check and overwrite the file.
  write_text(target, "[]");
  auto saved = save_project_to_file(target, nlohmann::json{{"name", "second"}});
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), std::string(kDamaged) + "專案 JSON 必須是物件。");
  EXPECT_EQ(read_text(target), "[]");
  // The first save replaced nothing, so no recovery version exists, and the refused one added none.
  EXPECT_TRUE(folder_names(recovery_folder(temp.path())).empty());
}

TEST(ProjectWrite, AutosaveReplacesADamagedAutosaveWithoutHistory) {
  TempFolder temp;
  // Autosaves follow other rules than project files: a damaged one is simply replaced, no recovery
  // version is kept, and no lock file appears beside it.
  const fs::path target = temp / "autosaves" / "Film.autosave.json";
  write_text(target, "[]");
  ASSERT_TRUE(save_project_to_file(target, nlohmann::json{{"name", "Film"}}));
  EXPECT_EQ(read_json(target)["name"], "Film");
  EXPECT_TRUE(folder_names(recovery_folder(temp.path())).empty());
  EXPECT_FALSE(fs::exists(temp / "autosaves" / ".Film.autosave.json.lock"));
}

TEST(ProjectWrite, RefusesADocumentThatIsNotAnObject) {
  TempFolder temp;
  write_text(temp / "Film.kvcut", "{\"name\": \"old\"}");
  // The document is wrong here, not the target. The valid file on disk has to survive byte for
  // byte, including its compact spacing, which a rewrite would change.
  auto saved = save_project_to_file(temp / "Film.kvcut", nlohmann::json::array());
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "專案內容格式錯誤，沒有覆蓋磁碟上的檔案。");
  EXPECT_EQ(read_text(temp / "Film.kvcut"), "{\"name\": \"old\"}");
}

TEST(ProjectWrite, KeepsTheTwentyNewestRecoveryVersions) {
  TempFolder temp;
  const fs::path target = temp / "Film.kvcut";
  // Of 25 saves the first replaces nothing, so 24 old contents are set aside, generations 0 to 23.
  // Keeping twenty leaves 23 down to 4, which are the values expected at index 0 and index 19.
  for (int generation = 0; generation < 25; ++generation)
    ASSERT_TRUE(save_project_to_file(target, nlohmann::json{{"generation", generation}}));
  auto versions = history_paths(target);
  ASSERT_TRUE(versions);
  ASSERT_EQ(versions->size(), 20u);
  EXPECT_EQ(folder_names(recovery_folder(temp.path())).size(), 20u);
  // Newest first: the content the last save replaced, then the one before it.
  EXPECT_EQ(read_json((*versions)[0])["generation"], 23);
  EXPECT_EQ(read_json((*versions)[19])["generation"], 4);
  // The stamp has a fixed width of 28 digits, so sorting the names as text gives the same order as
  // sorting by number.
  const std::regex name(R"(Film\.kvcut\.recovery-[0-9]{28}\.json)");
  for (const auto& version : *versions) EXPECT_TRUE(std::regex_match(version.filename().string(), name)) << version;
}

TEST(ProjectWrite, LegacyTargetTakesNoLock) {
  TempFolder temp;
  // The first save creates the file and the second replaces it, which is why exactly one version
  // is expected. A legacy .json target thus keeps history even though no lock file is left beside
  // it.
  ASSERT_TRUE(save_project_to_file(temp / "old.json", nlohmann::json{{"name", "old"}}));
  ASSERT_TRUE(save_project_to_file(temp / "old.json", nlohmann::json{{"name", "old"}}));
  EXPECT_FALSE(fs::exists(temp / ".old.json.lock"));
  EXPECT_EQ(history_paths(temp / "old.json")->size(), 1u);
}

// A writer killed at any moment leaves the target parsing as the old or the new document.
TEST(ProjectWrite, KilledWriterLeavesOldOrNewDocument) {
  TempFolder temp;
  const fs::path target = temp / "Film.kvcut";
  // A payload of 128 KiB makes each write long enough for a kill to land in the middle of it.
  const std::string payload(128 * 1024, 'x');
  auto document = [&](int generation) { return nlohmann::json{{"generation", generation}, {"payload", payload}}; };
  ASSERT_TRUE(save_project_to_file(target, document(0)));

  // Generation 1 is the first save that replaces a file, so it is the one timed; the children in
  // the loop do the same kind of save.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(save_project_to_file(target, document(1)));
  const auto one_save =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  // The seed is fixed, but the actual delays still depend on the measured time. They run from 0 to
  // one and a half times a save, with an upper limit of at least 1000 microseconds, so kills can
  // fall before, during and after the write. A save of 4000 microseconds gives delays of 0 to
  // 6000.
  std::mt19937 random(20261216);
  std::uniform_int_distribution<long> delay(0, std::max<long>(1000, one_save.count() * 3 / 2));

  int generation = 1;
  for (int run = 0; run < 30; ++run) {
    SCOPED_TRACE(run);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child leaves through _exit so that it does not run the parent's exit handlers or flush
      // copies of its buffered test output.
      const bool saved = save_project_to_file(target, document(generation + 1)).has_value();
      ::_exit(saved ? 0 : 1);
    }
    ::usleep(static_cast<useconds_t>(delay(random)));
    ::kill(child, SIGKILL);
    // Waiting serves two purposes: the child is certainly gone before the file is read, and its
    // process entry is released. If it had already finished, the signal has no effect, since its
    // id stays reserved until this wait.
    int status = 0;
    ::waitpid(child, &status, 0);

    // The last argument turns exceptions off, so text that does not parse comes back as a
    // discarded value that the next line can report.
    const auto on_disk = nlohmann::json::parse(read_text(target), nullptr, false);
    ASSERT_FALSE(on_disk.is_discarded()) << "the target does not parse";
    const int found = on_disk.value("generation", -1);
    ASSERT_TRUE(found == generation || found == generation + 1) << found;
    EXPECT_EQ(on_disk["payload"], payload);
    // Continue from whatever survived. If generation 1 is on disk and the child was writing 2, an
    // early kill leaves 1 and the parent then writes 2; a late kill leaves 2 and the parent writes
    // 3.
    generation = found;
    const auto versions = history_paths(target);
    ASSERT_TRUE(versions);
    for (const auto& version : *versions) EXPECT_TRUE(validate_project_bytes(read_text(version)));

    ++generation;
    // This save must succeed right after the kill, so nothing the dead child held or left behind
    // may block the next writer.
    ASSERT_TRUE(save_project_to_file(target, document(generation)));
  }
}

// What a killed writer left behind may be the only copy of its newest content: a later save never
// removes it, whether its process is gone or still running, nor a sibling of another file.
TEST(ProjectWrite, LaterSaveKeepsSiblingsOthersLeftBehind) {
  TempFolder temp;
  const fs::path target = temp / "Film.kvcut";
  // The first number in these names stands for the writing process. Process 1 exists on a running
  // Linux system, while 999999999 lies above the largest process id Linux hands out.
  const fs::path running = temp / ".Film.kvcut.writing-1-1000000000000000000000000000-0";
  const fs::path killed = temp / ".Film.kvcut.writing-999999999-1000000000000000000000000000-0";
  const fs::path unrelated = temp / ".Other.kvcut.writing-999999-1-0";
  for (const auto& path : {running, killed, unrelated}) write_text(path, "{\"generation\": 7}");
  ASSERT_TRUE(save_project_to_file(target, nlohmann::json::object()));
  // The first save creates the target and the second replaces it, so both paths through the writer
  // are shown to leave the three files alone.
  ASSERT_TRUE(save_project_to_file(target, nlohmann::json::object()));
  for (const auto& path : {running, killed, unrelated}) EXPECT_EQ(read_text(path), "{\"generation\": 7}") << path;
}

TEST(SaveInPlace, LegacyFileMovesToTheFirstFreeKvcutName) {
  TempFolder temp;
  const auto folders = temp.folders();
  write_text(temp / "old.json", "{\"name\": \"old\"}");
  // With old.kvcut already taken by another project, the move has to pick "old 2.kvcut". Neither
  // existing file may change, and the project's name follows the new file name.
  write_text(temp / "old.kvcut", "{\"name\": \"other\"}");
  ASSERT_TRUE(write_recent_project_paths(folders.app_config_dir, {(temp / "old.json").string(), "/x/y.kvcut"}));

  auto saved =
      save_project_file(nlohmann::json{{"projectFilePath", (temp / "old.json").string()}, {"name", "old"}}, folders);
  ASSERT_TRUE(saved) << saved.error();
  const fs::path moved = temp / "old 2.kvcut";
  EXPECT_EQ((*saved)["projectFilePath"], moved.string());
  EXPECT_EQ((*saved)["name"], "old 2");
  EXPECT_EQ((*saved)["projectRootPath"], temp.path().string());
  EXPECT_EQ(read_json(moved)["name"], "old 2");
  EXPECT_EQ(read_text(temp / "old.json"), "{\"name\": \"old\"}");
  EXPECT_EQ(read_text(temp / "old.kvcut"), "{\"name\": \"other\"}");
  // The new path takes the place of the old.json entry instead of joining it, and the unrelated
  // entry stays.
  EXPECT_EQ(load_recent_projects(folders.app_config_dir), (std::vector<std::string>{moved.string(), "/x/y.kvcut"}));
}

TEST(SaveInPlace, WithoutAFileGoesToTheUnsavedProjectStore) {
  TempFolder temp;
  const auto folders = temp.folders();
  // A blank path counts as no path, so the id selects the folder. The name then comes from the
  // stem of project.json, which gives "project".
  auto saved = save_project_file(nlohmann::json{{"id", "project_7"}, {"projectFilePath", "  "}}, folders);
  ASSERT_TRUE(saved) << saved.error();
  const fs::path store = folders.app_data_dir / "projects" / "project_7" / "project.json";
  EXPECT_TRUE(fs::is_regular_file(store));
  EXPECT_EQ((*saved)["projectFilePath"], store.string());
  EXPECT_EQ((*saved)["name"], "project");
  EXPECT_EQ(load_recent_projects(folders.app_config_dir), std::vector<std::string>{store.string()});
  // Its next save in place is a legacy move to project.kvcut in the same folder.
  auto again = save_project_file(*saved, folders);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ((*again)["projectFilePath"], (store.parent_path() / "project.kvcut").string());
}

TEST(SaveInPlace, StampsUpdatedAtAndKeepsOtherKeys) {
  TempFolder temp;
  auto saved = save_project_file(
      nlohmann::json{{"projectFilePath", (temp / "Film.kvcut").string()}, {"clips", {{{"id", "c1"}}}}}, temp.folders());
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ((*saved)["updatedAt"].get<std::string>().find_first_not_of("0123456789"), std::string::npos);
  EXPECT_EQ((*saved)["clips"][0]["id"], "c1");
  // The returned document must equal the stored one, keys added by the save included, because
  // callers go on working with the returned copy.
  EXPECT_EQ(read_json(temp / "Film.kvcut"), *saved);
}

TEST(SaveToPath, TableOfChosenPaths) {
  struct Case {
    const char* name;
    std::string chosen;  // below the test folder
    bool from_dialog;
    std::string want_file;  // empty: refused
    std::string want_error;
  };
  // A dialog name without a project extension gets .kvcut appended, not swapped in, so
  // "Trailer.final" keeps its ".final". A path from a command is refused instead. Extensions that
  // already fit stay as typed, upper case included.
  const Case cases[] = {
      {"dialog name without extension", "Trailer.final", true, "Trailer.final.kvcut", ""},
      {"dialog legacy name", "a.json", true, "a.json", ""},
      {"dialog upper-case extension", "B.KVCUT", true, "B.KVCUT", ""},
      {"command path without extension", "notes.txt", false, "",
       "project save path must end with .kvcut (or legacy .json)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    auto saved =
        save_project_to_chosen_path(nlohmann::json{{"name", "x"}}, temp / c.chosen, temp.folders(), c.from_dialog);
    // An empty want_file marks a refused case, which ends here because there is no saved document
    // to inspect.
    if (c.want_file.empty()) {
      ASSERT_FALSE(saved);
      EXPECT_EQ(saved.error(), c.want_error);
      continue;
    }
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_TRUE(fs::is_regular_file(temp / c.want_file));
    EXPECT_EQ((*saved)["projectFilePath"], (temp / c.want_file).string());
    EXPECT_EQ(load_recent_projects(temp.folders().app_config_dir),
              std::vector<std::string>{(temp / c.want_file).string()});
  }
  TempFolder temp;
  auto blank = save_project_file_path("  ", nlohmann::json::object(), temp.folders());
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error(), "project save path is required");
  // A relative path is refused with or without a folder part, since neither form gives a full
  // project folder.
  for (const char* relative : {"Film.kvcut", "work/Film.kvcut"}) {
    auto rootless = save_project_file_path(relative, nlohmann::json::object(), temp.folders());
    ASSERT_FALSE(rootless);
    EXPECT_EQ(rootless.error(), "failed to resolve project folder");
  }
}

TEST(SaveToPath, RefusedWhenTheNewFolderHoldsADifferentSameNameFile) {
  TempFolder temp;
  write_text(temp / "old" / "media" / "original" / "a.mp4", "the imported clip");
  write_text(temp / "new" / "media" / "original" / "a.mp4", "someone else's clip");
  // The asset is marked as copied and lives under the old root, so moving the project would bring
  // a.mp4 along. The new folder already has an a.mp4 with other content.
  const nlohmann::json document{
      {"projectRootPath", (temp / "old").string()},
      {"assets", {{{"storage", "copied"}, {"name", "a.mp4"}, {"path", (temp / "old/media/original/a.mp4").string()}}}}};
  auto saved = save_project_to_chosen_path(document, temp / "new" / "Film.kvcut", temp.folders(), true);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "首次存檔目的資料夾已有不同內容的同名素材：" + (temp / "new/media/original/a.mp4").string() +
                               "。請改存到其他資料夾。");
  // The refusal comes before any lasting change: no project file, no replaced clip and no recent
  // entry.
  EXPECT_FALSE(fs::exists(temp / "new" / "Film.kvcut"));
  EXPECT_EQ(read_text(temp / "new" / "media" / "original" / "a.mp4"), "someone else's clip");
  EXPECT_TRUE(load_recent_projects(temp.folders().app_config_dir).empty());
}

TEST(SaveInPlace, BrokenRecentListNeverFailsASave) {
  TempFolder temp;
  // An object is valid JSON but not a list. The save still succeeds, and the unreadable list is
  // left as it was instead of being replaced by a fresh one.
  write_text(temp.folders().app_config_dir / "recent-projects.json", "{}");
  auto saved = save_project_file(nlohmann::json{{"projectFilePath", (temp / "Film.kvcut").string()}}, temp.folders());
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(read_text(temp.folders().app_config_dir / "recent-projects.json"), "{}");
}

TEST(Autosave, WritesBesideTheProjectWithoutTouchingPathKeys) {
  TempFolder temp;
  // The slash in the name would otherwise add a folder level, so the file becomes
  // "a_b.autosave.json". The savedAt value in the result is the updatedAt value written to the
  // file.
  const nlohmann::json document{{"name", "a/b"}, {"projectRootPath", temp.path().string()}};
  auto result = autosave_project_file(document, temp.folders());
  ASSERT_TRUE(result) << result.error();
  const fs::path file = temp / "autosaves" / "a_b.autosave.json";
  EXPECT_EQ((*result)["path"], file.string());
  const auto written = read_json(file);
  EXPECT_EQ(written["updatedAt"], (*result)["savedAt"]);
  EXPECT_FALSE(written.contains("projectFilePath"));
  EXPECT_FALSE(fs::exists(temp / "media"));
  EXPECT_TRUE(load_recent_projects(temp.folders().app_config_dir).empty());

  // A blank root sends the autosave to the store folder for id p9. The document has no name, so
  // the file name uses the default "project_korvel_001", not the id.
  auto unsaved = autosave_project_file(nlohmann::json{{"projectRootPath", "  "}, {"id", "p9"}}, temp.folders());
  ASSERT_TRUE(unsaved) << unsaved.error();
  EXPECT_EQ((*unsaved)["path"],
            (temp.folders().app_data_dir / "projects/p9/autosaves/project_korvel_001.autosave.json").string());
}

}  // namespace
}  // namespace korvel::project
