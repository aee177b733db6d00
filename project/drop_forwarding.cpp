#include "project/drop_forwarding.h"

namespace korvel::project {

// The shell does not report drags yet, so there is nothing to forward; the page's own drop
// handling is untouched.
void forward_run_event(platform::ShellApp&, const platform::RunEvent&) {}

}  // namespace korvel::project
