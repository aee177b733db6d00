#pragma once

#include "app/bridge/command_bridge.h"
#include "platform/shell/shell_app.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <string>

namespace korvel::app {

struct AppProcessState;
}  // namespace korvel::app

namespace korvel::project {
struct RenderServiceState;
}  // namespace korvel::project

namespace korvel::app {

// Sets the handlers the shell owns on the command bridge: `set_editor_window_title` {title},
// `take_pending_project_open_files`, `media_engine_status` (the render service's report around
// the frame decoder's capability record) and `local_service_token` (below).
[[nodiscard]] std::expected<void, std::string> register_shell_commands(CommandBridge& bridge, platform::ShellApp& shell,
                                                                       AppProcessState& state);

// Registers `diagnostics_echo` (background): JSON arguments come back as {args, headers} with the
// request's x- headers, and the event "diagnostics-echo" carries the arguments to every window;
// raw bytes come back unchanged. Also `diagnostics_frame_echo` (background): a raw-frame request
// with the headers of `run_effect_plugin_frame`, checked the same way, answered with the frame at
// "x-frame-index" in the frame reply layout. Only for automated runs (--automation).
[[nodiscard]] std::expected<void, std::string> register_diagnostics_commands(platform::ShellApp& shell);

// The answer of `local_service_token`: {"token": <the local service's secret>} while the service
// on its address is this user's (`state` trusted) and the token file can be trusted; else a message.
// The secret goes to this process's own pages only, never to a log.
[[nodiscard]] std::expected<nlohmann::json, std::string> local_service_token_answer(project::RenderServiceState* state);

// Reads the required text argument `key` of `command`; the message names both and the reason.
[[nodiscard]] std::expected<std::string, std::string> text_argument(const platform::CommandRequest& request,
                                                                    const char* key);

}  // namespace korvel::app
