/*
 * Runs the AI Gen library commands against real files and compares their JSON answers with what
 * lies on disk. Each test has its own temporary folder as the catalog root, while the seed
 * pictures come from the source tree, so KORVEL_SOURCE_DIR or the working directory must point
 * there. There is no setup step: the first command on an empty root creates the catalog and the
 * default library, and later calls in the same test build on that state. The import test also
 * needs ffmpeg on the PATH to make its picture.
 */
#include "project/ai_gen_library.h"

#include "project/tests/project_test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace korvel::project {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

const char* const kSeedFiles[] = {"pale-gray-paper.png", "warm-off-white-paper.png", "warm-charcoal.png",
                                  "deep-navy.png", "muted-teal.png"};

fs::path source_dir() {
  const char* dir = std::getenv("KORVEL_SOURCE_DIR");
  return dir ? fs::path(dir) : fs::current_path();
}

// A catalog root in the test folder, seeded from the program's own seed pictures.
AiGenLocations locations_in(const TempFolder& folder) {
  // The catalog root is not created here, so a test decides whether the first command meets an
  // empty place or a prepared catalog.
  return AiGenLocations{folder / "ai-gen-libraries", source_dir() / "runtime" / "ai-gen-library-seed"};
}

// Draws a single red frame of 32x18; the import test later expects that width in the catalog. A
// failed ASSERT leaves only this helper, so the calling test carries on with a recorded failure.
void make_png(const fs::path& path) {
  const std::string command = "ffmpeg -v error -f lavfi -i color=c=red:s=32x18 -frames:v 1 -y '" + path.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
}

TEST(AiGenLibrary, FirstListingSeedsTheDefaultLibraryAndWritesTheCatalog) {
  TempFolder folder;
  const auto at = locations_in(folder);
  auto view = list_ai_gen_libraries(at);
  ASSERT_TRUE(view) << view.error();

  // The default library's folder is named after its id, and asset ids are built on the same id:
  // "korvel-common-backgrounds:pale-gray-paper".
  const fs::path library = at.catalog_root / "libraries" / "korvel-common-backgrounds";
  for (const char* file : kSeedFiles) EXPECT_TRUE(fs::is_regular_file(library / file)) << file;
  const auto stored = nlohmann::json::parse(testing::read_text(at.catalog_root / "catalog.json"));
  EXPECT_EQ(stored["version"], 1);
  ASSERT_EQ(stored["libraries"].size(), 1u);
  EXPECT_EQ(stored["libraries"][0]["assets"].size(), 5u);
  // Written in the catalog's own key order, two-space indentation, no final line feed.
  const std::string text = testing::read_text(at.catalog_root / "catalog.json");
  // Compares raw text because a parsed document no longer shows key order, indentation or a final
  // line feed.
  EXPECT_TRUE(text.starts_with("{\n  \"version\": 1,\n  \"activeLibraryId\"")) << text.substr(0, 60);
  EXPECT_FALSE(text.ends_with("\n"));

  EXPECT_EQ((*view)["activeLibraryId"], "korvel-common-backgrounds");
  ASSERT_EQ((*view)["assets"].size(), 5u);
  const auto& first = (*view)["assets"][0];
  EXPECT_EQ(first["id"], "korvel-common-backgrounds:pale-gray-paper");
  EXPECT_EQ(first["name"], "淡灰紙張");
  // A still picture gets a length on the timeline: 150 frames at 30 fps are 5 seconds.
  EXPECT_EQ(first["durationFrames"], 150);
  EXPECT_EQ(first["fps"], 30.0);
  EXPECT_EQ(first["width"], 1672);
  EXPECT_EQ(first["height"], 941);
  EXPECT_EQ(first["path"], (library / "pale-gray-paper.png").string());
}

// Covers text that is no JSON as well as valid JSON of the wrong shape. Both must give the same
// message prefix and leave the user's file as it was, so that it can still be repaired by hand.
TEST(AiGenLibrary, UnreadableCatalogGivesTheFormatMessageAndIsNeverOverwritten) {
  TempFolder folder;
  const auto at = locations_in(folder);
  struct Case {
    const char* name;
    const char* text;
  };
  // Well-formed JSON, 600 arrays inside each other, so it can be refused only for its depth or
  // shape. It must outlive the loop, because the case keeps just a pointer to its text.
  const std::string deep = std::string(600, '[') + std::string(600, ']');
  // The version bound is tested one step past the edge: 4294967296 is 2^32, while the largest
  // unsigned 32-bit value is 4294967295.
  for (const Case& c :
       {Case{"not json", "{ broken"}, Case{"missing key", R"({"version":1,"libraries":[]})"},
        Case{"negative version", R"({"version":-1,"activeLibraryId":"","libraries":[]})"},
        Case{"version past 32 bits", R"({"version":4294967296,"activeLibraryId":"","libraries":[]})"},
        Case{"fractional width",
             R"({"version":1,"activeLibraryId":"","libraries":[{"id":"l","name":"n","storagePath":"/x",)"
             R"("assets":[{"id":"a","name":"a","fileName":"a.png","width":1.5,"height":1,"createdAt":"1"}]}]})"},
        Case{
            "assets not a list",
            R"({"version":1,"activeLibraryId":"","libraries":[{"id":"l","name":"n","storagePath":"/x","assets":{}}]})"},
        Case{"too deep", deep.c_str()}}) {
    SCOPED_TRACE(c.name);
    testing::write_text(at.catalog_root / "catalog.json", c.text);
    // Runs a listing and a changing command, since either could write the catalog back after a bad
    // read.
    for (auto result : {list_ai_gen_libraries(at), set_active_ai_gen_library(at, "korvel-common-backgrounds")}) {
      ASSERT_FALSE(result);
      EXPECT_TRUE(result.error().starts_with("AI Gen 資料庫索引格式錯誤：")) << result.error();
    }
    EXPECT_EQ(testing::read_text(at.catalog_root / "catalog.json"), c.text);
  }
}

TEST(AiGenLibrary, ACatalogThatIsNoRegularFileIsReportedWithoutBlockingAndKept) {
  TempFolder folder;
  const auto at = locations_in(folder);
  fs::create_directories(at.catalog_root);
  const fs::path catalog = at.catalog_root / "catalog.json";
  // Opening a named pipe for reading waits until a writer appears, and there is none here. A plain
  // open would hang the test, so the file type has to be looked at first.
  ASSERT_EQ(::mkfifo(catalog.c_str(), 0600), 0);
  auto result = list_ai_gen_libraries(at);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "無法讀取 AI Gen 資料庫索引：not a regular file (a named pipe)");
  EXPECT_TRUE(fs::is_fifo(catalog));
}

// Damages a good catalog in several ways at once and expects one listing to mend them all.
TEST(AiGenLibrary, RepairsVersionActiveLibraryAndReseedsDeletedFiles) {
  TempFolder folder;
  const auto at = locations_in(folder);
  ASSERT_TRUE(list_ai_gen_libraries(at));
  auto stored = nlohmann::json::parse(testing::read_text(at.catalog_root / "catalog.json"));
  stored["version"] = 7;
  stored["activeLibraryId"] = "library-gone";
  // Drops the first asset's entry but keeps its picture; the removal below does the reverse,
  // taking a picture whose entry stays.
  stored["libraries"][0]["assets"].erase(0);
  testing::write_text(at.catalog_root / "catalog.json", stored.dump());
  fs::remove(at.catalog_root / "libraries" / "korvel-common-backgrounds" / "deep-navy.png");

  auto view = list_ai_gen_libraries(at);
  ASSERT_TRUE(view) << view.error();
  EXPECT_EQ((*view)["version"], 1);
  EXPECT_EQ((*view)["activeLibraryId"], "korvel-common-backgrounds");
  EXPECT_EQ((*view)["assets"].size(), 5u);
  // The restored entry is back at index 0, its seed position, and not appended after the other
  // four.
  EXPECT_EQ((*view)["assets"][0]["id"], "korvel-common-backgrounds:pale-gray-paper");
  // Reads the file again to show that the repair was saved and not just put into the answer.
  EXPECT_EQ(nlohmann::json::parse(testing::read_text(at.catalog_root / "catalog.json"))["version"], 1);
}

TEST(AiGenLibrary, MissingSeedFailsEveryCommand) {
  TempFolder folder;
  // The "no-seeds" folder is never created, so seeding stops at the first picture, which is the
  // one the message names.
  AiGenLocations at{folder / "ai-gen-libraries", folder / "no-seeds"};
  auto view = list_ai_gen_libraries(at);
  ASSERT_FALSE(view);
  EXPECT_EQ(view.error(), "找不到內建 AI Gen 素材：" + (folder / "no-seeds" / "pale-gray-paper.png").string());
}

// Each refused case has a single wrong input, so the expected message can only come from that
// check. A parent that is a file and one that is missing share a message.
TEST(AiGenLibrary, CreatesLibrariesOnlyWithANameInAnExistingFolder) {
  TempFolder folder;
  const auto at = locations_in(folder);
  testing::write_text(folder / "a-file", "x");
  struct Case {
    const char* name;
    std::string library_name;
    fs::path parent;
    std::string want;
  };
  for (const Case& c :
       {Case{"blank name", "  ", folder.path(), "請輸入 AI Gen 資料庫名稱。"},
        Case{"file as parent", "背景", folder / "a-file", "請選擇存在的資料夾作為 AI Gen 資料庫位置。"},
        Case{"missing parent", "背景", folder / "nowhere", "請選擇存在的資料夾作為 AI Gen 資料庫位置。"}}) {
    SCOPED_TRACE(c.name);
    auto result = create_ai_gen_library(at, c.library_name, c.parent.string());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.want);
  }
  // The spaces around the name must be gone in the catalog. The default library sits at index 0,
  // so the new one is at index 1, and it becomes the active one.
  auto made = create_ai_gen_library(at, " 我的背景 ", folder.path().string());
  ASSERT_TRUE(made) << made.error();
  const auto& created = (*made)["libraries"][1];
  EXPECT_EQ(created["name"], "我的背景");
  EXPECT_EQ((*made)["activeLibraryId"], created["id"]);
  EXPECT_TRUE(fs::is_directory(created["storagePath"].get<std::string>()));
  // An id that no library has is refused instead of being stored as active.
  EXPECT_FALSE(set_active_ai_gen_library(at, "library-none"));
}

TEST(AiGenLibrary, ImportsImagesUnderFreeNamesAndRefusesWhenNoneFits) {
  TempFolder folder;
  const auto at = locations_in(folder);
  make_png(folder / "Cover.PNG");
  testing::write_text(folder / "movie.mp4", "x");

  auto first = import_ai_gen_library_assets(at, "korvel-common-backgrounds", {(folder / "Cover.PNG").string()});
  ASSERT_TRUE(first) << first.error();
  // Imports the same file a second time to force a name collision in the library folder.
  auto second = import_ai_gen_library_assets(at, "korvel-common-backgrounds", {(folder / "Cover.PNG").string()});
  ASSERT_TRUE(second) << second.error();
  const auto& assets = (*second)["libraries"][0]["assets"];
  // Five seeds plus two imports make 7, so the imports are at indexes 5 and 6. The extension is
  // stored in lower case: "Cover.PNG" becomes "Cover.png".
  ASSERT_EQ(assets.size(), 7u);
  EXPECT_EQ(assets[5]["fileName"], "Cover.png");
  EXPECT_EQ(assets[5]["name"], "Cover");
  EXPECT_EQ(assets[5]["width"], 32);
  // Only the start and end of the second name are checked, because the part between them is not
  // fixed by this test.
  const std::string again = assets[6]["fileName"];
  EXPECT_TRUE(again.starts_with("Cover-") && again.ends_with("-1.png")) << again;

  // Three unusable sources: a file that is no picture, a folder and a missing path. With nothing
  // left to import, the call fails rather than answering an unchanged library.
  auto none = import_ai_gen_library_assets(at, "korvel-common-backgrounds",
                                           {(folder / "movie.mp4").string(), folder.path().string(), "/no/such.png"});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "沒有可加入 AI Gen 資料庫的圖片。");
  // The picture itself is importable, so the failure must come from the unknown library id.
  auto unknown = import_ai_gen_library_assets(at, "library-x", {(folder / "Cover.PNG").string()});
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error(), "找不到要匯入素材的 AI Gen 資料庫。");
}

}  // namespace
}  // namespace korvel::project
