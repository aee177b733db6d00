/*
 * Checks the promise that a dispatched request gets one answer, whether its command succeeds,
 * throws, is unknown or is dropped before it runs. The registry is given a `ManualExecutor`, which
 * keeps background work and posted answers until the test runs them, so thread hand-overs happen
 * in a fixed order without real threads. Interface commands run inside `dispatch` itself, while
 * background ones pass through the executor twice: once to run and once to bring the answer back.
 */
#include "platform/shell/command_registry.h"

#include "platform/shell/tests/manual_executor.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace korvel::platform {
namespace {

CommandRequest request_named(std::string name, nlohmann::json args = nlohmann::json::object()) {
  CommandRequest request;
  request.name = std::move(name);
  request.payload = std::move(args);
  return request;
}

// A successful answer yields a marker text, so comparing with an expected message fails cleanly
// instead of throwing.
std::string failure_text(const CommandAnswer& answer) {
  auto* failure = std::get_if<CommandFailure>(&answer);
  return failure ? failure->message : "<not a failure>";
}

TEST(CommandRegistryTest, RefusesDuplicateAndNamelessRegistrations) {
  ManualExecutor executor;
  CommandRegistry registry(executor);
  auto echo = [](const CommandRequest&) -> CommandAnswer { return nlohmann::json(1); };
  ASSERT_TRUE(registry.register_command("take_pending_project_open_files", CommandThread::interface, echo));

  // The name alone must be unique: asking for the other thread kind does not make it a different
  // command.
  auto again = registry.register_command("take_pending_project_open_files", CommandThread::background, echo);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "command take_pending_project_open_files is already registered");
  EXPECT_FALSE(registry.register_command("", CommandThread::interface, echo));
  EXPECT_FALSE(registry.register_command("no_handler", CommandThread::interface, nullptr));
}

TEST(CommandRegistryTest, EveryRequestIsAnsweredOnceUnknownNamesIncluded) {
  ManualExecutor executor;
  CommandRegistry registry(executor);
  ASSERT_TRUE(registry.register_command("load_project", CommandThread::interface,
                                        [](const CommandRequest&) -> CommandAnswer { return nlohmann::json("ok"); }));
  struct Case {
    std::string name;
    std::string want;
  };
  // Names match exactly, with no trimming, case folding or prefix match. The refusal repeats the
  // name as sent, so the trailing space in the third case gives two spaces before "not found".
  for (const Case& c : std::vector<Case>{{"load_project", "ok"},
                                         {"Load_project", "command Load_project not found"},
                                         {"load_project ", "command load_project  not found"},
                                         {"load_projec", "command load_projec not found"}}) {
    SCOPED_TRACE(c.name);
    // Counted afresh for each case, since a second answer would otherwise just overwrite `got`
    // unnoticed.
    int answers = 0;
    std::string got;
    registry.dispatch(request_named(c.name), [&](CommandAnswer answer) {
      ++answers;
      if (auto* value = std::get_if<nlohmann::json>(&answer))
        got = value->get<std::string>();
      else
        got = failure_text(answer);
    });
    executor.run_all();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(got, c.want);
  }
}

TEST(CommandRegistryTest, InterfaceCommandsRunOneAtATimeInArrivalOrder) {
  ManualExecutor executor;
  CommandRegistry registry(executor);
  std::vector<std::string> log;
  // The first command spins "a nested loop" in which the next request arrives, as a modal
  // dialog would; the second must still wait until the first has returned.
  ASSERT_TRUE(registry.register_command("modal_dialog", CommandThread::interface, [&](const CommandRequest&) {
    log.push_back("modal start");
    // These nested calls return without running `quick`; they only queue it, which is why "modal
    // end" comes next in the log.
    registry.dispatch(request_named("quick"), [&](CommandAnswer) { log.push_back("quick answered"); });
    registry.dispatch(request_named("quick"), [&](CommandAnswer) { log.push_back("quick answered again"); });
    log.push_back("modal end");
    return CommandAnswer{nlohmann::json(nullptr)};
  }));
  ASSERT_TRUE(registry.register_command("quick", CommandThread::interface, [&](const CommandRequest&) {
    log.push_back("quick runs");
    return CommandAnswer{nlohmann::json(nullptr)};
  }));
  // No `run_all` is needed: the outer dispatch works off the queue before it returns. Each answer
  // is delivered before the next command starts, so "modal answered" precedes the first "quick
  // runs".
  registry.dispatch(request_named("modal_dialog"), [&](CommandAnswer) { log.push_back("modal answered"); });
  EXPECT_EQ(log, (std::vector<std::string>{"modal start", "modal end", "modal answered", "quick runs", "quick answered",
                                           "quick runs", "quick answered again"}));
}

TEST(CommandRegistryTest, BackgroundCommandsAnswerOnTheInterfaceThreadAndCatchFailures) {
  ManualExecutor executor;
  CommandRegistry registry(executor);
  ASSERT_TRUE(registry.register_command("echo_bytes", CommandThread::background, [](const CommandRequest& request) {
    const Bytes* bytes = request.bytes();
    if (!bytes) return CommandAnswer{CommandFailure{"needs bytes"}};
    Bytes reply(*bytes);
    // Appends the first character of the header, not its number: "7" adds the byte '7'. The
    // fallback "0" keeps `at(0)` from throwing when the header is absent.
    reply.push_back(static_cast<std::uint8_t>(request.header("X-Frame-Index").value_or("0").at(0)));
    return CommandAnswer{reply};
  }));
  // The exception must not leave the worker task; it becomes a failure made of the command's name
  // and the exception's text.
  ASSERT_TRUE(registry.register_command(
      "explodes", CommandThread::background,
      [](const CommandRequest&) -> CommandAnswer { throw std::runtime_error("decoder crashed"); }));

  CommandRequest raw = request_named("echo_bytes");
  raw.payload = Bytes{1, 2, 3};
  // Stored in lower case but asked for as `X-Frame-Index` by the command, so the lookup has to
  // ignore case.
  raw.headers["x-frame-index"] = "7";
  std::optional<CommandAnswer> echoed;
  registry.dispatch(std::move(raw), [&](CommandAnswer answer) { echoed = std::move(answer); });
  std::optional<CommandAnswer> exploded;
  registry.dispatch(request_named("explodes"), [&](CommandAnswer answer) { exploded = std::move(answer); });

  // Nothing is answered before the worker ran and the answer was posted back.
  EXPECT_FALSE(echoed);
  ASSERT_EQ(executor.background.size(), 2u);
  // Runs the workers by hand, which only posts their answers. Clearing then destroys tasks that
  // have already run, and that must not produce a "gave no answer" failure as it does for a task
  // that never ran.
  for (auto& task : executor.background) task();
  executor.background.clear();
  EXPECT_FALSE(echoed);
  executor.run_all();

  ASSERT_TRUE(echoed);
  EXPECT_EQ(std::get<Bytes>(*echoed), (Bytes{1, 2, 3, '7'}));
  ASSERT_TRUE(exploded);
  EXPECT_EQ(failure_text(*exploded), "command explodes failed: decoder crashed");

  // The command still works after a failed run.
  std::optional<CommandAnswer> json_call;
  // Carries the default empty JSON object, so `bytes()` gives null and the command itself refuses.
  // Here `run_all` both runs the task and delivers its answer.
  registry.dispatch(request_named("echo_bytes"), [&](CommandAnswer answer) { json_call = std::move(answer); });
  executor.run_all();
  ASSERT_TRUE(json_call);
  EXPECT_EQ(failure_text(*json_call), "needs bytes");
}

TEST(CommandRegistryTest, ALostBackgroundTaskStillAnswers) {
  ManualExecutor executor;
  CommandRegistry registry(executor);
  ASSERT_TRUE(registry.register_command("slow", CommandThread::background,
                                        [](const CommandRequest&) { return CommandAnswer{nlohmann::json(1)}; }));
  std::vector<std::string> answers;
  registry.dispatch(request_named("slow"), [&](CommandAnswer answer) { answers.push_back(failure_text(answer)); });
  // Destroying the unrun task is what triggers the answer, and it arrives during this call,
  // without `run_all`. Otherwise the caller would wait forever.
  executor.background.clear();  // the pool shut down before the task ran
  EXPECT_EQ(answers, std::vector<std::string>{"command slow gave no answer"});
}

}  // namespace
}  // namespace korvel::platform
