#include "update/app_install.h"

#include "platform/system/signature.h"
#include "platform/system/tests/local_http_server.h"
#include "platform/system/tests/test_keys.h"
#include "platform/system/tests/zip_fixture.h"
#include "update/relaunch.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>

namespace korvel::update {
namespace {
namespace fs = std::filesystem;
using platform::testing::read_text;
using platform::testing::ZipEntry;

constexpr const char* kIdentifier = "com.korvel.brisktrim";
constexpr const char* kBundleName = "KorvelBriskTrim";
constexpr const char* kProgram = "korvel_ai_basic_editor";

void write_file(const fs::path& path, const std::string& text, bool executable = false) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  if (executable) fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

// A program folder: bin/<program> (a script that writes "<version>" into the file named by
// KORVEL_TEST_MARKER), lib/ with a link, bundle-info.json.
void make_bundle(const fs::path& folder, const std::string& version, const std::string& identifier = kIdentifier) {
  write_file(folder / "bin" / kProgram, "#!/bin/sh\nprintf '%s' '" + version + "' > \"$KORVEL_TEST_MARKER\"\n", true);
  write_file(folder / "lib" / "libkorvel.so.1", "library " + version);
  fs::create_symlink("libkorvel.so.1", folder / "lib" / "libkorvel.so");
  write_file(folder / "bundle-info.json", nlohmann::json({{"identifier", identifier}, {"version", version}}).dump());
}

// Everything under `root` but the skipped folder: path → kind and content.
std::map<std::string, std::string> snapshot(const fs::path& root, const fs::path& skip) {
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path() == skip) {
      it.disable_recursion_pending();
      continue;
    }
    const auto status = it->symlink_status();
    const std::string name = it->path().lexically_relative(root).string();
    if (fs::is_symlink(status))
      entries[name] = "link " + fs::read_symlink(it->path()).string();
    else if (fs::is_directory(status))
      entries[name] = "dir";
    else
      entries[name] = "file " + read_text(it->path());
  }
  return entries;
}

class AppInstallTest : public ::testing::Test {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/korvel-install-XXXXXX";
    base_ = ::mkdtemp(pattern);
    make_bundle(running_bundle(), "0.3.630");
    settings_.running_version = "0.3.630";
    settings_.bundle_identifier = kIdentifier;
    settings_.executable = running_bundle() / "bin" / kProgram;
    settings_.support = base_ / "support";
    settings_.public_key_pem = keys_.public_pem;
    settings_.origin = {server_.origin(), true};
    fs::create_directories(settings_.support);
    ASSERT_FALSE(keys_.public_pem.empty()) << "openssl could not make a test key pair";
  }
  void TearDown() override { fs::remove_all(base_); }

  fs::path running_bundle() const { return base_ / "opt" / kBundleName; }
  fs::path work() const { return base_ / "support" / "update-work"; }

  // Builds, signs, zips and serves a release; `change_folder` runs after signing, `change_zip` on
  // the archive's bytes. Answers the release record.
  AppRelease publish(const std::string& version, const std::function<void(const fs::path&)>& before_signing = {},
                     const std::function<void(const fs::path&)>& after_signing = {},
                     const std::function<void(std::string&)>& change_zip = {}, bool sign = true) {
    const fs::path folder = base_ / "build" / version / kBundleName;
    fs::remove_all(folder.parent_path());
    make_bundle(folder, version);
    if (before_signing) before_signing(folder);
    if (sign) {
      EXPECT_TRUE(platform::sign_folder(folder, keys_.private_pem));
    }
    if (after_signing) after_signing(folder);
    const fs::path zip = base_ / "build" / (version + ".zip");
    EXPECT_TRUE(platform::testing::zip_folder(folder, kBundleName, zip));
    std::string bytes = read_text(zip);
    AppRelease release{"korvel.brisktrim", version, "/download/brisktrim/" + version + ".zip", bytes.size(),
                       platform::sha256_hex(bytes)};
    if (change_zip) change_zip(bytes);
    server_.set(release.url, bytes);
    return release;
  }

  // A release of 1.0.0 whose archive holds exactly these entries.
  AppRelease publish_zip(const std::vector<ZipEntry>& entries) {
    AppRelease release = publish("1.0.0");
    const fs::path zip = base_ / "build" / "entries.zip";
    EXPECT_TRUE(platform::testing::write_zip(zip, entries));
    const std::string bytes = read_text(zip);
    release.bytes = bytes.size();
    release.sha256 = platform::sha256_hex(bytes);
    server_.set(release.url, bytes);
    return release;
  }

  fs::path base_;
  platform::testing::TestKeyPair keys_ = platform::testing::make_test_key_pair();
  platform::testing::LocalHttpServer server_;
  InstallSettings settings_;
};

TEST_F(AppInstallTest, InstallsKeepsTwoBackupsAndStartsTheNewVersion) {
  const std::vector<std::string> versions = {"1.0.0", "1.1.0", "1.2.0"};
  std::string running = "0.3.630";
  // The archive asks for files and folders anyone may change; the installed ones are not.
  const auto open_to_all = [](const fs::path& folder) {
    fs::permissions(folder / "bin" / kProgram, fs::perms::all);
    fs::permissions(folder / "lib", fs::perms::all);
    fs::permissions(folder / "lib" / "libkorvel.so.1", fs::perms::owner_read | fs::perms::owner_write |
                                                           fs::perms::group_read | fs::perms::group_write |
                                                           fs::perms::others_read | fs::perms::others_write);
  };
  for (const std::string& version : versions) {
    SCOPED_TRACE(version);
    AppRelease release = publish(version, open_to_all);
    release.sha256 = platform::sha256_hex(read_text(base_ / "build" / (version + ".zip")));
    for (char& c : release.sha256) c = static_cast<char>(std::toupper(c));  // capitals match too
    settings_.running_version = running;
    auto installed = install_update(release, false, settings_);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(installed->bundle, running_bundle());
    EXPECT_EQ(installed->executable, running_bundle() / "bin" / kProgram);
    EXPECT_EQ(bundle_info_value(running_bundle(), "version"), version);
    EXPECT_TRUE(platform::verify_signed_folder(running_bundle(), keys_.public_pem));
    for (const fs::path& entry : fs::recursive_directory_iterator(running_bundle())) {
      SCOPED_TRACE(entry.string());
      const fs::file_status status = fs::symlink_status(entry);
      if (!fs::is_symlink(status)) {
        EXPECT_EQ(status.permissions() & (fs::perms::group_write | fs::perms::others_write), fs::perms::none);
      }
    }
    EXPECT_NE(fs::status(running_bundle() / "bin" / kProgram).permissions() & fs::perms::others_exec, fs::perms::none);
    const fs::path backup = base_ / "support" / "app-backups" / ("v" + running) / kBundleName;
    EXPECT_EQ(bundle_info_value(backup, "version"), running);
    EXPECT_FALSE(fs::exists(work()));
    running = version;
    // Backups of one install differ in modification time from the next.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::vector<std::string> backups;
  for (const auto& entry : fs::directory_iterator(base_ / "support" / "app-backups"))
    backups.push_back(entry.path().filename().string());
  std::sort(backups.begin(), backups.end());
  EXPECT_EQ(backups, (std::vector<std::string>{"v1.0.0", "v1.1.0"}));

  // The relaunch starts the installed program once the gate opens (as this process's exit would).
  const fs::path marker = base_ / "started.txt";
  ::setenv("KORVEL_TEST_MARKER", marker.c_str(), 1);
  auto gate = start_after_exit(running_bundle() / "bin" / kProgram);
  ASSERT_TRUE(gate) << gate.error();
  gate->release();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!(fs::exists(marker) && read_text(marker) == "1.2.0") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(read_text(marker), "1.2.0");
}

TEST_F(AppInstallTest, FailedChecksChangeNothingOutsideTheWorkFolder) {
  struct Case {
    const char* name;
    std::function<AppRelease(AppInstallTest&)> release;
    bool allow_downgrade;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"one byte short",
       [](AppInstallTest& t) { return t.publish("1.0.0", {}, {}, [](std::string& b) { b.pop_back(); }); }, false, ""},
      {"flipped byte", [](AppInstallTest& t) { return t.publish("1.0.0", {}, {}, [](std::string& b) { b[40] ^= 1; }); },
       false, "更新檔檢查碼不對（可能下載不完整或被改過），已停止。"},
      {"wrong identifier",
       [](AppInstallTest& t) {
         return t.publish("1.0.0", [](const fs::path& f) {
           write_file(f / "bundle-info.json", R"({"identifier":"com.other.app","version":"1.0.0"})");
         });
       },
       false, "更新檔不是柯維迅裁。"},
      {"wrong version",
       [](AppInstallTest& t) {
         return t.publish("1.0.0", [](const fs::path& f) {
           write_file(f / "bundle-info.json", R"({"identifier":"com.korvel.brisktrim","version":"1.0.1"})");
         });
       },
       false, "更新檔的版號跟說明不符，已停止。"},
      {"unsigned", [](AppInstallTest& t) { return t.publish("1.0.0", {}, {}, {}, false); }, false,
       "更新檔不是柯維簽章的，已停止。"},
      {"extra file",
       [](AppInstallTest& t) {
         return t.publish("1.0.0", {}, [](const fs::path& f) { write_file(f / "lib" / "extra.so", "x"); });
       },
       false, "更新檔不是柯維簽章的，已停止。"},
      {"changed file",
       [](AppInstallTest& t) {
         return t.publish("1.0.0", {},
                          [](const fs::path& f) { write_file(f / "bin" / kProgram, "#!/bin/sh\n", true); });
       },
       false, "更新檔不是柯維簽章的，已停止。"},
      {"dot-dot entry",
       [](AppInstallTest& t) {
         return t.publish_zip({{std::string(kBundleName) + "/bundle-info.json", "{}"}, {"../evil", "outside"}});
       },
       false, "更新檔解壓失敗。"},
      {"link climbing out through a link",
       [](AppInstallTest& t) {
         const std::string bundle = kBundleName;
         return t.publish_zip({{bundle + "/bundle-info.json", "{}"},
                               {bundle + "/l", ".", ZipEntry::Kind::link},
                               {bundle + "/x", "l/l/../../..", ZipEntry::Kind::link}});
       },
       false, "更新檔解壓失敗。"},
      {"unpacks past the size limit",
       [](AppInstallTest& t) {
         return t.publish("1.0.0",
                          [](const fs::path& f) { write_file(f / "lib" / "zeros.bin", std::string(8 << 20, '\0')); });
       },
       false, "更新檔解壓失敗。"},
      {"no program folder",
       [](AppInstallTest& t) {
         return t.publish_zip({{"readme.txt", "nothing here"}});
       },
       false, "更新檔裡沒有 App。"},
      {"missing download",
       [](AppInstallTest& t) {
         AppRelease release = t.publish("1.0.0");
         release.url = "/download/brisktrim/gone.zip";
         return release;
       },
       false, "下載更新檔失敗，請確認網路後再試。"},
      {"same version", [](AppInstallTest& t) { return t.publish("0.3.630"); }, true, "已經是 v0.3.630。"},
      {"older version", [](AppInstallTest& t) { return t.publish("0.3.600"); }, false, "這是比較舊的版本。"},
      {"bad record",
       [](AppInstallTest& t) {
         AppRelease release = t.publish("1.0.0");
         release.product = "korvel.other";
         return release;
       },
       false, "更新資料不是柯維迅裁的。"},
  };
  // Small limits, which the size case's archive of a few kilobytes would pass many times over.
  settings_.unpack_limits = {.max_total_bytes = 1 << 20, .max_file_bytes = 512 << 10};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AppRelease release = c.release(*this);
    std::string want = c.want;
    if (want.empty())
      want = "更新檔大小不對（" + std::to_string(release.bytes - 1) + " ≠ " + std::to_string(release.bytes) +
             "），已停止。";
    const auto before = snapshot(base_, work());
    auto installed = install_update(release, c.allow_downgrade, settings_);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), want);
    EXPECT_EQ(snapshot(base_, work()), before);
    EXPECT_FALSE(fs::exists(work()));
    EXPECT_FALSE(fs::exists(base_ / "support" / "evil"));
  }
}

TEST_F(AppInstallTest, AnOlderReleaseInstallsWhenAllowed) {
  const AppRelease release = publish("0.3.600");
  auto installed = install_update(release, true, settings_);
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(bundle_info_value(running_bundle(), "version"), "0.3.600");
}

TEST_F(AppInstallTest, RefusesDevelopmentRunsAndSystemPackagesBeforeDownloading) {
  const AppRelease release = publish("1.0.0");
  struct Case {
    const char* name;
    fs::path executable;
    bool (*package_managed)(const fs::path&);
    const char* want;
  };
  const Case cases[] = {
      {"not in a bin folder", running_bundle() / kProgram, nullptr,
       "目前不是從安裝好的程式資料夾執行（開發模式），不能自動更新。"},
      {"no bundle-info", base_ / "build" / "bin" / kProgram, nullptr,
       "目前不是從安裝好的程式資料夾執行（開發模式），不能自動更新。"},
      {"package managed", running_bundle() / "bin" / kProgram, [](const fs::path&) { return true; },
       "這一版由系統的套件管理員安裝，請用系統的更新工具更新。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallSettings settings = settings_;
    settings.executable = c.executable;
    settings.package_managed = c.package_managed;
    const int requests = server_.requests();
    auto installed = install_update(release, false, settings);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), c.want);
    EXPECT_EQ(server_.requests(), requests);
  }
  EXPECT_TRUE(owned_by_package_manager("/usr/bin/korvel_ai_basic_editor"));
}

// The swap's second move fails: the old folder comes back, and the message says whether it did.
int g_moves = 0;
int g_failing_move = 0;
std::expected<void, std::string> failing_move(const fs::path& from, const fs::path& to) {
  if (++g_moves == g_failing_move) return std::unexpected(std::string("disk full"));
  return move_path(from, to);
}

TEST_F(AppInstallTest, AFailedSwapRestoresTheOldVersionAndSaysSo) {
  const AppRelease release = publish("1.0.0");
  settings_.move = failing_move;

  g_moves = 0;
  g_failing_move = 2;
  auto installed = install_update(release, false, settings_);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), "換上新版失敗，已還原目前版本：disk full");
  EXPECT_EQ(bundle_info_value(running_bundle(), "version"), "0.3.630");
  EXPECT_TRUE(fs::exists(running_bundle() / "bin" / kProgram));

  g_moves = 0;
  g_failing_move = 2;  // the restore (third move) fails too
  settings_.move = [](const fs::path& from, const fs::path& to) -> std::expected<void, std::string> {
    if (++g_moves >= 2) return std::unexpected(std::string("disk full"));
    return move_path(from, to);
  };
  installed = install_update(release, false, settings_);
  ASSERT_FALSE(installed);
  const fs::path backup = base_ / "support" / "app-backups" / "v0.3.630" / kBundleName;
  EXPECT_EQ(installed.error(), "換上新版失敗，也沒能還原目前版本（舊版留在 " + backup.string() + "）：disk full");
  EXPECT_EQ(bundle_info_value(backup, "version"), "0.3.630");
}

// A version with spaces passes the record check (it is trimmed there) but not the comparison with
// the program folder's own version, which is byte for byte.
TEST_F(AppInstallTest, TheFolderVersionMustMatchTheRecordExactly) {
  AppRelease release = publish("1.0.0");
  release.version = " 1.0.0 ";
  auto installed = install_update(release, false, settings_);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), "更新檔的版號跟說明不符，已停止。");
}

// Across file systems the rename fails and the folder is copied (links kept) and then removed.
TEST(AppInstallMoves, CopiesAcrossFileSystems) {
  struct stat shm {
  }, tmp{};
  if (::stat("/dev/shm", &shm) != 0 || ::stat("/tmp", &tmp) != 0 || shm.st_dev == tmp.st_dev)
    GTEST_SKIP() << "/dev/shm and /tmp are one file system here";
  char from_pattern[] = "/dev/shm/korvel-move-XXXXXX";
  char to_pattern[] = "/tmp/korvel-move-XXXXXX";
  const fs::path from = ::mkdtemp(from_pattern);
  const fs::path to_dir = ::mkdtemp(to_pattern);
  write_file(from / "bin" / "run", "program", true);
  fs::create_symlink("bin/run", from / "alias");
  ASSERT_TRUE(move_path(from, to_dir / "moved"));
  EXPECT_FALSE(fs::exists(from));
  EXPECT_EQ(read_text(to_dir / "moved" / "bin" / "run"), "program");
  EXPECT_EQ(fs::read_symlink(to_dir / "moved" / "alias"), "bin/run");
  EXPECT_EQ(move_path(from, to_dir / "again").error(), "搬移失敗：" + from.string());
  fs::remove_all(to_dir);
}

TEST(AppInstallMoves, PrunesToTheTwoNewestBackups) {
  char pattern[] = "/tmp/korvel-prune-XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  for (const char* name : {"v1", "v2", "v3", "v4"}) fs::create_directories(dir / name);
  const auto now = fs::file_time_type::clock::now();
  fs::last_write_time(dir / "v1", now - std::chrono::hours(1));
  fs::last_write_time(dir / "v2", now - std::chrono::hours(4));
  fs::last_write_time(dir / "v3", now - std::chrono::hours(2));
  fs::last_write_time(dir / "v4", now - std::chrono::hours(3));
  prune_backups(dir);
  std::vector<std::string> kept;
  for (const auto& entry : fs::directory_iterator(dir)) kept.push_back(entry.path().filename().string());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"v1", "v3"}));
  prune_backups(dir / "missing");  // an unreadable folder is left alone
  fs::remove_all(dir);
}

}  // namespace
}  // namespace korvel::update
