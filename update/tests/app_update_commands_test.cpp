/*
 * Runs the update commands by name and checks the JSON they answer with, then checks which public
 * key an update is verified against. The fixture sends XDG_DATA_HOME to a temporary folder, writes
 * the local server's origin into update-feed.txt there and registers the commands on a table. A
 * test then reads the answer, and the server's request count and the quit counter show whether a
 * command went further than it should. The key tests work without the fixture: one changes an
 * environment variable and puts it back, the other reads what a dry run of make prints.
 */
#include "update/app_update_commands.h"

#include "platform/system/process.h"
#include "platform/system/tests/local_http_server.h"
#include "project/tests/command_test_table.h"
#include "update/app_update.h"
#include "update/update_signing_key.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

namespace korvel::update {
namespace {
namespace fs = std::filesystem;

// The commands read the support folder, which follows XDG_DATA_HOME.
class AppUpdateCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvel-update-commands-XXXXXX";
    base_ = ::mkdtemp(pattern);
    // The value is copied into a string because the setenv below may invalidate the pointer that
    // getenv returned.
    if (const char* data = std::getenv("XDG_DATA_HOME")) saved_data_ = data;
    ::setenv("XDG_DATA_HOME", (base_ / "data").c_str(), 1);
    // This has to follow the setenv above, or support_dir() would name the real user's folder.
    fs::create_directories(support_dir());
    // The unnamed stream is closed at the end of this statement, so the text is on disk before a
    // command reads it. The added slash must be gone from the answer, which the feed test compares
    // with the bare origin.
    std::ofstream(support_dir() / "update-feed.txt") << server_.origin() << "/\n";
    UpdateCommandSettings settings;
    settings.version = "0.3.630";
    settings.bundle_identifier = "com.korvel.brisktrim";
    // Counting stands in for quitting, so a command that asks to quit leaves the test process
    // alive and the request visible.
    settings.quit = [this] { ++quits_; };
    ASSERT_TRUE(register_app_update_commands(table_, settings));
  }
  void TearDown() override {
    if (saved_data_)
      ::setenv("XDG_DATA_HOME", saved_data_->c_str(), 1);
    else
      ::unsetenv("XDG_DATA_HOME");
    fs::remove_all(base_);
  }

  fs::path base_;
  // Empty means the variable was not set, which TearDown restores with unsetenv; a variable set to
  // empty text is kept as such.
  std::optional<std::string> saved_data_;
  platform::testing::LocalHttpServer server_;
  project::testing::CommandTestTable table_;
  int quits_ = 0;
};

TEST_F(AppUpdateCommandsTest, FeedCommandAsksTheDevelopmentOrigin) {
  const AppRelease release{"korvel.brisktrim", "0.4.0", "/download/brisktrim/0.4.0.zip", 100, std::string(64, 'c')};
  // Just latest.json gets a body. The history list has none, and the answer is still expected to
  // hold an empty array and a null error.
  server_.set("/download/brisktrim/latest.json", nlohmann::json(to_json(release)).dump());
  const nlohmann::json feed = table_.call("fetch_app_update_feed", nlohmann::json::object());
  EXPECT_EQ(feed["currentVersion"], "0.3.630");
  EXPECT_EQ(feed["origin"], server_.origin());
  EXPECT_EQ(feed["devFeed"], true);
  EXPECT_EQ(feed["latest"]["version"], "0.4.0");
  EXPECT_EQ(feed["history"], nlohmann::json::array());
  EXPECT_TRUE(feed["error"].is_null());
}

// This test program does not run from an installed program folder: the install stops before
// downloading and nothing quits.
TEST_F(AppUpdateCommandsTest, InstallCommandChecksTheRecordAndTheRunningFolder) {
  const AppRelease release{"korvel.brisktrim", "0.4.0", "/download/brisktrim/0.4.0.zip", 100, std::string(64, 'c')};
  nlohmann::json record = to_json(release);
  // The record is well formed and 0.4.0 is newer than 0.3.630, so the command gets as far as the
  // check of the running folder.
  EXPECT_EQ(table_.call("install_app_update", {{"release", record}, {"allowDowngrade", false}}),
            nlohmann::json({{"failure", "目前不是從安裝好的程式資料夾執行（開發模式），不能自動更新。"}}));
  // A negative size already fails when the record is read, so the answer is the format message and
  // not the folder message.
  record["bytes"] = -1;
  EXPECT_EQ(table_.call("install_app_update", {{"release", record}, {"allowDowngrade", false}}),
            nlohmann::json({{"failure", "更新資料格式不正確。"}}));
  record["bytes"] = 100;
  // allowDowngrade does not permit reinstalling the running version. This answer also shows that
  // the versions are compared before the folder is checked, since the folder check would fail here
  // too.
  record["version"] = "0.3.630";
  EXPECT_EQ(table_.call("install_app_update", {{"release", record}, {"allowDowngrade", true}}),
            nlohmann::json({{"failure", "已經是 v0.3.630。"}}));
  EXPECT_EQ(server_.requests(), 0);
  EXPECT_EQ(quits_, 0);
  EXPECT_FALSE(fs::exists(support_dir() / "update-work"));
}

TEST(UpdateSigningKey, OnlyATestBuildTakesAKeyFromTheEnvironment) {
  char pattern[] = "/tmp/korvel-key-XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  const std::string key = "-----BEGIN PUBLIC KEY-----\ntest\n-----END PUBLIC KEY-----\n";
  std::ofstream(dir / "test.pem") << key;
  const std::string path = (dir / "test.pem").string();
  const std::string missing = (dir / "missing.pem").string();
  const std::string builtin = builtin_update_public_key();
  EXPECT_TRUE(builtin.starts_with("-----BEGIN PUBLIC KEY-----"));
  struct Case {
    const char* name;
    bool allowed;
    // A null pointer stands for a variable that is not set, as getenv reports it.
    const char* variable;
    std::string want;
  };
  const Case cases[] = {
      {"release build ignores the variable", false, path.c_str(), builtin},
      {"test build takes the file", true, path.c_str(), key},
      {"test build without the variable", true, nullptr, builtin},
      {"test build with an unreadable file", true, missing.c_str(), builtin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(choose_update_public_key(c.allowed, c.variable), c.want);
  }
  // The program's own key follows the same rule for this build.
  const char* saved = std::getenv("KORVEL_UPDATE_TEST_PUBLIC_KEY");
  // Copied before the setenv below, which may invalidate the pointer. The check that follows is an
  // EXPECT, so the old value is put back even when it fails.
  const std::optional<std::string> restore = saved ? std::optional<std::string>(saved) : std::nullopt;
  ::setenv("KORVEL_UPDATE_TEST_PUBLIC_KEY", path.c_str(), 1);
  // The wanted key depends on how this test program was built: the file's text where test keys are
  // allowed, the built-in key otherwise.
  EXPECT_EQ(update_public_key(), update_test_keys_allowed() ? key : builtin);
  if (restore)
    ::setenv("KORVEL_UPDATE_TEST_PUBLIC_KEY", restore->c_str(), 1);
  else
    ::unsetenv("KORVEL_UPDATE_TEST_PUBLIC_KEY");
  fs::remove_all(dir);
}

// Programs built to be run or shipped refuse test keys: only the build `make test` makes allows
// them, and every other make target turns them off again in a build folder configured with them.
TEST(UpdateSigningKey, OnlyTheBuildMadeForTestsAllowsTestKeys) {
  const char* source = std::getenv("KORVEL_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  struct Case {
    const char* target;
    const char* want;
  };
  for (const Case& c : {Case{"build", "OFF"}, Case{"run", "OFF"}, Case{"bench", "OFF"}, Case{"test", "ON"}}) {
    SCOPED_TRACE(c.target);
    // With -n make prints its commands without running them. BUILD names a folder that should not
    // exist, so the output does not depend on a build folder configured earlier.
    auto dry = platform::run_process({.program = "make",
                                      .args = {"-n", "-C", source, c.target, "BUILD=/nonexistent/korvel-build"},
                                      .timeout = std::chrono::seconds(30)});
    ASSERT_TRUE(dry && dry->succeeded()) << (dry ? dry->stderr_text : dry.error());
    const std::size_t configure = dry->stdout_text.find("cmake -S");
    ASSERT_NE(configure, std::string::npos) << dry->stdout_text;
    // Cuts out the first configure command up to its line end, so a flag printed elsewhere does
    // not count. If no newline follows, the length becomes very large and substr stops at the end
    // of the text.
    const std::string line = dry->stdout_text.substr(configure, dry->stdout_text.find('\n', configure) - configure);
    EXPECT_NE(line.find(std::string("-DKORVEL_UPDATE_TEST_KEYS=") + c.want), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace korvel::update
