#pragma once

#include "platform/shell/run_event.h"

namespace korvel::platform {
class ShellApp;
}

namespace korvel::project {

// Passes file drags over the main window on to its page. Every run event comes here first.
// Interface thread.
void forward_run_event(platform::ShellApp& app, const platform::RunEvent& event);

}  // namespace korvel::project
