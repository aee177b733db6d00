#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The named events between the native core and the pages: one table that the core's emit and
// listen calls name by the constants below, and from which the build writes the pages' event
// contract (pages/ground/bridge/generated/eventContract.ts), so a page listening to or sending a name
// that is not here fails its type check. Header only: every subsystem that sends an event reads
// its name here without linking the bridge. Constant data; any thread.
namespace korvel::app {

// Who sends an event: the core to every window's pages, a page to the core's listeners, or a page
// to the pages of every window (the shell passes a page's event on to every window).
enum class EventDirection : std::uint8_t { to_pages, to_core, between_pages };

// One named event: its kebab-case name, who sends it and what its payload holds.
struct EventSpec {
  std::string_view name;
  EventDirection direction;
  std::string_view payload;  // for people reading the contract; "none" for no payload (null)
};

namespace events {

// Start-up and run events.
inline constexpr std::string_view project_file_open_pending = "project-file-open-pending";
inline constexpr std::string_view finder_media_drop_native = "finder-media-drop-native";

// Menu clicks: items whose event carries a payload, then the list, plug-in and key-action routes.
inline constexpr std::string_view window_layout_preset_requested = "window-layout-preset-requested";
inline constexpr std::string_view window_layout_save_requested = "window-layout-save-requested";
inline constexpr std::string_view window_toggle_panel_requested = "window-toggle-panel-requested";
inline constexpr std::string_view recent_projects_cleared = "recent-projects-cleared";
inline constexpr std::string_view recent_project_open_requested = "recent-project-open-requested";
inline constexpr std::string_view recent_project_missing = "recent-project-missing";
inline constexpr std::string_view plugin_menu_apply = "plugin-menu-apply";
inline constexpr std::string_view menu_key_action = "menu-key-action";

// Menu items that send their own "-requested" event without payload.
inline constexpr std::string_view project_new_requested = "project-new-requested";
inline constexpr std::string_view project_open_requested = "project-open-requested";
inline constexpr std::string_view project_save_requested = "project-save-requested";
inline constexpr std::string_view project_save_as_requested = "project-save-as-requested";
inline constexpr std::string_view project_recovery_requested = "project-recovery-requested";
inline constexpr std::string_view project_import_media_requested = "project-import-media-requested";
inline constexpr std::string_view project_import_srt_requested = "project-import-srt-requested";
inline constexpr std::string_view project_import_jianying_requested = "project-import-jianying-requested";
inline constexpr std::string_view render_selected_requested = "render-selected-requested";
inline constexpr std::string_view render_range_requested = "render-range-requested";
inline constexpr std::string_view render_full_requested = "render-full-requested";
inline constexpr std::string_view edit_undo_requested = "edit-undo-requested";
inline constexpr std::string_view edit_redo_requested = "edit-redo-requested";
inline constexpr std::string_view edit_duplicate_requested = "edit-duplicate-requested";
inline constexpr std::string_view edit_select_all_requested = "edit-select-all-requested";
inline constexpr std::string_view edit_clear_selection_requested = "edit-clear-selection-requested";
inline constexpr std::string_view edit_link_requested = "edit-link-requested";
inline constexpr std::string_view edit_unlink_requested = "edit-unlink-requested";
inline constexpr std::string_view edit_detach_audio_requested = "edit-detach-audio-requested";
inline constexpr std::string_view view_fit_all_requested = "view-fit-all-requested";
inline constexpr std::string_view view_fit_selection_requested = "view-fit-selection-requested";
inline constexpr std::string_view view_toggle_snap_requested = "view-toggle-snap-requested";
inline constexpr std::string_view view_toggle_follow_requested = "view-toggle-follow-requested";
inline constexpr std::string_view view_toggle_center_point_requested = "view-toggle-center-point-requested";
inline constexpr std::string_view view_toggle_crosshair_requested = "view-toggle-crosshair-requested";
inline constexpr std::string_view view_toggle_third_grid_requested = "view-toggle-third-grid-requested";
inline constexpr std::string_view view_toggle_magnetic_snap_requested = "view-toggle-magnetic-snap-requested";
inline constexpr std::string_view timeline_blade_requested = "timeline-blade-requested";
inline constexpr std::string_view timeline_blade_all_requested = "timeline-blade-all-requested";
inline constexpr std::string_view timeline_range_to_selection_requested = "timeline-range-to-selection-requested";
inline constexpr std::string_view timeline_clear_range_requested = "timeline-clear-range-requested";
inline constexpr std::string_view timeline_extract_range_requested = "timeline-extract-range-requested";
inline constexpr std::string_view timeline_lift_range_requested = "timeline-lift-range-requested";
inline constexpr std::string_view timeline_add_video_track_requested = "timeline-add-video-track-requested";
inline constexpr std::string_view timeline_add_audio_track_requested = "timeline-add-audio-track-requested";
inline constexpr std::string_view text_add_text_requested = "text-add-text-requested";
inline constexpr std::string_view text_add_marker_requested = "text-add-marker-requested";
inline constexpr std::string_view text_style_library_requested = "text-style-library-requested";
inline constexpr std::string_view text_motion_library_requested = "text-motion-library-requested";
inline constexpr std::string_view window_ai_api_panel_requested = "window-ai-api-panel-requested";
inline constexpr std::string_view window_layout_mode_toggle_requested = "window-layout-mode-toggle-requested";
inline constexpr std::string_view command_palette_requested = "command-palette-requested";
inline constexpr std::string_view settings_open_requested = "settings-open-requested";
inline constexpr std::string_view plugins_open_requested = "plugins-open-requested";
inline constexpr std::string_view plugins_all_requested = "plugins-all-requested";
inline constexpr std::string_view plugins_manage_requested = "plugins-manage-requested";

// Progress of the preview's analysis jobs, sent from their worker threads.
inline constexpr std::string_view pixel_tracking_progress = "pixel-tracking-progress";
inline constexpr std::string_view reframe_analysis_progress = "reframe-analysis-progress";

// The system colour panel: each colour the user picks for the pending request.
inline constexpr std::string_view system_color_panel_change = "system-color-panel-change";

// What the pages tell the core.
inline constexpr std::string_view plugin_menu_list = "plugin-menu-list";
inline constexpr std::string_view panel_visibility_changed = "panel-visibility-changed";
inline constexpr std::string_view workspace_layout_changed = "workspace-layout-changed";
// Quitting with unsaved changes: the page says whether the project has any, the core asks it when
// the main window is to close, and the page answers once the user let it go.
inline constexpr std::string_view project_unsaved_changed = "project-unsaved-changed";
inline constexpr std::string_view app_quit_requested = "app-quit-requested";
inline constexpr std::string_view app_quit_confirmed = "app-quit-confirmed";

// Sent by a page to the pages of every window.
inline constexpr std::string_view style_library_preferences = "korvel-style-library-preferences";

// The standalone Text Studio page and the main window, each to the pages of every window.
inline constexpr std::string_view text_studio_state = "text-studio:state";
inline constexpr std::string_view text_studio_ready = "text-studio:ready";
inline constexpr std::string_view text_studio_update_clip = "text-studio:update-clip";
inline constexpr std::string_view text_studio_set_playhead = "text-studio:set-playhead";
inline constexpr std::string_view text_studio_closed = "text-studio:closed";
inline constexpr std::string_view text_studio_set_text_presets = "text-studio:set-text-presets";
inline constexpr std::string_view text_studio_open_library = "text-studio:open-library";

// Only in automated runs (--automation): the app tests' probes.
inline constexpr std::string_view diagnostics_echo = "diagnostics-echo";
inline constexpr std::string_view automation_menu_probe = "automation-menu-probe";
inline constexpr std::string_view automation_menu_probe_result = "automation-menu-probe-result";

}  // namespace events

namespace event_table_detail {

constexpr EventSpec to_pages(std::string_view name, std::string_view payload = "none") {
  return {name, EventDirection::to_pages, payload};
}
constexpr EventSpec to_core(std::string_view name, std::string_view payload) {
  return {name, EventDirection::to_core, payload};
}
constexpr EventSpec between_pages(std::string_view name, std::string_view payload) {
  return {name, EventDirection::between_pages, payload};
}

inline constexpr EventSpec kEvents[] = {
    to_pages(events::project_file_open_pending),
    to_pages(events::finder_media_drop_native, "{paths, position?: {x, y}, type: enter | over | drop | leave}"),
    to_pages(events::window_layout_preset_requested, "layout id"),
    to_pages(events::window_layout_save_requested, "layout id"),
    to_pages(events::window_toggle_panel_requested, "panel id"),
    to_pages(events::recent_projects_cleared),
    to_pages(events::recent_project_open_requested, "project file path"),
    to_pages(events::recent_project_missing, "project file path"),
    to_pages(events::plugin_menu_apply, "plug-in entry id"),
    to_pages(events::menu_key_action, "action id"),
    to_pages(events::project_new_requested),
    to_pages(events::project_open_requested),
    to_pages(events::project_save_requested),
    to_pages(events::project_save_as_requested),
    to_pages(events::project_recovery_requested),
    to_pages(events::project_import_media_requested),
    to_pages(events::project_import_srt_requested),
    to_pages(events::project_import_jianying_requested),
    to_pages(events::render_selected_requested),
    to_pages(events::render_range_requested),
    to_pages(events::render_full_requested),
    to_pages(events::edit_undo_requested),
    to_pages(events::edit_redo_requested),
    to_pages(events::edit_duplicate_requested),
    to_pages(events::edit_select_all_requested),
    to_pages(events::edit_clear_selection_requested),
    to_pages(events::edit_link_requested),
    to_pages(events::edit_unlink_requested),
    to_pages(events::edit_detach_audio_requested),
    to_pages(events::view_fit_all_requested),
    to_pages(events::view_fit_selection_requested),
    to_pages(events::view_toggle_snap_requested),
    to_pages(events::view_toggle_follow_requested),
    to_pages(events::view_toggle_center_point_requested),
    to_pages(events::view_toggle_crosshair_requested),
    to_pages(events::view_toggle_third_grid_requested),
    to_pages(events::view_toggle_magnetic_snap_requested),
    to_pages(events::timeline_blade_requested),
    to_pages(events::timeline_blade_all_requested),
    to_pages(events::timeline_range_to_selection_requested),
    to_pages(events::timeline_clear_range_requested),
    to_pages(events::timeline_extract_range_requested),
    to_pages(events::timeline_lift_range_requested),
    to_pages(events::timeline_add_video_track_requested),
    to_pages(events::timeline_add_audio_track_requested),
    to_pages(events::text_add_text_requested),
    to_pages(events::text_add_marker_requested),
    to_pages(events::text_style_library_requested),
    to_pages(events::text_motion_library_requested),
    to_pages(events::window_ai_api_panel_requested),
    to_pages(events::window_layout_mode_toggle_requested),
    to_pages(events::command_palette_requested),
    to_pages(events::settings_open_requested),
    to_pages(events::plugins_open_requested),
    to_pages(events::plugins_all_requested),
    to_pages(events::plugins_manage_requested),
    to_pages(events::pixel_tracking_progress, "{requestId, completedFrames, totalFrames, progress, confidence}"),
    to_pages(events::reframe_analysis_progress, "{requestId, stage: subjects | done, progress}"),
    to_pages(events::system_color_panel_change, "{requestId, color: #rrggbb}"),
    to_core(events::plugin_menu_list, "{seq, entries: [[id, label, group?], ...]} or a bare entry array"),
    to_core(events::panel_visibility_changed, "[panel id, visible]"),
    to_core(events::workspace_layout_changed, "layout id"),
    to_core(events::project_unsaved_changed, "true when the open project has changes no save has written"),
    to_pages(events::app_quit_requested),
    to_core(events::app_quit_confirmed, "none"),
    to_pages(events::diagnostics_echo, "the command's arguments"),
    to_core(events::automation_menu_probe, "{id: menu item id}"),
    to_pages(events::automation_menu_probe_result, "{id, area: {x, y, width, height} | null, shown, checked}"),
    between_pages(events::style_library_preferences, "{kind: fields-v1, changes: {field: value, ...}}"),
    between_pages(events::text_studio_state, "{project, clipId, clip, ackSeq, playheadFrame}"),
    between_pages(events::text_studio_ready, "none"),
    between_pages(events::text_studio_update_clip, "{clip, seq}"),
    between_pages(events::text_studio_set_playhead, "{frame}"),
    between_pages(events::text_studio_closed, "none"),
    between_pages(events::text_studio_set_text_presets, "{textPresets}"),
    between_pages(events::text_studio_open_library, "{section}"),
};

}  // namespace event_table_detail

// Every named event, in table order.
[[nodiscard]] constexpr std::span<const EventSpec> event_table() noexcept { return event_table_detail::kEvents; }

// The event named exactly `name`, or null.
[[nodiscard]] constexpr const EventSpec* find_event(std::string_view name) noexcept {
  for (const EventSpec& spec : event_table()) {
    if (spec.name == name) return &spec;
  }
  return nullptr;
}

}  // namespace korvel::app
