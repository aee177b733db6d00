#pragma once

#include <cstdint>
#include <string>

namespace korvel::platform {

// What the page globals are told when the script is injected into a window's page.
struct PageBridgeSettings {
  std::string origin;          // "korvel://localhost": commands, events and built-ins go here
  std::string window_label;    // "main"
  std::string media_base_url;  // "http://127.0.0.1:<port>/media/<secret>" (file URLs for <video>/<audio>)
  std::string command_base_url;  // "http://127.0.0.1:<port>/ipc/<secret>/" (commands with a raw byte body)
  std::string version;         // the program's version text
  bool automation = false;     // started for WebDriver
};

// The script that defines the two page globals, run at document start in the top frame:
//   window.__KORVEL_INTERNALS__  the internal bridge: invoke, builtin, listen, emit, convertFileSrc,
//                                 and dispatchEvent (called by the core to deliver events);
//   window.__KORVEL__            the public face: core, event, window, dialog.
[[nodiscard]] std::string page_bridge_script(const PageBridgeSettings& settings);

// The script the core evaluates in a page to deliver one event (payload as JSON text).
[[nodiscard]] std::string event_dispatch_script(const std::string& name, const std::string& payload_json);

}  // namespace korvel::platform
