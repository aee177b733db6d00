/*
 * Adapts values between the page commands and the engine: blanks a text that holds a NUL, and
 * pairs a plug-in list with the user's folder.
 */
#include "preview/engine_answers.h"

namespace korvel::preview {

using nlohmann::json;

std::string engine_text(const std::string& text) { return text.find('\0') == std::string::npos ? text : std::string(); }

platform::CallAnswer plugin_list_answer(json plugins, const std::optional<std::filesystem::path>& user_folder) {
  return platform::CallAnswer(
      json{{"plugins", std::move(plugins)}, {"userFolder", user_folder ? json(user_folder->string()) : json()}});
}

}  // namespace korvel::preview
