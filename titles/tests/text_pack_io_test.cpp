/*
 * Exercises the text pack files on a real temporary folder: the library of installed packs, the
 * cache of preview assets, portable assets carried as Base64, exported pack files, and posters
 * made from a motion clip. Most tests place files by hand, call one function and then look at both
 * its answer and what is left on disk. Error texts are compared literally, so a change of wording
 * in the code must be made here too. The poster tests replace the media tools with shell scripts
 * named through environment variables.
 */
#include "titles/text_pack_io.h"

#include "platform/system/base64.h"
#include "platform/system/signature.h"
#include "platform/system/text.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <mutex>
#include <random>
#include <string>

namespace korvel::titles {
namespace {
namespace fs = std::filesystem;

// The signature at the front is enough for these bytes to be accepted as a PNG, so the tests need
// no real picture. The WebM sample below works the same way.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest-of-a-png";
const std::string kWebm = std::string("\x1A\x45\xDF\xA3", 4) + "webm-body";

class TextPackFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device seed;
    // The random number is drawn anew for each test, so two tests of one process do not share a
    // folder.
    dir_ = fs::temp_directory_path() / ("korvel-textpack-" + std::to_string(getpid()) + "-" + std::to_string(seed()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Creates the folders on the way and replaces an existing file, which lets tests plant or damage
  // cache entries directly.
  void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // Builds an asset whose length, digest and Base64 text agree with `bytes`. A test that needs a
  // refusal spoils one field of it, or passes bytes that do not fit the type.
  static Json portable(const std::string& kind, const std::string& mime, const std::string& bytes,
                       const std::string& name = "logo.png") {
    return Json{{"kind", kind},
                {"mimeType", mime},
                {"byteLength", bytes.size()},
                {"fileName", name},
                {"sha256", platform::sha256_hex(bytes)},
                {"dataBase64", platform::base64_encode(bytes)}};
  }

  fs::path dir_;
};

TEST_F(TextPackFiles, LibraryLoadsEmptyWithoutAFileAndKeepsThePreviousOneOnSave) {
  // A folder without a library file is no error: it loads as a library with an empty pack list.
  EXPECT_EQ(*load_installed_text_packs(dir_), (Json{{"packs", Json::array()}, {"schemaVersion", 1}}));
  const Json first{{"schemaVersion", 1}, {"packs", Json::array({Json{{"id", "user-text-pack-a"}}})}};
  ASSERT_TRUE(save_installed_text_packs(dir_ / "config", first));
  EXPECT_EQ(*load_installed_text_packs(dir_ / "config"), first);
  // Keys come out sorted, two-space indented.
  EXPECT_TRUE(read(dir_ / "config" / "text-packs.json").starts_with("{\n  \"packs\": ["));
  const Json second{{"schemaVersion", 1}, {"packs", Json::array()}};
  ASSERT_TRUE(save_installed_text_packs(dir_ / "config", second));
  // The second save must leave the content of the first in the ".bak" file, while loading already
  // answers the new one.
  EXPECT_EQ(Json::parse(read(dir_ / "config" / "text-packs.json.bak")), first);
  EXPECT_EQ(*load_installed_text_packs(dir_ / "config"), second);
}

TEST_F(TextPackFiles, LibraryRefusesOversizedAndMalformedFiles) {
  const fs::path file = dir_ / "text-packs.json";
  // The two quotes and 4,999,998 letters make exactly 5,000,000 bytes of valid JSON, the largest
  // size accepted. The blank appended next is still valid JSON, so the size alone causes the
  // refusal.
  std::string exact = "\"" + std::string(5'000'000 - 2, 'a') + "\"";
  write(file, exact);
  EXPECT_TRUE(load_installed_text_packs(dir_));
  write(file, exact + " ");
  EXPECT_EQ(load_installed_text_packs(dir_).error(), "My Packs 資料庫超過 5 MB，已停止讀取。");
  write(file, "{not json");
  EXPECT_TRUE(load_installed_text_packs(dir_).error().starts_with("My Packs 資料庫格式錯誤："));
  // The string is over the limit before its key and quotes are counted. The refusal must leave no
  // library file behind.
  const Json huge{{"packs", std::string(5'000'001, 'x')}};
  EXPECT_EQ(save_installed_text_packs(dir_ / "other", huge).error(), "My Packs 資料庫超過 5 MB，已停止儲存。");
  EXPECT_FALSE(fs::exists(dir_ / "other" / "text-packs.json"));
}

TEST_F(TextPackFiles, CacheKeysAndPackIdsAreChecked) {
  struct Case {
    const char* key;
    const char* error;
  };
  const Case cases[] = {
      {"../x/poster.png", "Text Pack 預覽快取識別碼無效。"},
      {"/abs/poster.png", "Text Pack 預覽快取識別碼無效。"},
      {"a/b/poster.png", "Text Pack 預覽快取識別碼無效。"},
      {"abc", "Text Pack 預覽快取識別碼無效。"},
      {"abc/poster.gif", "Text Pack 預覽快取檔名無效。"},
      {"a b/poster.png", "Text Pack 識別碼無效。"},
      {"abc/poster.png", ""},
      {"user-text-pack-x_1/motion.webm", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const auto key = validate_cache_key(c.key);
    // An empty error text marks a key that must be accepted. For a bad key, reading and removing
    // must refuse with the same text as the check itself, before a path is made from it.
    if (*c.error) {
      ASSERT_FALSE(key);
      EXPECT_EQ(key.error(), c.error);
      EXPECT_EQ(read_preview_asset(dir_, c.key).error(), c.error);
      EXPECT_EQ(remove_preview_asset(dir_, c.key).error(), c.error);
    } else {
      EXPECT_EQ(key->string(), c.key);
    }
  }
  // An id of 101 characters is too long; blanks around an id are trimmed and are no reason to
  // refuse it.
  EXPECT_FALSE(safe_pack_id(std::string(101, 'a')));
  EXPECT_EQ(*safe_pack_id("  abc  "), "abc");
}

TEST_F(TextPackFiles, PickedFilesAreCheckedCachedInspectedAndRemoved) {
  const fs::path root = dir_ / "cache";
  // The extension is matched without regard to case, and the cached name uses "jpg" while the
  // answer keeps the name of the picked file.
  write(dir_ / "photo.JPEG", "\xFF\xD8\xFF-jpeg");
  auto jpg = add_preview_asset_file(root, "pack1", "poster", dir_ / "photo.JPEG");
  ASSERT_TRUE(jpg) << jpg.error();
  EXPECT_EQ((*jpg)["cacheKey"], "pack1/poster.jpg");
  EXPECT_EQ((*jpg)["mimeType"], "image/jpeg");
  EXPECT_EQ((*jpg)["fileName"], "photo.JPEG");
  write(dir_ / "new.webp", "RIFF0000WEBPVP8 ");
  // A pack holds one poster. Adding a WebP must therefore remove the JPEG, whose different
  // extension means it would not simply be overwritten.
  ASSERT_TRUE(add_preview_asset_file(root, "pack1", "poster", dir_ / "new.webp"));
  EXPECT_FALSE(fs::exists(root / "pack1" / "poster.jpg"));
  EXPECT_TRUE(fs::exists(root / "pack1" / "poster.webp"));

  write(dir_ / "empty.png", "");
  EXPECT_EQ(add_preview_asset_file(root, "pack1", "poster", dir_ / "empty.png").error(),
            "選到的poster副檔名與檔案內容不一致，已拒絕加入。");
  // The filler is shortened by the signature's length, so the file is 2,000,001 bytes, one over
  // the limit. The "max.png" case below is exactly 2,000,000 and passes.
  write(dir_ / "big.png", kPng + std::string(2'000'001 - kPng.size(), 'x'));
  EXPECT_EQ(add_preview_asset_file(root, "pack1", "poster", dir_ / "big.png").error(),
            "預覽素材超過 2 MB，已停止加入。");
  write(dir_ / "max.png", kPng + std::string(2'000'000 - kPng.size(), 'x'));
  EXPECT_TRUE(add_preview_asset_file(root, "pack1", "poster", dir_ / "max.png"));
  // The content is a valid WebM sample, so the refusal comes from the extension alone.
  write(dir_ / "clip.mov", kWebm);
  EXPECT_EQ(add_preview_asset_file(root, "pack1", "motion", dir_ / "clip.mov").error(), "短影片只支援 MP4 或 WebM。");

  EXPECT_EQ((*inspect_preview_asset(root, "pack1/poster.png"))["status"], "available");
  // Damages the cached file behind the library's back. Inspecting reports this as a status with an
  // issue text, not as a failed call, and does the same for a missing file.
  write(root / "pack1" / "poster.png", "not a png at all");
  const Json broken = *inspect_preview_asset(root, "pack1/poster.png");
  EXPECT_EQ(broken["status"], "invalid");
  EXPECT_EQ(broken["issue"], "Logo／縮圖快取內容與格式不一致；請重新連結。");
  const Json missing = *inspect_preview_asset(root, "pack1/motion.mp4");
  EXPECT_EQ(missing["status"], "missing");
  EXPECT_EQ(missing["path"], nullptr);
  EXPECT_EQ(missing["issue"], "找不到短影片快取；原檔名與 Pack 效果仍保留。");

  // Removing an asset that is not there succeeds and answers false.
  EXPECT_EQ(*remove_preview_asset(root, "pack1/motion.mp4"), false);
  write(root / "pack1" / "motion.webm", kWebm);
  EXPECT_EQ(*remove_preview_asset(root, "pack1/poster.png"), true);
  EXPECT_TRUE(fs::exists(root / "pack1"));
  // With the last asset gone the pack's folder goes too; one step earlier it still held the motion
  // clip and had to stay.
  EXPECT_EQ(*remove_preview_asset(root, "pack1/motion.webm"), true);
  EXPECT_FALSE(fs::exists(root / "pack1"));
}

TEST_F(TextPackFiles, PortableAssetsRoundTripThroughReadAndInstall) {
  const fs::path root = dir_ / "cache";
  write(root / "from" / "poster.png", kPng);
  const Json read = *read_preview_asset(root, "from/poster.png");
  EXPECT_EQ(read["sha256"], platform::sha256_hex(kPng));
  EXPECT_EQ(read["fileName"], "poster.png");
  // The digest may come in capitals and the file name with blanks around it. The cached file is
  // named by kind and format, and the given name is just reported back, trimmed.
  Json shouted = read;
  shouted["sha256"] = platform::ascii_upper(read["sha256"].get<std::string>());
  shouted["fileName"] = " 標誌.png ";
  const auto installed = install_portable_preview_assets(root, "to", Json::array({shouted}));
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ((*installed)[0]["cacheKey"], "to/poster.png");
  EXPECT_EQ((*installed)[0]["fileName"], "標誌.png");
  // The local `read` hides the fixture's method, hence the `this->`.
  EXPECT_EQ(this->read(root / "to" / "poster.png"), kPng);
}

TEST_F(TextPackFiles, InstallRefusesBadAssetsBeforeTouchingTheFolder) {
  const fs::path root = dir_ / "cache";
  // An older poster that must survive each refusal below; it would be lost if the folder were
  // changed before all checks had passed.
  write(root / "p" / "poster.jpg", "\xFF\xD8\xFF-old");
  const Json good = portable("poster", "image/png", kPng);
  // Copies the good asset and changes one field, so a case fails for that field and nothing else.
  const auto with = [&](const char* key, Json value) {
    Json asset = good;
    asset[key] = std::move(value);
    return asset;
  };
  // The changed digit is still hexadecimal, so the digest has a valid form and fails on
  // comparison.
  std::string flipped = good["sha256"];
  flipped[0] = flipped[0] == 'a' ? 'b' : 'a';
  struct Case {
    const char* name;
    Json assets;
    const char* error;
  };
  // The second motion of "kind twice" holds no WebM bytes, yet the repeated kind is what must be
  // reported. The Base64 limit follows from the file limit: 2,000,000 bytes encode to 666,667
  // groups of four, or 2,666,668 characters, and the case is one longer.
  const Case cases[] = {
      {"three assets", Json::array({good, good, good}), "Text Pack 預覽素材最多包含一張縮圖與一段短影片。"},
      {"kind twice", Json::array({portable("motion", "video/webm", kWebm), portable("motion", "video/webm", "x")}),
       "Text Pack 內含重複的預覽素材類型。"},
      {"mime of another kind", Json::array({with("mimeType", "video/mp4")}), "Text Pack 預覽素材類型或格式不支援。"},
      {"base64 too long", Json::array({with("dataBase64", std::string(2'666'669, 'A'))}),
       "Text Pack 預覽素材內容超過大小限制。"},
      {"base64 not canonical", Json::array({with("dataBase64", "iVBORw0KGgo\n")}),
       "Text Pack 預覽素材不是有效的 Base64 內容。"},
      {"byteLength off by one", Json::array({with("byteLength", kPng.size() + 1)}),
       "Text Pack 預覽素材標示大小與實際內容不一致。"},
      {"sha letter changed", Json::array({with("sha256", flipped)}), "Text Pack 預覽素材完整性驗證失敗。"},
      {"dot-dot name", Json::array({with("fileName", "..")}), "Text Pack 預覽素材檔名無效。"},
      {"path name", Json::array({with("fileName", "a/b.png")}), "Text Pack 預覽素材檔名無效。"},
      {"long name", Json::array({with("fileName", std::string(121, 'n'))}), "Text Pack 預覽素材檔名無效。"},
      {"not png bytes", Json::array({portable("poster", "image/png", "GIF89a")}),
       "選到的poster副檔名與檔案內容不一致，已拒絕加入。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto installed = install_portable_preview_assets(root, "p", c.assets);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), c.error);
    EXPECT_EQ(read(root / "p" / "poster.jpg"), "\xFF\xD8\xFF-old");
  }
  // Nothing to install is a success with an empty answer.
  EXPECT_EQ(*install_portable_preview_assets(root, "p", Json::array()), Json::array());
}

TEST_F(TextPackFiles, InstallChecksItsAssetsWithoutTheFolderLockAndSwapsUnderIt) {
  const fs::path root = dir_ / "cache";
  std::mutex folder;
  // The test holds the lock itself and so plays the part of another command at work on the same
  // folder.
  std::unique_lock other_pack_command(folder);
  Json tampered = portable("poster", "image/png", kPng);
  std::string sha = tampered["sha256"];
  sha[0] = sha[0] == 'a' ? 'b' : 'a';
  tampered["sha256"] = sha;
  // A refusal needs no lock: it answers while another pack command holds it.
  auto refused = std::async(
      std::launch::async, [&] { return install_portable_preview_assets(root, "p", Json::array({tampered}), &folder); });
  // launch::async matters: a deferred call would not start until asked for its result, and the
  // wait would report that instead of ready.
  ASSERT_EQ(refused.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(refused.get().error(), "Text Pack 預覽素材完整性驗證失敗。");
  // A good install waits for the lock before it touches the cache.
  auto installed = std::async(std::launch::async, [&] {
    return install_portable_preview_assets(root, "p", Json::array({portable("poster", "image/png", kPng)}), &folder);
  });
  // Still waiting after 200 ms means the install has reached the lock or is on its way there; the
  // missing folder shows that it has not written yet.
  EXPECT_EQ(installed.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  EXPECT_FALSE(fs::exists(root / "p"));
  // The lock must be released before `get`, which would otherwise wait for an install that cannot
  // go on.
  other_pack_command.unlock();
  const auto answer = installed.get();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(read(root / "p" / "poster.png"), kPng);
}

TEST_F(TextPackFiles, InstallOfOneKindKeepsTheOtherAndRepairFindsAnInterruptedSwap) {
  const fs::path root = dir_ / "cache";
  write(root / "p" / "poster.jpg", "\xFF\xD8\xFF-old");
  write(root / "p" / "motion.mp4", "0000ftypisom");
  // The installed set names the motion alone: the new WebM replaces the MP4, and the poster, a
  // kind not mentioned, is carried over.
  ASSERT_TRUE(install_portable_preview_assets(root, "p", Json::array({portable("motion", "video/webm", kWebm)})));
  EXPECT_TRUE(fs::exists(root / "p" / "poster.jpg"));
  EXPECT_EQ(read(root / "p" / "motion.webm"), kWebm);
  EXPECT_FALSE(fs::exists(root / "p" / "motion.mp4"));
  // No working folder may remain beside "p" once the swap is done.
  for (const auto& entry : fs::directory_iterator(root)) EXPECT_EQ(entry.path().filename(), "p");

  // The program ended after moving the old folder aside and before the new one took its place.
  const std::string gone = "999999999";
  fs::rename(root / "p", root / (".p.backup-" + gone));
  write(root / (".p.import-" + gone) / "poster.png", kPng);
  // The half-finished import is thrown away and the backup becomes "p" again. The answer is 1 for
  // the one pack restored, although two leftover folders disappear.
  EXPECT_EQ(repair_preview_cache(root), 1u);
  EXPECT_EQ(read(root / "p" / "motion.webm"), kWebm);
  EXPECT_FALSE(fs::exists(root / (".p.import-" + gone)));
  EXPECT_FALSE(fs::exists(root / (".p.backup-" + gone)));
}

TEST_F(TextPackFiles, PackFilesKeepTheirExtensionAndSizeLimits) {
  // Blanks are trimmed, the slash and the colon become "-", and the extension is added. The next
  // case already has the extension in capitals and is left as it is.
  EXPECT_EQ(text_pack_default_file_name(" A/B:C "), "A-B-C.korvel-textpack");
  EXPECT_EQ(text_pack_default_file_name("x.KORVEL-TEXTPACK"), "x.KORVEL-TEXTPACK");
  EXPECT_EQ(text_pack_default_file_name(""), "text-pack.korvel-textpack");
  EXPECT_EQ(write_text_pack_file(dir_ / "pack.json", "{}").error(), "請使用 .korvel-textpack 檔案。");
  EXPECT_FALSE(fs::exists(dir_ / "pack.json"));
  ASSERT_TRUE(write_text_pack_file(dir_ / "pack.korvel-textpack", "{\"a\":1}"));
  const Json imported = *read_text_pack_file(dir_ / "pack.korvel-textpack");
  EXPECT_EQ(imported["name"], "pack.korvel-textpack");
  EXPECT_EQ(imported["text"], "{\"a\":1}");
  // One byte over the 20,000,000 limit.
  write(dir_ / "big.korvel-textpack", std::string(20'000'001, ' '));
  EXPECT_EQ(read_text_pack_file(dir_ / "big.korvel-textpack").error(), "Text Pack 超過 20 MB，已拒絕匯入。");
  // The byte E9 opens a three-byte sequence in UTF-8, but the file ends there, so the text is
  // invalid.
  write(dir_ / "latin1.korvel-textpack", "caf\xE9");
  EXPECT_TRUE(
      read_text_pack_file(dir_ / "latin1.korvel-textpack").error().starts_with("Text Pack 必須是 UTF-8 文字："));
}

// Fake media tools: ffprobe answers a fixed duration (or hangs), ffmpeg records its arguments and
// writes a PNG to its last argument.
class PosterFromMotion : public TextPackFiles {
 protected:
  void SetUp() override {
    // The base must run first, because it creates the folder that everything below is written to.
    TextPackFiles::SetUp();
    write(dir_ / "cache" / "pack" / "motion.webm", kWebm);
    write(dir_ / "cache" / "pack" / "poster.jpg", "\xFF\xD8\xFF-old");
    // Writes one argument per line, so a test can look for an option and its value as neighbouring
    // lines. The empty loop leaves the last argument in `last`, which is the output path.
    tool("ffmpeg", "printf '%s\\n' \"$@\" > '" + (dir_ / "ffmpeg-args").string() +
                       "'\nfor last; do :; done\nprintf '\\211PNG\\r\\n\\032\\nframe' > \"$last\"\n");
    setenv("KORVEL_FFMPEG_PATH", (dir_ / "ffmpeg").c_str(), 1);
    setenv("KORVEL_FFPROBE_PATH", (dir_ / "ffprobe").c_str(), 1);
  }
  void TearDown() override {
    // The variables outlive the test within this process, so they are cleared before the scripts
    // they name are deleted.
    unsetenv("KORVEL_FFMPEG_PATH");
    unsetenv("KORVEL_FFPROBE_PATH");
    TextPackFiles::TearDown();
  }
  // Calling this again under the same name replaces the script, which is how one test goes through
  // several probe answers.
  void tool(const std::string& name, const std::string& body) {
    write(dir_ / name, "#!/bin/sh\n" + body);
    fs::permissions(dir_ / name, fs::perms::owner_all);
  }
};

TEST_F(PosterFromMotion, SeeksToTheRatioAndNamesThePosterByItsPercent) {
  tool("ffprobe", "echo 10\n");
  const auto poster = generate_poster_from_motion(dir_ / "cache", "pack/motion.webm", 1.0);
  ASSERT_TRUE(poster) << poster.error();
  // Ratio 1.0 of a 10-second clip seeks to 9.99 and not to 10, where no frame would be left to
  // take.
  EXPECT_NE(read(dir_ / "ffmpeg-args").find("-ss\n9.990000\n"), std::string::npos);
  EXPECT_EQ((*poster)["cacheKey"], "pack/poster.png");
  EXPECT_EQ((*poster)["fileName"], "短影片 100% 影格.png");
  EXPECT_TRUE(fs::exists(dir_ / "cache" / "pack" / "poster.png"));
  // The generated PNG takes the place of the old JPEG, as a picked poster does.
  EXPECT_FALSE(fs::exists(dir_ / "cache" / "pack" / "poster.jpg"));

  // 37.5 percent is rounded to 38 in the name.
  EXPECT_EQ((*generate_poster_from_motion(dir_ / "cache", "pack/motion.webm", 0.375))["fileName"],
            "短影片 38% 影格.png");
  EXPECT_EQ(poster_seek_time(0.0, 10.0), "0.000000");
  EXPECT_EQ(generate_poster_from_motion(dir_ / "cache", "pack/motion.webm", 1.2).error(),
            "縮圖影格位置必須介於 0% 到 100%。");
  // The key is valid and the file may be missing by now, but a poster is refused as a source
  // because of its kind.
  EXPECT_EQ(generate_poster_from_motion(dir_ / "cache", "pack/poster.jpg", 0.5).error(),
            "只有 Text Pack 短影片可以產生縮圖。");
}

TEST_F(PosterFromMotion, AHangingProbeIsKilledAndAnUnreadableClipIsReported) {
  // `exec` turns the shell into the sleep itself, so killing the started process leaves no
  // sleeping child behind.
  tool("ffprobe", "exec sleep 30\n");
  const auto started = std::chrono::steady_clock::now();
  const auto hung =
      generate_poster_from_motion(dir_ / "cache", "pack/motion.webm", 0.5, {.probe = std::chrono::milliseconds(300)});
  ASSERT_FALSE(hung);
  EXPECT_TRUE(hung.error().starts_with("無法讀取 Text Pack 短影片長度：FFprobe 超過")) << hung.error();
  // The probe would sleep for 30 seconds, so returning within 10 shows that it was cut short by
  // the 300 ms limit.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  // A failed attempt must leave the existing poster in place.
  EXPECT_TRUE(fs::exists(dir_ / "cache" / "pack" / "poster.jpg"));

  // With a failing exit code the tool's error output becomes the end of the message. The later
  // "N/A" run exits normally without a number, which has a message of its own.
  tool("ffprobe", "echo 'Invalid data found' >&2\nexit 1\n");
  EXPECT_EQ(generate_poster_from_motion(dir_ / "cache", "pack/motion.webm", 0.5).error(),
            "無法讀取 Text Pack 短影片長度：Invalid data found");
  tool("ffprobe", "echo N/A\n");
  EXPECT_EQ(generate_poster_from_motion(dir_ / "cache", "pack/motion.webm", 0.5).error(),
            "無法取得 Text Pack 短影片長度。");
}

}  // namespace
}  // namespace korvel::titles
