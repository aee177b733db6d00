#include "preview/engine_answers.h"

#include "engine/korvel_native.h"
#include "platform/system/text.h"

namespace korvel::preview {

using nlohmann::json;

json take_json(char* engine_answer) {
  if (engine_answer == nullptr) return nullptr;
  std::string text(engine_answer);
  korvel_free_cstring(engine_answer);
  if (!platform::is_valid_utf8(text)) return nullptr;
  json value = json::parse(text, nullptr, false);
  return value.is_discarded() ? json(nullptr) : value;
}

std::string engine_text(const std::string& text) { return text.find('\0') == std::string::npos ? text : std::string(); }

platform::CallAnswer plugin_list_answer(json plugins, const std::optional<std::filesystem::path>& user_folder) {
  return platform::CallAnswer(
      json{{"plugins", std::move(plugins)}, {"userFolder", user_folder ? json(user_folder->string()) : json()}});
}

}  // namespace korvel::preview
