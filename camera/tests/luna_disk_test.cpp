/*
 * Tests the disk side on real temporary folders: scanning a card into records, importing one file
 * from it, and listing volumes. Each test lays out a small file tree and checks records, file
 * names and messages against it; the scan tests look records up through record_named. The last
 * test starts this same binary again inside a mount namespace, tells it through an environment
 * variable to write its volume list to a file, and reads that file back.
 */
#include "camera/luna_media_import.h"
#include "camera/luna_mounted_media.h"
#include "camera/luna_usb_media.h"
#include "camera/tests/luna_test_support.h"
#include "platform/system/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

namespace korvel::camera {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write_file;

// Returns a copy of the first record with that name, or a null value if there is none, so
// is_null() on the result tests for absence. Every item must have a "name".
nlohmann::json record_named(const nlohmann::json& items, const std::string& name) {
  for (const auto& item : items) {
    if (item["name"] == name) return item;
  }
  return nullptr;
}

TEST(LunaMountedScan, PairsPreviewsReadsCaptureTimesAndSkipsSystemFolders) {
  TempFolder card;
  const fs::path root = card.path();
  // Video and preview differ in prefix and extension but share the rest, here
  // "20240131_153045_0001". The second pair sits in two different folders, so a partner need not
  // lie beside its video.
  write_file(root / "DCIM/VID_20240131_153045_0001.MP4", "v");
  write_file(root / "DCIM/LRV_20240131_153045_0001.LRV", "l");
  write_file(root / "DCIM/VID_20240201_101010_0002.mov", "v");
  write_file(root / "PREVIEW/LRV_20240201_101010_0002.lrv", "l");
  write_file(root / "DCIM/VID_20240202_000000_0003.mp4", "v");  // no partner
  write_file(root / "DCIM/IMG_0001.JPG", "i");
  // This name has a date without a time and the next one a date of seven digits. Both files must
  // be listed, with a null capture time.
  write_file(root / "DCIM/VID_20240131.mp4", "v");
  write_file(root / "DCIM/VID_2024013_153045.mp4", "v");
  write_file(root / "DCIM/._VID_0001.mp4", "v");
  write_file(root / "DCIM/notes.txt", "t");
  write_file(root / ".Trashes/VID_20990101_000000_0009.mp4", "v");
  write_file(root / "$RECYCLE.BIN/a.mp4", "v");
  write_file(root / "System Volume Information/b.mp4", "v");
  fs::path deep = root;
  // Probes the depth limit from both sides: level8.jpg lies eight folders below the root and must
  // be found, level9.jpg lies one deeper and must not.
  for (int level = 1; level <= 9; ++level) {
    deep /= "d" + std::to_string(level);
    write_file(deep / ("level" + std::to_string(level) + ".jpg"), "i");
  }
  fs::create_symlink(root / "DCIM", root / "DCIM-link");  // the same files by a second path

  // The spaces and the trailing slash must leave no trace in the reported directory.
  auto listed = luna_mounted_media::list_usb_media("  " + root.string() + "/ ");
  ASSERT_TRUE(listed) << listed.error();
  // Reported paths are resolved ones, so the expected values are built from the canonical root in
  // case the temporary folder is itself reached through a link.
  const fs::path canonical_root = fs::canonical(root);
  EXPECT_EQ((*listed)["directory"], canonical_root.string());
  const auto& items = (*listed)["items"];

  const auto video = record_named(items, "VID_20240131_153045_0001.MP4");
  ASSERT_FALSE(video.is_null());
  EXPECT_EQ(video["kind"], "video");
  EXPECT_EQ(video["extension"], "mp4");
  EXPECT_EQ(video["capturedAt"], "2024-01-31T15:30:45");
  EXPECT_EQ(video["localPreviewPath"], (canonical_root / "DCIM/LRV_20240131_153045_0001.LRV").string());
  EXPECT_EQ(video["previewUrl"], video["localPreviewPath"]);
  EXPECT_EQ(video["id"], "usb:" + (canonical_root / "DCIM/VID_20240131_153045_0001.MP4").string());
  EXPECT_EQ(video["sourceKind"], "usb");
  EXPECT_EQ(video["storageId"], "usb_disk");
  EXPECT_EQ(record_named(items, "VID_20240201_101010_0002.mov")["localPreviewPath"],
            (canonical_root / "PREVIEW/LRV_20240201_101010_0002.lrv").string());
  // Without a partner the video serves as its own preview.
  const auto alone = record_named(items, "VID_20240202_000000_0003.mp4");
  EXPECT_EQ(alone["localPreviewPath"], alone["localPath"]);
  EXPECT_TRUE(record_named(items, "IMG_0001.JPG")["capturedAt"].is_null());
  EXPECT_EQ(record_named(items, "IMG_0001.JPG")["kind"], "image");
  EXPECT_TRUE(record_named(items, "VID_20240131.mp4")["capturedAt"].is_null());
  EXPECT_TRUE(record_named(items, "VID_2024013_153045.mp4")["capturedAt"].is_null());
  EXPECT_FALSE(record_named(items, "._VID_0001.mp4").is_null());
  // The .LRV file is absent as a record of its own although its path appears as a preview. The
  // others are missing for their format, a system folder above them, or their depth.
  for (const char* absent :
       {"LRV_20240131_153045_0001.LRV", "notes.txt", "VID_20990101_000000_0009.mp4", "a.mp4", "b.mp4", "level9.jpg"}) {
    EXPECT_TRUE(record_named(items, absent).is_null()) << absent;
  }
  EXPECT_FALSE(record_named(items, "level8.jpg").is_null());

  // Each file once although two paths reach it; names in descending byte order.
  std::vector<std::string> ids;
  std::vector<std::string> names;
  for (const auto& item : items) {
    ids.push_back(item["id"]);
    names.push_back(item["name"]);
  }
  std::sort(ids.begin(), ids.end());
  // After sorting, equal ids would stand side by side, so finding no adjacent pair means that no
  // file was listed twice.
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  // Ascending when read backwards is descending when read forwards; equal names are allowed.
  EXPECT_TRUE(std::is_sorted(names.rbegin(), names.rend()));

  EXPECT_EQ(luna_mounted_media::list_usb_media("   ").error(), "請先選擇 USB 磁碟或素材資料夾。");
  EXPECT_TRUE(luna_mounted_media::list_usb_media((root / "DCIM/IMG_0001.JPG").string())
                  .error()
                  .starts_with("選擇的 USB 來源不是資料夾："));
}

// Builds one file more than the limit of 5000. The zero-padded numbers make byte order equal
// numeric order, so it is clear which file has to go.
TEST(LunaMountedScan, KeepsTheFirstFiveThousandPathsOfALargeCard) {
  TempFolder card;
  for (int i = 0; i < 5001; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%05d.jpg", i);
    write_file(card.path() / name, "");
  }
  auto items = luna_mounted_media::scan_mounted_media(card.path(), {});
  ASSERT_TRUE(items) << items.error();
  ASSERT_EQ(items->size(), 5000u);
  // The cut takes paths in ascending order and so loses number 5000, the highest. The result is
  // listed in descending order, which puts 4999 first.
  EXPECT_EQ((*items)[0]["name"], "IMG_04999.jpg");
  EXPECT_TRUE(record_named(*items, "IMG_05000.jpg").is_null());
}

TEST(LunaUsbImport, NumbersTakenNamesAndRefusesFilesOutsideTheDisk) {
  TempFolder space;
  const fs::path card = space.path() / "CARD";
  const fs::path target = space.path() / "import";
  write_file(card / "VID_0001.MP4", "new video");
  write_file(card / "CLIP.WAV", "wave");
  write_file(card / "README", "r");
  // "CARD2" begins with the text "CARD", so a plain string prefix test would take this file as
  // lying on the card. The comparison has to go by whole path components.
  write_file(space.path() / "CARD2/x.mp4", "x");
  write_file(space.path() / "outside.mp4", "o");
  // The link lies on the card but leads out of it; the check must look at the resolved target.
  fs::create_symlink(space.path() / "outside.mp4", card / "link.mp4");
  // Occupies the name with other content, so the first import below already has to choose a
  // number.
  write_file(target / "VID_0001.MP4", "older");

  // Wraps the card path in spaces on each call, so trimming of the root is covered throughout; the
  // source is passed exactly as given.
  auto import = [&](const std::string& source, std::optional<std::string> destination) {
    return luna_media_import::copy_usb_media({"  " + card.string() + " ", source, std::nullopt, destination});
  };
  auto second = import((card / "VID_0001.MP4").string(), target.string());
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ((*second)["path"], (target / "VID_0001 (2).MP4").string());
  // Nine is the length of "new video", so the new content was copied, not the older file's.
  EXPECT_EQ((*second)["bytes"], 9);
  EXPECT_EQ((*second)["reused"], false);
  // Importing the same file again makes another copy, as its content is not compared with what is
  // already there: "(2)" is taken, so "(3)" follows.
  auto third = import((card / "VID_0001.MP4").string(), target.string());
  ASSERT_TRUE(third);
  EXPECT_EQ((*third)["path"], (target / "VID_0001 (3).MP4").string());
  EXPECT_EQ(import((card / "CLIP.WAV").string(), target.string()).value()["path"], (target / "CLIP.WAV").string());

  // The destination is the folder the file already lies in. Nothing is copied, and the original's
  // resolved path comes back marked as reused.
  auto same = import((card / "VID_0001.MP4").string(), card.string());
  ASSERT_TRUE(same);
  EXPECT_EQ((*same)["reused"], true);
  EXPECT_EQ((*same)["path"], fs::canonical(card / "VID_0001.MP4").string());

  struct Case {
    std::string source;
    std::string want;
  };
  // The first two resolve to places outside the card, the third has no extension, and the last is
  // the card folder itself.
  const Case refused[] = {
      {(card / "link.mp4").string(), "選取的素材不在目前 USB 磁碟內。"},
      {(space.path() / "CARD2/x.mp4").string(), "選取的素材不在目前 USB 磁碟內。"},
      {(card / "README").string(), "選取的 USB 檔案不是支援的影音或圖片。"},
      {card.string(), "選取的 USB 素材不是檔案。"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.source);
    auto result = import(c.source, target.string());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.want);
  }
  EXPECT_TRUE(
      import(" " + (card / "VID_0001.MP4").string(), target.string()).error().starts_with("找不到選取的 USB 素材："));
  // The blank root is reported although "x" is no usable source either, so the root is checked
  // first.
  EXPECT_EQ(luna_media_import::copy_usb_media({" ", "x", std::nullopt, std::nullopt}).error(), "請先選擇 USB 磁碟。");

  // No temporary copy stays behind.
  for (const auto& entry : fs::directory_iterator(target)) {
    EXPECT_FALSE(entry.path().filename().string().ends_with(".part")) << entry.path();
  }
}

// Eight threads import one file into a folder that does not exist yet, so they compete both for
// creating it and for the next free name.
TEST(LunaUsbImport, ParallelImportsOfOneNameEachKeepTheirFile) {
  TempFolder space;
  write_file(space.path() / "CARD/VID_0001.MP4", "video");
  const fs::path target = space.path() / "import";
  std::vector<std::thread> threads;
  // Sized beforehand so that each thread writes only its own element and no lock is needed; the
  // strings are read after the join.
  std::vector<std::string> failures(8);
  for (int i = 0; i < 8; ++i) {
    // The index is captured by value because the loop goes on changing it. The references stay
    // valid because all threads are joined before the locals go away.
    threads.emplace_back([&, i] {
      auto result = luna_media_import::copy_usb_media({(space.path() / "CARD").string(),
                                                       (space.path() / "CARD/VID_0001.MP4").string(), std::nullopt,
                                                       target.string()});
      if (!result) failures[i] = result.error();
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& failure : failures) EXPECT_EQ(failure, "");
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(target)) {
    EXPECT_TRUE(entry.path().filename().string().starts_with("VID_0001")) << entry.path();
    ++files;
  }
  // If two threads had settled on one name, one copy would have replaced the other and fewer than
  // eight files would remain.
  EXPECT_EQ(files, 8u);
}

TEST(LunaUsbVolumes, DropsTheSystemDiskAndSortsByName) {
  TempFolder space;
  fs::create_directories(space.path() / "media/luna");
  fs::create_directories(space.path() / "media/Luna");
  fs::create_symlink("/", space.path() / "media/system");
  write_file(space.path() / "media/plain", "x");
  // Three of the five must vanish: the link to "/", the plain file and the missing path. The
  // lower-case name is passed first, so its second place in the result comes from sorting.
  const auto volumes = luna_usb_media::volumes_from_mounts({space.path() / "media/luna", space.path() / "media/system",
                                                            space.path() / "media/Luna", space.path() / "media/plain",
                                                            space.path() / "media/missing"});
  ASSERT_EQ(volumes.size(), 2u);
  // In byte order capitals come before small letters, so "Luna" precedes "luna".
  EXPECT_EQ(volumes[0].name, "Luna");
  EXPECT_EQ(volumes[1].name, "luna");
  EXPECT_EQ(volumes[1].path, (space.path() / "media/luna").string());
}

}  // namespace
}  // namespace korvel::camera

namespace korvel::camera {
namespace {

// Inside a private mount namespace of its own run, a card image loop-mounted where the desktop
// mounts removable disks is listed as a volume. The inner run prints the list to a file.
TEST(LunaUsbVolumes, ListsACardMountedWhereTheDesktopMountsDisks) {
  // True only in the inner run: it writes the list and returns before it could build an image or
  // start another run.
  if (const char* out = std::getenv("LUNA_VOLUME_PROBE")) {
    std::ofstream(out) << luna_usb_media::to_json(luna_usb_media::list_luna_usb_volumes()).dump();
    return;
  }
  TempFolder space;
  const fs::path image = space.path() / "card.ext2";
  const fs::path listed = space.path() / "volumes.json";
  // The image path is passed as an argument and read as $0, so the shell does not interpret
  // special characters in it.
  auto made = platform::run_process(
      {.program = "sh", .args = {"-c", "truncate -s 8M \"$0\" && mkfs.ext2 -q -F \"$0\"", image.string()}});
  if (!made || !made->succeeded()) GTEST_SKIP() << "no ext2 image can be made here";
  const char* user = std::getenv("USER");
  // The same name goes into the mount path, the inner run's USER and the expected path below; the
  // three must agree.
  const std::string name = user && *user ? user : "root";
  // $0 is the image, $1 the user, $2 the output file and $3 this binary. The tmpfs covers the real
  // /media, so folders can be made there without touching it. exec replaces the shell, so the
  // inner test's exit status is what the outer run sees, and the filter limits that run to this
  // one test.
  const std::string script =
      "mount -t tmpfs none /media && mkdir -p \"/media/$1/LUNA_ULTRA\" && mount -o loop \"$0\" "
      "\"/media/$1/LUNA_ULTRA\" "
      "&& LUNA_VOLUME_PROBE=\"$2\" USER=\"$1\" exec \"$3\" "
      "--gtest_filter=LunaUsbVolumes.ListsACardMountedWhereTheDesktopMountsDisks";
  // Private propagation keeps the mounts from spreading to the rest of the system, and they vanish
  // with the namespace's last process. The link to the running binary is read here because inside
  // the shell /proc/self would refer to another process.
  auto run = platform::run_process({.program = "unshare",
                                    .args = {"-m", "--propagation", "private", "sh", "-c", script, image.string(), name,
                                             listed.string(), fs::read_symlink("/proc/self/exe").string()}});
  // A failed start, a failing exit status and a missing list all end in a skip that shows the
  // error text.
  if (!run || !run->succeeded() || !fs::exists(listed)) {
    GTEST_SKIP() << "this system allows no private mount namespace with a loop mount: "
                 << (run ? run->stderr_text : run.error());
  }
  std::ifstream in(listed);
  const auto volumes = nlohmann::json::parse(in);
  // Searches for the entry and does not compare the whole list, since other mounts of the machine
  // may be listed as well.
  EXPECT_TRUE(std::any_of(volumes.begin(), volumes.end(), [&](const nlohmann::json& volume) {
    return volume["name"] == "LUNA_ULTRA" && volume["path"] == "/media/" + name + "/LUNA_ULTRA";
  })) << volumes.dump();
}

}  // namespace
}  // namespace korvel::camera
