/*
 * Exercises the problem report from end to end: a fixture lays out crash logs, dumps and service
 * logs in a temporary folder, create_problem_report turns them into one text file, and the tests
 * read that file back and search it for expected pieces. File ages matter as much as contents,
 * because the report picks its crash entries by age. A few checks call the helpers for tails,
 * system facts and os-release values directly, and the last test goes through the registered
 * command instead of the function.
 */
#include "update/problem_report.h"

#include "project/tests/command_test_table.h"
#include "update/app_update_commands.h"
#include "update/report_masking.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace korvel::update {
namespace {
namespace fs = std::filesystem;

// A file that can't be opened gives an empty string, so a missing report shows up as a failed
// search in the caller.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The temporary stream closes at the end of its statement, before the time is set. A stream still
// open could flush later and move the file's time back to now.
void write_aged(const fs::path& path, const std::string& text, int minutes_ago) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::minutes(minutes_ago));
}

// Runs with HOME, XDG_STATE_HOME and XDG_CONFIG_HOME in a temporary folder.
class ProblemReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/korvel-report-XXXXXX";
    base_ = ::mkdtemp(pattern);
    for (const char* name : {"HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME"}) {
      if (const char* value = std::getenv(name)) saved_[name] = value;
    }
    ::setenv("HOME", (base_ / "home").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (base_ / "state").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (base_ / "config").c_str(), 1);
    // Only the home folder is made here. Tests that want the report on a desktop create that
    // folder themselves.
    fs::create_directories(base_ / "home");
    sources_.version = "0.3.630";
    // crash_log_dir() is called after the variables are changed, so a path derived from them falls
    // under base_.
    sources_.crash_folders = {crash_log_dir(), base_ / "coredump"};
    sources_.server_log = base_ / "run" / "korvel-ai-render-server.log";
    sources_.bootstrap_log = base_ / "run" / "korvel-ai-render-bootstrap.log";
    // 17179869184 is 16 × 1024³ bytes, which the report prints as 16 GB.
    sources_.facts = {"Debian GNU/Linux", "12", "6.1.0-test", "Test CPU @ 3.0GHz", 17179869184ULL};
  }
  // Runs even when an ASSERT ends the test body early, so the next test gets the original
  // environment back.
  void TearDown() override {
    for (const char* name : {"HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME"}) {
      if (saved_.contains(name))
        ::setenv(name, saved_[name].c_str(), 1);
      else
        ::unsetenv(name);
    }
    fs::remove_all(base_);
  }

  fs::path base_;
  // Holds just the variables that were set beforehand; a name absent here is unset again in
  // TearDown, not set to an empty string.
  std::map<std::string, std::string> saved_;
  // The starting point for each test, which may adjust it before passing it on, as the masking
  // test does with known_secrets.
  ProblemReportSources sources_;
};

TEST_F(ProblemReportTest, WritesEverySectionInOrder) {
  fs::create_directories(base_ / "home" / "Desktop");
  // Four app crash logs and three system dumps; the newest three and two go in, newest first.
  for (int i = 1; i <= 4; ++i)
    write_aged(crash_log_dir() / ("crash-2026010" + std::to_string(i) + "-000000.log"),
               "app crash " + std::to_string(i), 100 - i * 10);
  // App logs are 90, 80, 70 and 60 minutes old, dumps 85, 75 and 65. The highest number is the
  // newest in each group, and the ages interleave, so each section has to pick from its own group.
  for (int i = 1; i <= 3; ++i)
    write_aged(base_ / "coredump" / ("core.korvel_ai_basic.1000.x." + std::to_string(i)), "dump " + std::to_string(i),
               95 - i * 10);
  // At 200 minutes this is the oldest dump, so it stays out of the newest two. The literal is
  // split because E is a hex digit and would join the \x7f escape; the length 6 keeps the trailing
  // zero bytes.
  write_aged(base_ / "coredump" / "core.korvel_ai_basic.1000.x.bin",
             std::string("\x7f"
                         "ELF\0\0",
                         6),
             200);
  // 30001 bytes in total. The tail keeps the last 30000, so just the H is dropped and the report
  // says 1 byte was left out.
  write_aged(sources_.server_log, std::string(1, 'H') + std::string(30000, 's'), 0);
  write_aged(sources_.bootstrap_log, "started node\n", 0);

  std::vector<std::string> revealed;
  // A description of nothing but white space counts as none and is expected below as （沒有）.
  auto path = create_problem_report({"   \n", "front-end log", "專案：測試"}, sources_,
                                    [&](const std::string& p) { revealed.push_back(p); });
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(path->parent_path(), base_ / "home" / "Desktop");
  const std::string name = path->filename().string();
  EXPECT_TRUE(name.starts_with("柯維迅裁_問題回報_") && name.ends_with(".txt")) << name;
  // The callback must run exactly once, with the path that is returned.
  EXPECT_EQ(revealed, (std::vector<std::string>{path->string()}));

  const std::string text = read_text(*path);
  const std::string bar(20, '=');
  const std::vector<std::string> in_order = {
      "柯維迅裁 問題回報\n產生時間：",
      "\nApp 版本：v0.3.630\n系統：Debian GNU/Linux 12（6.1.0-test）\n電腦：Test CPU @ 3.0GHz｜記憶體 16 GB\n",
      "\n\n" + bar + " 使用者描述 " + bar + "\n（沒有）",
      "\n\n" + bar + " 專案摘要 " + bar + "\n專案：測試",
      "\n\n" + bar + " 畫面上的紀錄（錯誤、當下版面、最近操作） " + bar + "\nfront-end log",
      "\n\n" + bar + " 柯維迅裁當機紀錄（最近 3 筆） " + bar + "\n",
      "--- crash-20260104-000000.log ---\napp crash 4\n",
      "--- crash-20260103-000000.log ---\napp crash 3\n",
      "--- crash-20260102-000000.log ---\napp crash 2\n",
      "\n\n" + bar + " 系統當機報告（最近 2 筆） " + bar + "\n",
      "--- core.korvel_ai_basic.1000.x.3 ---\ndump 3\n",
      "--- core.korvel_ai_basic.1000.x.2 ---\ndump 2\n",
      "\n\n" + bar + " 輸出服務 log（最後一段） " + bar + "\n…（前面省略 1 bytes）\n" + std::string(30000, 's'),
      "\n\n" + bar + " 輸出服務啟動 log " + bar + "\nstarted node\n\n",
  };
  // Each search starts where the previous match ended, so a piece that appears too early counts as
  // missing.
  std::size_t at = 0;
  for (const std::string& part : in_order) {
    const std::size_t found = text.find(part, at);
    ASSERT_NE(found, std::string::npos) << "missing or out of order: " << part;
    at = found + part.size();
  }
  // The last piece must end the file, so nothing may follow the bootstrap log.
  EXPECT_EQ(at, text.size());
  EXPECT_EQ(text.find("app crash 1"), std::string::npos);
  EXPECT_EQ(text.find("dump 1"), std::string::npos);
  // Writing the report acknowledges the crash logs it attached.
  EXPECT_TRUE(pending_crash_reports(sources_.crash_folders).empty());
}

TEST_F(ProblemReportTest, FallsBackToTheCrashFolderAndMarksMissingLogs) {
  // No desktop folder exists here, so the report lands in the crash folder. A null callback is
  // accepted and simply reveals nothing.
  auto path = create_problem_report({"  原樣保留  ", "", ""}, sources_, nullptr);
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(path->parent_path(), crash_log_dir());
  const std::string text = read_text(*path);
  const std::string bar(20, '=');
  // Spaces around a description that has text are kept; just an entirely blank one is replaced.
  EXPECT_NE(text.find(bar + " 使用者描述 " + bar + "\n  原樣保留  \n\n"), std::string::npos);
  EXPECT_NE(text.find(bar + " 輸出服務 log（最後一段） " + bar + "\n（沒有）"), std::string::npos);
  EXPECT_NE(text.find(bar + " 柯維迅裁當機紀錄（最近 3 筆） " + bar + "\n（沒有）"), std::string::npos);
}

// A desktop the user's session names in another language (the user-dirs file) is where the report goes;
// "Desktop" under HOME is not used then, even when it exists.
TEST_F(ProblemReportTest, GoesToTheDesktopTheUserDirsFileNames) {
  fs::create_directories(base_ / "home" / "Desktop");
  fs::create_directories(base_ / "home" / "桌面");
  fs::create_directories(base_ / "config");
  // The expected path shows that $HOME inside the quoted value is expanded to the temporary home.
  std::ofstream(base_ / "config" / "user-dirs.dirs") << "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n";
  auto path = create_problem_report({"", "", ""}, sources_, nullptr);
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(path->parent_path(), base_ / "home" / "桌面");
}

// The page's texts, the crash logs and the service logs all lose their secrets; the report shows
// where one was.
TEST_F(ProblemReportTest, MasksSecretsInEveryPart) {
  const std::string service_token = "c0ffee00deadbeef1234";
  write_aged(crash_log_dir() / "crash-20260101-000000.log", "request failed: Authorization: Bearer crashtoken9\n", 1);
  write_aged(sources_.server_log, "GET /render?token=" + service_token + " 200\nstarted with " + service_token + "\n",
             0);
  write_aged(sources_.bootstrap_log, "OPENAI_API_KEY=sk-abcdefghijklmnopqrstuv\n", 0);
  // The token appears once after "token=" and once in plain prose. Listing it here gives the
  // masking the exact value to look for where no key name precedes it.
  sources_.known_secrets = {service_token};
  auto path = create_problem_report(
      {"my password: hunter22", "[error] fetch ?access_token=pagetoken77 failed", "專案：x"}, sources_, nullptr);
  ASSERT_TRUE(path) << path.error();
  const std::string text = read_text(*path);
  for (const std::string& secret : {service_token, std::string("crashtoken9"), std::string("sk-abcdefghijklmnopqrstuv"),
                                    std::string("hunter22"), std::string("pagetoken77")}) {
    SCOPED_TRACE(secret);
    EXPECT_EQ(text.find(secret), std::string::npos);
  }
  // Absence alone would also pass if whole lines were dropped, so these pieces check that the text
  // around each mask survives and that the summary, which has no secret, is unchanged.
  const std::string m(kMaskedText);
  for (const std::string& shown :
       {"my password: " + m, "?access_token=" + m + " failed", "Authorization: Bearer " + m,
        "GET /render?token=" + m + " 200\nstarted with " + m, "OPENAI_API_KEY=" + m, std::string("專案：x")}) {
    SCOPED_TRACE(shown);
    EXPECT_NE(text.find(shown), std::string::npos);
  }
}

TEST_F(ProblemReportTest, BinarySystemDumpsAreNamedNotCopied) {
  // Seven bytes with a zero in the middle, so the length is given explicitly. The dump is still
  // listed by name, with a note in place of its contents.
  write_aged(base_ / "coredump" / "core.korvel_ai_basic.1000.x.1",
             std::string("\x7f"
                         "ELF\0\1\2",
                         7),
             1);
  auto path = create_problem_report({"d", "", ""}, sources_, nullptr);
  ASSERT_TRUE(path);
  EXPECT_NE(read_text(*path).find("--- core.korvel_ai_basic.1000.x.1 ---\n（二進位檔，沒有附上內容）\n"),
            std::string::npos);
}

TEST(ProblemReportParts, TailsAndFacts) {
  char pattern[] = "/tmp/korvel-tail-XXXXXX";
  const fs::path dir = ::mkdtemp(pattern);
  std::ofstream(dir / "short") << "abc";
  std::ofstream(dir / "cut") << "你好";  // six bytes; the last four keep a cut character
  // A file exactly as long as the limit comes back whole, without the line about omitted bytes.
  EXPECT_EQ(tail_text(dir / "short", 3), "abc");
  // Each character takes three bytes, so the last four are the final byte of the first character
  // plus the whole second one. The stray byte becomes U+FFFD, keeping the result valid UTF-8.
  EXPECT_EQ(tail_text(dir / "cut", 4), "…（前面省略 2 bytes）\n\xEF\xBF\xBD好");
  EXPECT_EQ(tail_text(dir / "missing", 10), std::nullopt);
  fs::remove_all(dir);

  const std::string os =
      "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nID=debian\n";
  // PRETTY_NAME comes first and ends in NAME, so the key must match from the start of its line.
  EXPECT_EQ(os_release_value(os, "NAME"), "Debian GNU/Linux");
  EXPECT_EQ(os_release_value(os, "VERSION_ID"), "12");
  EXPECT_EQ(os_release_value(os, "ID"), "debian");
  // VERSION_ID begins with this key but must not answer for it.
  EXPECT_EQ(os_release_value(os, "VERSION"), std::nullopt);

  const SystemFacts facts = read_system_facts();
  // These values come from the machine running the test, so just their presence is checked.
  EXPECT_FALSE(facts.build_version.empty());
  EXPECT_GT(facts.memory_bytes, 0u);

  struct Case {
    std::uint64_t bytes;
    const char* want;
  };
  // The amount is rounded down: one byte short of 16 GB prints as 15, and zero still prints a
  // number.
  for (const Case& c :
       {Case{17179869184ULL, "記憶體 16 GB"}, Case{17179869183ULL, "記憶體 15 GB"}, Case{0, "記憶體 0 GB"}}) {
    ProblemReportSources sources;
    sources.facts.memory_bytes = c.bytes;
    EXPECT_NE(problem_report_text({}, sources, "stamp").find(c.want), std::string::npos) << c.bytes;
  }
}

TEST_F(ProblemReportTest, CommandRevealsUnlessToldNot) {
  fs::create_directories(base_ / "home" / "Desktop");
  std::vector<std::string> revealed;
  project::testing::CommandTestTable table;
  UpdateCommandSettings settings;
  settings.version = "0.3.630";
  settings.reveal = [&](const std::string& p) { revealed.push_back(p); };
  settings.server_log = sources_.server_log;
  settings.bootstrap_log = sources_.bootstrap_log;
  ASSERT_TRUE(register_app_update_commands(table, settings));

  const nlohmann::json hidden = table.call(
      "create_problem_report", {{"description", "x"}, {"frontendLog", ""}, {"projectSummary", ""}, {"reveal", false}});
  ASSERT_TRUE(hidden.is_string()) << hidden;
  EXPECT_TRUE(revealed.empty());
  EXPECT_TRUE(fs::exists(hidden.get<std::string>()));

  // Leaving out "reveal" means true. The list was empty after the first call, so it must now hold
  // this second path alone.
  const nlohmann::json shown =
      table.call("create_problem_report", {{"description", "x"}, {"frontendLog", ""}, {"projectSummary", ""}});
  ASSERT_TRUE(shown.is_string()) << shown;
  EXPECT_EQ(revealed, (std::vector<std::string>{shown.get<std::string>()}));
}

}  // namespace
}  // namespace korvel::update
