/*
 * Opens, saves and recovers projects on real temporary files and checks the resulting documents,
 * messages and folders. A successful open stamps paths into the document, fills the thumbnail
 * cache and makes the file the one held by ProjectLock::process(). That lock is shared by the
 * whole test process, so several tests end by clearing it with set_current(std::nullopt). A
 * recording writer takes the place of real picture making and notes what it was asked for. The
 * recovery tests list versions first and then load one by its path.
 */
#include "project/project_open.h"

#include "project/project_lock.h"
#include "project/project_recovery.h"
#include "project/project_save.h"
#include "project/project_thumbnails.h"
#include "project/tests/project_test_support.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

namespace korvel::project {
namespace {
using testing::read_json;
using testing::read_text;
using testing::RecordingThumbnailWriter;
using testing::TempFolder;
using testing::write_text;
namespace fs = std::filesystem;

TEST(OpenProject, StampsPathsAndNameFromTheFile) {
  TempFolder temp;
  RecordingThumbnailWriter thumbnails;
  write_text(temp / "  My Film .kvcut", R"({"name": "stored", "clips": [1]})");
  auto opened = read_project_file(temp / "  My Film .kvcut", thumbnails.writer());
  ASSERT_TRUE(opened) << opened.error();
  // The name is the file's stem without its outer spaces and wins over the stored "stored". The
  // stamped path keeps those spaces, because without them it would name another file.
  EXPECT_EQ((*opened)["name"], "My Film");
  EXPECT_EQ((*opened)["projectFilePath"], (temp / "  My Film .kvcut").string());
  EXPECT_EQ((*opened)["cacheFolderPath"], (temp / "cache").string());
  EXPECT_EQ((*opened)["clips"], nlohmann::json::array({1}));
  EXPECT_TRUE(fs::is_directory(temp / "cache/thumbnails"));
  // The media folder is made by the first import, not by opening.
  EXPECT_FALSE(fs::exists(temp / "media"));
  EXPECT_EQ(read_only_project_notice(temp / "  My Film .kvcut"), std::nullopt);
}

TEST(OpenProject, RefusalsAndUnreadableFiles) {
  TempFolder temp;
  RecordingThumbnailWriter thumbnails;
  write_text(temp / "broken.kvcut", "not json at all");
  write_text(temp / "list.kvcut", "[1, 2]");
  write_text(temp / "notes.txt", "{}");
  fs::create_directories(temp / "folder.kvcut");
  struct Case {
    const char* file;
    std::string want_prefix;
  };
  // Both notes.txt and list.kvcut hold valid JSON: the first is refused for its extension alone,
  // the second because its top level is an array and not an object. The folder has the right
  // extension and fails only when it is read.
  const Case cases[] = {
      {"broken.kvcut", "failed to parse project file: "},
      {"list.kvcut", "failed to parse project file: "},
      {"notes.txt", "project load path must end with .kvcut (or legacy .json)"},
      {"missing.kvcut", "failed to read project file: "},
      {"folder.kvcut", "failed to read project file: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto opened = read_project_file(temp / c.file, thumbnails.writer());
    ASSERT_FALSE(opened);
    EXPECT_TRUE(opened.error().starts_with(c.want_prefix)) << opened.error();
  }
  // A relative path would depend on the editor's working folder.
  auto relative = read_project_file("work/Film.kvcut", thumbnails.writer());
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error(), "failed to resolve project folder");
}

// Files that would hang the interface thread or fill the memory, and documents nested deep
// enough to overflow the stack of whatever walks them, are refused with a clear message.
TEST(OpenProject, RefusesFilesAndDocumentsThatCouldHangOrExhaustTheEditor) {
  TempFolder temp;
  RecordingThumbnailWriter thumbnails;
  // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a plain
  // blocking open would hang this test.
  ASSERT_EQ(::mkfifo((temp / "pipe.kvcut").c_str(), 0600), 0);
  // The link has a project's extension, so the refusal has to come from what it points to: a
  // device whose data never ends.
  fs::create_symlink("/dev/zero", temp / "zero.kvcut");
  write_text(temp / "huge.kvcut", "{}");
  // One byte over the limit, the smallest size that must be refused.
  fs::resize_file(temp / "huge.kvcut", kMaxProjectFileBytes + 1);  // sparse: nothing is written
  // The brackets balance, so this is valid JSON and only the depth limit can refuse it.
  write_text(temp / "deep.kvcut", "{\"deep\":" + std::string(100'000, '[') + std::string(100'000, ']') + "}");
  struct Case {
    const char* file;
    std::string want;
  };
  const Case cases[] = {
      {"pipe.kvcut", "failed to read project file: not a regular file (a named pipe)"},
      {"zero.kvcut", "failed to read project file: not a regular file (a device)"},
      {"huge.kvcut", "failed to read project file: larger than the 256 MiB limit"},
      {"deep.kvcut", "failed to parse project file: nested deeper than 512 levels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto opened = read_project_file(temp / c.file, thumbnails.writer());
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), c.want);
  }
  ProjectLock::process().set_current(std::nullopt);
}

TEST(OpenProject, LoneSurrogateEscapeReadsAsReplacementCharacter) {
  TempFolder temp;
  RecordingThumbnailWriter thumbnails;
  write_text(temp / "Film.kvcut", R"({"clips": [{"label": "\ud83d\ude00\ud83d"}]})");
  auto opened = read_project_file(temp / "Film.kvcut", thumbnails.writer());
  ASSERT_TRUE(opened) << opened.error();
  // The first two escapes are a surrogate pair and give one character. The third is a high half
  // with no low half after it and becomes U+FFFD, the bytes EF BF BD.
  EXPECT_EQ((*opened)["clips"][0]["label"], "😀\xEF\xBF\xBD");
  ProjectLock::process().set_current(std::nullopt);
  ASSERT_TRUE(save_project_to_file(temp / "Film.kvcut", *opened));
  // The replacement is valid UTF-8, so it survives the save and reads back the same.
  EXPECT_EQ(read_json(temp / "Film.kvcut")["clips"][0]["label"], "😀\xEF\xBF\xBD");
  ProjectLock::process().set_current(std::nullopt);
}

// Runs `body` in a child process that sees `folder` on a read-only file system: a read-only bind
// mount in a mount namespace of its own, or, for a test run without privileges, a folder without
// write permission. Answers the body's failure text ("" when it passed), or "skip" when neither
// can be arranged.
std::string in_read_only_folder(const fs::path& folder, const std::function<std::string()>& body) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "pipe failed";
  // A child is needed because a mount namespace belongs to the process that enters it: the
  // read-only mount ends with the child and the parent never sees it.
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    // A failed expectation in the child would be recorded only in the child's copy of the test
    // state, so the outcome travels through the pipe as text.
    std::string result;
    // The order matters. The new namespace comes first, then mounts are made private so that later
    // ones do not spread back to the system. The folder is bound onto itself to become a mount of
    // its own, since only a mount can be remounted read-only. A failure at any step falls through
    // to the permission bits.
    if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
        ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0) {
      result = body();
    } else if (::geteuid() != 0 && ::chmod(folder.c_str(), 0555) == 0) {
      // This way is closed to root, who is not stopped by missing write permission.
      result = body();
    } else {
      result = "skip";
    }
    (void)!::write(pipe_fds[1], result.data(), result.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string result;
  char buffer[4096];
  // Reading ends when the last write end is closed, which is why the parent closed its own copy
  // first. The pipe is drained before the wait, so a long text cannot leave the child stuck on a
  // full pipe.
  for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, got);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // This has to come before the result is used: a child killed by a signal may have written
  // nothing, and an empty text means success.
  if (!WIFEXITED(status)) return "the child process crashed";
  return result;
}

TEST(OpenProject, ProjectInAReadOnlyFolderOpensWithANoticeAndSavingSaysWhyNot) {
  TempFolder temp;
  fs::create_directories(temp / "ro");
  // The video asset gives the thumbnail step something to do, so the empty call list below shows
  // that the step was left out.
  write_text(temp / "ro" / "Film.kvcut", R"({"assets": [{"id": "a", "type": "video", "sourcePath": "/x.mp4"}]})");
  const fs::path project = temp / "ro" / "Film.kvcut";
  const std::string outcome = in_read_only_folder(temp / "ro", [&]() -> std::string {
    RecordingThumbnailWriter thumbnails;
    auto opened = read_project_file(project, thumbnails.writer());
    if (!opened) return "open failed: " + opened.error();
    // The media path is stamped even though the folder it names does not exist and is not made.
    if ((*opened)["mediaFolderPath"] != (temp / "ro" / "media").string()) return "media path not stamped";
    if (fs::exists(temp / "ro" / "media") || fs::exists(temp / "ro" / "cache")) return "folders were created";
    if (!thumbnails.calls.empty()) return "thumbnails were made";
    const auto notice = read_only_project_notice(project);
    const std::string want =
        "「Film.kvcut」所在的資料夾無法寫入，專案以唯讀方式開啟。要保留修改，請用「另存新檔」存到可以寫入的資料夾。";
    if (notice != want) return "notice: " + notice.value_or("none");
    auto saved = save_project_to_file(project, *opened);
    if (saved) return "the save reported success";
    const std::string folder = (temp / "ro").string();
    // The reason depends on how the folder was made read-only: the mount gives the first text, the
    // permission bits the second.
    if (saved.error() != "無法建立暫存檔：在「" + folder + "」無法建立檔案（Read-only file system）" &&
        saved.error() != "無法建立暫存檔：在「" + folder + "」無法建立檔案（Permission denied）")
      return "save: " + saved.error();
    return "";
  });
  // The skip is decided here because GTEST_SKIP in the child would not reach this test.
  if (outcome == "skip") GTEST_SKIP() << "no read-only folder can be arranged here";
  EXPECT_EQ(outcome, "");
}

TEST(SaveProject, TargetsWhereNothingCanBeWrittenSayWhy) {
  TempFolder temp;
  const nlohmann::json document{{"name", "x"}};
  // The folder exists, yet the kernel lets nobody create files in it and answers "No such file or
  // directory", which the message passes on.
  auto proc = save_project_to_file("/proc/x.kvcut", document);
  ASSERT_FALSE(proc);
  EXPECT_EQ(proc.error(), "無法建立暫存檔：在「/proc」無法建立檔案（No such file or directory）");
  // A regular file stands where the parent folder should be, so this save fails one stage earlier,
  // when the folder is made.
  write_text(temp / "file", "a file where the folder should be");
  auto blocked = save_project_to_file(temp / "file" / "x.kvcut", document);
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().starts_with("無法建立專案資料夾：")) << blocked.error();
  ProjectLock::process().set_current(std::nullopt);
}

TEST(OpenProject, FailedOpenKeepsTheLockOfTheProjectThatIsOpen) {
  TempFolder temp;
  RecordingThumbnailWriter thumbnails;
  write_text(temp / "A.kvcut", "{}");
  write_text(temp / "B.kvcut", "{ broken");
  ASSERT_TRUE(read_project_file(temp / "A.kvcut", thumbnails.writer()));
  EXPECT_EQ(ProjectLock::process().held_project(), temp / "A.kvcut");

  // B fails in parsing. The held project must change only after a complete success, or a failed
  // open would leave A, still on screen, without its lock.
  ASSERT_FALSE(read_project_file(temp / "B.kvcut", thumbnails.writer()));
  EXPECT_EQ(ProjectLock::process().held_project(), temp / "A.kvcut");
  EXPECT_TRUE(fs::exists(temp / ".A.kvcut.lock"));
  EXPECT_FALSE(fs::exists(temp / ".B.kvcut.lock"));

  write_text(temp / "B.kvcut", "{}");
  // Now that B parses, the same call moves the lock: B is held and the lock file beside A is
  // removed.
  ASSERT_TRUE(read_project_file(temp / "B.kvcut", thumbnails.writer()));
  EXPECT_EQ(ProjectLock::process().held_project(), temp / "B.kvcut");
  EXPECT_FALSE(fs::exists(temp / ".A.kvcut.lock"));
  ProjectLock::process().set_current(std::nullopt);
}

TEST(LoadUnsavedProject, NullWhenMissingStampedWhenThere) {
  TempFolder temp;
  RecordingThumbnailWriter thumbnails;
  // Without an id the default project folder is used and created. A missing store file is a
  // success with a null document, so a caller has to test for null apart from the error.
  auto missing = load_project(std::nullopt, temp.folders(), thumbnails.writer());
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_TRUE(missing->is_null());
  EXPECT_TRUE(fs::is_directory(temp.folders().app_data_dir / "projects/project_korvel_001"));

  const fs::path store = temp.folders().app_data_dir / "projects/p1/project.json";
  write_text(store, R"({"name": "kept"})");
  auto loaded = load_project("p1", temp.folders(), thumbnails.writer());
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ((*loaded)["name"], "kept");
  EXPECT_EQ((*loaded)["projectFilePath"], store.string());
  // The store file is stamped as projectFilePath but does not become the held project.
  EXPECT_FALSE(ProjectLock::process().held_project());

  write_text(store, "{");
  auto broken = load_project("p1", temp.folders(), thumbnails.writer());
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().starts_with("failed to parse project.json: ")) << broken.error();
}

TEST(ThumbnailCache, MakesCopiesOrSkipsEachAssetKind) {
  TempFolder temp;
  const fs::path root = temp.path();
  RecordingThumbnailWriter thumbnails;
  write_text(temp / "outside/w.png", "png");
  write_text(root / "cache/thumbnails/done.jpg", "cached");
  // These assets cover a picture to be made, one to be copied, one already cached, kinds that get
  // none, a record without a type and an entry that is not an object.
  nlohmann::json document{
      {"assets",
       nlohmann::json::array({
           {{"id", "clip/1"}, {"type", "video"}, {"name", "Clip"}, {"sourcePath", "/media/clip.mp4"}},
           {{"id", "song"}, {"type", "audio"}, {"waveformPath", (temp / "outside/w.png").string()}},
           {{"id", "voice"}, {"type", "audio"}, {"name", "Voice"}, {"path", "media/voiceovers/v.webm"}},
           {{"id", "done"}, {"type", "image"}, {"thumbnailPath", (root / "cache/thumbnails/done.jpg").string()}},
           {{"id", "red"}, {"type", "generated"}, {"generatedKind", "image"}, {"solidColor", "#ff0000"}},
           {{"id", "title"}, {"type", "text"}},
           {{"id", "subs"}, {"type", "subtitle"}},
           {{"id", "gen"}, {"type", "generated"}, {"generatedKind", "image"}, {"path", "generated://ai/1"}},
           {{"id", "untyped"}, {"path", "/media/u.mov"}},
           "not an object",
       })}};
  ASSERT_TRUE(ensure_project_thumbnail_cache(document, root, thumbnails.writer()));
  const auto& assets = document["assets"];
  // The slash in the id "clip/1" becomes an underscore; kept, it would name a subfolder of the
  // cache.
  EXPECT_EQ(assets[0]["thumbnailPath"], "cache/thumbnails/clip_1.jpg");
  // The waveform outside the project is copied under the asset's id with its own extension, and
  // the one copy serves both as thumbnail and as waveform.
  EXPECT_EQ(assets[1]["thumbnailPath"], "cache/thumbnails/song.png");
  EXPECT_EQ(assets[1]["waveformPath"], "cache/thumbnails/song.png");
  EXPECT_EQ(read_text(root / "cache/thumbnails/song.png"), "png");
  EXPECT_EQ(assets[2]["waveformPath"], "cache/thumbnails/voice.svg");
  // This picture was already in the cache, so only its absolute path is turned into a relative
  // one.
  EXPECT_EQ(assets[3]["thumbnailPath"], "cache/thumbnails/done.jpg");
  // The whole record is compared to show that a solid colour gains no field at all.
  EXPECT_EQ(
      assets[4],
      (nlohmann::json{{"id", "red"}, {"type", "generated"}, {"generatedKind", "image"}, {"solidColor", "#ff0000"}}));
  EXPECT_FALSE(assets[5].contains("thumbnailPath"));
  EXPECT_FALSE(assets[6].contains("thumbnailPath"));
  EXPECT_FALSE(assets[7].contains("thumbnailPath"));
  // A record without a type is treated as video.
  EXPECT_EQ(assets[8]["thumbnailPath"], "cache/thumbnails/untyped.jpg");
  EXPECT_EQ(document["cacheFolderPath"], (root / "cache").string());
  // The copied and the cached picture need no call. The voice's relative path reaches the writer
  // resolved against the root, and the unnamed asset is passed on as "media".
  EXPECT_EQ(thumbnails.calls, (std::vector<std::string>{"video:Clip:/media/clip.mp4",
                                                        "audio:Voice:" + (root / "media/voiceovers/v.webm").string(),
                                                        "video:media:/media/u.mov"}));
  // A complete cache costs no picture work the second time.
  thumbnails.calls.clear();
  ASSERT_TRUE(ensure_project_thumbnail_cache(document, root, thumbnails.writer()));
  EXPECT_TRUE(thumbnails.calls.empty());
}

// A record naming a named pipe or a device would hold the opening thread without end: neither
// is copied nor given to the picture maker.
TEST(ThumbnailCache, NamedPipesAndDevicesAreNotRead) {
  TempFolder temp;
  RecordingThumbnailWriter thumbnails;
  ASSERT_EQ(::mkfifo((temp / "pipe.jpg").c_str(), 0600), 0);
  // Each record names the same special file twice, as thumbnail and as source, so the copying and
  // the picture making are both put to the test.
  nlohmann::json document{
      {"assets",
       {{{"id", "a"},
         {"type", "video"},
         {"thumbnailPath", (temp / "pipe.jpg").string()},
         {"sourcePath", (temp / "pipe.jpg").string()}},
        {{"id", "b"}, {"type", "image"}, {"thumbnailPath", "/dev/zero"}, {"sourcePath", "/dev/zero"}}}}};
  ASSERT_TRUE(ensure_project_thumbnail_cache(document, temp.path(), thumbnails.writer()));
  EXPECT_TRUE(thumbnails.calls.empty());
  // With no cached copy to point to, the record keeps the path it came with.
  EXPECT_EQ(document["assets"][0]["thumbnailPath"], (temp / "pipe.jpg").string());
  EXPECT_FALSE(fs::exists(temp / "cache/thumbnails/b.jpg"));
}

TEST(ThumbnailCache, PictureThatCannotBeMadeDoesNotStopTheOpen) {
  TempFolder temp;
  RecordingThumbnailWriter thumbnails;
  thumbnails.fail = true;
  write_text(temp / "Film.kvcut",
             R"({"assets": [{"id": "a", "type": "video", "thumbnailPath": "/gone/a.jpg", "sourcePath": "/gone/a.mp4"},
                            {"id": "b", "type": "image", "sourcePath": "/gone/b.png"}]})");
  auto opened = read_project_file(temp / "Film.kvcut", thumbnails.writer());
  ASSERT_TRUE(opened) << opened.error();
  // A failed picture changes nothing in the record: the old path stays even though its file is
  // gone, and an asset without a path gets none.
  EXPECT_EQ((*opened)["assets"][0]["thumbnailPath"], "/gone/a.jpg");
  EXPECT_FALSE((*opened)["assets"][1].contains("thumbnailPath"));
  // Two calls show that the first failure did not keep the second asset from being tried.
  EXPECT_EQ(thumbnails.calls.size(), 2u);
  ProjectLock::process().set_current(std::nullopt);

  nlohmann::json document = nlohmann::json::object();
  // A single missing picture is tolerated, but without a cache folder none can be stored, so here
  // the whole step fails.
  write_text(temp / "blocked/cache", "a file where the cache folder should be");
  auto blocked = ensure_project_thumbnail_cache(document, temp / "blocked", thumbnails.writer());
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().starts_with("failed to create project thumbnail cache: ")) << blocked.error();
}

TEST(Recovery, ListsHistoryAndTheStemsAutosaveNewestFirst) {
  TempFolder temp;
  const fs::path project = temp / "Film.kvcut";
  // A save keeps the version it replaces. The first has nothing to replace, so three saves leave
  // two history entries, and the autosave makes the three listed below.
  for (int generation = 0; generation < 3; ++generation)
    ASSERT_TRUE(save_project_to_file(project, nlohmann::json{{"name", "Film"}, {"generation", generation}}));
  write_text(temp / "autosaves/Film.autosave.json", R"({"name": "Film", "generation": 9})");
  write_text(temp / "autosaves/Other.autosave.json", R"({"name": "Other"})");
  // An hour ahead puts the autosave first in the list, however close together the saves above
  // were.
  fs::last_write_time(temp / "autosaves/Film.autosave.json", fs::file_time_type::clock::now() + std::chrono::hours(1));

  auto listed = list_project_recovery_versions(project.string(), temp.folders());
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 3u);
  EXPECT_EQ((*listed)[0].kind, "autosave");
  EXPECT_EQ((*listed)[0].path, (temp / "autosaves/Film.autosave.json").string());
  EXPECT_EQ((*listed)[1].kind, "history");
  EXPECT_EQ((*listed)[1].project_name, "Film");
  // Equal times are allowed, since two quick saves can carry the same time stamp.
  EXPECT_GE((*listed)[1].saved_at, (*listed)[2].saved_at);
  const auto json = to_json((*listed)[0]);
  EXPECT_TRUE(json["savedAt"].is_number_integer());

  auto loaded =
      load_project_recovery_version(project.string(), (temp / "autosaves/Film.autosave.json").string(), temp.folders());
  ASSERT_TRUE(loaded) << loaded.error();
  // The recovered document is marked in its name and carries no projectFilePath, so it is not tied
  // to the original file. Its root still points to the project's folder, where relative media
  // paths are resolved.
  EXPECT_EQ((*loaded)["name"], "Film 復原");
  EXPECT_FALSE(loaded->contains("projectFilePath"));
  EXPECT_EQ((*loaded)["projectRootPath"], temp.path().string());
  EXPECT_EQ((*loaded)["generation"], 9);

  // Loading checks for itself that the version belongs to the project: a path need not have come
  // from the list, and this autosave has another project's stem.
  auto foreign = load_project_recovery_version(project.string(), (temp / "autosaves/Other.autosave.json").string(),
                                               temp.folders());
  ASSERT_FALSE(foreign);
  EXPECT_EQ(foreign.error(), "這份復原版本不屬於所選專案。");

  auto bad_path = list_project_recovery_versions((temp / "Film.txt").string(), temp.folders());
  ASSERT_FALSE(bad_path);
  EXPECT_EQ(bad_path.error(), "project recovery path must end with .kvcut (or legacy .json)");
  // The folder of this project does not exist, which counts as having no versions and is no error.
  auto empty = list_project_recovery_versions((temp / "fresh/New.kvcut").string(), temp.folders());
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
}

TEST(Recovery, UnsavedAutosavesLeaveOutProjectsWithAFileAndStopAtTwenty) {
  TempFolder temp;
  const fs::path projects = temp.folders().app_data_dir / "projects";
  // Two more than the list may return, so that the cut at twenty takes effect.
  for (int i = 0; i < 22; ++i)
    write_text(projects / ("p" + std::to_string(i)) / "autosaves/x.autosave.json", R"({"name": "unsaved"})");
  // This autosave belongs to a project that has its own file, so it is not an unsaved one. The
  // next has no name and is left out as well.
  write_text(projects / "filed/autosaves/y.autosave.json", R"({"name": "filed", "projectFilePath": "/p/y.kvcut"})");
  write_text(projects / "nameless/autosaves/z.autosave.json", R"({"id": 1})");
  // A path of spaces counts as no path, which selects the autosaves of unsaved projects; the load
  // below passes no path at all to the same effect.
  auto listed = list_project_recovery_versions("  ", temp.folders());
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->size(), 20u);
  for (const auto& version : *listed) EXPECT_EQ(version.project_name, "unsaved");

  auto loaded = load_project_recovery_version(std::nullopt, (*listed)[0].path, temp.folders());
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ((*loaded)["name"], "unsaved 復原");
  // An unsaved project has no project file whose folder could serve as the root, so none is
  // stamped.
  EXPECT_FALSE(loaded->contains("projectRootPath"));
}

}  // namespace
}  // namespace korvel::project
