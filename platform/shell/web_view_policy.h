#pragma once

#include <string>
#include <string_view>

typedef struct _WebKitWebView WebKitWebView;

namespace korvel::platform {

class WorkerPool;

// Keeps the program's page in its window. Only the program's own pages (under `origin`) load in
// the view; other http, https and mailto links open in the user's browser through a helper
// program run on `pool`, anything else is ignored. The view's context menu keeps what serves the
// page (copy, paste, spelling) but loses back, forward, stop and reload: reloading the editor
// page would throw away the open project's unsaved state. The view's own colour chooser never
// opens: colour inputs go to the program's colour panel. `pool` must outlive the view.
// Interface thread only.
void apply_web_view_policy(WebKitWebView* view, std::string origin, WorkerPool& pool);

// Whether a capture request of the page at `page_uri` is granted: only the program's own page
// (under `origin`), only sound (`audio`), never a camera or the screen (`picture`).
[[nodiscard]] bool capture_permitted(std::string_view page_uri, std::string_view origin, bool audio, bool picture);

}  // namespace korvel::platform
