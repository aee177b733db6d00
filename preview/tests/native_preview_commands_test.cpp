// The native preview commands in a process without a window: the engine is available but nothing
// is attached, so the commands show their own rules (time-out, messages, answers).
#include "preview/native_preview_commands.h"

#include "project/tests/command_test_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace korvel::preview {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// attach_on_main_thread hands its task to a post function and waits for the answer. The post
// functions below stand in for the main thread, so no window or message loop is needed.
TEST(NativePreviewCommands, AttachWaitsForTheMainThreadAtMostItsTimeOut) {
  using Post = std::function<std::expected<void, std::string>(std::function<void()>)>;
  struct Case {
    const char* name;
    Post post;
    bool answer;
    std::expected<bool, std::string> want;
  };
  // Accepts the task and drops it. Posting succeeds but no answer comes, so the 100 ms limit has
  // to end the wait.
  const Post never_runs = [](std::function<void()>) -> std::expected<void, std::string> { return {}; };
  // Runs the task inside the post call itself, so the answer exists before the caller starts to
  // wait for it. That order must work as well.
  const Post runs_now = [](std::function<void()> task) -> std::expected<void, std::string> {
    task();
    return {};
  };
  const Post refused = [](std::function<void()>) -> std::expected<void, std::string> {
    return std::unexpected(std::string("window main does not exist"));
  };
  // The first and last rows set answer to true although their task does not run, so a result of
  // true there would mean the answer was made up.
  const Case cases[] = {
      {"the main thread is busy", never_runs, true, std::unexpected(std::string("原生預覽掛載逾時"))},
      {"the engine attaches", runs_now, true, true},
      {"false is an answer, not a failure", runs_now, false, false},
      {"the task cannot be posted", refused, true, std::unexpected(std::string("window main does not exist"))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(attach_on_main_thread(
                  c.post, [&] { return c.answer; }, 100ms),
              c.want);
  }
}

TEST(NativePreviewCommands, StateAnswerAndTimelineFailureText) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Without a sixth argument shownSeconds is null. The comparison is on text: the keys come out in
  // alphabetical order, and the rate prints as 2.0 because it is held as a floating-point number.
  EXPECT_EQ(native_preview_state_answer(1.5, 2, 2, 2, 1).dump(),
            R"({"control":2,"rate":2.0,"seconds":1.5,"shownSeconds":null,"sound":"server","status":2})");
  EXPECT_EQ(native_preview_state_answer(1.5, 1, 2, 2, 1, 1.4)["shownSeconds"], 1.4);
  // JSON has no NaN or infinity. A json value holding NaN still counts as a number until it is
  // dumped, so is_null() passes only if the function stores null itself.
  const json odd = native_preview_state_answer(nan, INFINITY, 0, 0, 2, nan);
  EXPECT_TRUE(odd["shownSeconds"].is_null());
  EXPECT_TRUE(odd["seconds"].is_null());
  EXPECT_TRUE(odd["rate"].is_null());
  EXPECT_EQ(odd["sound"], "none");

  // An engine that fails without a text still gives the page a message; a text it does give passes
  // through as it is.
  EXPECT_EQ(timeline_failure_text(""), "原生預覽載入時間軸失敗");
  EXPECT_EQ(timeline_failure_text("invalid timeline json"), "invalid timeline json");
}

TEST(NativePreviewCommands, HandlersPassThePagesArgumentsToTheEngine) {
  project::testing::CommandTestTable table;
  ASSERT_TRUE(register_native_preview_commands(table));
  EXPECT_FALSE(register_native_preview_commands(table)) << "each handler is set once";

  EXPECT_EQ(table.call("native_preview_available", json::object()), json(true));
  // The parentheses around the expected json keep the preprocessor from splitting it at commas.
  // The failure is part of a normal answer here, under the key "failure".
  EXPECT_EQ(table.call("native_preview_set_timeline", {{"plan", {{"lanes", json::array()}}}}),
            (json{{"failure", "native preview is not attached"}}));
  EXPECT_EQ(table.call("native_preview_attach", json::object()), (json{{"failure", "window main does not exist"}}))
      << "no shell in this process";
  // Without an attached preview these commands do nothing the page can see and answer null, so a
  // page may call them before or after its attach.
  for (const char* name : {"native_preview_pause", "native_preview_refresh", "native_preview_detach"}) {
    EXPECT_EQ(table.call(name, json::object()), json(nullptr)) << name;
  }
  EXPECT_EQ(table.call("native_preview_play", {{"fromSeconds", 1.0}, {"rate", 1.0}}), json(nullptr));
  EXPECT_EQ(table.call("native_preview_seek", {{"seconds", 1.0}, {"exact", true}}), json(nullptr));
  EXPECT_EQ(table.call("native_preview_set_volume", {{"volume", 0.5}, {"muted", false}}), json(nullptr));
  EXPECT_EQ(table.call("native_preview_set_frame",
                       {{"x", 0.0}, {"y", 0.0}, {"width", 10.0}, {"height", 10.0}, {"visible", true}}),
            json(nullptr));
  // The state can be asked for before an attach too. Its sound is then "pending", which differs
  // from the "server" and "none" that codes 1 and 2 give above.
  EXPECT_EQ(table.call("native_preview_state", json::object()), (json{{"seconds", 0.0},
                                                                      {"rate", 0.0},
                                                                      {"status", 0},
                                                                      {"control", 0},
                                                                      {"sound", "pending"},
                                                                      {"shownSeconds", nullptr}}));
}

}  // namespace
}  // namespace korvel::preview
