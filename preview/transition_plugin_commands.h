#pragma once

#include <expected>
#include <string>

namespace korvel::platform {
class CallHandlerTable;
}

// The transition plug-in commands of the pages: `list_transition_plugins`,
// `validate_transition_plugin` and `transition_thumbnail`, each passing the engine's JSON through.
namespace korvel::preview {

// Sets the three handlers on the bridge.
[[nodiscard]] std::expected<void, std::string> register_transition_plugin_commands(platform::CallHandlerTable& table);

}  // namespace korvel::preview
