#pragma once

#include "platform/shell/command_call.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::platform {
class ShellApp;
}

// The system colour panel of the pages' colour inputs: one non-modal window, transient for the main
// window, holding the toolkit's colour chooser. A page opens it for one request id; every colour
// the user then picks goes to every window as "system-color-panel-change" {requestId, color}, until
// another request opens or another window of the program becomes active (the panel then hides and
// the request ends). The panel and its state live for the whole process; all panel work runs on
// the main thread.
namespace korvel::titles {

// sRGB components in 0..1.
struct PanelColor {
  double red = 1;
  double green = 1;
  double blue = 1;
  friend bool operator==(const PanelColor&, const PanelColor&) = default;
};

// A colour text as the pages send it: blanks around it and every leading "#" dropped, three digits
// written twice each; anything but six characters then is white, and a pair that is not a
// hexadecimal number is that component at full intensity. Never fails; any thread.
[[nodiscard]] PanelColor parse_hex_color(std::string_view text);

// "#rrggbb" in lower case: each component clamped to 0..1, times 255, rounded half away from zero.
// Nothing when a component is not a number. Any thread.
[[nodiscard]] std::optional<std::string> panel_hex(const PanelColor& color);

// Opens (or re-aims) the panel for `request_id` at `color`; the panel's own setting of the colour
// sends no event. Main thread only.
void open_system_color_panel(platform::ShellApp& shell, std::string_view color, std::string request_id);

// Sets the handler of `open_system_color_panel`: it queues the opening onto the main thread and
// answers at once.
[[nodiscard]] std::expected<void, std::string> register_system_color_panel_command(platform::CallHandlerTable& table);

// Only in automated runs: `diagnostics_color_panel_state` answers {visible, requestId, color,
// panelWindow, mainWindow} (X window ids, 0 when none), and `diagnostics_color_panel_pick` {color}
// changes the chooser's colour as the user's pick does, so the tests can stand in for a pointer on
// the colour plane.
[[nodiscard]] std::expected<void, std::string> register_system_color_panel_probe(platform::ShellApp& shell);

}  // namespace korvel::titles
