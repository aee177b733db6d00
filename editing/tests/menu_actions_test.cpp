// The menu bar against the table of its items and the actions they run (editing/menu_actions.json),
// which the page's tests hold equal to the action records: each item with an id is listed once, with
// the accelerator the bar gives it, so the bar's accelerators are the records' chords.
#include "editing/menu_bar.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace korvel::editing {
namespace {

using platform::MenuEntry;

std::string source_dir() {
  const char* dir = std::getenv("KORVEL_SOURCE_DIR");
  return dir && *dir ? dir : KORVEL_SOURCE_DIR_DEFAULT;
}

void each_entry(const std::vector<MenuEntry>& entries, const std::function<void(const MenuEntry&)>& visit) {
  for (const auto& entry : entries) {
    visit(entry);
    each_entry(entry.children, visit);
  }
}

TEST(MenuActionsTableTest, ListsEveryItemOfTheBarWithItsAccelerator) {
  std::ifstream file(source_dir() + "/editing/menu_actions.json");
  ASSERT_TRUE(file.good()) << "cannot read editing/menu_actions.json under " << source_dir();
  auto table = nlohmann::json::parse(file);
  ASSERT_TRUE(table.is_array());

  std::map<std::string, std::string> listed;
  for (const auto& row : table) {
    std::string id = row.at("id");
    EXPECT_TRUE(listed.emplace(id, row.value("accelerator", std::string())).second) << id << " listed twice";
  }

  // The recent-projects submenu's own items come from the recent list, not from this table.
  std::map<std::string, std::string> shown;
  each_entry(build_menu_bar(MenuEntry::submenu("file_recent_projects", "最近使用專案", {})),
             [&](const MenuEntry& entry) {
               if ((entry.kind == MenuEntry::Kind::item || entry.kind == MenuEntry::Kind::check) && !entry.id.empty()) {
                 shown.emplace(entry.id, entry.accelerator);
               }
             });
  EXPECT_EQ(shown, listed);
}

}  // namespace
}  // namespace korvel::editing
