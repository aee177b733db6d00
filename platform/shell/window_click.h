#pragma once

#include "platform/shell/shell_app.h"

#include <gtk/gtk.h>

#include <optional>
#include <string>

namespace korvel::platform {

// Where a mouse press landed on a shell window: in logical points from the top-left corner of the
// window's visible frame, which starts at the title bar `header` when it shows, else at `content`;
// the frame's size with it. Nothing when the press is not on `window`. Interface thread only.
[[nodiscard]] std::optional<WindowClick> click_on_window_frame(const GdkEventButton& press, const std::string& label,
                                                               GtkWindow* window, GtkWidget* header,
                                                               GtkWidget* content);

}  // namespace korvel::platform
