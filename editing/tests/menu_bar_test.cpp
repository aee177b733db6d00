/*
 * Pins the shape of the editor's menu bar: order, ids, entry counts, labels and starting marks.
 * Each test builds a fresh bar with a fixed version and a marked recent-projects submenu, then
 * reads menus by index or title or walks the whole tree. The expected numbers are written out by
 * hand, so adding, moving or removing an entry means updating them here.
 */
#include "editing/menu_bar.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace korvel::editing {
namespace {

using platform::MenuEntry;

// The marker entry is disabled on purpose. The menu builders make only enabled entries, so finding
// it unchanged shows that the submenu passed in was not rebuilt.
std::vector<MenuEntry> bar() {
  return build_menu_bar(MenuEntry::submenu("file_recent_projects", "最近使用專案",
                                           {MenuEntry::item("recent_marker", "placed unchanged", "", false)}),
                        "1.2.3");
}

// Visits a parent before its children, so entries arrive in the order they are read on screen. An
// empty child list ends the recursion.
void each_entry(const std::vector<MenuEntry>& entries, const std::function<void(const MenuEntry&)>& visit) {
  for (const auto& entry : entries) {
    visit(entry);
    each_entry(entry.children, visit);
  }
}

// Returns a reference into the caller's vector, so the vector must outlive it. A missing title
// throws, which fails the test with the name that was sought.
const MenuEntry& menu_titled(const std::vector<MenuEntry>& menus, const std::string& title) {
  for (const auto& menu : menus) {
    if (menu.label == title) return menu;
  }
  throw std::runtime_error("no menu " + title);
}

TEST(MenuBarLayoutTest, TenMenusInBarOrderWithTheirEntries) {
  auto menus = bar();
  struct Want {
    std::string title;
    std::string id;
    std::size_t entries;
  };
  // The counts include separators and take a nested submenu as one entry: the help menu has six
  // items and one separator, so 7.
  const std::vector<Want> want = {{"柯維迅裁", "", 11},     {"檔案", "file_menu", 18},
                                  {"編輯", "", 20},         {"檢視", "view_menu", 17},
                                  {"時間軸", "", 26},       {"播放", "", 14},
                                  {"文字", "text_menu", 9}, {"外掛", "plugins_menu", 3},
                                  {"視窗", "", 29},         {"說明", "", 7}};
  // Has to be fatal, because the loop and the fixed indices below would otherwise read past the
  // end.
  ASSERT_EQ(menus.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(want[i].title);
    EXPECT_EQ(menus[i].kind, MenuEntry::Kind::submenu);
    EXPECT_EQ(menus[i].label, want[i].title);
    EXPECT_EQ(menus[i].id, want[i].id);
    EXPECT_EQ(menus[i].children.size(), want[i].entries);
    EXPECT_TRUE(menus[i].enabled);
  }

  const auto& app = menus[0].children;
  EXPECT_EQ(app[0].kind, MenuEntry::Kind::system);
  EXPECT_EQ(app[0].action, platform::SystemAction::about);
  EXPECT_EQ(app[0].label, "關於柯維迅裁");
  EXPECT_EQ(app[0].about_name, "柯維迅裁");
  EXPECT_EQ(app[0].about_version, "1.2.3");
  EXPECT_EQ(app[6].label, "隱藏柯維迅裁");
  EXPECT_EQ(app[10].action, platform::SystemAction::quit);
  EXPECT_EQ(app[10].label, "結束柯維迅裁");

  const auto& file = menus[1].children;
  EXPECT_EQ(file[2].id, "file_recent_projects");
  ASSERT_EQ(file[2].children.size(), 1u);
  EXPECT_EQ(file[2].children[0].id, "recent_marker") << "the recent-projects submenu is placed unchanged";
  EXPECT_EQ(file[3].id, "reveal_project_in_finder");
  EXPECT_EQ(file.back().action, platform::SystemAction::close_window);
  EXPECT_EQ(menus[8].children.back().action, platform::SystemAction::close_window);

  const auto& timeline = menus[4].children;
  EXPECT_EQ(timeline[0].label, "剪接工具");
  EXPECT_EQ(timeline[0].children.size(), 6u);
  EXPECT_EQ(timeline[21].label, "標記");
  EXPECT_EQ(timeline[21].children.size(), 3u);

  EXPECT_EQ(menu_titled(menus, "外掛").children[0].id, "plugins_open");
  EXPECT_EQ(menu_titled(menus, "外掛").children[2].id, "plugins_manage");
  // A literal on purpose: raising the program version means changing this line too.
  EXPECT_EQ(program_version(), "0.3.630");
}

TEST(MenuBarLayoutTest, ItemsFollowTheBarRules) {
  auto menus = bar();
  ASSERT_TRUE(platform::check_menu_entries(menus)) << "ids unique and accelerators readable";
  // Key-action items with no key of their own.
  const std::set<std::string> without_key = {
      "act_play_in_out",  "act_next_marker",    "act_previous_marker",    "act_onboarding", "act_mouse_guide",
      "act_check_update", "act_report_problem", "act_quick_problem_log",  "act_scopes",     "act_caption_readability",
      "act_text_packs",   "act_caption_check",  "act_text_preset_library"};
  std::size_t act_items = 0;
  each_entry(menus, [&](const MenuEntry& entry) {
    SCOPED_TRACE(entry.id + " " + entry.label);
    if (entry.kind == MenuEntry::Kind::system) {
      EXPECT_TRUE(entry.id.empty());
      EXPECT_TRUE(entry.accelerator.empty()) << "system items leave their keys to the page";
    }
    // Separators are the one kind left out here, as being enabled means nothing for them.
    if (entry.kind == MenuEntry::Kind::item || entry.kind == MenuEntry::Kind::check ||
        entry.kind == MenuEntry::Kind::submenu) {
      EXPECT_TRUE(entry.enabled || entry.id == "recent_marker");
    }
    if (entry.kind == MenuEntry::Kind::check) {
      EXPECT_TRUE(entry.accelerator.empty());
    }
    if (!entry.accelerator.empty()) {
      EXPECT_TRUE(entry.accelerator.starts_with("CmdOrCtrl+") || entry.accelerator == "Esc");
    }
    if (!entry.id.starts_with("act_")) return;
    ++act_items;
    EXPECT_EQ(entry.kind, MenuEntry::Kind::item);
    // Compares two truth values: the accelerator must be empty for each `act_` item but the
    // problem log, and must not be empty for that one.
    EXPECT_EQ(entry.accelerator.empty(), entry.id != "act_quick_problem_log");
    auto space = entry.label.rfind("\u3000");
    if (without_key.contains(entry.id)) {
      EXPECT_EQ(space, std::string::npos);
    } else {
      ASSERT_NE(space, std::string::npos);
      EXPECT_GT(entry.label.size(), space + std::string("\u3000").size()) << "a key follows the space";
    }
  });
  // The sum of edit 5, view 4, timeline 20, playback 12, text 4 and help 5. Taking off the 13
  // without a key leaves 37 that show one.
  EXPECT_EQ(act_items, 50u);
}

TEST(MenuBarLayoutTest, CheckItemsStartWithTheirMarks) {
  std::vector<std::string> checked, unchecked;
  each_entry(bar(), [&](const MenuEntry& entry) {
    // The conditional picks one of the two vectors itself, not a copy, so push_back fills the
    // right list in bar order.
    if (entry.kind == MenuEntry::Kind::check) (entry.checked ? checked : unchecked).push_back(entry.id);
  });
  EXPECT_EQ(unchecked, (std::vector<std::string>{"window_toggle_plugin_panel", "window_toggle_marker_index_panel",
                                                 "window_layout_vertical", "window_layout_sixteen_nine"}));
  // Four preview guides, eight panels and one layout make 13.
  EXPECT_EQ(checked.size(), 13u);
  EXPECT_EQ(checked.front(), "view_toggle_center_point");
  EXPECT_EQ(checked.back(), "window_layout_horizontal");
}

TEST(MenuBarLayoutTest, SpecialCharactersOfLabelsAreKept) {
  auto menus = bar();
  std::map<std::string, std::string> labels;
  each_entry(menus, [&](const MenuEntry& entry) {
    // Entries without an id are skipped, since they would all overwrite one another under the
    // empty key.
    if (!entry.id.empty()) labels[entry.id] = entry.label;
  });
  EXPECT_EQ(labels["act_zoom_out"], "時間軸縮小\u3000\u2212");
  EXPECT_EQ(labels["act_play_around_cut"], "播放剪接點前後\u3000\\");
  EXPECT_EQ(labels["act_ripple_delete"], "波紋刪除（後面往前補）\u3000⇧Delete");
  EXPECT_EQ(labels["reveal_project_in_finder"], "在檔案管理員顯示專案檔");
}

}  // namespace
}  // namespace korvel::editing
