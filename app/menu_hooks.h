#pragma once

#include "platform/shell/menu_bar.h"
#include "platform/shell/shell_app.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::project {
struct ProjectFileState;
}

namespace korvel::app {

// ---- Labels --------------------------------------------------------------------------------

// The first `max_chars` characters (Unicode scalar values) of `text` followed by "..." when it is
// longer; otherwise `text` unchanged. Invalid UTF-8 is read with U+FFFD in place of bad bytes.
[[nodiscard]] std::string truncate_label(std::string_view text, std::size_t max_chars);

// ---- Recent-projects submenu ---------------------------------------------------------------

inline constexpr std::size_t kRecentProjectLabelChars = 96;

// "Trip.kvcut — /Users/me/Movies": the file name, an em dash and the folder (the name alone when
// the path has no folder), cut to 96 characters.
[[nodiscard]] std::string recent_project_label(std::string_view path);

// The entries of the File menu's "最近使用專案" submenu for a list of paths: one item
// "recent_project_{i}" a path, a separator and "清除最近使用專案"; or only the disabled
// "尚無最近使用專案" placeholder when the list is empty.
[[nodiscard]] std::vector<platform::MenuEntry> populate_recent_projects_submenu(const std::vector<std::string>& paths);

// The submenu "file_recent_projects" as the menu bar is built: it holds the placeholder until
// the first refresh (at the Ready event) fills it.
[[nodiscard]] platform::MenuEntry build_recent_projects_submenu();

// Where the menu reads and writes the recent-projects list. The program's store is the
// recent-projects file of the configuration folder; tests pass their own.
struct RecentProjectsStore {
  std::function<std::expected<std::vector<std::string>, std::string>()> read;
  // Writes the list as given; writing also rebuilds the submenu in the program.
  std::function<std::expected<void, std::string>(const std::vector<std::string>&)> write;
};

// Refills "file_recent_projects" inside "file_menu" from the list. Fails with "application menu
// is not available", "File menu is not available", "recent projects menu is not available" or
// the list's own read message (the submenu is then left empty).
[[nodiscard]] std::expected<void, std::string> refresh_recent_projects_submenu(platform::MenuBar& bar,
                                                                               const RecentProjectsStore& store);
// The same with the program's menu bar and recent-projects file. Main thread.
[[nodiscard]] std::expected<void, std::string> refresh_recent_projects_submenu(platform::ShellApp& shell);

// ---- Plug-in submenu -----------------------------------------------------------------------

// One plug-in the page offers for the selected clip: the id "plugin-menu-apply" carries back,
// the label shown, and the group (a submenu name; empty: no group).
struct PluginMenuEntry {
  std::string id;
  std::string label;
  std::string group;
  friend bool operator==(const PluginMenuEntry&, const PluginMenuEntry&) = default;
};

struct PluginMenuList {
  std::uint64_t seq = 0;
  std::vector<PluginMenuEntry> entries;
};

inline constexpr std::size_t kPluginLabelChars = 60;
inline constexpr std::size_t kFixedPluginItems = 3;  // plugins_open, plugins_all, plugins_manage

// Reads a "plugin-menu-list" payload: {seq, entries} (other keys ignored) or a bare array of
// entries (sequence 0). An entry is an array of texts: id and label, optionally the group
// (texts past the third are ignored); arrays with fewer than two texts are dropped. Anything
// else is no list.
[[nodiscard]] std::optional<PluginMenuList> parse_plugin_menu_payload(const nlohmann::json& payload);

// The distinct groups in the order they first occur (the empty group counts as one).
[[nodiscard]] std::vector<std::string> plugin_menu_groups(const std::vector<PluginMenuEntry>& entries);

// What follows the three fixed items of "plugins_menu": a separator, then the disabled
// "（還沒有安裝外掛）" placeholder, or the disabled heading and the entries by group: ungrouped
// ones directly (label after an ideographic space), grouped ones in a submenu "plugin_group_{G}"
// labelled "G（n）". Item "plugin_apply_{i}" stands for entry i; labels are cut to 60 characters.
[[nodiscard]] std::vector<platform::MenuEntry> plugin_submenu_entries(const std::vector<PluginMenuEntry>& entries);

// The plug-in lists the page sends and the one the menu shows. Lists may arrive on any thread;
// the newest accepted one waits here until the main thread applies it, so a burst of lists
// collapses into one rebuild. Sequence numbers only move forward (an equal one is applied
// again). Each member takes one lock of its own and never two at once.
class PluginMenuState {
 public:
  // Keeps `list` as the one to apply unless it is older than the list waiting or the list
  // applied last. Answers whether it was kept (the caller then schedules `take_for_apply`).
  bool offer(PluginMenuList list);
  // Main thread: takes the waiting list; nothing when none waits or it has become older than
  // the list applied last. A list taken here counts as applied.
  [[nodiscard]] std::optional<PluginMenuList> take_for_apply();
  [[nodiscard]] std::uint64_t last_applied_seq() const noexcept { return last_applied_seq_.load(); }

  // The entries the submenu shows now; "plugin_apply_{i}" is entry i.
  void set_shown_entries(std::vector<PluginMenuEntry> entries);
  // The id of shown entry `index`, or nothing past the end.
  [[nodiscard]] std::optional<std::string> shown_entry_id(std::uint64_t index) const;

 private:
  mutable std::mutex pending_mutex_;
  std::optional<PluginMenuList> pending_;
  std::atomic<std::uint64_t> last_applied_seq_{0};
  mutable std::mutex shown_mutex_;
  std::vector<PluginMenuEntry> shown_;
};

// The program's one plug-in menu state.
[[nodiscard]] PluginMenuState& plugin_menu_state();

// Rebuilds "plugins_menu" behind its three fixed items from the entries. Fails with "application
// menu is not available", "plugins menu is not available" or the menu's own message, changing
// nothing; on success the entries become the state's shown entries.
[[nodiscard]] std::expected<void, std::string> refresh_plugins_menu(platform::MenuBar& bar, PluginMenuState& state,
                                                                    const std::vector<PluginMenuEntry>& entries);

// Applies the waiting plug-in list, if any, to the bar. Main thread.
void apply_pending_plugin_menu(platform::MenuBar& bar, PluginMenuState& state);

// The check item of a page panel id ("timeline-panel" → "window_toggle_timeline_panel").
[[nodiscard]] std::optional<std::string_view> panel_check_item(std::string_view panel_id);

// "panel-visibility-changed" [panel id, visible]: sets that panel's check mark. Other payloads
// and unknown panels change nothing.
void apply_panel_visibility(platform::MenuBar& bar, const nlohmann::json& payload);
// "workspace-layout-changed" "<layout id>": marks the matching layout item and clears the other
// two; an id of none of them (a user's own layout) clears all three. Other payloads: nothing.
void apply_workspace_layout(platform::MenuBar& bar, const nlohmann::json& payload);

// ---- Menu-click routing --------------------------------------------------------------------

// One fixed id of the route table: its event and its payload (null: none).
struct MenuRoute {
  std::string_view id;
  std::string_view event;
  std::optional<std::string_view> payload;
};

// The 61 fixed ids, each with its own event. There is no event derived from an unknown id.
[[nodiscard]] const std::vector<MenuRoute>& menu_route_table();

// The number after `prefix` in `id`: an optional "+" and one or more ASCII digits that fit in
// 64 bits, nothing else.
[[nodiscard]] std::optional<std::uint64_t> menu_index_suffix(std::string_view id, std::string_view prefix);

// What the router reaches of the program. The program binds the shell, the recent-projects file,
// the open project file and the file manager; tests bind their own.
struct MenuRouteContext {
  std::function<void(const std::string& event, const nlohmann::json& payload)> emit;
  RecentProjectsStore recent;
  std::function<void()> refresh_recent_submenu;
  // The open project file as text, or nothing when no project file is open.
  std::function<std::optional<std::string>()> open_project_path;
  std::function<void(const std::string& path)> reveal_path;
  const PluginMenuState* plugins = nullptr;
};

// Routes one menu click, first rule that applies: "recent_projects_clear", "reveal_project_in_finder",
// "plugin_apply_{n}", "recent_project_{n}", "act_{action}" ("menu-key-action"), then the fixed
// table. Ids no rule accepts do nothing. Failures are ignored; nothing reaches the user.
void route_menu_event(const std::string& id, const MenuRouteContext& context);

// ---- Program hooks (main thread) -----------------------------------------------------------

// The program's menu bar: the editing menus with the recent-projects submenu in the File menu.
[[nodiscard]] std::vector<platform::MenuEntry> build_menu_bar();

// Routes a click of any menu item and of the title-bar menu with the program's context.
void handle_menu_event(platform::ShellApp& shell, const std::string& id);

// What the router uses beyond the shell: the open project file (without it "reveal" does
// nothing) and how a path is shown in the file manager (without it, nothing happens). Set once
// at start-up, before the event loop.
void bind_menu_project_file(project::ProjectFileState* project_file);
void bind_menu_reveal_path(std::function<void(const std::string& path)> reveal_path);

// Listeners of the three events the pages send the core: "plugin-menu-list",
// "panel-visibility-changed" and "workspace-layout-changed", registered in this order. Also
// has every change of the recent-projects list rebuild the File menu's submenu. When the
// program runs under automation, it also answers "automation-menu-probe" {id}: the event
// "automation-menu-probe-result" {id, area: {x, y, width, height} in screen pixels or null,
// shown: the labels of that submenu while it is open, or null, checked: a check item's mark or
// null}.
void register_page_event_listeners(platform::ShellApp& shell);

}  // namespace korvel::app
