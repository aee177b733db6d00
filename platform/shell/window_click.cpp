/*
 * Turns a GTK button press into a WindowClick by taking the toplevel's origin and the visible
 * frame's offset away from the press's root coordinates.
 */
#include "platform/shell/window_click.h"

namespace korvel::platform {

std::optional<WindowClick> click_on_window_frame(const GdkEventButton& press, const std::string& label,
                                                 GtkWindow* window, GtkWidget* header, GtkWidget* content) {
  if (!press.window) return std::nullopt;
  GdkWindow* toplevel = gdk_window_get_toplevel(press.window);
  // A window not yet realised has no GdkWindow, so it does not match either.
  if (gtk_widget_get_window(GTK_WIDGET(window)) != toplevel) return std::nullopt;
  // Pointer position in the toplevel's coordinates, then relative to the visible frame.
  gint origin_x = 0, origin_y = 0;
  gdk_window_get_origin(toplevel, &origin_x, &origin_y);
  GtkWidget* top = gtk_widget_get_visible(header) ? header : content;
  gint frame_x = 0, frame_y = 0;
  gtk_widget_translate_coordinates(top, GTK_WIDGET(window), 0, 0, &frame_x, &frame_y);
  WindowClick click;
  click.window_label = label;
  // With a press at root x 500, a toplevel origin of 300 and a frame offset of 20, x is 180.
  click.x = press.x_root - origin_x - frame_x;
  click.y = press.y_root - origin_y - frame_y;
  click.frame_width = gtk_widget_get_allocated_width(content);
  click.frame_height =
      gtk_widget_get_allocated_height(content) + (top == header ? gtk_widget_get_allocated_height(header) : 0);
  return click;
}

}  // namespace korvel::platform
