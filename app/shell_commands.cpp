/*
 * Answers the shell's own commands from the window, the process state, the frame decoder and the
 * render service's state. Ordinary commands go through the command bridge, which decodes the
 * arguments before a handler runs; the diagnostics pair registers straight on the shell's registry
 * and reads the raw request itself. The handlers keep references to the shell and the process
 * state, so both must outlive the registrations.
 */
#include "app/shell_commands.h"

#include "app/app_state.h"
#include "app/bridge/event_table.h"
#include "app/main_window.h"
#include "preview/native_video_decoder.h"
#include "project/render_service.h"

#include <fmt/format.h>

namespace korvel::app {

std::expected<std::string, std::string> text_argument(const platform::CommandRequest& request, const char* key) {
  // A one-argument spec built on the spot lets the bridge's decoder do the work, so the refusal
  // texts match those of the table's commands. The spec views this local, which therefore has to
  // live until the decoding is done.
  const ArgumentSpec argument{key, ArgumentKind::text};
  const CommandSpec spec{request.name, "", std::span(&argument, 1), CommandRuns::interface, injected::none};
  auto call = decode_command_call(spec, request, nullptr, nullptr);
  if (!call) return std::unexpected(std::move(call.error()));
  return call->text(key);
}

std::expected<void, std::string> register_shell_commands(CommandBridge& bridge, platform::ShellApp& shell,
                                                         AppProcessState& state) {
  using Answer = std::expected<BridgeAnswer, std::string>;
  auto set_title = bridge.set_handler("set_editor_window_title", [&shell](const CommandCall& call) -> Answer {
    if (auto set = set_editor_window_title(shell, call.text("title")); !set) return std::unexpected(set.error());
    return nlohmann::json(nullptr);
  });
  // The first refusal ends the registration and is handed to the caller; handlers set before it
  // stay set.
  if (!set_title) return set_title;
  auto take = bridge.set_handler("take_pending_project_open_files", [&state](const CommandCall&) -> Answer {
    return nlohmann::json(state.take_pending_project_open_files());
  });
  if (!take) return take;
  auto status = bridge.set_handler("media_engine_status", [](const CommandCall&) -> Answer {
    return project::media_engine_status(preview::native_video_decoder_capabilities());
  });
  if (!status) return status;
  // A bridge built without managed states passes null here, which ends in the "not managed"
  // message and not in a crash.
  return bridge.set_handler("local_service_token", [](const CommandCall& call) -> Answer {
    return local_service_token_answer(call.states() ? call.states()->find<project::RenderServiceState>() : nullptr);
  });
}

std::expected<nlohmann::json, std::string> local_service_token_answer(project::RenderServiceState* state) {
  if (!state) return std::unexpected(std::string("the local service is not managed by this editor"));
  {
    // The lock covers the check of the flag alone; the block ends before the token file is read,
    // so file access does not hold up other users of the state.
    std::lock_guard lock(state->mutex);
    if (!state->trusted) {
      return std::unexpected(std::string("the program on the local service's address is not this user's service"));
    }
  }
  auto token = project::read_service_token(project::service_token_path());
  if (!token) return std::unexpected(token.error());
  return nlohmann::json{{"token", *token}};
}

std::expected<void, std::string> register_diagnostics_commands(platform::ShellApp& shell) {
  auto echo =
      shell.commands().register_command("diagnostics_echo", platform::CommandThread::background,
                                        [&shell](const platform::CommandRequest& request) -> platform::CommandAnswer {
                                          // Bytes leave here, so the dereferences of
                                          // `request.json()` below are reached only with a JSON
                                          // payload.
                                          if (const platform::Bytes* bytes = request.bytes()) return *bytes;
                                          nlohmann::json headers = nlohmann::json::object();
                                          for (const auto& [name, value] : request.headers) {
                                            // The comparison is case-sensitive: "x-width" is
                                            // echoed, "X-Width" would be left out.
                                            if (name.starts_with("x-")) headers[name] = value;
                                          }
                                          shell.emit(std::string(events::diagnostics_echo), *request.json());
                                          return nlohmann::json{{"args", *request.json()}, {"headers", headers}};
                                        });
  if (!echo) return echo;
  return shell.commands().register_command("diagnostics_frame_echo", platform::CommandThread::background,
                                           [](const platform::CommandRequest& request) -> platform::CommandAnswer {
                                             // A request that fails the header or size checks is
                                             // answered with their message, before any frame is
                                             // picked by index.
                                             auto frame = decode_effect_plugin_frame_request(request);
                                             if (!frame) return platform::CommandFailure{frame.error()};
                                             return plugin_frame_reply(frame->params, frame->frame(frame->frame_index));
                                           });
}

}  // namespace korvel::app
