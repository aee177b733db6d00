/*
 * Crashes child processes on purpose and reads the logs they leave, then checks how logs and
 * system dumps are listed and acknowledged. A child is forked with its own environment, installs
 * the hook and runs the fatal code, while the parent waits and inspects the log folder. That way
 * the parent survives the crash and keeps its own environment. The listing tests need no crash:
 * they create files with chosen ages, since order and the acknowledgement both depend on
 * modification times.
 */
#include "update/crash_report.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace korvel::update {
namespace {
namespace fs = std::filesystem;

std::string read_file(const fs::path& file) {
  // A file that cannot be opened gives empty text, which then fails the layout check instead of
  // throwing.
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

[[gnu::noinline]] void write_through_null() {
  // The pointer itself is volatile too, so the compiler cannot see that it is null and must emit
  // the store that faults.
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}

// Outside any handler of the test framework, as in the program: an exception that leaves this
// function ends the process.
void run_uncaught(const std::function<void()>& work) noexcept { work(); }

[[gnu::noinline]] int divide_by_zero() {
  volatile int numerator = 7;
  // Volatile keeps the division from being worked out or removed at compile time. On x86 the
  // integer division then raises SIGFPE.
  volatile int zero = 0;
  return numerator / zero;
}

class CrashLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvel-crash-XXXXXX";
    base_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(base_); }

  fs::path log_dir() const { return base_ / "state" / "柯維迅裁" / "Logs"; }

  // Runs `crash` in a child process with the hook installed; answers how the child ended.
  int run_child(const std::function<void()>& crash, const char* path_variable = nullptr) {
    // The child is a copy of the whole test process, so it must end in the branch below and must
    // not return into the test framework.
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("XDG_STATE_HOME", (base_ / "state").c_str(), 1);
      if (path_variable) ::setenv("PATH", path_variable, 1);
      // Keep the child's own reports off the test output.
      std::freopen("/dev/null", "w", stderr);
      // Installed after the environment is set, so the hook finds the temporary state folder and
      // the chosen PATH whenever it reads them.
      install_panic_hook("9.8.7");
      run_uncaught(crash);
      // Reached when the work did not crash. It ends the child without destructors or exit
      // handlers, and the parent then sees a normal exit instead of a signal.
      std::_Exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // This is the raw wait status; callers decode it with WIFSIGNALED and WTERMSIG.
    return status;
  }

  std::vector<fs::path> logs() const {
    std::vector<fs::path> found;
    // With an error code a missing folder gives an empty list instead of an exception, so a crash
    // that wrote nothing shows up as a count of 0.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(log_dir(), ec)) found.push_back(entry.path());
    return found;
  }

  fs::path base_;
};

// Checks the six parts in their order and answers the thread, place and message lines.
struct ParsedLog {
  std::string thread, place, message;
};
ParsedLog parse_log(const std::string& text) {
  // The time is either a stamp such as 20991231-235959 or a bare count of seconds. The stack needs
  // at least one line and is closed by an empty one. The whole text has to match, so a second
  // report added to the same file would fail.
  static const std::regex layout(
      "柯維迅裁 v9\\.8\\.7 發生錯誤（panic）\n"
      "時間：(?:\\d{8}-\\d{6}|\\d+)\n"
      "執行緒：([^\n]*)\n"
      "位置：([^\n]*)\n"
      "訊息：([^\n]*)\n"
      "\n呼叫堆疊：\n"
      "((?:[^\n]+\n)+)\n");
  std::smatch match;
  if (!std::regex_match(text, match, layout)) {
    // This failure does not stop the test; the empty fields returned next let the caller's own
    // comparisons run and fail as well.
    ADD_FAILURE() << "unexpected crash log layout:\n" << text;
    return {};
  }
  return {match[1], match[2], match[3]};
}

TEST_F(CrashLogTest, EachFatalErrorWritesOneLogAndStillEndsTheProcess) {
  struct Case {
    const char* name;
    std::function<void()> crash;
    int signal;
    std::string message;  // a regular expression
    std::string place;    // a regular expression
  } cases[] = {
      {"segmentation fault", [] { write_through_null(); }, SIGSEGV, "fatal signal 11 \\(SIGSEGV\\) at address 0x0",
       "0x[0-9a-f]+"},
      {"division by zero",
       [] {
         volatile int result = divide_by_zero();
         (void)result;
       },
       SIGFPE, "fatal signal 8 \\(SIGFPE\\)", "0x[0-9a-f]+"},
      {"abort", [] { std::abort(); }, SIGABRT, "fatal signal 6 \\(SIGABRT\\)", "0x[0-9a-f]+"},
      {"bus error raised", [] { ::raise(SIGBUS); }, SIGBUS, "fatal signal 7 \\(SIGBUS\\)", "0x[0-9a-f]+"},
      {"uncaught exception", [] { throw std::runtime_error("磁碟已滿"); }, SIGABRT, "磁碟已滿", "（不明）"},
      {"uncaught non-text exception", [] { throw 42; }, SIGABRT, "（沒有訊息）", "（不明）"},
      {"panic", [] { panic("bad clip index 7"); }, SIGABRT, "bad clip index 7", ".*crash_report_test\\.cpp:\\d+:\\d+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the previous case's log, so the count below belongs to this crash alone.
    fs::remove_all(log_dir());
    const int status = run_child(c.crash);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    // The process must still die from the expected signal, so a parent or the system sees a crash
    // and not a normal exit.
    EXPECT_EQ(WTERMSIG(status), c.signal);
    const auto found = logs();
    // An uncaught exception or a panic ends in abort, which raises SIGABRT after the error was
    // first noticed. One file means that second step does not write another log.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(std::regex_match(found[0].filename().string(), std::regex(R"(crash-\d{8}-\d{6}\.log)"))) << found[0];
    const ParsedLog log = parse_log(read_file(found[0]));
    EXPECT_EQ(log.thread, "main");
    EXPECT_TRUE(std::regex_match(log.message, std::regex(c.message))) << log.message;
    EXPECT_TRUE(std::regex_match(log.place, std::regex(c.place))) << log.place;
  }
}

TEST_F(CrashLogTest, NamesThePanickingThread) {
  struct Case {
    const char* name;
    const char* thread_name;  // null: the thread keeps the name it inherited
    std::string want;
  } cases[] = {{"named", "decoder-7", "decoder-7"}, {"unnamed", nullptr, "（未命名）"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(log_dir());
    run_child([&] {
      std::thread worker([&] {
        // Linux limits a thread name to 15 bytes; this one has 9. Without the call the thread
        // carries its creator's name, and the log is expected to call it unnamed instead.
        if (c.thread_name) ::pthread_setname_np(::pthread_self(), c.thread_name);
        panic("worker failed");
      });
      // The panic ends the process while this waits. Without the join, destroying a running
      // std::thread would itself terminate the process from the main thread.
      worker.join();
    });
    const auto found = logs();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(parse_log(read_file(found[0])).thread, c.want);
  }
}

TEST_F(CrashLogTest, FallsBackToEpochSecondsWithoutTheDateProgram) {
  // Taken before the child starts, so the seconds in the file name cannot be smaller.
  const auto before =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // With this PATH the date program cannot be found. The name must then consist of digits alone; a
  // stamp with its hyphen would not match the pattern below.
  run_child([] { panic("no date here"); }, "/nonexistent");
  const auto found = logs();
  ASSERT_EQ(found.size(), 1u);
  std::smatch match;
  const std::string name = found[0].filename().string();
  ASSERT_TRUE(std::regex_match(name, match, std::regex(R"(crash-(\d+)\.log)"))) << name;
  EXPECT_GE(std::stoll(match[1]), before);
  EXPECT_EQ(parse_log(read_file(found[0])).message, "no date here");
}

// Outside a signal handler the time line is a stamp of its own from `date`, like the file name.
TEST_F(CrashLogTest, TakesTheTimeLineFromTheDateProgramOutsideSignalHandlers) {
  const fs::path bin = base_ / "bin";
  fs::create_directories(bin);
  // A fixed time far in the future cannot be mistaken for the real clock, and the blanks around it
  // must be trimmed before it goes into the file name. The script still runs with PATH reduced to
  // this folder because its shell is named by full path and echo is built in.
  std::ofstream(bin / "date") << "#!/bin/sh\necho ' 20991231-235959 '\n";
  fs::permissions(bin / "date", fs::perms::owner_all);
  struct Case {
    const char* name;
    std::function<void()> crash;
  } cases[] = {{"panic", [] { panic("stamped"); }},
               {"uncaught exception", [] { throw std::runtime_error("stamped"); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(log_dir());
    run_child(c.crash, bin.c_str());
    const auto found = logs();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].filename(), "crash-20991231-235959.log");
    const std::string text = read_file(found[0]);
    EXPECT_NE(text.find("\n時間：20991231-235959\n"), std::string::npos) << text;
    EXPECT_EQ(parse_log(text).message, "stamped");
  }
}

class CrashListTest : public CrashLogTest {
 protected:
  void SetUp() override {
    // The base class has to run first, because the folders below are built from the path it
    // creates.
    CrashLogTest::SetUp();
    folders_ = {base_ / "logs", base_ / "coredump"};
    fs::create_directories(folders_.app);
    fs::create_directories(folders_.system);
  }
  // Creates a file whose modification time lies `age` seconds in the past.
  void touch(const fs::path& file, long long age) {
    std::ofstream(file) << "x";
    // Set after writing, since the write itself would move the time to now. A negative age gives a
    // time in the future.
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(age));
  }
  static std::vector<std::string> names(const std::vector<CrashLogInfo>& logs) {
    std::vector<std::string> out;
    for (const auto& log : logs) out.push_back(log.name + "/" + log.kind);
    return out;
  }
  CrashLogFolders folders_;
};

TEST_F(CrashListTest, CollectsOwnLogsAndSystemDumpsNewestFirst) {
  touch(folders_.app / "crash-20250101-000000.log", 100);
  touch(folders_.app / "crash-20250102-000000.log", 50);
  touch(folders_.app / "Crash-20250103-000000.log", 10);  // case matters for own logs
  touch(folders_.app / "crash-20250104-000000.txt", 10);
  touch(folders_.app / "notes.log", 10);
  // Dumps match in either case, unlike own logs, but the program name must be complete:
  // "korvel_ai_bas" is left out. This dump and the own log of the same age share a place in the
  // order, and the own log is expected first.
  touch(folders_.system / "core.korvel_ai_basic.0.5f1c.4242.1700000000000000.zst", 50);
  touch(folders_.system / "CORE.KORVEL_AI_BASIC.0.5f1c.4243.1700000000000001.zst", 20);
  touch(folders_.system / "core.korvel_ai_bas.0.5f1c.1.1.zst", 5);
  touch(folders_.system / "core.chromium.0.5f1c.99.1700000000000000.zst", 5);

  const auto logs = collect_crash_logs(folders_);
  EXPECT_EQ(names(logs), (std::vector<std::string>{
                             "CORE.KORVEL_AI_BASIC.0.5f1c.4243.1700000000000001.zst/system",
                             "crash-20250102-000000.log/app",
                             "core.korvel_ai_basic.0.5f1c.4242.1700000000000000.zst/system",
                             "crash-20250101-000000.log/app",
                         }));
  EXPECT_EQ(logs[1].path, (folders_.app / "crash-20250102-000000.log").string());
  // Comparing the written text fixes the key order as well as the values.
  EXPECT_EQ(to_json(logs[1]).dump(), R"({"path":")" + logs[1].path +
                                         R"(","name":"crash-20250102-000000.log","modifiedSecs":)" +
                                         std::to_string(logs[1].modified_secs) + R"(,"kind":"app"})");
  EXPECT_TRUE(collect_crash_logs({base_ / "missing", base_ / "missing-too"}).empty());
}

// Names that are not well-formed UTF-8 (an encoded surrogate, an overlong form) are listed with
// U+FFFD in their place, so the listing can always be written as JSON.
TEST_F(CrashListTest, ListsNamesThatAreNotUtf8WithReplacementCharacters) {
  touch(folders_.app / "crash-\xED\xA0\x80.log", 20);
  // Each bad byte becomes one U+FFFD: the two bytes here give two, the three bytes above give
  // three. This file is newer, so it is listed first.
  touch(folders_.app / "crash-\xC0\xAF.log", 10);
  const auto logs = collect_crash_logs(folders_);
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[0].name, "crash-\uFFFD\uFFFD.log");
  EXPECT_EQ(logs[1].name, "crash-\uFFFD\uFFFD\uFFFD.log");
  for (const auto& log : logs) {
    SCOPED_TRACE(log.name);
    EXPECT_EQ(log.path, (folders_.app / log.name).string());
    // By default nlohmann's dump throws on text that is not valid UTF-8, so a raw name would make
    // the whole listing fail.
    EXPECT_NO_THROW((void)to_json(log).dump());
  }
}

TEST_F(CrashListTest, ReportsOnlyWhatIsNewerThanTheLastAcknowledgement) {
  touch(folders_.app / "crash-old.log", 4 * 86400);  // older than three days
  // The ages run from 100 to 160 seconds in steps of 10. The report stops at the five newest, so
  // those aged 150 and 160 are missing from it, and the old log is past the limit of three days.
  for (int i = 0; i < 7; ++i) touch(folders_.app / ("crash-new" + std::to_string(i) + ".log"), 100 + i * 10);
  EXPECT_EQ(names(pending_crash_reports(folders_)),
            (std::vector<std::string>{"crash-new0.log/app", "crash-new1.log/app", "crash-new2.log/app",
                                      "crash-new3.log/app", "crash-new4.log/app"}));

  ASSERT_TRUE(acknowledge_crash_reports(folders_.app).has_value());
  // The mark holds a bare stamp; a trailing newline would not match.
  EXPECT_TRUE(std::regex_match(read_file(folders_.app / ".last-acknowledged"), std::regex(R"(\d{8}-\d{6})")));
  EXPECT_TRUE(pending_crash_reports(folders_).empty());
  // Lying 30 seconds ahead keeps the file clearly newer than the mark, however coarse the file
  // times are.
  touch(folders_.system / "core.korvel_ai_basic.0.b.1.1.zst", -30);  // written after the acknowledgement
  EXPECT_EQ(names(pending_crash_reports(folders_)),
            (std::vector<std::string>{"core.korvel_ai_basic.0.b.1.1.zst/system"}));

  // A folder below a regular file cannot be made, and the failure has to come back in the result
  // instead of as an exception.
  std::ofstream(base_ / "a-file") << "x";
  EXPECT_FALSE(acknowledge_crash_reports(base_ / "a-file" / "logs").has_value());
}

TEST(LocalStamp, ReadsFourteenDigitsWithAHyphen) {
  // A bare count of seconds, as in the fallback file name, would not match this pattern.
  EXPECT_TRUE(std::regex_match(local_stamp(), std::regex(R"(\d{8}-\d{6})")));
}

}  // namespace
}  // namespace korvel::update
