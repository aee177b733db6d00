#pragma once

#include "platform/shell/menu_bar.h"

#include <string>
#include <vector>

namespace korvel::editing {

// The editor's name as the application menu and its about box show it.
inline constexpr const char* kProductTitle = "柯維迅裁";
// The version this build reports ("0.3.630").
[[nodiscard]] std::string program_version();

// The ten menus of the native menu bar, in bar order: 柯維迅裁, 檔案 (`file_menu`), 編輯, 檢視,
// 時間軸, 播放, 文字, 外掛 (`plugins_menu`), 視窗, 說明. `recent_projects_submenu` is placed
// unchanged as the third entry of 檔案; 外掛 holds only its three fixed items, the shell appends
// the plug-ins behind them. Every custom item and submenu is enabled; ⌘ accelerators are written
// "CmdOrCtrl" (Ctrl here). Items whose id begins `act_` stand for editor key actions and show
// their key after an ideographic space in the label, not as an accelerator. Pure data: the
// shell's menu bar checks ids and accelerators when it installs the menus.
[[nodiscard]] std::vector<platform::MenuEntry> build_menu_bar(platform::MenuEntry recent_projects_submenu,
                                                              const std::string& version = program_version());

}  // namespace korvel::editing
