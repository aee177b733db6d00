/*
 * Assembles JavaScript source as text, with JSON serialisation turning settings and event names
 * into literals.
 */
#include "platform/shell/page_bridge_script.h"

#include <nlohmann/json.hpp>

namespace korvel::platform {

std::string page_bridge_script(const PageBridgeSettings& settings, std::string_view bundle) {
  nlohmann::json values = {
      {"origin", settings.origin},
      {"windowLabel", settings.window_label},
      {"mediaBaseUrl", settings.media_base_url},
      {"commandBaseUrl", settings.command_base_url},
      {"version", settings.version},
      {"automation", settings.automation},
  };
  std::string script = "(function (__KORVEL_SETTINGS__) {\n'use strict';\n";
  script += bundle;
  // The leading newline keeps a line comment ending the bundle from swallowing the closing brace
  // and call.
  script += "\n})(" + values.dump() + ");\n";
  return script;
}

std::string event_dispatch_script(const std::string& name, const std::string& payload_json) {
  // Without the bridge global the && short-circuits and nothing runs; the payload is pasted
  // unquoted, so it must already be valid JSON.
  return "window.__KORVEL_INTERNALS__&&window.__KORVEL_INTERNALS__.dispatchEvent(" + nlohmann::json(name).dump() + "," +
         payload_json + ");";
}

}  // namespace korvel::platform
