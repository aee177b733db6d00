/*
 * Turns configured window data into shell windows, brings the main window forward, sets its title
 * and opens a menu on its title band. Apart from the conversion, the functions look the window up
 * by `kMainWindowLabel`, so it need not exist when they are called. The right-click monitor joins
 * two checks defined here: the click position decides whether a menu opens, and the project path
 * decides whether its item is enabled.
 */
#include "app/main_window.h"

#include "pages/app_context.h"
#include "platform/system/text.h"
#include "project/project_file_state.h"

#include <fmt/format.h>

#include <filesystem>

namespace korvel::app {

platform::ShellWindowSpec shell_window_spec(const pages::WindowSpec& spec) {
  platform::ShellWindowSpec shell;
  shell.label = spec.label;
  shell.page = spec.page;
  shell.title = spec.title;
  shell.width = spec.inner_size.width;
  shell.height = spec.inner_size.height;
  shell.min_width = spec.min_inner_size.width;
  shell.min_height = spec.min_inner_size.height;
  shell.maximized = spec.maximized;
  shell.visible = spec.visible;
  shell.resizable = spec.resizable;
  shell.title_hidden = spec.hidden_title;
  shell.create_at_start = spec.create_at_start;
  // Ties the menu bar to the label, so windows with another label get none.
  shell.menu_bar = spec.label == kMainWindowLabel;
  return shell;
}

void show_or_create_main_window(platform::ShellApp& shell, const pages::AppContext& context) {
  if (platform::ShellApp::on_main_thread()) shell.activate();
  if (shell.has_window(kMainWindowLabel)) {
    (void)shell.center_window(kMainWindowLabel);
    (void)shell.show_window(kMainWindowLabel);
    (void)shell.unminimize_window(kMainWindowLabel);
    (void)shell.focus_window(kMainWindowLabel);
  } else {
    // `front()` needs at least one configured window; with none, the call ends without building
    // anything.
    if (context.settings.windows.empty()) return;
    platform::ShellWindowSpec spec = shell_window_spec(context.settings.windows.front());
    if (!shell.create_window(spec)) return;
    (void)shell.center_window(spec.label);
    (void)shell.show_window(spec.label);
    (void)shell.focus_window(spec.label);
  }
  if (platform::ShellApp::on_main_thread()) shell.activate();
}

std::expected<void, std::string> set_editor_window_title(platform::ShellApp& shell, std::string_view title) {
  if (!shell.has_window(kMainWindowLabel)) return std::unexpected(std::string("main window is not available"));
  if (auto set = shell.set_window_title(kMainWindowLabel, title); !set) {
    return std::unexpected(fmt::format("failed to set editor window title: {}", set.error()));
  }
  return {};
}

std::optional<std::pair<double, double>> titlebar_menu_position(const platform::WindowClick& click) {
  // All edges count as inside: a click at x 10, y 48 gives {10, 48}, while y 48.5 gives nullopt.
  bool inside = click.x >= 0 && click.x <= click.frame_width && click.y >= 0 && click.y <= kTitlebarBandHeight;
  if (!inside) return std::nullopt;
  return std::pair{click.x, click.y};
}

bool is_revealable_project_path(std::string_view path) {
  if (platform::trim_ascii(path).empty()) return false;
  if (path.find("://") != std::string_view::npos) return false;
  std::filesystem::path native(path);
  std::error_code error;
  // With an `error_code`, a failed lookup counts as absent instead of throwing.
  return native.is_absolute() && std::filesystem::exists(native, error);
}

std::expected<void, std::string> install_titlebar_context_menu(platform::ShellApp& shell,
                                                               project::ProjectFileState& project_file) {
  // The monitor keeps a reference, so `project_file` must outlive it.
  shell.add_right_click_monitor([&project_file](platform::ShellApp& app, const platform::WindowClick& click) {
    if (click.window_label != kMainWindowLabel) return false;
    if (!titlebar_menu_position(click)) return false;
    bool enabled = false;
    {
      // The lock covers reading the path and testing it on disk, and is released before the menu
      // opens.
      std::lock_guard lock(project_file.mutex);
      enabled = project_file.path && is_revealable_project_path(project_file.path->string());
    }
    auto item =
        platform::MenuEntry::item(std::string(kRevealProjectItemId), std::string(kRevealProjectItemLabel), "", enabled);
    // A menu that cannot be built leaves the click to the page.
    return app.popup_menu(kMainWindowLabel, {item}).has_value();
  });
  return {};
}

}  // namespace korvel::app
