#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/shell/shell_app.h"

namespace korvel::app {

struct AppProcessState;

// Registers the window shell's own commands on the shell's command table:
// `set_editor_window_title` {title} and `take_pending_project_open_files` (both interface thread).
[[nodiscard]] std::expected<void, std::string> register_shell_commands(platform::ShellApp& shell,
                                                                       AppProcessState& state);

// Registers `diagnostics_echo` (background): JSON arguments come back as {args, headers} with the
// request's x- headers, and the event "diagnostics-echo" carries the arguments to every window;
// raw bytes come back unchanged. Only for automated runs (--automation).
[[nodiscard]] std::expected<void, std::string> register_diagnostics_commands(platform::ShellApp& shell);

// Reads the required text argument `key` of `command`; the message names both and the reason.
[[nodiscard]] std::expected<std::string, std::string> text_argument(const platform::CommandRequest& request,
                                                                    const char* key);

}  // namespace korvel::app
