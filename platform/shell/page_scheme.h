#pragma once

#include "platform/shell/command_registry.h"
#include "platform/shell/shell_app.h"
#include "platform/shell/window_builtins.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace korvel::platform {

// What the page scheme needs of the shell. Owned by the shell; outlives its web context.
struct PageSchemeHost {
  std::string origin;                   // "korvel://localhost"
  const ShellConfig* config = nullptr;  // serve_page and check_builtin
  CommandRegistry* commands = nullptr;
  // The label of the window showing `view`; empty when it is none of ours.
  std::function<std::string(WebKitWebView* view)> window_label;
  // The window a built-in acts on; nothing when it is gone.
  std::function<std::optional<BuiltinWindow>(std::string_view label)> builtin_window;
  // An event a page sent, for every page and the program's listeners.
  std::function<void(const std::string& name, const nlohmann::json& payload)> page_event;
};

// Answers one request of the page scheme, each with exactly one answer:
//   POST /ipc/<name>                 a named command (JSON or raw body), run from the main loop;
//   POST /event/<name>               an event a page sends (JSON payload), answered null;
//   POST /builtin/<module>/<operation>  the shell's own "window" and "dialog" built-ins, when
//                                    `check_builtin` allows them for the calling window;
//   anything else                    a page, script or style sheet from `serve_page` (404 when missing).
// Calls need POST and, when they carry an Origin header, the page origin. Names are
// percent-decoded. Interface thread only.
void answer_page_scheme_request(WebKitURISchemeRequest* request, const PageSchemeHost& host);

}  // namespace korvel::platform
