#pragma once

#include "platform/shell/command_call.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

// Passing the pages' arguments to the engine's plug-in functions and their JSON answers back.
namespace korvel::preview {

// A text argument for the engine: one that holds a NUL character reaches it as the empty text.
[[nodiscard]] std::string engine_text(const std::string& text);

// The answer of a plug-in list command: the engine's list and the user's plug-in folder (null
// when there is none).
[[nodiscard]] platform::CallAnswer plugin_list_answer(nlohmann::json plugins,
                                                      const std::optional<std::filesystem::path>& user_folder);

}  // namespace korvel::preview
