/*
 * Moves and sizes windows within a monitor's work area, the part that panels and docks leave free.
 * Both public functions get the monitor from monitor_of and add the area's own x and y, since a
 * second monitor's area need not start at 0.
 */
#include "platform/shell/window_placement.h"

#include <gdk/gdkx.h>

#include <algorithm>

namespace korvel::platform {
namespace {

// The monitor the window shows on; the primary one, then the first, before it is realised.
GdkMonitor* monitor_of(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  GdkMonitor* monitor =
      native ? gdk_display_get_monitor_at_window(display, native) : gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  return monitor;
}

}  // namespace

void maximize_on_work_area(GtkWindow* window) {
  gtk_window_maximize(window);
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
  // The fallback below is for X11 only, and only when the window manager does not announce
  // maximising; otherwise the request above is enough.
  if (!GDK_IS_X11_SCREEN(screen)) return;
  if (gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_VERT"))) {
    return;
  }
  GdkMonitor* monitor = monitor_of(window);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  // The size asked for excludes our own title bar, which must fit in the work area as well.
  gint title_height = 0;
  if (GtkWidget* bar = gtk_window_get_titlebar(window); bar && gtk_widget_get_visible(bar)) {
    gtk_widget_get_preferred_height(bar, nullptr, &title_height);
  }
  gtk_window_move(window, area.x, area.y);
  // An area 1080 high with a title bar of 40 gives 1040. GTK refuses sizes below 1, hence the
  // lower bound.
  gtk_window_resize(window, area.width, std::max(1, area.height - title_height));
}

std::expected<void, std::string> center_on_work_area(GtkWindow* window, GdkWindowState state) {
  if (gtk_window_is_maximized(window) || (state & GDK_WINDOW_STATE_FULLSCREEN)) return {};
  GdkMonitor* monitor = monitor_of(window);
  if (!monitor) return std::unexpected(std::string("no monitor to centre on"));
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  gint width = 0, height = 0;
  gtk_window_get_size(window, &width, &height);
  // An area 1920 wide starting at x 1920 puts a window 1200 wide at 1920 + 360 = 2280. A window
  // larger than the area would get a negative offset; 0 keeps its top-left corner inside.
  gtk_window_move(window, area.x + std::max(0, (area.width - width) / 2),
                  area.y + std::max(0, (area.height - height) / 2));
  return {};
}

}  // namespace korvel::platform
