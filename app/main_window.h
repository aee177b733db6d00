#pragma once

#include "platform/shell/shell_app.h"

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace korvel::pages {
struct AppContext;
struct WindowSpec;
}  // namespace korvel::pages

namespace korvel::project {
struct ProjectFileState;
}

namespace korvel::app {

inline constexpr std::string_view kMainWindowLabel = "main";
// Height of the title-bar band, in logical points from the top of the window's frame.
inline constexpr double kTitlebarBandHeight = 48.0;
inline constexpr std::string_view kRevealProjectItemId = "reveal_project_in_finder";
inline constexpr std::string_view kRevealProjectItemLabel = "Reveal Project in File Manager";

// The shell's description of a configured window.
[[nodiscard]] platform::ShellWindowSpec shell_window_spec(const pages::WindowSpec& spec);

// Brings the main window to the front, building it again from the first configured window when
// it was closed. Never fails: a window that cannot be built simply does not appear. Main thread.
void show_or_create_main_window(platform::ShellApp& shell, const pages::AppContext& context);

// The command `set_editor_window_title`: "main window is not available" when the window is
// closed, "failed to set editor window title: {}" when the shell refuses.
[[nodiscard]] std::expected<void, std::string> set_editor_window_title(platform::ShellApp& shell,
                                                                       std::string_view title);

// Where the title-bar menu opens for a right click, relative to the window: only clicks in the
// top band of the frame (0 ≤ y ≤ 48, within the frame's width) open it.
[[nodiscard]] std::optional<std::pair<double, double>> titlebar_menu_position(const platform::WindowClick& click);

// Whether a project path can be shown in the file manager: not blank after trimming white space,
// no "://", absolute, and it exists.
[[nodiscard]] bool is_revealable_project_path(std::string_view path);

// Installs the title-bar right-click menu ("Reveal Project in File Manager", enabled while the
// open project file can be revealed). Main thread; once, at the Ready event.
[[nodiscard]] std::expected<void, std::string> install_titlebar_context_menu(platform::ShellApp& shell,
                                                                             project::ProjectFileState& project_file);

}  // namespace korvel::app
