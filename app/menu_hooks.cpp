/*
 * Keeps the menu bar in step with the page and turns menu clicks into page events. Page messages
 * arrive through the listeners set by `register_page_event_listeners`: plug-in lists wait in
 * `PluginMenuState` until a main-thread task applies them, while panel and layout messages set
 * check marks. Clicks arrive through `handle_menu_event`, which fills a `MenuRouteContext` with
 * the program's stores and callbacks and passes it to `route_menu_event`. Recent-project and
 * plug-in item ids carry list positions, so a menu and the list its clicks are resolved against
 * must keep the same order.
 */
#include "app/menu_hooks.h"

#include "app/bridge/event_table.h"
#include "editing/menu_bar.h"
#include "platform/system/text.h"
#include "project/project_file_state.h"
#include "project/project_paths.h"
#include "project/recent_projects.h"

#include <fmt/format.h>
#include <glib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
#include <utility>

namespace korvel::app {
namespace {

using platform::MenuEntry;

constexpr std::string_view kIdeographicSpace = "\u3000";

// Pairs the page's panel ids with check items. The route table holds the same pairs for the other
// direction: a click on `window_toggle_media_bin` sends "media-bin", and a visibility message for
// "media-bin" checks that item. A panel changed here must be changed there too.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kPanelCheckItems = {{
    {"media-bin", "window_toggle_media_bin"},
    {"program-monitor", "window_toggle_program_monitor"},
    {"inspector-panel", "window_toggle_inspector_panel"},
    {"plugin-panel", "window_toggle_plugin_panel"},
    {"text-style-panel", "window_toggle_text_style_panel"},
    {"text-motion-panel", "window_toggle_text_motion_panel"},
    {"timeline-panel", "window_toggle_timeline_panel"},
    {"marker-index-panel", "window_toggle_marker_index_panel"},
    {"side-workspace", "window_toggle_side_workspace"},
    {"export-panel", "window_toggle_export_panel"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kLayoutCheckItems = {{
    {"horizontal", "window_layout_horizontal"},
    {"vertical", "window_layout_vertical"},
    {"sixteen-nine", "window_layout_sixteen_nine"},
}};

// A top-level submenu of the bar by id.
std::expected<const MenuEntry*, std::string> top_level_submenu(const platform::MenuBar& bar, std::string_view id,
                                                               std::string_view missing) {
  // An empty bar gets its own error, apart from `missing`, which is for a bar that lacks this
  // submenu. The pointer returned below refers to the bar's own entries, so callers must finish
  // reading or copying before they rebuild the submenu.
  if (bar.menus().empty()) return std::unexpected(std::string("application menu is not available"));
  for (const auto& menu : bar.menus()) {
    if (menu.id == id && menu.kind == MenuEntry::Kind::submenu) return &menu;
  }
  return std::unexpected(std::string(missing));
}

// One wrongly typed element rejects the whole list, while an entry that is merely too short is
// skipped. ["a", "b"] is kept with an empty third text, ["a"] is dropped, and ["a", 1] makes the
// result nullopt. Texts after the third are ignored.
std::optional<std::vector<PluginMenuEntry>> read_entries(const nlohmann::json& entries) {
  if (!entries.is_array()) return std::nullopt;
  std::vector<PluginMenuEntry> out;
  for (const auto& entry : entries) {
    if (!entry.is_array()) return std::nullopt;
    std::vector<std::string> texts;
    for (const auto& text : entry) {
      if (!text.is_string()) return std::nullopt;
      texts.push_back(text.get<std::string>());
    }
    if (texts.size() < 2) continue;
    out.push_back({texts[0], texts[1], texts.size() >= 3 ? texts[2] : std::string()});
  }
  return out;
}

// Process-wide links filled by the two `bind_menu_` functions and read when a menu event is
// handled. `project_file` is borrowed, so its owner must keep it alive while it is bound; null
// means no project state.
struct ProgramBindings {
  project::ProjectFileState* project_file = nullptr;
  std::function<void(const std::string&)> reveal_path;
};

ProgramBindings& program_bindings() {
  static ProgramBindings bindings;
  return bindings;
}

// The data directory is looked up on each read and write, so the store holds no state and can be
// built anew for every use.
RecentProjectsStore program_recent_store() {
  return {
      [] { return project::read_recent_project_paths(project::recent_projects_data_dir()); },
      [](const std::vector<std::string>& paths) {
        return project::write_recent_project_paths(project::recent_projects_data_dir(), paths);
      },
  };
}

// A context without `emit` drops the event silently.
void send(const MenuRouteContext& context, std::string_view event, const nlohmann::json& payload) {
  if (context.emit) context.emit(std::string(event), payload);
}

}  // namespace

// ---- Labels ----------------------------------------------------------------------------------

std::string truncate_label(std::string_view text, std::size_t max_chars) {
  // Conversion comes before the cut, so the limit counts characters of the converted text, not raw
  // bytes.
  return platform::truncate_characters(platform::utf8_lossy(text), max_chars);
}

// ---- Recent-projects submenu -------------------------------------------------------------------

std::string recent_project_label(std::string_view path) {
  std::filesystem::path native{std::string(path)};
  std::string file_name = native.filename().string();
  // The whole path stands in when it has no file name, as with a trailing slash, or when the name
  // is not valid UTF-8.
  std::string name = !file_name.empty() && platform::is_valid_utf8(file_name) ? file_name : platform::utf8_lossy(path);
  std::string folder = native.has_parent_path() ? platform::utf8_lossy(native.parent_path().string()) : std::string();
  // "/work/cut.prj" becomes "cut.prj — /work"; a bare "cut.prj" has no folder and stays as it is.
  std::string label = folder.empty() ? name : fmt::format("{} \u2014 {}", name, folder);
  return truncate_label(label, kRecentProjectLabelChars);
}

std::vector<MenuEntry> populate_recent_projects_submenu(const std::vector<std::string>& paths) {
  // The disabled item keeps an empty list from showing as a blank submenu, and leaves out the
  // clear item when there is nothing to clear.
  if (paths.empty()) return {MenuEntry::item("recent_projects_empty", "尚無最近使用專案", "", false)};
  std::vector<MenuEntry> entries;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // The number is the position in `paths`. `route_menu_event` reads the stored list again and
    // uses the number as an index, so entries must not be sorted or filtered here.
    entries.push_back(MenuEntry::item(fmt::format("recent_project_{}", i), recent_project_label(paths[i])));
  }
  entries.push_back(MenuEntry::separator());
  entries.push_back(MenuEntry::item("recent_projects_clear", "清除最近使用專案"));
  return entries;
}

MenuEntry build_recent_projects_submenu() {
  // Starts with the placeholder; stored projects appear only after a refresh, which finds the
  // submenu by this same id.
  return MenuEntry::submenu("file_recent_projects", "最近使用專案", populate_recent_projects_submenu({}));
}

std::expected<void, std::string> refresh_recent_projects_submenu(platform::MenuBar& bar,
                                                                 const RecentProjectsStore& store) {
  auto file_menu = top_level_submenu(bar, "file_menu", "File menu is not available");
  if (!file_menu) return std::unexpected(file_menu.error());
  // The submenu is checked before the store is read, so a bar without it fails with its own
  // message and the list stays untouched.
  bool found = false;
  for (const auto& entry : (*file_menu)->children) {
    found = found || (entry.id == "file_recent_projects" && entry.kind == MenuEntry::Kind::submenu);
  }
  if (!found) return std::unexpected(std::string("recent projects menu is not available"));
  // A missing reader is treated like a failed read: the submenu is emptied completely, without the
  // placeholder an empty list would get, and the error is returned. If emptying fails as well,
  // that error is reported instead.
  auto paths = store.read ? store.read() : std::unexpected(std::string("recent projects are not available"));
  if (!paths) {
    // A list that cannot be read leaves the submenu empty.
    if (auto emptied = bar.rebuild_submenu("file_recent_projects", {}); !emptied) {
      return std::unexpected(emptied.error());
    }
    return std::unexpected(paths.error());
  }
  return bar.rebuild_submenu("file_recent_projects", populate_recent_projects_submenu(*paths));
}

std::expected<void, std::string> refresh_recent_projects_submenu(platform::ShellApp& shell) {
  return refresh_recent_projects_submenu(shell.menu_bar(), program_recent_store());
}

// ---- Plug-in submenu -------------------------------------------------------------------------

std::optional<PluginMenuList> parse_plugin_menu_payload(const nlohmann::json& payload) {
  // Two shapes are accepted: an object with `seq` and `entries`, or a bare array, which counts as
  // sequence 0. Once list 5 has been applied, `offer` therefore refuses a bare array as older.
  if (payload.is_object()) {
    auto seq = payload.find("seq");
    auto entries = payload.find("entries");
    // A whole number from 0 up: nlohmann keeps negative numbers signed and fractions as floats.
    if (seq == payload.end() || entries == payload.end() || !seq->is_number_unsigned()) return std::nullopt;
    auto read = read_entries(*entries);
    if (!read) return std::nullopt;
    return PluginMenuList{seq->get<std::uint64_t>(), std::move(*read)};
  }
  auto read = read_entries(payload);
  if (!read) return std::nullopt;
  return PluginMenuList{0, std::move(*read)};
}

// Groups come out in the order they first appear: B, A, B gives B, A. The empty group counts like
// any other and keeps its place.
std::vector<std::string> plugin_menu_groups(const std::vector<PluginMenuEntry>& entries) {
  std::vector<std::string> groups;
  for (const auto& entry : entries) {
    if (std::find(groups.begin(), groups.end(), entry.group) == groups.end()) groups.push_back(entry.group);
  }
  return groups;
}

std::vector<MenuEntry> plugin_submenu_entries(const std::vector<PluginMenuEntry>& entries) {
  // The leading separator divides these entries from the fixed items that `refresh_plugins_menu`
  // keeps in front of them.
  std::vector<MenuEntry> out{MenuEntry::separator()};
  if (entries.empty()) {
    out.push_back(MenuEntry::item("plugin_apply_empty", "（還沒有安裝外掛）", "", false));
    return out;
  }
  out.push_back(MenuEntry::item("plugin_apply_heading", "套用到選取的片段：", "", false));
  // Each group scans the full list again so that the item id carries the position in `entries`,
  // not in the group. With groups A, B, A, submenu A holds `plugin_apply_0` and `plugin_apply_2`,
  // and B holds `plugin_apply_1`. `shown_entry_id` relies on these positions.
  for (const auto& group : plugin_menu_groups(entries)) {
    std::vector<MenuEntry> items;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].group != group) continue;
      std::string label = truncate_label(entries[i].label, kPluginLabelChars);
      if (group.empty()) label = std::string(kIdeographicSpace) + label;
      items.push_back(MenuEntry::item(fmt::format("plugin_apply_{}", i), std::move(label)));
    }
    // Plug-ins without a group go straight into the menu, at the place where the first of them
    // appeared in the group order.
    if (group.empty()) {
      for (auto& item : items) out.push_back(std::move(item));
    } else {
      // The label is built in its own statement because the next one moves `items`; within a
      // single call the move could happen before the size is read.
      std::string label = fmt::format("{}（{}）", group, items.size());
      out.push_back(MenuEntry::submenu(fmt::format("plugin_group_{}", group), std::move(label), std::move(items)));
    }
  }
  return out;
}

bool PluginMenuState::offer(PluginMenuList list) {
  std::lock_guard lock(pending_mutex_);
  // Only older lists are refused; an equal sequence replaces the waiting list. With 7 pending, 6
  // is refused and another 7 takes its place. Since there is one slot, several lists arriving
  // before the main thread gets to them shrink to the last one accepted.
  if ((pending_ && list.seq < pending_->seq) || list.seq < last_applied_seq_.load()) return false;
  pending_ = std::move(list);
  return true;
}

std::optional<PluginMenuList> PluginMenuState::take_for_apply() {
  std::optional<PluginMenuList> taken;
  {
    std::lock_guard lock(pending_mutex_);
    // Emptying the slot while taking the list means a second task for the same batch finds nothing
    // and leaves the menu alone.
    taken = std::exchange(pending_, std::nullopt);
  }
  // Checked again because a newer list may have been applied since this one was offered. The check
  // and the store are separate steps, so takes must not overlap; tasks posted to the main thread
  // run one after another. The sequence is recorded before the rebuild, so older lists stay barred
  // even when the rebuild fails.
  if (!taken || taken->seq < last_applied_seq_.load()) return std::nullopt;
  last_applied_seq_.store(taken->seq);
  return taken;
}

void PluginMenuState::set_shown_entries(std::vector<PluginMenuEntry> entries) {
  std::lock_guard lock(shown_mutex_);
  shown_ = std::move(entries);
}

std::optional<std::string> PluginMenuState::shown_entry_id(std::uint64_t index) const {
  std::lock_guard lock(shown_mutex_);
  // The index comes from an item id and can be any 64-bit number, so it is checked before use. The
  // id is returned as a copy, which stays valid after the lock is released and the list replaced.
  if (index >= shown_.size()) return std::nullopt;
  return shown_[index].id;
}

PluginMenuState& plugin_menu_state() {
  static PluginMenuState state;
  return state;
}

std::expected<void, std::string> refresh_plugins_menu(platform::MenuBar& bar, PluginMenuState& state,
                                                      const std::vector<PluginMenuEntry>& entries) {
  auto plugins = top_level_submenu(bar, "plugins_menu", "plugins menu is not available");
  if (!plugins) return std::unexpected(plugins.error());
  const auto& current = (*plugins)->children;
  // Keeps copies of the fixed items at the front and leaves out the entries of the previous
  // refresh, which would otherwise pile up. `min` covers a menu with fewer items than
  // `kFixedPluginItems`. Copies are needed because `current` refers to the very submenu being
  // rebuilt.
  std::vector<MenuEntry> children(
      current.begin(), current.begin() + static_cast<std::ptrdiff_t>(std::min(current.size(), kFixedPluginItems)));
  for (auto& entry : plugin_submenu_entries(entries)) children.push_back(std::move(entry));
  if (auto rebuilt = bar.rebuild_submenu("plugins_menu", std::move(children)); !rebuilt) return rebuilt;
  // Recorded only after the rebuild succeeded: if it fails, the old items stay in the menu and
  // their positions must still lead to the old entries.
  state.set_shown_entries(entries);
  return {};
}

void apply_pending_plugin_menu(platform::MenuBar& bar, PluginMenuState& state) {
  auto list = state.take_for_apply();
  if (!list) return;
  // A failed rebuild keeps the old entries; the next list rebuilds from the fixed items again.
  (void)refresh_plugins_menu(bar, state, list->entries);
}

std::optional<std::string_view> panel_check_item(std::string_view panel_id) {
  for (const auto& [panel, item] : kPanelCheckItems) {
    if (panel == panel_id) return item;
  }
  return std::nullopt;
}

void apply_panel_visibility(platform::MenuBar& bar, const nlohmann::json& payload) {
  // Expects a pair such as ["media-bin", true]. Any other shape is ignored, and so is a panel id
  // without a check item.
  if (!payload.is_array() || payload.size() != 2 || !payload[0].is_string() || !payload[1].is_boolean()) return;
  auto item = panel_check_item(payload[0].get<std::string>());
  if (!item) return;
  (void)bar.set_checked(*item, payload[1].get<bool>());
}

void apply_workspace_layout(platform::MenuBar& bar, const nlohmann::json& payload) {
  if (!payload.is_string()) return;
  const auto& layout = payload.get_ref<const std::string&>();
  // Sets all three items each time, so checking one layout clears the others; an unknown layout
  // name clears them all.
  for (const auto& [id, item] : kLayoutCheckItems) (void)bar.set_checked(item, layout == id);
}

// ---- Menu-click routing ----------------------------------------------------------------------

const std::vector<MenuRoute>& menu_route_table() {
  // Rows give the item id, the event and an optional payload text; a row without text sends null.
  // Layout and panel rows share an event and differ only in payload, so the page tells them apart
  // by that text. Ids built from list positions or starting with "act_" are handled before this
  // table is searched.
  static const std::vector<MenuRoute> table = {
      {"project_new", events::project_new_requested, std::nullopt},
      {"project_open", events::project_open_requested, std::nullopt},
      {"project_save", events::project_save_requested, std::nullopt},
      {"project_save_as", events::project_save_as_requested, std::nullopt},
      {"project_recovery", events::project_recovery_requested, std::nullopt},
      {"project_import_media", events::project_import_media_requested, std::nullopt},
      {"project_import_srt", events::project_import_srt_requested, std::nullopt},
      {"project_import_jianying", events::project_import_jianying_requested, std::nullopt},
      {"render_selected", events::render_selected_requested, std::nullopt},
      {"render_range", events::render_range_requested, std::nullopt},
      {"render_full", events::render_full_requested, std::nullopt},
      {"edit_undo", events::edit_undo_requested, std::nullopt},
      {"edit_redo", events::edit_redo_requested, std::nullopt},
      {"edit_duplicate", events::edit_duplicate_requested, std::nullopt},
      {"edit_select_all", events::edit_select_all_requested, std::nullopt},
      {"edit_clear_selection", events::edit_clear_selection_requested, std::nullopt},
      {"edit_link", events::edit_link_requested, std::nullopt},
      {"edit_unlink", events::edit_unlink_requested, std::nullopt},
      {"edit_detach_audio", events::edit_detach_audio_requested, std::nullopt},
      {"view_fit_all", events::view_fit_all_requested, std::nullopt},
      {"view_fit_selection", events::view_fit_selection_requested, std::nullopt},
      {"view_toggle_snap", events::view_toggle_snap_requested, std::nullopt},
      {"view_toggle_follow", events::view_toggle_follow_requested, std::nullopt},
      {"view_toggle_center_point", events::view_toggle_center_point_requested, std::nullopt},
      {"view_toggle_crosshair", events::view_toggle_crosshair_requested, std::nullopt},
      {"view_toggle_third_grid", events::view_toggle_third_grid_requested, std::nullopt},
      {"view_toggle_magnetic_snap", events::view_toggle_magnetic_snap_requested, std::nullopt},
      {"timeline_blade", events::timeline_blade_requested, std::nullopt},
      {"timeline_blade_all", events::timeline_blade_all_requested, std::nullopt},
      {"timeline_range_to_selection", events::timeline_range_to_selection_requested, std::nullopt},
      {"timeline_clear_range", events::timeline_clear_range_requested, std::nullopt},
      {"timeline_extract_range", events::timeline_extract_range_requested, std::nullopt},
      {"timeline_lift_range", events::timeline_lift_range_requested, std::nullopt},
      {"timeline_add_video_track", events::timeline_add_video_track_requested, std::nullopt},
      {"timeline_add_audio_track", events::timeline_add_audio_track_requested, std::nullopt},
      {"text_add_text", events::text_add_text_requested, std::nullopt},
      {"text_add_marker", events::text_add_marker_requested, std::nullopt},
      {"text_style_library", events::text_style_library_requested, std::nullopt},
      {"text_motion_library", events::text_motion_library_requested, std::nullopt},
      {"window_ai_api_panel", events::window_ai_api_panel_requested, std::nullopt},
      {"window_layout_mode_toggle", events::window_layout_mode_toggle_requested, std::nullopt},
      {"help_command_palette", events::command_palette_requested, std::nullopt},
      {"app_settings", events::settings_open_requested, std::nullopt},
      {"plugins_open", events::plugins_open_requested, std::nullopt},
      {"plugins_all", events::plugins_all_requested, std::nullopt},
      {"plugins_manage", events::plugins_manage_requested, std::nullopt},
      {"window_layout_horizontal", events::window_layout_preset_requested, "horizontal"},
      {"window_layout_vertical", events::window_layout_preset_requested, "vertical"},
      {"window_layout_sixteen_nine", events::window_layout_preset_requested, "sixteen-nine"},
      {"window_save_layout_horizontal", events::window_layout_save_requested, "horizontal"},
      {"window_save_layout_vertical", events::window_layout_save_requested, "vertical"},
      {"window_save_layout_sixteen_nine", events::window_layout_save_requested, "sixteen-nine"},
      {"window_toggle_media_bin", events::window_toggle_panel_requested, "media-bin"},
      {"window_toggle_program_monitor", events::window_toggle_panel_requested, "program-monitor"},
      {"window_toggle_inspector_panel", events::window_toggle_panel_requested, "inspector-panel"},
      {"window_toggle_plugin_panel", events::window_toggle_panel_requested, "plugin-panel"},
      {"window_toggle_text_style_panel", events::window_toggle_panel_requested, "text-style-panel"},
      {"window_toggle_text_motion_panel", events::window_toggle_panel_requested, "text-motion-panel"},
      {"window_toggle_timeline_panel", events::window_toggle_panel_requested, "timeline-panel"},
      {"window_toggle_marker_index_panel", events::window_toggle_panel_requested, "marker-index-panel"},
      {"window_toggle_side_workspace", events::window_toggle_panel_requested, "side-workspace"},
      {"window_toggle_export_panel", events::window_toggle_panel_requested, "export-panel"},
  };
  return table;
}

// Reads the position at the end of an item id: `recent_project_3` with prefix `recent_project_`
// gives 3. A suffix that is empty or not a number gives nullopt, so `plugin_apply_heading` is not
// taken for a plug-in.
std::optional<std::uint64_t> menu_index_suffix(std::string_view id, std::string_view prefix) {
  if (!id.starts_with(prefix)) return std::nullopt;
  std::string_view digits = id.substr(prefix.size());
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before multiplying. At 1844674407370955161 a next digit of 5 still fits
    // and gives the largest 64-bit value, while 6 is refused.
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

void route_menu_event(const std::string& id, const MenuRouteContext& context) {
  if (id == "recent_projects_clear") {
    // Without a successful write, the submenu is not refreshed and the page is not told that the
    // list was cleared.
    if (!context.recent.write || !context.recent.write({})) return;
    if (context.refresh_recent_submenu) context.refresh_recent_submenu();
    send(context, events::recent_projects_cleared, nullptr);
    return;
  }
  if (id == "reveal_project_in_finder") {
    auto path = context.open_project_path ? context.open_project_path() : std::nullopt;
    if (path && context.reveal_path) context.reveal_path(*path);
    return;
  }
  if (auto index = menu_index_suffix(id, "plugin_apply_")) {
    if (!context.plugins) return;
    // The page receives the plug-in's id, not its position. A position beyond the shown entries
    // sends nothing.
    if (auto plugin = context.plugins->shown_entry_id(*index)) send(context, events::plugin_menu_apply, *plugin);
    return;
  }
  if (auto index = menu_index_suffix(id, "recent_project_")) {
    if (!context.recent.read) return;
    auto paths = context.recent.read();
    // The list was read anew for this click and may be shorter than the menu shows, so a position
    // past its end is ignored.
    if (!paths || *index >= paths->size()) return;
    // Must be a copy: the loop below moves strings out of `paths`, and the path is still needed
    // for comparison and for the final event.
    std::string path = (*paths)[*index];
    std::error_code error;
    // With an `error_code`, a path that cannot be examined counts as missing instead of throwing;
    // a folder also counts as missing.
    if (std::filesystem::is_regular_file(path, error)) {
      send(context, events::recent_project_open_requested, path);
      return;
    }
    std::vector<std::string> kept;
    for (auto& each : *paths) {
      // Compares by path, not position, so every duplicate of the missing project goes at once and
      // the others keep their order.
      if (each != path) kept.push_back(std::move(each));
    }
    // The result of the write is dropped, so the page hears of the missing project even when the
    // list could not be saved.
    if (context.recent.write) (void)context.recent.write(kept);
    if (context.refresh_recent_submenu) context.refresh_recent_submenu();
    send(context, events::recent_project_missing, path);
    return;
  }
  if (id.starts_with("act_")) {
    // Cuts the four characters of the prefix: "act_x" sends "x", and "act_" alone sends an empty
    // string.
    send(context, events::menu_key_action, id.substr(4));
    return;
  }
  for (const auto& route : menu_route_table()) {
    if (route.id != id) continue;
    send(context, route.event, route.payload ? nlohmann::json(std::string(*route.payload)) : nlohmann::json(nullptr));
    return;
  }
}

// ---- Program hooks ---------------------------------------------------------------------------

std::vector<MenuEntry> build_menu_bar() { return editing::build_menu_bar(build_recent_projects_submenu()); }

void bind_menu_project_file(project::ProjectFileState* project_file) { program_bindings().project_file = project_file; }

// An empty function is allowed and makes the reveal item do nothing.
void bind_menu_reveal_path(std::function<void(const std::string& path)> reveal_path) {
  program_bindings().reveal_path = std::move(reveal_path);
}

// Builds a new context for each click, so a project state or reveal callback bound later takes
// effect at the next click. The lambda refers to `shell` by reference, which holds because routing
// finishes before this function returns.
void handle_menu_event(platform::ShellApp& shell, const std::string& id) {
  MenuRouteContext context;
  context.emit = [&shell](const std::string& event, const nlohmann::json& payload) { shell.emit(event, payload); };
  context.recent = program_recent_store();
  // Writing the list has already rebuilt the submenu through the list's change hook.
  context.refresh_recent_submenu = [] {};
  context.open_project_path = []() -> std::optional<std::string> {
    project::ProjectFileState* state = program_bindings().project_file;
    if (!state) return std::nullopt;
    // The path is copied out under the lock, so the reveal callback runs without holding the
    // mutex.
    std::lock_guard lock(state->mutex);
    if (!state->path) return std::nullopt;
    return platform::utf8_lossy(state->path->string());
  };
  context.reveal_path = program_bindings().reveal_path;
  context.plugins = &plugin_menu_state();
  route_menu_event(id, context);
}

void register_page_event_listeners(platform::ShellApp& shell) {
  shell.listen(std::string(events::plugin_menu_list), [](platform::ShellApp& app, const nlohmann::json& payload) {
    auto list = parse_plugin_menu_payload(payload);
    // Parsing and offering happen in the listener; only the rebuild is posted. A malformed or
    // older list posts nothing. An earlier task may already take a later list, in which case the
    // later task finds the slot empty.
    if (!list || !plugin_menu_state().offer(std::move(*list))) return;
    platform::ShellApp* target = &app;
    platform::ShellApp::post_to_main([target] { apply_pending_plugin_menu(target->menu_bar(), plugin_menu_state()); });
  });
  shell.listen(
      std::string(events::panel_visibility_changed),
      [](platform::ShellApp& app, const nlohmann::json& payload) { apply_panel_visibility(app.menu_bar(), payload); });
  shell.listen(
      std::string(events::workspace_layout_changed),
      [](platform::ShellApp& app, const nlohmann::json& payload) { apply_workspace_layout(app.menu_bar(), payload); });

  // Always later on the main thread: a write may come from a click inside the very submenu that
  // is rebuilt.
  platform::ShellApp* target = &shell;
  // The hook keeps a plain pointer to the shell, which must therefore live as long as the hook can
  // fire. A failed refresh is ignored.
  project::set_recent_projects_changed_hook(
      [target] { platform::ShellApp::post_to_main([target] { (void)refresh_recent_projects_submenu(*target); }); });

  if (shell.config().automation) {
    // Lets app tests find menu items on the screen (to click them with the real pointer) and
    // see which submenu is open.
    shell.listen(
        std::string(events::automation_menu_probe), [](platform::ShellApp& app, const nlohmann::json& payload) {
          if (!payload.is_object() || !payload.contains("id") || !payload["id"].is_string()) return;
          std::string id = payload["id"];
          // The values start as null and are replaced one by one, so a probe for an unknown item
          // still gets an answer with the same four keys. A probe without a text `id` gets no
          // answer.
          nlohmann::json result = {{"id", id}, {"area", nullptr}, {"shown", nullptr}, {"checked", nullptr}};
          if (auto checked = app.menu_bar().is_checked(id)) result["checked"] = *checked;
          if (auto area = app.menu_bar().screen_area(id)) {
            result["area"] = {{"x", area->x}, {"y", area->y}, {"width", area->width}, {"height", area->height}};
          }
          if (auto shown = app.menu_bar().shown_submenu_labels(id)) result["shown"] = *shown;
          app.emit(std::string(events::automation_menu_probe_result), result);
        });
  }
}

}  // namespace korvel::app
