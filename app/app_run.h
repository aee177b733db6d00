#pragma once

#include "app/app_state.h"
#include "pages/app_context.h"
#include "platform/shell/shell_app.h"

#include <memory>
#include <string>
#include <vector>

namespace korvel::app {

// The running editor: its managed states, its configuration and the shell. Lives in `run` for
// the whole process; the set-up step and the run-event handler reach everything through it.
struct EditorApp {
  ManagedStates states;
  pages::AppContext context;
  std::unique_ptr<platform::ShellApp> shell;
  AppProcessState* process = nullptr;
  bool automation = false;
};

// Builds and runs the editor; answers the exit status when the event loop has ended. Start-up
// failures end the process with status 101 (see the messages in the source).
int run(int argc, char** argv);

// The set-up step: crash-log hook, plug-in folders, the main window maximised (again 600 ms
// later), the page-event listeners, the render service, then the main window shown. Main thread,
// once, before the first run event.
void setup_app(EditorApp& app);

// Responds to one run event with the steps bound to this program. Main thread.
void handle_run_event(EditorApp& app, const platform::RunEvent& event);

}  // namespace korvel::app
