#include "preview/transition_plugin_commands.h"

#include "engine/korvel_native.h"
#include "engine/transition_entries.h"
#include "platform/shell/command_call.h"
#include "platform/system/text.h"
#include "preview/effect_plugins.h"

#include <string_view>

namespace korvel::preview {
namespace {

using nlohmann::json;
using platform::CallAnswer;
using platform::CommandCall;

// A text argument for the engine: one that holds a NUL character reaches it as the empty text.
std::string engine_text(const std::string& text) { return text.find('\0') == std::string::npos ? text : std::string(); }

}  // namespace

json take_json(char* engine_text) {
  if (engine_text == nullptr) return nullptr;
  std::string text(engine_text);
  korvel_free_cstring(engine_text);
  if (!platform::is_valid_utf8(text)) return nullptr;
  json value = json::parse(text, nullptr, false);
  return value.is_discarded() ? json(nullptr) : value;
}

std::expected<void, std::string> register_transition_plugin_commands(platform::CallHandlerTable& table) {
  auto list = [](const CommandCall& call) -> std::expected<CallAnswer, std::string> {
    json plugins = take_json(korvel_transitions_list_json(call.optional_flag("reload").value_or(false) ? 1 : 0));
    const auto user = user_transitions_folder();
    return CallAnswer(json{{"plugins", std::move(plugins)}, {"userFolder", user ? json(user->string()) : json()}});
  };
  auto validate = [](const CommandCall& call) -> std::expected<CallAnswer, std::string> {
    return CallAnswer(take_json(korvel_transitions_validate_json(engine_text(call.text("folder")).c_str())));
  };
  // The bridge runs this one on its worker pool.
  auto thumbnail = [](const CommandCall& call) -> std::expected<CallAnswer, std::string> {
    return CallAnswer(take_json(korvel_transitions_thumbnail_json(
        engine_text(call.text("pluginId")).c_str(), call.optional_signed_count("frames").value_or(12),
        call.optional_signed_count("width").value_or(160), call.optional_signed_count("height").value_or(90))));
  };
  if (auto done = table.set_handler("list_transition_plugins", list); !done) return done;
  if (auto done = table.set_handler("validate_transition_plugin", validate); !done) return done;
  return table.set_handler("transition_thumbnail", thumbnail);
}

}  // namespace korvel::preview
