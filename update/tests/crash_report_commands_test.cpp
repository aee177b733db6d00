/*
 * Checks the commands that list crash logs and mark them as seen. The fixture sends XDG_STATE_HOME
 * to a temporary folder before registering the commands, so logs and the acknowledgement mark stay
 * inside it. One test follows a log from listed to acknowledged; the other blocks the log folder
 * to see how a failure is answered.
 */
#include "update/crash_report_commands.h"

#include "project/tests/command_test_table.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace korvel::update {
namespace {
namespace fs = std::filesystem;

// The program's own crash logs in an answer (the system's dump folder is the machine's own).
nlohmann::json app_logs(const nlohmann::json& answer) {
  EXPECT_TRUE(answer.is_array()) << answer;
  nlohmann::json own = nlohmann::json::array();
  for (const auto& entry : answer) {
    // An entry without a kind reads as empty text and is left out, like the system's dumps, whose
    // number depends on the machine.
    if (entry.value("kind", "") == "app") own.push_back(entry);
  }
  return own;
}

// The commands read the program's own crash-log folder, which follows XDG_STATE_HOME.
class CrashReportCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvel-crash-commands-XXXXXX";
    base_ = ::mkdtemp(pattern);
    if (const char* state = std::getenv("XDG_STATE_HOME")) saved_state_ = state;
    ::setenv("XDG_STATE_HOME", (base_ / "state").c_str(), 1);
    ASSERT_TRUE(register_crash_report_commands(table_));
  }
  void TearDown() override {
    if (saved_state_)
      ::setenv("XDG_STATE_HOME", saved_state_->c_str(), 1);
    else
      ::unsetenv("XDG_STATE_HOME");
    fs::remove_all(base_);
  }
  // Repeats the place the program derives from XDG_STATE_HOME, so the two must change together.
  // SetUp does not create it; a test that needs the folder makes it.
  fs::path log_dir() const { return base_ / "state" / "柯維迅裁" / "Logs"; }

  fs::path base_;
  std::optional<std::string> saved_state_;
  project::testing::CommandTestTable table_;
};

TEST_F(CrashReportCommandsTest, ListsNewCrashLogsUntilTheyAreAcknowledged) {
  fs::create_directories(log_dir());
  std::ofstream(log_dir() / "crash-20260101-101010.log") << "柯維迅裁 v1.0.0 發生錯誤（panic）\n";

  const nlohmann::json pending = app_logs(table_.call("pending_crash_reports", nlohmann::json::object()));
  ASSERT_EQ(pending.size(), 1u) << pending;
  EXPECT_EQ(pending[0]["name"], "crash-20260101-101010.log");
  EXPECT_EQ(pending[0]["path"], (log_dir() / "crash-20260101-101010.log").string());
  EXPECT_EQ(pending[0]["kind"], "app");
  EXPECT_GT(pending[0]["modifiedSecs"].get<std::uint64_t>(), 0u);

  // The log is older than the acknowledgement that follows.
  fs::last_write_time(log_dir() / "crash-20260101-101010.log",
                      fs::file_time_type::clock::now() - std::chrono::seconds(5));
  // Success is answered with JSON null, in contrast to the object with a "failure" text in the
  // next test.
  EXPECT_EQ(table_.call("acknowledge_crash_reports", nlohmann::json::object()), nlohmann::json(nullptr));
  EXPECT_TRUE(fs::exists(log_dir() / ".last-acknowledged"));
  // The test has not removed the log, so it is the newer acknowledgement that empties the list.
  EXPECT_EQ(app_logs(table_.call("pending_crash_reports", nlohmann::json::object())), nlohmann::json::array());
}

TEST_F(CrashReportCommandsTest, AcknowledgingAnswersTheSystemErrorAndHandlersAreSetOnce) {
  // A regular file where the state folder should be: the log folder cannot be made.
  std::ofstream(base_ / "state") << "x";
  // The folder cannot be made below a regular file, and the system's error must arrive as text in
  // the answer. Listing under the same condition gives an empty array, not a failure.
  const nlohmann::json failed = table_.call("acknowledge_crash_reports", nlohmann::json::object());
  ASSERT_TRUE(failed.contains("failure")) << failed;
  EXPECT_FALSE(failed["failure"].get<std::string>().empty());
  EXPECT_EQ(app_logs(table_.call("pending_crash_reports", nlohmann::json::object())), nlohmann::json::array());

  // SetUp has already registered these names on this table, so a second registration must be
  // refused.
  EXPECT_FALSE(register_crash_report_commands(table_));
}

}  // namespace
}  // namespace korvel::update
