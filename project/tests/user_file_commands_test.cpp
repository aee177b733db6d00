/*
 * Checks the commands that read and write files the user picked: subtitle import, subtitle and
 * image saving, and the export dialog's start folder. Writing is governed by UserChosenTargets,
 * which remembers single files and whole folders, plus an optional project folder passed with the
 * call; a path outside all of these is refused. The tests work in a TempFolder and compare both
 * the returned message and what is left on disk.
 */
#include "project/user_file_commands.h"

#include "project/tests/project_test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace korvel::project {
namespace {

using testing::read_text;
using testing::TempFolder;
using testing::write_text;
namespace fs = std::filesystem;

TEST(UserFileCommands, SrtDefaultFileName) {
  struct Case {
    const char* suggested;
    const char* want;
  };
  // An existing extension is kept whatever its case, a slash becomes an underscore so that "a/b"
  // cannot name a folder, and an empty suggestion falls back to "media.srt".
  for (const Case& c : {Case{"Clip.SRT", "Clip.SRT"}, Case{"a/b", "a_b.srt"}, Case{"", "media.srt"}}) {
    SCOPED_TRACE(c.suggested);
    EXPECT_EQ(srt_default_file_name(c.suggested), c.want);
  }
}

TEST(UserFileCommands, ReadsOnlyUtf8SrtFiles) {
  TempFolder folder;
  write_text(folder / "CAPTIONS.Srt", "1\n00:00:00,000 --> 00:00:01,000\n你好\n");
  write_text(folder / "notes.txt", "1");
  // Text in Big5. Its first byte, 0xA7, is a continuation byte in UTF-8 and cannot begin a
  // character, so decoding fails at once.
  write_text(folder / "big5.srt", std::string("\xA7\x41\xA6\x6E"));
  fs::create_directories(folder / "dir.srt");
  // Opening a pipe for reading waits for a writer, so the type has to be checked before the file
  // is opened or this test would hang.
  ASSERT_EQ(::mkfifo((folder / "pipe.srt").c_str(), 0600), 0);

  auto good = read_srt_file(folder / "CAPTIONS.Srt");
  ASSERT_TRUE(good) << good.error();
  EXPECT_EQ(good->name, "CAPTIONS.Srt");
  EXPECT_EQ(good->path, (folder / "CAPTIONS.Srt").string());
  EXPECT_TRUE(good->text.ends_with("你好\n"));

  struct Case {
    const char* file;
    std::string want_prefix;
  };
  // A missing file, a folder and a pipe share one message; wrong extension and wrong encoding have
  // their own.
  for (const Case& c : {Case{"notes.txt", "只能導入 .srt 字幕檔。"}, Case{"missing.srt", "找不到選取的 SRT 字幕檔。"},
                        Case{"dir.srt", "找不到選取的 SRT 字幕檔。"}, Case{"pipe.srt", "找不到選取的 SRT 字幕檔。"},
                        Case{"big5.srt", "無法讀取 SRT 字幕："}}) {
    SCOPED_TRACE(c.file);
    auto result = read_srt_file(folder / c.file);
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with(c.want_prefix)) << result.error();
  }
}

TEST(UserFileCommands, WritesOnlyWhereTheUserChoseAndReplacesWhole) {
  TempFolder folder;
  UserChosenTargets targets;
  // Targets are remembered before their folders exist, so remembering must not depend on what is
  // on disk.
  targets.remember_file(folder / "chosen" / "a.srt");
  targets.remember_folder(folder / "exports");
  fs::create_directories(folder / "chosen");
  fs::create_directories(folder / "exports");
  fs::create_directories(folder / "project");
  // The old text is longer than "new", so a write that did not replace the whole file would leave
  // its tail behind.
  write_text(folder / "chosen" / "a.srt", "old text that is longer than the new one");

  auto chosen = write_srt_file_to((folder / "chosen" / "a.srt").string(), "new", targets, std::nullopt);
  ASSERT_TRUE(chosen) << chosen.error();
  EXPECT_EQ(*chosen, (folder / "chosen" / "a.srt").string());
  EXPECT_EQ(read_text(folder / "chosen" / "a.srt"), "new");
  // The listing also shows that no temporary file stays beside the saved one.
  EXPECT_EQ(testing::folder_names(folder / "chosen"), std::vector<std::string>{"a.srt"});

  EXPECT_TRUE(write_srt_file_to((folder / "exports" / "b.srt").string(), "b", targets, std::nullopt));
  // Allowed just because the project folder is passed along; the "d.srt" case below uses the same
  // folder without it and is refused.
  EXPECT_TRUE(write_srt_file_to((folder / "project" / "c.srt").string(), "c", targets, folder / "project"));

  struct Case {
    const char* name;
    fs::path path;
  };
  // The second path begins with the chosen folder as text, but its ".." leads to escape.srt beside
  // that folder, so comparing prefixes alone would let it through.
  for (const Case& c :
       {Case{"unchosen folder", folder / "other.srt"},
        Case{"climbing out of a chosen folder", folder / "exports" / ".." / "escape.srt"},
        Case{"relative", fs::path("x.srt")}, Case{"no project folder given", folder / "project" / "d.srt"}}) {
    SCOPED_TRACE(c.name);
    auto refused = write_srt_file_to(c.path.string(), "x", targets, std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("failed to write srt file: ")) << refused.error();
    EXPECT_FALSE(fs::exists(c.path));
  }
}

TEST(UserFileCommands, ImageBytesGoToAChosenFileAndAnEmptyListLeavesAnEmptyFile) {
  TempFolder folder;
  UserChosenTargets targets;
  targets.remember_folder(folder.path());
  const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G'};
  ASSERT_TRUE(write_image_file((folder / "frame.png").string(), png, targets, std::nullopt));
  // The hex escape ends at P, which is not a hex digit, so the literal holds the same four bytes
  // as png.
  EXPECT_EQ(read_text(folder / "frame.png"), "\x89PNG");
  ASSERT_TRUE(write_image_file((folder / "empty.png").string(), {}, targets, std::nullopt));
  EXPECT_EQ(fs::file_size(folder / "empty.png"), 0u);

  fs::create_directories(folder / "locked");
  targets.remember_folder(folder / "locked");
  ::chmod((folder / "locked").c_str(), 0500);
  auto refused = write_image_file((folder / "locked" / "x.png").string(), png, targets, std::nullopt);
  // Root may write in spite of mode 0500, so the refusal is expected for ordinary users alone.
  if (::geteuid() != 0) {
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().starts_with("無法建立圖片檔：")) << refused.error();
  }
  // A chosen folder that is gone by the time of the save: the file cannot be created.
  targets.remember_folder(folder / "gone");
  auto gone = write_image_file((folder / "gone" / "x.png").string(), png, targets, std::nullopt);
  ASSERT_FALSE(gone);
  EXPECT_TRUE(gone.error().starts_with("無法建立圖片檔：")) << gone.error();
  // The system's own error text shows that the path passed the target check and failed when the
  // file was created.
  EXPECT_NE(gone.error().find("No such file or directory"), std::string::npos) << gone.error();
  auto elsewhere = write_image_file("/tmp/korvel-not-chosen.png", png, UserChosenTargets{}, std::nullopt);
  ASSERT_FALSE(elsewhere);
  EXPECT_TRUE(elsewhere.error().starts_with("無法建立圖片檔：")) << elsewhere.error();
}

TEST(UserFileCommands, ExportDialogStartsInAnExistingAbsoluteFolderOnly) {
  TempFolder folder;
  // Blanks around the stored path are trimmed before it is checked.
  EXPECT_EQ(export_dialog_start_folder("  " + folder.path().string() + " "), folder.path());
  for (const std::optional<std::string>& given :
       {std::optional<std::string>{}, std::optional<std::string>{"  "}, std::optional<std::string>{"relative/dir"},
        std::optional<std::string>{(folder / "missing").string()}}) {
    EXPECT_EQ(export_dialog_start_folder(given), std::nullopt);
  }
}

}  // namespace
}  // namespace korvel::project
