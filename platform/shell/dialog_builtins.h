#pragma once

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include <string>

typedef struct _WebKitURISchemeRequest WebKitURISchemeRequest;

namespace korvel::platform {

// Runs the shell's own "dialog" built-in `operation` over `parent`: "message" (title, message,
// okLabel, kind) answers null once closed; "open" and "save" (title, filters, defaultPath,
// multiple, directory) answer the chosen path, a list of paths for `multiple`, or null when
// cancelled. An unknown operation is answered 404. The dialogs do not block: the request is
// answered later, on the interface thread. Interface thread only.
void answer_dialog_builtin(WebKitURISchemeRequest* request, GtkWindow* parent, const std::string& operation,
                           const nlohmann::json& args, const std::string& origin);

}  // namespace korvel::platform
