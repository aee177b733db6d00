#include "app/menu_hooks.h"

namespace korvel::app {

std::vector<platform::MenuEntry> build_menu_bar() { return {}; }

void handle_menu_event(platform::ShellApp&, const std::string&) {}

std::expected<void, std::string> refresh_recent_projects_submenu(platform::ShellApp& shell) {
  if (!shell.menu_bar().contains("file_menu")) return std::unexpected(std::string("application menu is not available"));
  if (!shell.menu_bar().contains("file_recent_projects")) {
    return std::unexpected(std::string("recent projects menu is not available"));
  }
  return std::unexpected(std::string("the recent-projects list is not kept yet"));
}

void register_page_event_listeners(platform::ShellApp& shell) {
  for (const char* name : {"plugin-menu-list", "panel-visibility-changed", "workspace-layout-changed"}) {
    shell.listen(name, [](platform::ShellApp&, const nlohmann::json&) {});
  }
}

}  // namespace korvel::app
