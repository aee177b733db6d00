#include "app/shell_commands.h"

#include <fmt/format.h>

#include "app/app_state.h"
#include "app/main_window.h"

namespace korvel::app {

std::expected<std::string, std::string> text_argument(const platform::CommandRequest& request, const char* key) {
  auto refuse = [&](std::string_view reason) {
    return std::unexpected(fmt::format("invalid args `{}` for command `{}`: {}", key, request.name, reason));
  };
  const nlohmann::json* args = request.json();
  if (!args) return refuse("the call used a bytes payload where a value for the key was expected");
  if (!args->is_object() || !args->contains(key) || (*args)[key].is_null()) {
    return refuse(fmt::format("command {} missing required key {}", request.name, key));
  }
  const auto& value = (*args)[key];
  if (!value.is_string()) return refuse(fmt::format("invalid type: {}, expected a string", value.type_name()));
  return value.get<std::string>();
}

std::expected<void, std::string> register_shell_commands(platform::ShellApp& shell, AppProcessState& state) {
  using platform::CommandAnswer;
  using platform::CommandFailure;
  auto& table = shell.commands();
  auto set_title = table.register_command("set_editor_window_title", platform::CommandThread::interface,
                                          [&shell](const platform::CommandRequest& request) -> CommandAnswer {
                                            auto title = text_argument(request, "title");
                                            if (!title) return CommandFailure{title.error()};
                                            if (auto set = set_editor_window_title(shell, *title); !set)
                                              return CommandFailure{set.error()};
                                            return nlohmann::json(nullptr);
                                          });
  if (!set_title) return set_title;
  return table.register_command("take_pending_project_open_files", platform::CommandThread::interface,
                                [&state](const platform::CommandRequest&) -> CommandAnswer {
                                  return nlohmann::json(state.take_pending_project_open_files());
                                });
}

std::expected<void, std::string> register_diagnostics_commands(platform::ShellApp& shell) {
  return shell.commands().register_command(
      "diagnostics_echo", platform::CommandThread::background,
      [&shell](const platform::CommandRequest& request) -> platform::CommandAnswer {
        if (const platform::Bytes* bytes = request.bytes()) return *bytes;
        nlohmann::json headers = nlohmann::json::object();
        for (const auto& [name, value] : request.headers) {
          if (name.starts_with("x-")) headers[name] = value;
        }
        shell.emit("diagnostics-echo", *request.json());
        return nlohmann::json{{"args", *request.json()}, {"headers", headers}};
      });
}

}  // namespace korvel::app
