#include "platform/shell/shell_app.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

// Last: the X headers define macros (None, Bool, Status) that clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>

namespace korvel::platform {
namespace {

// Moves the real pointer and presses and releases the right button there, as a user would.
void right_click_at(GtkWidget* widget, int x, int y) {
  gint origin_x = 0, origin_y = 0;
  gdk_window_get_origin(gtk_widget_get_window(widget), &origin_x, &origin_y);
  GtkAllocation allocation;
  gtk_widget_get_allocation(widget, &allocation);
  Display* display = GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(widget));
  XTestFakeMotionEvent(display, -1, origin_x + allocation.x + x, origin_y + allocation.y + y, CurrentTime);
  XTestFakeButtonEvent(display, 3, True, CurrentTime);
  XTestFakeButtonEvent(display, 3, False, CurrentTime);
  XFlush(display);
}

TEST(ShellRightClickTest, ClicksOnTheTitleBarAndThePageReachTheMonitorsFirst) {
  ShellConfig config;
  config.application_id = "com.korvel.tests.rightclick" + std::to_string(::getpid());
  config.windows = {ShellWindowSpec{.label = "main", .page = "index.html", .title = "t", .width = 640, .height = 480}};
  config.serve_page = [](std::string_view) -> std::expected<PageAsset, std::string> {
    return PageAsset{"text/html", "<!doctype html><body></body>"};
  };
  auto created = ShellApp::create(config);
  ASSERT_TRUE(created.has_value()) << created.error();
  ShellApp& shell = **created;

  std::vector<WindowClick> seen;
  // Consumes clicks in the top band only, like the title-bar menu.
  shell.add_right_click_monitor([&seen](ShellApp&, const WindowClick& click) {
    seen.push_back(click);
    return click.y <= 48;
  });
  shell.on_run_event([](ShellApp& app, const RunEvent& event) {
    if (!std::holds_alternative<ReadyEvent>(event)) return;
    // Give the window time to be mapped, then click the title bar, then the page, then quit.
    g_timeout_add(
        600,
        [](gpointer data) -> gboolean {
          auto* target = static_cast<ShellApp*>(data);
          GtkWindow* window = target->native_window("main");
          if (window) right_click_at(gtk_window_get_titlebar(window), 100, 10);
          return G_SOURCE_REMOVE;
        },
        &app);
    g_timeout_add(
        1000,
        [](gpointer data) -> gboolean {
          auto* target = static_cast<ShellApp*>(data);
          if (WebKitWebView* view = target->web_view("main")) right_click_at(GTK_WIDGET(view), 100, 200);
          return G_SOURCE_REMOVE;
        },
        &app);
    g_timeout_add(
        1500,
        [](gpointer data) -> gboolean {
          static_cast<ShellApp*>(data)->quit();
          return G_SOURCE_REMOVE;
        },
        &app);
  });
  EXPECT_EQ(shell.run("shell_right_click_test", {}), 0);

  ASSERT_EQ(seen.size(), 2u) << "every right click reaches the monitors, the title bar's included";
  EXPECT_EQ(seen[0].window_label, "main");
  EXPECT_NEAR(seen[0].x, 100, 2);
  EXPECT_NEAR(seen[0].y, 10, 2);
  EXPECT_GT(seen[1].y, 48) << "the page click lies below the title bar";
  EXPECT_GT(seen[1].frame_height, seen[1].y);
}

}  // namespace
}  // namespace korvel::platform
