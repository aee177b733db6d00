#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace korvel::platform {
class CallHandlerTable;
}

namespace korvel::project {

// The path a "show in file manager" request may use: trimmed of surrounding white space, not a
// URL, absolute, and naming something that exists (a folder as well as a file). Otherwise the
// message the user sees.
[[nodiscard]] std::expected<std::string, std::string> validated_reveal_path(std::string_view path);

// Shows the file or folder selected in the desktop's file manager (the FileManager1 service on
// the session bus, else the folder that holds it opened with the default application). Returns
// at once; the file manager's own result is not waited for.
[[nodiscard]] std::expected<void, std::string> reveal_path_in_finder(std::string_view path);

// Registers the commands that reach the user's files: `reveal_in_finder` {path}, the SRT, image and
// export-folder commands, and the AI Gen library commands.
[[nodiscard]] std::expected<void, std::string> register_reveal_command(platform::CallHandlerTable& table);

}  // namespace korvel::project
