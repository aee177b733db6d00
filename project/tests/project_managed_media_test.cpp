/*
 * Checks how a project document and its media are carried over to a new root folder: which paths
 * count as the project's own, what is copied, and how asset records are rewritten. The path rules
 * are tried as a plain text-to-path function, the whole step through a fixture that builds a
 * document around an old root, and the copy of a single file by itself.
 * prepare_project_for_new_root edits the document in place, so its tests look at the JSON as well
 * as at the files below the new root. Tests that touch files work in a temporary folder of their
 * own.
 */
#include "project/managed_media.h"
#include "project/tests/project_test_support.h"

#include <gtest/gtest.h>

namespace korvel::project {
namespace {
using testing::read_text;
using testing::TempFolder;
using testing::write_text;
namespace fs = std::filesystem;

TEST(ManagedMedia, RelativePathRules) {
  struct Case {
    const char* text;
    std::optional<fs::path> want;
  };
  // Dots are resolved before an absolute path is compared with the root, so "/old/../x/a.mp4"
  // counts as "/x/a.mp4" and is outside. A relative path may hold inner dots, but must not start
  // with "./" or climb out: "media/../../a.mp4" ends at "../a.mp4". The root itself names no file
  // and gives nothing.
  const Case cases[] = {
      {"/old/media/original/a.mp4", fs::path("media/original/a.mp4")},
      {"/old/./media/a.mp4", fs::path("media/a.mp4")},
      {"/elsewhere/a.mp4", std::nullopt},
      {"/old", std::nullopt},
      {"/old/../x/a.mp4", std::nullopt},
      {"media/original/a.mp4", fs::path("media/original/a.mp4")},
      {"media/./a.mp4", fs::path("media/a.mp4")},
      {"./media/original/a.mp4", std::nullopt},
      {"media/../../a.mp4", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(managed_relative_path(c.text, "/old"), c.want) << c.text;
}

class NewRoot : public ::testing::Test {
 protected:
  fs::path old_root() const { return temp / "old"; }
  fs::path new_root() const { return temp / "new"; }
  // The projectRootPath set here is what relative asset paths are resolved against; a document
  // without it gets no copying.
  nlohmann::json document(nlohmann::json assets) const {
    return nlohmann::json{{"projectRootPath", old_root().string()}, {"assets", std::move(assets)}};
  }
  TempFolder temp;
};

TEST_F(NewRoot, CopiesManagedFilesAndRewritesRelativePaths) {
  write_text(old_root() / "media/original/a.mp4", "clip");
  write_text(old_root() / "cache/thumbnails/x.jpg", "thumb");
  write_text(old_root() / "cache/video-proxies/a.mp4", "proxy");
  auto doc = document({
      {{"storage", "copied"},
       {"name", "a"},
       {"path", (old_root() / "media/original/a.mp4").string()},
       {"thumbnailPath", "cache/thumbnails/x.jpg"},
       {"videoProxyPath", (old_root() / "cache/video-proxies/a.mp4").string()}},
      {{"storage", "referenced"},
       {"path", "/somewhere/b.mov"},
       {"thumbnailPath", "cache/thumbnails/missing.jpg"},
       {"waveformPath", "/outside/w.svg"}},
      {{"storage", "copied"}, {"path", "generated://solid/ff0000"}, {"thumbnailPath", "cache/thumbnails/x.jpg"}},
  });
  ASSERT_TRUE(prepare_project_for_new_root(doc, new_root()));
  const auto& a = doc["assets"][0];
  EXPECT_EQ(a["path"], "media/original/a.mp4");
  EXPECT_EQ(a["projectRelativePath"], "media/original/a.mp4");
  EXPECT_EQ(a["thumbnailPath"], "cache/thumbnails/x.jpg");
  EXPECT_EQ(a["videoProxyPath"], "cache/video-proxies/a.mp4");
  EXPECT_EQ(read_text(new_root() / "media/original/a.mp4"), "clip");
  EXPECT_EQ(read_text(new_root() / "cache/video-proxies/a.mp4"), "proxy");
  const auto& b = doc["assets"][1];
  EXPECT_EQ(b["path"], "/somewhere/b.mov");
  // The missing cache picture loses its record and does not fail the step; the waveform path
  // outside the old root is left untouched.
  EXPECT_FALSE(b.contains("thumbnailPath"));
  EXPECT_EQ(b["waveformPath"], "/outside/w.svg");
  EXPECT_EQ(doc["assets"][2]["path"], "generated://solid/ff0000");
  EXPECT_TRUE(fs::exists(old_root() / "media/original/a.mp4"));  // nothing moved
  // No temporary name of an unfinished copy may stay beside the finished files.
  for (const auto& name : testing::folder_names(new_root() / "media/original"))
    EXPECT_EQ(name.find("korvel-partial"), std::string::npos);
}

TEST_F(NewRoot, Failures) {
  struct Case {
    const char* name;
    nlohmann::json asset;
    std::string want;
  };
  // In the second case the fallback projectRelativePath is refused for its leading "./", and the
  // absent name is replaced by a placeholder. The third path satisfies the path rules, so it fails
  // only when the file is looked for, and the message shows the path resolved below the old root.
  const Case cases[] = {
      {"outside the old root",
       {{"storage", "copied"}, {"name", "外部"}, {"path", "/elsewhere/a.mp4"}},
       "首次存檔無法確認素材「外部」的專案路徑。"},
      {"dot-slash relative path does not count",
       {{"storage", "copied"}, {"path", "/elsewhere/a.mp4"}, {"projectRelativePath", "./media/original/a.mp4"}},
       "首次存檔無法確認素材「未命名素材」的專案路徑。"},
      {"source deleted",
       {{"storage", "copied"}, {"name", "gone"}, {"path", "media/original/gone.mp4"}},
       "首次存檔找不到已匯入素材「gone」：" + (temp / "old/media/original/gone.mp4").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = document({c.asset});
    auto prepared = prepare_project_for_new_root(doc, new_root());
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error(), c.want);
  }
}

TEST_F(NewRoot, SameFolderOrNoOldRootCopiesNothing) {
  write_text(old_root() / "media/original/a.mp4", "clip");
  // This asset would be refused if it were examined, so success shows that the step ended before
  // looking at the assets.
  auto doc = document({{{"storage", "copied"}, {"path", "/elsewhere/x.mp4"}}});
  const auto before = doc;
  // Both spellings name the old root, so the folders have to be compared as places and not as
  // text.
  ASSERT_TRUE(prepare_project_for_new_root(doc, old_root() / "."));
  ASSERT_TRUE(prepare_project_for_new_root(doc, temp / "old/../old"));
  EXPECT_EQ(doc, before);
  doc.erase("projectRootPath");
  ASSERT_TRUE(prepare_project_for_new_root(doc, new_root()));
  EXPECT_FALSE(fs::exists(new_root()));
}

TEST(CopyManagedFile, IdenticalDestinationKeptDifferentOneRefused) {
  TempFolder temp;
  const std::string big(3 * 1024 * 1024 + 17, 'a');
  write_text(temp / "src.bin", big);
  write_text(temp / "same.bin", big);
  // The sizes are equal and only the last byte differs, so neither a size check nor a comparison
  // of the first 3 MiB can tell the files apart.
  std::string other = big;
  other.back() = 'b';
  write_text(temp / "other.bin", other);
  const auto same_time = fs::last_write_time(temp / "same.bin");
  ASSERT_TRUE(copy_managed_file(temp / "src.bin", temp / "same.bin"));
  // The unchanged write time shows that the identical destination was kept and not written again.
  EXPECT_EQ(fs::last_write_time(temp / "same.bin"), same_time);
  auto refused = copy_managed_file(temp / "src.bin", temp / "other.bin");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("首次存檔目的資料夾已有不同內容的同名素材：")) << refused.error();
  EXPECT_EQ(read_text(temp / "other.bin"), other);
  ASSERT_TRUE(copy_managed_file(temp / "src.bin", temp / "deep/er/copy.bin"));
  EXPECT_EQ(read_text(temp / "deep/er/copy.bin"), big);
}

}  // namespace
}  // namespace korvel::project
