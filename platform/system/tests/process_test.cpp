/*
 * Runs real programs such as sh and sleep to pin down how children are started, fed, read, timed
 * out and ended. A program that ran yields a result, whatever its exit code, while one that could
 * not start yields an error text. The test of orphaned children spans three processes: this one
 * starts the test binary again as a helper, the helper starts a sleeper, and a file carries the
 * sleeper's process id back. The last tests cover the program search and the processor count.
 */
#include "platform/system/process.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

using korvel::platform::ChildProcess;
using korvel::platform::find_in_search_path;
using korvel::platform::ProcessSpec;
using korvel::platform::run_process;
using korvel::platform::run_process_lines;
using korvel::platform::usable_cpu_count;

TEST(Process, CollectsOutputExitCodeAndInput) {
  ProcessSpec spec{.program = "/bin/sh", .args = {"-c", "cat; echo err >&2; exit 3"}};
  // cat writes while it is still being fed, so input and output must be moved side by side;
  // writing all the input first would leave both processes blocked on full pipes.
  spec.stdin_data = std::string(200000, 'a');  // larger than a pipe buffer
  auto result = run_process(spec);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->exited);
  EXPECT_EQ(result->exit_code, 3);
  EXPECT_FALSE(result->succeeded());
  EXPECT_EQ(result->stdout_text.size(), 200000u);
  EXPECT_EQ(result->stderr_text, "err\n");
}

TEST(Process, ArgumentsAreNeverInterpretedByAShell) {
  // A shell would run id, split at the semicolon and expand the star; echo shows the arguments
  // arriving untouched.
  auto result = run_process({.program = "/bin/echo", .args = {"$(id)", "a;b", "*"}});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->stdout_text, "$(id) a;b *\n");
}

TEST(Process, EnvironmentAndWorkingFolder) {
  // ${HOME-unset} prints "unset" only when the variable is absent; an empty HOME would print
  // nothing.
  ProcessSpec spec{.program = "/bin/sh", .args = {"-c", "echo \"$KORVEL_X:$(pwd):${HOME-unset}\""}};
  spec.env["KORVEL_X"] = "value";
  spec.unset_env = {"HOME"};
  spec.working_dir = "/tmp";
  auto result = run_process(spec);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->stdout_text, "value:/tmp:unset\n");
}

TEST(Process, TimeoutKillsTheChild) {
  ProcessSpec spec{.program = "/bin/sleep", .args = {"30"}};
  spec.timeout = std::chrono::milliseconds(200);
  auto result = run_process(spec);
  ASSERT_TRUE(result);
  // A timeout is reported inside the result, not as an error, so callers have to look at timed_out
  // or succeeded().
  EXPECT_TRUE(result->timed_out);
  EXPECT_FALSE(result->succeeded());
}

TEST(Process, MissingProgramIsAFailureValue) {
  auto result = run_process({.program = "/nonexistent/tool"});
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().find("/nonexistent/tool"), std::string::npos);
}

TEST(Process, LinesArriveSplitPerStream) {
  std::vector<std::string> out, err;
  // The doubled backslashes leave the escapes to printf. The "c" has no line end and must still be
  // delivered when the stream closes, and the CR before a line feed is dropped.
  auto result = run_process_lines({.program = "/bin/sh", .args = {"-c", "printf 'a\\nb\\r\\nc'; echo x >&2"}},
                                  {.on_stdout = [&](const std::string& l) { out.push_back(l); },
                                   .on_stderr = [&](const std::string& l) { err.push_back(l); }});
  ASSERT_TRUE(result);
  EXPECT_EQ(out, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(err, (std::vector<std::string>{"x"}));
}

TEST(Process, ChildProcessIsKilledWhenTheHandleGoes) {
  int pid = -1;
  {
    auto child = ChildProcess::spawn({.program = "/bin/sleep", .args = {"30"}}, {});
    ASSERT_TRUE(child);
    // Copied out because the handle is gone after this block.
    pid = child->pid();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(child->running());
  }
  // Signal 0 only asks whether the process exists. A zombie still counts as existing, so the
  // handle must also have reaped the child.
  EXPECT_NE(::kill(pid, 0), 0);
}

// Run by the test below in a process of its own: starts `sleep` the way the case asks, notes its
// process id in the file named by KORVEL_TEST_PID_FILE and waits for it.
TEST(Process, DISABLED_WaitsForASleepingChild) {
  const char* pid_file = std::getenv("KORVEL_TEST_PID_FILE");
  const char* kind = std::getenv("KORVEL_TEST_CHILD_KIND");
  // Without the variables there is nobody to report to, so a plain run that includes disabled
  // tests skips this one.
  if (pid_file == nullptr || kind == nullptr) GTEST_SKIP() << "run by ChildrenEndWithTheProcessThatWaitsForThem";
  // The argument after the script becomes $0, here the file's path. The move makes the file appear
  // with its content complete, and exec keeps the process id, so the number noted is that of sleep
  // itself.
  const ProcessSpec spec{.program = "/bin/sh",
                         .args = {"-c", "echo $$ > \"$0.tmp\" && mv \"$0.tmp\" \"$0\" && exec sleep 60", pid_file}};
  if (std::string(kind) == "run") {
    (void)run_process(spec);
  } else {
    // Here the tie to the parent is asked for by option; the "run" case expects run_process to set
    // it up unasked.
    auto child = ChildProcess::spawn(spec, {.end_with_starting_thread = true});
    ASSERT_TRUE(child);
    child->wait();
  }
}

// A child the editor waits for (an FFmpeg run for a filmstrip, a proxy) is killed by the system when
// the editor ends, however it ends, instead of staying behind blocked for ever.
TEST(Process, ChildrenEndWithTheProcessThatWaitsForThem) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / ("korvel-child-end-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  for (const std::string kind : {"run", "child"}) {
    SCOPED_TRACE(kind);
    const fs::path pid_file = folder / kind;
    // /proc/self/exe names the running test binary, so the helper is this same program limited to
    // the disabled test.
    ProcessSpec helper{
        .program = "/proc/self/exe",
        .args = {"--gtest_filter=Process.DISABLED_WaitsForASleepingChild", "--gtest_also_run_disabled_tests"}};
    helper.env = {{"KORVEL_TEST_PID_FILE", pid_file.string()}, {"KORVEL_TEST_CHILD_KIND", kind}};
    auto started = ChildProcess::spawn(helper, {});
    ASSERT_TRUE(started) << started.error();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(pid_file) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(pid_file)) << "the helper did not start its child within 20 s";
    std::ifstream in(pid_file);
    int sleeper = 0;
    in >> sleeper;
    // A failed read leaves 0, and a signal sent to process 0 would reach the test's own process
    // group.
    ASSERT_GT(sleeper, 1);

    // The helper goes first; the sleeper was told nothing and would otherwise run for 60 seconds.
    started->kill();
    started->wait();
    // Gone, or a zombie waiting for whoever adopted it.
    auto ended = [sleeper] {
      // A line looks like "123 (sleep) S 1 ...", so the state letter stands two characters after
      // the closing bracket. A file that cannot be read means the process is gone.
      std::ifstream stat("/proc/" + std::to_string(sleeper) + "/stat");
      std::string text;
      if (!std::getline(stat, text)) return true;
      const auto state = text.find(") ");
      return state != std::string::npos && (text[state + 2] == 'Z' || text[state + 2] == 'X');
    };
    const auto grace = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!ended() && std::chrono::steady_clock::now() < grace)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(ended()) << "the child " << sleeper << " outlived the process that waited for it by 5 s";
    // Keeps a failed test from leaving its sleeper behind.
    if (!ended()) ::kill(sleeper, SIGKILL);
  }
  fs::remove_all(folder);
}

TEST(Process, SearchPathSkipsEmptyAndRelativeEntries) {
  // Empty and relative entries would depend on the current folder, so even "." finds nothing.
  EXPECT_FALSE(find_in_search_path("sh", "::bin:."));
  EXPECT_EQ(find_in_search_path("sh", ":relative:/bin"), std::filesystem::path("/bin/sh"));
  EXPECT_FALSE(find_in_search_path("../sh", "/bin"));
}

// Pools size themselves by the processors the process may use, so a `taskset` to one core gives one.
TEST(Process, UsableProcessorsFollowTheAffinity) {
  // The affinity is set for the calling thread alone, so a thread of its own keeps the narrowed
  // mask away from later tests.
  std::thread([] {
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(usable_cpu_count(), static_cast<unsigned>(CPU_COUNT(&all)));
    // Finds a processor this thread may use, since number 0 need not be among them.
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(usable_cpu_count(), 1U);
  }).join();
}
