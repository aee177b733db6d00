#pragma once

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include <string>

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace korvel::platform {

// The window a page's "window" built-in acts on.
struct BuiltinWindow {
  GtkWindow* window = nullptr;
  GtkWidget* header = nullptr;  // the client-side title bar
  GdkWindowState state = GdkWindowState(0);
};

// Runs the shell's own "window" built-in `operation` (title, is_fullscreen, is_maximized,
// set_fullscreen, internal_toggle_maximize, set_title_bar_style, start_dragging) on the calling
// window and answers the request; an unknown operation is answered 404. Interface thread only.
void answer_window_builtin(WebKitURISchemeRequest* request, const BuiltinWindow& window, const std::string& operation,
                           const nlohmann::json& args, const std::string& origin);

}  // namespace korvel::platform
