/*
 * Builds the editor's native menu bar as a plain tree of entries, with no state and no handlers.
 * Small helpers wrap the MenuEntry factories, one function builds each top-level menu, and
 * build_menu_bar puts the results in bar order. Two things come from the caller: the version goes
 * to the about entry and the recent-projects submenu into the file menu. Custom items are known by
 * their ids, while system entries carry an action instead. Order and number of entries matter,
 * because the tests read menus by position and compare the ids and accelerators with
 * editing/menu_actions.json.
 */
#include "editing/menu_bar.h"

#include <utility>

#ifndef KORVEL_VERSION
#error "KORVEL_VERSION must name the program version"
#endif

namespace korvel::editing {
namespace {

using platform::MenuEntry;
using platform::SystemAction;

MenuEntry item(const char* id, const char* label, const char* accelerator = "") {
  return MenuEntry::item(id, label, accelerator);
}

// A check entry takes no accelerator here. The mark is only the one the bar starts with; nothing
// in this code changes it later, so it should agree with the state the editor starts in.
MenuEntry check(const char* id, const char* label, bool checked) { return MenuEntry::check(id, label, checked); }

MenuEntry separator() { return MenuEntry::separator(); }

// System entries get neither an id nor an accelerator, only an action and a label. That is why the
// same action may stand in two menus, as close_window does, without breaking the rule that ids are
// unique.
MenuEntry system(SystemAction action, const char* label) { return MenuEntry::system(action, label); }

// The first menu is titled with the product name, which also goes to the about entry together with
// the version. The settings item is the only custom item here; the other entries are system
// actions and separators. The labels for hiding and quitting spell the product name out, so a
// change of kProductTitle has to be repeated in them.
MenuEntry application_menu(const std::string& version) {
  return MenuEntry::submenu("", kProductTitle,
                            {
                                MenuEntry::about("關於柯維迅裁", kProductTitle, version),
                                separator(),
                                item("app_settings", "軟體設定…", "CmdOrCtrl+,"),
                                separator(),
                                system(SystemAction::services, "服務"),
                                separator(),
                                system(SystemAction::hide_application, "隱藏柯維迅裁"),
                                system(SystemAction::hide_others, "隱藏其他"),
                                system(SystemAction::show_all, "全部顯示"),
                                separator(),
                                system(SystemAction::quit, "結束柯維迅裁"),
                            });
}

// Takes the submenu by value and moves it into place, so the caller's entry is used up and nothing
// in it is looked at. Its place between open and reveal is fixed: the tests expect it at index 2
// and the reveal item at index 3. The three render items run from narrow to wide, and only the
// range and the whole timeline have accelerators.
MenuEntry file_menu(MenuEntry recent_projects_submenu) {
  return MenuEntry::submenu("file_menu", "檔案",
                            {
                                item("project_new", "新增專案", "CmdOrCtrl+N"),
                                item("project_open", "開啟專案…", "CmdOrCtrl+O"),
                                std::move(recent_projects_submenu),
                                item("reveal_project_in_finder", "在檔案管理員顯示專案檔"),
                                separator(),
                                item("project_save", "儲存專案", "CmdOrCtrl+S"),
                                item("project_save_as", "另存專案…", "CmdOrCtrl+Shift+S"),
                                item("project_recovery", "開啟復原版本…"),
                                separator(),
                                item("project_import_media", "匯入素材…", "CmdOrCtrl+I"),
                                item("project_import_srt", "匯入 SRT 字幕…"),
                                item("project_import_jianying", "匯入剪映專案…"),
                                separator(),
                                item("render_selected", "輸出選取的片段"),
                                item("render_range", "輸出 In／Out 範圍", "CmdOrCtrl+Shift+E"),
                                item("render_full", "輸出整條時間軸", "CmdOrCtrl+E"),
                                separator(),
                                system(SystemAction::close_window, "關閉視窗"),
                            });
}

// Cut, copy and paste are system actions, whereas undo, redo and duplicate are custom items with
// ids of their own. The two delete items differ in what happens to the gap: the first leaves it,
// the ripple one moves later clips up. "Esc" is the one accelerator in the bar without CmdOrCtrl,
// and the bar test allows exactly this exception.
MenuEntry edit_menu() {
  return MenuEntry::submenu("", "編輯",
                            {
                                item("edit_undo", "復原", "CmdOrCtrl+Z"),
                                item("edit_redo", "重做", "CmdOrCtrl+Shift+Z"),
                                separator(),
                                system(SystemAction::cut, "剪下"),
                                system(SystemAction::copy, "拷貝"),
                                system(SystemAction::paste, "貼上"),
                                item("edit_duplicate", "製作副本", "CmdOrCtrl+D"),
                                separator(),
                                item("act_delete", "刪除片段（留下空隙）　Delete"),
                                item("act_ripple_delete", "波紋刪除（後面往前補）　⇧Delete"),
                                separator(),
                                item("edit_select_all", "全選片段", "CmdOrCtrl+A"),
                                item("act_select_at_playhead", "選取播放頭下的片段　D"),
                                item("act_select_after_playhead", "選取播放頭之後全部　A"),
                                item("act_select_before_playhead", "選取播放頭之前全部　⇧A"),
                                item("edit_clear_selection", "取消選取", "Esc"),
                                separator(),
                                item("edit_link", "連結片段", "CmdOrCtrl+L"),
                                item("edit_unlink", "解除連結", "CmdOrCtrl+Shift+L"),
                                item("edit_detach_audio", "把聲音拆到聲音軌"),
                            });
}

// The four preview guides are check entries and start marked. Snapping and following the playhead
// are plain items although they switch something on and off, so the menu shows no mark for them.
// The snap item carries its key N in the label like the `act_` items, though its id does not begin
// that way. The minus in the zoom-out label is U+2212, not the ASCII hyphen.
MenuEntry view_menu() {
  return MenuEntry::submenu("view_menu", "檢視",
                            {
                                item("act_zoom_in", "時間軸放大　="),
                                item("act_zoom_out", "時間軸縮小　\u2212"),
                                item("view_fit_all", "填滿時間軸", "CmdOrCtrl+0"),
                                item("view_fit_selection", "選取的片段填滿時間軸", "CmdOrCtrl+Shift+0"),
                                separator(),
                                item("view_toggle_snap", "吸附 開／關　N"),
                                item("view_toggle_follow", "跟隨播放頭 開／關"),
                                separator(),
                                check("view_toggle_center_point", "預覽：中心點", true),
                                check("view_toggle_crosshair", "預覽：十字線", true),
                                check("view_toggle_third_grid", "預覽：九宮格", true),
                                check("view_toggle_magnetic_snap", "預覽：拖曳時磁吸對齊", true),
                                separator(),
                                item("act_scopes", "示波器（波形／RGB／向量）"),
                                item("act_caption_readability", "字幕可讀性檢查"),
                                separator(),
                                system(SystemAction::full_screen, "全螢幕"),
                            });
}

// The two nested submenus are built first and moved into the list, which keeps the long list below
// flat. They have no ids, so code that looks for them has to go by label or position. The key
// behind each tool's name is part of the label only.
MenuEntry timeline_menu() {
  MenuEntry edit_tools = MenuEntry::submenu("", "剪接工具",
                                            {
                                                item("act_tool_select", "選取工具　V"),
                                                item("act_tool_razor", "刀片工具　B"),
                                                item("act_tool_ripple", "波紋工具　E"),
                                                item("act_tool_roll", "滾動工具　C"),
                                                item("act_tool_slip", "外滑工具　Y"),
                                                item("act_tool_slide", "內滑工具　U"),
                                            });
  MenuEntry markers = MenuEntry::submenu("", "標記",
                                         {
                                             item("act_add_marker", "新增標記　M"),
                                             item("act_next_marker", "下一個標記"),
                                             item("act_previous_marker", "上一個標記"),
                                         });
  // A submenu counts as one entry here, so the menu has 26 entries and the markers submenu sits at
  // index 21. An entry added above it shifts that index and the total, both of which the layout
  // test checks. Three range items whose ids begin `timeline_` also show a key in the label: X,
  // the apostrophe and the semicolon.
  return MenuEntry::submenu("", "時間軸",
                            {
                                std::move(edit_tools),
                                separator(),
                                item("timeline_blade", "在播放頭切開（選取的片段）", "CmdOrCtrl+B"),
                                item("timeline_blade_all", "全部切斷（所有軌道）", "CmdOrCtrl+Shift+K"),
                                item("act_ripple_trim_start", "波紋修掉播放頭之前　Q"),
                                item("act_ripple_trim_end", "波紋修掉播放頭之後　W"),
                                item("act_trim_start", "開頭修到播放頭（留空隙）　["),
                                item("act_trim_end", "結尾修到播放頭（留空隙）　]"),
                                separator(),
                                item("act_toggle_transition", "加上／移除轉場　⇧T"),
                                item("act_freeze_frame", "插入靜止畫格　⇧F"),
                                item("act_close_gap", "補掉播放頭的空隙　G"),
                                item("act_insert_gap", "在播放頭插入空隙　⇧G"),
                                separator(),
                                item("act_mark_in", "設定入點　I"),
                                item("act_mark_out", "設定出點　O"),
                                item("timeline_range_to_selection", "入出點設成選取的片段　X"),
                                item("timeline_clear_range", "清除入出點"),
                                item("timeline_extract_range", "刪掉入出點之間（後面往前補）　'"),
                                item("timeline_lift_range", "刪掉入出點之間（留下空隙）　;"),
                                separator(),
                                std::move(markers),
                                item("act_match_frame", "對應原始畫格（Match Frame）　F"),
                                separator(),
                                item("timeline_add_video_track", "新增影片軌"),
                                item("timeline_add_audio_track", "新增聲音軌"),
                            });
}

// No entry here has an accelerator: the keys, among them the space bar and the arrows, appear in
// the labels only. The doubled backslash in the play-around-cut label is a C++ escape, so the user
// sees a single one.
MenuEntry playback_menu() {
  return MenuEntry::submenu("", "播放",
                            {
                                item("act_play_toggle", "播放／暫停　空白鍵"),
                                item("act_play_in_out", "播放入點到出點"),
                                item("act_play_around_cut", "播放剪接點前後　\\"),
                                separator(),
                                item("act_shuttle_reverse", "倒著播（連按加速）　J"),
                                item("act_shuttle_stop", "暫停　K"),
                                item("act_shuttle_forward", "往前播（連按加速）　L"),
                                separator(),
                                item("act_go_start", "跳到開頭　Home"),
                                item("act_go_end", "跳到結尾　End"),
                                item("act_step_back", "上一格　←"),
                                item("act_step_forward", "下一格　→"),
                                item("act_previous_edit", "上一個剪接點　↑"),
                                item("act_next_edit", "下一個剪接點　↓"),
                            });
}

// The style and motion libraries have accelerators, while the `act_` items between them have none
// and, having no key either, end their labels without the ideographic space. Only the last item
// shows a key, P.
MenuEntry text_menu() {
  return MenuEntry::submenu("text_menu", "文字",
                            {
                                item("text_add_text", "新增文字片段", "CmdOrCtrl+T"),
                                separator(),
                                item("text_style_library", "樣式庫", "CmdOrCtrl+Shift+Y"),
                                item("act_text_preset_library", "管理文字樣式（匯入／匯出）…"),
                                item("text_motion_library", "文字動作庫", "CmdOrCtrl+Shift+U"),
                                item("act_text_packs", "My Packs…"),
                                item("act_caption_check", "字幕檢查（模板建議／可讀性／鏡頭切點）…"),
                                separator(),
                                item("act_ai_annotate", "在畫面上畫重點給 AI　P"),
                            });
}

// This menu needs its id, since the plug-ins are appended to it later and its title is only
// display text. The three fixed items have to stay first, in this order.
MenuEntry plugins_menu() {
  return MenuEntry::submenu("plugins_menu", "外掛",
                            {
                                item("plugins_open", "開啟外掛區"),
                                item("plugins_all", "全部外掛"),
                                item("plugins_manage", "管理外掛"),
                            });
}

// The first ten checks stand for panels; all start marked except the plug-in panel and the marker
// index. Of the three layout checks only the horizontal one starts marked. They are independent
// entries, not a radio group, so whoever changes the layout must clear the old mark as well as set
// the new one. The save items below them name the same three layouts.
MenuEntry window_menu() {
  return MenuEntry::submenu("", "視窗",
                            {
                                check("window_toggle_media_bin", "素材庫", true),
                                check("window_toggle_program_monitor", "預覽", true),
                                check("window_toggle_inspector_panel", "檢查器", true),
                                check("window_toggle_plugin_panel", "外掛", false),
                                check("window_toggle_text_style_panel", "樣式庫", true),
                                check("window_toggle_text_motion_panel", "文字動作", true),
                                check("window_toggle_timeline_panel", "時間軸", true),
                                check("window_toggle_marker_index_panel", "標記索引", false),
                                check("window_toggle_side_workspace", "API", true),
                                check("window_toggle_export_panel", "輸出", true),
                                separator(),
                                item("window_layout_mode_toggle", "切換版面模式（停靠式／浮動視窗）"),
                                separator(),
                                check("window_layout_horizontal", "橫式剪接佈局", true),
                                check("window_layout_vertical", "直式剪接佈局", false),
                                check("window_layout_sixteen_nine", "16:9 剪接佈局", false),
                                separator(),
                                item("window_save_layout_horizontal", "儲存橫式剪接佈局"),
                                item("window_save_layout_vertical", "儲存直式剪接佈局"),
                                item("window_save_layout_sixteen_nine", "儲存 16:9 剪接佈局"),
                                separator(),
                                item("window_ai_api_panel", "AI 工作台", "CmdOrCtrl+Shift+A"),
                                separator(),
                                system(SystemAction::minimize, "縮到工作列"),
                                system(SystemAction::zoom, "縮放"),
                                separator(),
                                system(SystemAction::bring_all_to_front, "全部移到最前面"),
                                separator(),
                                system(SystemAction::close_window, "關閉視窗"),
                            });
}

// The problem-log item is the one `act_` item in the bar with a real accelerator; the bar test
// names it as the exception, so another one would fail there.
MenuEntry help_menu() {
  return MenuEntry::submenu("", "說明",
                            {
                                item("act_onboarding", "新手引導"),
                                item("help_command_palette", "指令與快捷鍵一覽…", "CmdOrCtrl+K"),
                                item("act_mouse_guide", "時間軸滑鼠操作說明"),
                                separator(),
                                item("act_check_update", "檢查更新…"),
                                item("act_report_problem", "回報問題…"),
                                item("act_quick_problem_log", "記下現在的問題", "CmdOrCtrl+Shift+P"),
                            });
}

}  // namespace

// The version comes from the build as a macro that must expand to a string. It is also the default
// version of build_menu_bar, so the about box and this function agree unless a caller passes its
// own.
std::string program_version() { return KORVEL_VERSION; }

// The push order is the order on screen, and the tests rely on it: index 1 is the file menu, 4 the
// timeline and 8 the window menu. Each call builds a new tree, so a caller may change its copy
// freely. Ids and accelerators are not checked here.
std::vector<MenuEntry> build_menu_bar(MenuEntry recent_projects_submenu, const std::string& version) {
  std::vector<MenuEntry> bar;
  bar.push_back(application_menu(version));
  bar.push_back(file_menu(std::move(recent_projects_submenu)));
  bar.push_back(edit_menu());
  bar.push_back(view_menu());
  bar.push_back(timeline_menu());
  bar.push_back(playback_menu());
  bar.push_back(text_menu());
  bar.push_back(plugins_menu());
  bar.push_back(window_menu());
  bar.push_back(help_menu());
  return bar;
}

}  // namespace korvel::editing
