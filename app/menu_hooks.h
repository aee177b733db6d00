#pragma once

#include <expected>
#include <string>
#include <vector>

#include "platform/shell/menu_bar.h"
#include "platform/shell/shell_app.h"

namespace korvel::app {

// The program's menu bar. The menus arrive with the editing commands; until then the bar is
// empty and the window shows none.
[[nodiscard]] std::vector<platform::MenuEntry> build_menu_bar();

// The route table for menu clicks (every menu item and the title-bar menu). No item is routed
// yet: a click does nothing.
void handle_menu_event(platform::ShellApp& shell, const std::string& id);

// Refills the recent-projects submenu of the File menu. Fails while the bar has no such menu.
[[nodiscard]] std::expected<void, std::string> refresh_recent_projects_submenu(platform::ShellApp& shell);

// Listeners of the three events the pages send the core: "plugin-menu-list",
// "panel-visibility-changed" and "workspace-layout-changed", registered in this order. They
// change nothing until the menus they update exist.
void register_page_event_listeners(platform::ShellApp& shell);

}  // namespace korvel::app
