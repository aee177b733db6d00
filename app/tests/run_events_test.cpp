/*
 * Feeds run events of the program to handle_run_event and checks which steps it calls and in which
 * order. Each step is a callback that writes a line to a log, so one comparison covers both the
 * calls made and the calls left out. AppProcessState carries what must last between events: the
 * ready flag and the queue of project files, which grows with opened files and is emptied by
 * taking it.
 */
#include "app/run_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::app {
namespace {

// Binds every step to a recorder, with the window state the test sets.
struct Recorder {
  std::vector<std::string> log;
  bool main_window = true;
  RunEventSteps steps;

  // The callbacks hold a pointer to this recorder, so it must stay in place while its steps are in
  // use.
  Recorder() {
    steps.forward_run_event = [this](const platform::RunEvent&) { log.push_back("forward"); };
    steps.shutdown_frame_decoders = [this] { log.push_back("shutdown decoders"); };
    steps.stop_render_service = [this] { log.push_back("stop service"); };
    steps.refresh_recent_projects_submenu = [this]() -> std::expected<void, std::string> {
      log.push_back("refresh recent");
      // Both steps that can fail do so on purpose, to show what the handler does with each error.
      return std::unexpected(std::string("application menu is not available"));
    };
    steps.show_or_create_main_window = [this] {
      log.push_back("show or create");
      // Later events then see a window, as they would after a real creation.
      main_window = true;
    };
    steps.install_titlebar_context_menu = [this]() -> std::expected<void, std::string> {
      log.push_back("install titlebar menu");
      return std::unexpected(std::string("failed to install titlebar context menu"));
    };
    steps.main_window_exists = [this] { return main_window; };
    steps.bring_main_window_forward = [this] { log.push_back("bring forward"); };
    steps.emit_to_every_window = [this](const std::string& event) { log.push_back("emit " + event); };
    steps.write_error_line = [this](const std::string& line) { log.push_back("stderr " + line); };
  }
};

using Log = std::vector<std::string>;

TEST(RunEventsTest, ReadySetsTheFlagShowsTheWindowAndReportsAFailedMenuInstall) {
  Recorder recorder;
  AppProcessState state;
  handle_run_event(platform::ReadyEvent{}, recorder.steps, state);
  EXPECT_TRUE(state.app_ready.load());
  // The failed recent menu refresh stops nothing and leaves no error line, while the failed title
  // bar menu is written out.
  EXPECT_EQ(recorder.log, (Log{"forward", "refresh recent", "show or create", "install titlebar menu",
                               "stderr failed to install titlebar context menu"}));
}

TEST(RunEventsTest, ExitStopsTheDecodersBeforeTheServiceOnBothExitEvents) {
  Recorder recorder;
  AppProcessState state;
  handle_run_event(platform::ExitRequestedEvent{}, recorder.steps, state);
  handle_run_event(platform::ExitEvent{}, recorder.steps, state);
  // The full sequence runs once per event, so both stop steps must bear being called twice.
  EXPECT_EQ(recorder.log,
            (Log{"forward", "shutdown decoders", "stop service", "forward", "shutdown decoders", "stop service"}));
}

TEST(RunEventsTest, ReopenShowsTheWindowOnlyWhenNoneIsVisible) {
  struct Case {
    bool visible;
    Log want;
  };
  for (const Case& c : {Case{true, {"forward"}}, Case{false, {"forward", "show or create"}}}) {
    SCOPED_TRACE(c.visible);
    Recorder recorder;
    AppProcessState state;
    handle_run_event(platform::ReopenEvent{c.visible}, recorder.steps, state);
    EXPECT_EQ(recorder.log, c.want);
  }
}

TEST(RunEventsTest, OpenedQueuesProjectFilesInOrderAndIgnoresEverythingElse) {
  Recorder recorder;
  AppProcessState state;
  handle_run_event(platform::OpenedEvent{{"file:///home/u/a.KVCUT", "file:///home/u/b.Json", "file:///home/u/c.mp4"}},
                   recorder.steps, state);
  // Two project files cause one event, not two. The extension is matched without regard to case,
  // and the movie is left out.
  EXPECT_EQ(recorder.log, (Log{"forward", "bring forward", "emit project-file-open-pending"}));
  EXPECT_EQ(state.take_pending_project_open_files(), (std::vector<std::string>{"/home/u/a.KVCUT", "/home/u/b.Json"}));
  // Taking the files empties the queue, so a second reader gets none of them again.
  EXPECT_TRUE(state.take_pending_project_open_files().empty());

  // A movie alone changes nothing: no focus, no event.
  recorder.log.clear();
  handle_run_event(platform::OpenedEvent{{"file:///home/u/c.mp4"}}, recorder.steps, state);
  EXPECT_EQ(recorder.log, Log{"forward"});
  EXPECT_TRUE(state.take_pending_project_open_files().empty());
}

TEST(RunEventsTest, OpenedWithoutAWindowWaitsUntilReadyThenCreatesIt) {
  Recorder recorder;
  recorder.main_window = false;
  AppProcessState state;
  handle_run_event(platform::OpenedEvent{{"file:///p/x.kvcut"}}, recorder.steps, state);
  EXPECT_EQ(recorder.log, Log{"forward"}) << "before Ready no window is created";

  state.app_ready = true;
  recorder.log.clear();
  handle_run_event(platform::OpenedEvent{{"file:///p/y.kvcut"}}, recorder.steps, state);
  // Once ready, a missing window is created and no pending event is sent.
  EXPECT_EQ(recorder.log, (Log{"forward", "show or create"}));
  // The file that came before Ready is still queued, ahead of the later one.
  EXPECT_EQ(state.take_pending_project_open_files(), (std::vector<std::string>{"/p/x.kvcut", "/p/y.kvcut"}));
}

TEST(RunEventsTest, DragEventsOnlyReachTheForwarder) {
  Recorder recorder;
  AppProcessState state;
  // Even an event without handling of its own is forwarded.
  handle_run_event(platform::DragDropEvent{}, recorder.steps, state);
  EXPECT_EQ(recorder.log, Log{"forward"});
}

}  // namespace
}  // namespace korvel::app
