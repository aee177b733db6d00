#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <string>

namespace korvel::platform {
class CallHandlerTable;
}

// The transition plug-in commands of the pages: `list_transition_plugins`,
// `validate_transition_plugin` and `transition_thumbnail`, each passing the engine's JSON through.
namespace korvel::preview {

// One JSON result of the engine as a value (released at once); null for a NULL pointer or text
// that does not parse.
[[nodiscard]] nlohmann::json take_json(char* engine_text);

// Sets the three handlers on the bridge.
[[nodiscard]] std::expected<void, std::string> register_transition_plugin_commands(platform::CallHandlerTable& table);

}  // namespace korvel::preview
