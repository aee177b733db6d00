/*
 * Imports real media files into project documents and checks the returned document, the files on
 * disk and the error texts. The fixture makes a short movie and a sound once per suite, and each
 * test copies what it needs into its own temporary folder. The tests cover copied and referenced
 * media, parallel imports, refusals and thumbnails that cannot be made. A separate suite checks
 * validate_media_paths, which filters the paths a user hands over and needs no real media.
 */
#include "project/media_import.h"

#include "project/project_save.h"
#include "project/tests/media_test_support.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>

namespace korvel::project {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using testing::make_media;
using testing::read_text;
using testing::ScopedEnvironment;
using testing::TemporaryFolder;
using testing::write_text;

// The generated media are shared by the suite because running ffmpeg for each test would be slow;
// tests work on copies from source(). The folders, the environment and the project locations
// belong to a single test, so files left by one test cannot change the names another one gets.
class MediaImportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    media_ = new TemporaryFolder();
    make_media(media_->path() / "clip.mov",
               {"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=25", "-t", "1.2", "-pix_fmt", "yuv420p"});
    make_media(media_->path() / "voice.wav", {"-f", "lavfi", "-i", "sine=sample_rate=22050", "-t", "0.5", "-ac", "1"});
  }
  static void TearDownTestSuite() {
    delete media_;
    media_ = nullptr;
  }
  void SetUp() override {
    folders_.app_data_dir = folder_ / "data";
    folders_.app_config_dir = folder_ / "config";
    env_.set("XDG_RUNTIME_DIR", folder_.path().string());
  }
  // A source file of this test: a copy of a suite medium under another name.
  fs::path source(const std::string& medium, const std::string& name) {
    // The name may hold a subfolder, as in "again/clip.mov", which is how two sources can share
    // one file name. The parent is therefore created first.
    const fs::path target = folder_ / "sources" / name;
    fs::create_directories(target.parent_path());
    fs::copy_file(media_->path() / medium, target, fs::copy_options::overwrite_existing);
    return target;
  }
  // Keys in extra replace the defaults at the top level, so a case can swap the assets list for an
  // object to make the document invalid.
  static json document(json extra = json::object()) {
    json doc = {{"id", "p1"}, {"name", "Show"}, {"fps", 25}, {"assets", json::array()}, {"clips", json::array()}};
    doc.update(extra);
    return doc;
  }

  static TemporaryFolder* media_;
  ScopedEnvironment env_;
  TemporaryFolder folder_;
  ProjectFolders folders_;
};
TemporaryFolder* MediaImportTest::media_ = nullptr;

TEST_F(MediaImportTest, CopiesIntoAProjectFileFolderWithRelativeThumbnailsAndSaves) {
  const fs::path root = folder_ / "show";
  const std::string project_file = (root / "show.kvcut").string();
  fs::create_directories(root / "media" / "original");
  // Takes the stored name clip.mov in advance, so that a copied import has to pick another name
  // and leave this file alone.
  write_text(root / "media" / "original" / "clip.mov", "an earlier file of the same name");
  const fs::path first = source("clip.mov", "clip.mov");
  const fs::path second = source("clip.mov", "again/clip.mov");
  const fs::path unsafe = source("clip.mov", "a:b?.mov");

  auto imported =
      import_media_into_project(folders_, document({{"projectFilePath", project_file}}), true, {first, second, unsafe});
  ASSERT_TRUE(imported) << imported.error();
  const json& assets = (*imported)["assets"];
  ASSERT_EQ(assets.size(), 3u);
  const std::string id = assets[0]["id"];
  // "asset_<seconds>_<n>"; n counts on from earlier imports of the same second in this process.
  ASSERT_TRUE(std::regex_match(id, std::regex("asset_[0-9]+_[0-9]+"))) << id;
  // The name taken in media/original gets the asset id; the second file of that name in one import too.
  EXPECT_EQ(assets[0]["path"], "media/original/clip_" + id + ".mov");
  const std::string second_id = assets[1]["id"];
  EXPECT_TRUE(std::regex_match(second_id, std::regex("asset_[0-9]+_[0-9]+")) && second_id != id) << second_id;
  EXPECT_EQ(assets[1]["path"], "media/original/clip_" + second_id + ".mov");
  EXPECT_EQ(assets[2]["path"], "media/original/a_b_.mov");
  // The colon and question mark become underscores in the stored file name only; the asset keeps
  // the name the user knows.
  EXPECT_EQ(assets[2]["name"], "a:b?.mov");
  EXPECT_EQ(read_text(root / "media" / "original" / "clip.mov"), "an earlier file of the same name");
  for (const auto& asset : assets) {
    EXPECT_EQ(asset["storage"], "copied");
    EXPECT_EQ(asset["projectRelativePath"], asset["path"]);
    // The three sources are copies of one medium, so comparing each stored file with the first
    // source is enough.
    EXPECT_EQ(read_text(root / asset["path"].get<std::string>()), read_text(first));
    EXPECT_EQ(asset["thumbnailPath"], "cache/thumbnails/" + asset["id"].get<std::string>() + ".jpg");
    EXPECT_TRUE(fs::exists(root / asset["thumbnailPath"].get<std::string>()));
  }
  const json& clip = assets[0];
  // Pins the number of fields in an asset record, so a field added or dropped must be reflected
  // here.
  EXPECT_EQ(clip.size(), 21u);
  EXPECT_EQ(clip["type"], "video");
  EXPECT_EQ(clip["sourcePath"], first.string());
  EXPECT_EQ(clip["fps"], 25.0);
  // 1.2 s at the project's 25 fps gives 30 frames.
  EXPECT_EQ(clip["durationFrames"], 30);
  EXPECT_EQ(clip["width"], 160);
  EXPECT_EQ(clip["fileSizeBytes"], fs::file_size(first));
  EXPECT_EQ(clip["audioStreams"], json::array());
  EXPECT_TRUE(clip["audioChannelStats"].is_null());

  EXPECT_EQ((*imported)["projectFilePath"], project_file);
  EXPECT_EQ((*imported)["projectRootPath"], root.string());
  EXPECT_EQ((*imported)["mediaFolderPath"], (root / "media").string());
  EXPECT_EQ((*imported)["cacheFolderPath"], (root / "cache").string());
  // With a project file path the import also writes the document to disk, and the saved assets
  // must match the returned ones.
  const json saved = json::parse(read_text(project_file));
  EXPECT_EQ(saved["assets"], assets);
}

TEST_F(MediaImportTest, ReferencesIntoTheUnsavedProjectFolderWithAbsoluteThumbnails) {
  const fs::path sound = source("voice.wav", "voice.wav");
  // A path of blanks counts as no project file, and a document without an id falls back to the
  // folder project_korvel_001. The blank key is gone from the result.
  json doc = document({{"projectFilePath", "   "}});
  doc.erase("id");
  auto imported = import_media_into_project(folders_, doc, false, {sound});
  ASSERT_TRUE(imported) << imported.error();
  const fs::path root = folders_.app_data_dir / "projects" / "project_korvel_001";
  EXPECT_FALSE(imported->contains("projectFilePath"));
  EXPECT_EQ((*imported)["projectRootPath"], root.string());
  const json& asset = (*imported)["assets"][0];
  EXPECT_EQ(asset["type"], "audio");
  EXPECT_EQ(asset["storage"], "referenced");
  EXPECT_EQ(asset["path"], sound.string());
  EXPECT_TRUE(asset["projectRelativePath"].is_null());
  const std::string thumbnail = asset["thumbnailPath"];
  // Sound has no frame to show, so its thumbnail is a drawn SVG card instead of a JPEG.
  EXPECT_EQ(thumbnail, (root / "cache" / "thumbnails" / (asset["id"].get<std::string>() + ".svg")).string());
  EXPECT_TRUE(read_text(thumbnail).starts_with("<svg"));
  for (const char* key : {"width", "height", "videoCodec", "colorTransfer"}) EXPECT_TRUE(asset[key].is_null()) << key;
  EXPECT_EQ(asset["audioChannelStats"]["channels"], 1);
  // A referenced import still creates media/original, since is_empty would throw on a missing
  // folder, but puts nothing in it.
  EXPECT_TRUE(fs::is_empty(root / "media" / "original"));
}

TEST_F(MediaImportTest, ImportsInTheSameSecondGetDistinctIdsAndStoredNames) {
  const fs::path clip = source("clip.mov", "clip.mov");
  const json doc = document({{"projectRootPath", (folder_ / "root").string()}});
  // The four slots exist before the threads start, so each thread writes through a stable
  // reference to its own result, and nothing is read until the joins.
  std::vector<std::expected<json, std::string>> results(4);
  std::vector<std::thread> imports;
  for (auto& result : results) {
    imports.emplace_back([&] { result = import_media_into_project(folders_, doc, true, {clip}); });
  }
  for (auto& thread : imports) thread.join();
  std::set<std::string> ids;
  std::set<std::string> stored;
  for (const auto& result : results) {
    ASSERT_TRUE(result) << result.error();
    ids.insert((*result)["assets"][0]["id"].get<std::string>());
    stored.insert((*result)["assets"][0]["path"].get<std::string>());
  }
  EXPECT_EQ(ids.size(), 4u);
  // One import may keep the plain name clip.mov while the others need their id in the name.
  // Reading each file back shows that no copy overwrote or cut short another.
  EXPECT_EQ(stored.size(), 4u);
  for (const auto& path : stored) EXPECT_EQ(read_text(folder_ / "root" / path), read_text(clip)) << path;

  // Ids already in the document are never handed out again.
  std::uint64_t next = 1;
  // Numbers 1 and 2 are reported as taken, so the call returns 3 and leaves the counter at 4, the
  // next number to try.
  EXPECT_EQ(next_asset_id(7, next, [](const std::string& id) { return id == "asset_7_1" || id == "asset_7_2"; }),
            "asset_7_3");
  EXPECT_EQ(next, 4u);
  // Setting the caller's counter back does not bring back old ids: the answer is 4 even with no
  // check for taken ids, because numbers used for second 7 are remembered outside this variable.
  next = 1;
  EXPECT_EQ(next_asset_id(7, next, nullptr), "asset_7_4");
}

TEST_F(MediaImportTest, FailuresLeaveNothingHalfDone) {
  const fs::path clip = source("clip.mov", "clip.mov");
  const fs::path text = folder_ / "sources" / "notes.mp4";
  write_text(text, "not a movie");
  const fs::path root = folder_ / "root";
  struct Case {
    const char* name;
    json doc;
    std::vector<fs::path> paths;
    std::string want_prefix;
  };
  // Covers a document of the wrong shape, two project file paths that give no usable folder, and a
  // file that ffprobe rejects. A relative path is refused even when it names a folder, as in
  // "imports/show.kvcut". Only the start of each message is compared, as the rest may carry
  // details.
  const Case cases[] = {
      {"assets not a list",
       document({{"projectRootPath", root.string()}, {"assets", json::object()}}),
       {clip},
       "project.assets must be an array"},
      {"file path without a folder",
       document({{"projectFilePath", "show.kvcut"}}),
       {clip},
       "failed to resolve project folder"},
      {"relative file path",
       document({{"projectFilePath", "imports/show.kvcut"}}),
       {clip},
       "failed to resolve project folder"},
      {"a file ffprobe cannot read", document({{"projectRootPath", root.string()}}), {text}, "ffprobe 無法分析素材："},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = import_media_into_project(folders_, c.doc, true, c.paths);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with(c.want_prefix)) << result.error();
  }
  // Copying was requested in each case, so a file left here would be a copy that no asset refers
  // to. The folder itself may or may not have been created.
  EXPECT_TRUE(!fs::exists(root / "media" / "original") || fs::is_empty(root / "media" / "original"));

  // Set after the loop, because the unreadable-file case above needs the real ffprobe.
  env_.set("KORVEL_FFPROBE_PATH", "/nope");
  auto no_tool = import_media_into_project(folders_, document({{"projectRootPath", root.string()}}), false, {clip});
  ASSERT_FALSE(no_tool);
  EXPECT_EQ(no_tool.error(), "KORVEL_FFPROBE_PATH 指定的工具不存在：/nope");
}

// Run in a fresh process: the picture library must not have loaded its format modules yet.
TEST_F(MediaImportTest, AThumbnailThatCannotBeWrittenDoesNotStopTheImport) {
  // The threadsafe style runs the test program again for the child process instead of only forking
  // it, which gives the fresh process this test depends on.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const fs::path clip = source("clip.mov", "clip.mov");
  const fs::path root = folder_ / "root";
  const fs::path no_modules = folder_ / "no-modules.cache";
  write_text(no_modules, "");
  // The variables are set inside the child, so they do not reach later tests. The same clip is
  // passed twice to show that import goes on past the first missing thumbnail and that a repeated
  // path makes two assets. The exit code carries the verdict back.
  EXPECT_EXIT(
      {
        ::setenv("GDK_PIXBUF_MODULE_FILE", no_modules.c_str(), 1);  // no SVG drawing: the card cannot be made
        ::setenv("KORVEL_FFMPEG_PATH", "/nope", 1);                 // and no frame either
        auto imported =
            import_media_into_project(folders_, document({{"projectRootPath", root.string()}}), true, {clip, clip});
        const bool ok = imported && (*imported)["assets"].size() == 2 &&
                        (*imported)["assets"][0]["thumbnailPath"].is_null() &&
                        (*imported)["assets"][1]["thumbnailPath"].is_null() &&
                        fs::exists(root / (*imported)["assets"][1]["path"].get<std::string>());
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(MediaPathCheckTest, AcceptsExistingSupportedFilesOnce) {
  TemporaryFolder folder;
  for (const char* name : {"clip.mp4", "CLIP.MOV", "notes.txt"}) write_text(folder / name, "x");
  const std::string clip = (folder / "clip.mp4").string();
  const std::string upper = (folder / "CLIP.MOV").string();
  const std::string notes = (folder / "notes.txt").string();
  const std::string missing = (folder / "missing.mp4").string();
  struct Case {
    const char* name;
    std::vector<std::string> paths;
    std::expected<std::vector<fs::path>, std::string> want;
  };
  // One accepted path is enough for success, and rejected ones are then dropped without a message.
  // When none is accepted, the message lists them by file name; a folder with a trailing slash
  // shows its own name, while "/" and "clips/.." appear as given. Blank entries count as nothing
  // received.
  const Case cases[] = {
      {"repeats and padding", {clip, "  " + clip + " ", upper, notes}, std::vector<fs::path>{clip, upper}},
      {"only rejected",
       {missing, notes, folder.path().string() + "/", "/", "clips/.."},
       std::unexpected("這些檔案不是支援的影音或圖片：missing.mp4、notes.txt、" + folder.path().filename().string() +
                       "、/、clips/..")},
      {"nothing", {}, std::unexpected("沒有收到可匯入的媒體檔案。")},
      {"only blanks", {"", "  "}, std::unexpected("沒有收到可匯入的媒體檔案。")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing two std::expected values checks the success state as well as the paths or the
    // message.
    EXPECT_EQ(validate_media_paths(c.paths), c.want);
  }
}

}  // namespace
}  // namespace korvel::project
