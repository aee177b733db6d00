#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvel::platform {

// What the page globals are told when the script is injected into a window's page.
struct PageBridgeSettings {
  std::string origin;            // "korvel://localhost": commands, events and built-ins go here
  std::string window_label;      // "main"
  std::string media_base_url;    // "http://127.0.0.1:<port>/media/<secret>" (file URLs for <video>/<audio>)
  std::string command_base_url;  // "http://127.0.0.1:<port>/ipc/<secret>/" (commands with a raw byte body)
  std::string version;           // the program's version text
  bool automation = false;       // started for WebDriver
};

// Where the page scheme serves the built page bridge script: one self-contained function that
// reads its settings from a free variable `__KORVEL_SETTINGS__` and defines the two page globals:
//   window.__KORVEL_INTERNALS__  the internal bridge: invoke, builtin, listen, emit, convertFileSrc,
//                                 and dispatchEvent (called by the core to deliver events);
//   window.__KORVEL__            the public face: core, event, window, dialog.
inline constexpr std::string_view kPageBridgeScriptPath = "/page-bridge.js";

// The script to run at document start in the top frame: `bundle` (the script served at
// kPageBridgeScriptPath) in strict mode inside a function whose `__KORVEL_SETTINGS__` parameter
// carries `settings`.
[[nodiscard]] std::string page_bridge_script(const PageBridgeSettings& settings, std::string_view bundle);

// The script the core evaluates in a page to deliver one event (payload as JSON text).
[[nodiscard]] std::string event_dispatch_script(const std::string& name, const std::string& payload_json);

}  // namespace korvel::platform
