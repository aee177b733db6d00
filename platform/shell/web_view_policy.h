#pragma once

#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace korvel::platform {

class WorkerPool;

// Keeps the program's page in its window. Only the program's own pages (under `origin`) load in
// the view; other http, https and mailto links open in the user's browser through a helper
// program run on `pool`, anything else is ignored. The view's context menu keeps what serves the
// page (copy, paste, spelling) but loses back, forward, stop and reload: reloading the editor
// page would throw away the open project's unsaved state. `pool` must outlive the view.
// Interface thread only.
void apply_web_view_policy(WebKitWebView* view, std::string origin, WorkerPool& pool);

}  // namespace korvel::platform
