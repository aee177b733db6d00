/*
 * Maps the name of a window operation to GTK calls and answers the page's request: JSON for a
 * result, text with status 400 or 404 for a refusal. The arguments are read first, so unreadable
 * ones are refused whatever the operation. Each branch returns once it has answered, and only an
 * unmatched name reaches the 404 at the end.
 */
#include "platform/shell/window_builtins.h"

#include "platform/shell/builtin_arguments.h"
#include "platform/shell/scheme_request.h"
#include "platform/shell/window_placement.h"

#include <fmt/format.h>

namespace korvel::platform {

void answer_window_builtin(WebKitURISchemeRequest* request, const BuiltinWindow& window, const std::string& operation,
                           const nlohmann::json& args, const std::string& origin) {
  auto options = BuiltinArguments::read(args, "window." + operation);
  if (!options) return finish_text(request, 400, options.error(), origin);
  if (operation == "title") {
    const char* title = gtk_window_get_title(window.window);
    // GTK gives null for a window without a title; the page gets an empty string.
    return finish_json(request, title ? title : "", origin);
  }
  if (operation == "is_fullscreen") {
    // GTK 3 has no getter for full screen, so this relies on the state the caller passes in.
    return finish_json(request, (window.state & GDK_WINDOW_STATE_FULLSCREEN) != 0, origin);
  }
  if (operation == "is_maximized") {
    return finish_json(request, gtk_window_is_maximized(window.window) != FALSE, origin);
  }
  if (operation == "set_fullscreen") {
    // GTK only asks the window manager for the change, so the null answer can go out before the
    // window has switched.
    auto value = options->flag("value");
    if (!value) return finish_text(request, 400, value.error(), origin);
    if (*value)
      gtk_window_fullscreen(window.window);
    else
      gtk_window_unfullscreen(window.window);
    return finish_json(request, nullptr, origin);
  }
  if (operation == "internal_toggle_maximize") {
    if (gtk_window_is_maximized(window.window))
      gtk_window_unmaximize(window.window);
    else
      maximize_on_work_area(window.window);
    return finish_json(request, nullptr, origin);
  }
  if (operation == "set_title_bar_style") {
    auto read = options->text("style");
    if (!read) return finish_text(request, 400, read.error(), origin);
    const std::string& style = *read;
    // "visible" and "transparent" act alike here, both showing the header; only "overlay" hides
    // it.
    if (style != "visible" && style != "transparent" && style != "overlay") {
      return finish_text(request, 400, fmt::format("unknown title-bar style \"{}\"", style), origin);
    }
    // In the overlay style the page reaches the top edge and drags the window itself.
    gtk_widget_set_visible(window.header, style != "overlay");
    return finish_json(request, nullptr, origin);
  }
  if (operation == "start_dragging") {
    // The request brings no press position, so the pointer is asked for its current one, in the
    // root coordinates that the move drag expects.
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window.window));
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    gint x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(window.window, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
    return finish_json(request, nullptr, origin);
  }
  finish_text(request, 404, fmt::format("window.{} is not available", operation), origin);
}

}  // namespace korvel::platform
