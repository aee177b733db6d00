#pragma once

#include <gtk/gtk.h>

#include <expected>
#include <string>

namespace korvel::platform {

// Placing a window on its monitor's work area. Interface thread only.

// Maximises a window. Without a window manager that can (a bare X server, as under Xvfb), the
// window is instead placed over its monitor's work area.
void maximize_on_work_area(GtkWindow* window);

// Centres a window on its monitor's work area; a maximised or full-screen window (`state`) stays
// where it is. Fails when there is no monitor.
[[nodiscard]] std::expected<void, std::string> center_on_work_area(GtkWindow* window, GdkWindowState state);

}  // namespace korvel::platform
