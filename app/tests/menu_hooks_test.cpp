/*
 * Drives the menu code from both ends: clicked ids go through route_menu_event and the events that
 * come out are compared, while lists and page reports go in and the resulting MenuBar is
 * inspected. FakeProgram stands in for the router's surroundings and keeps its state between
 * clicks, so the order of clicks within a test matters. The recent list is reached through a store
 * of two callbacks, which lets a test make reading or writing fail. PluginMenuState links the two
 * ends: rebuilding the plugins menu records the shown entries, and a later click looks its index
 * up there.
 */
#include "app/menu_hooks.h"

#include "app/bridge/event_table.h"
#include "editing/menu_bar.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace korvel::app {
namespace {

using platform::MenuEntry;
using Event = std::pair<std::string, nlohmann::json>;

// The program around the router: events sent, the recent list, the open project.
struct FakeProgram {
  std::vector<Event> events;
  std::vector<std::string> recent;
  // The two failure switches are read at the time of each store call, so a test can flip them
  // between clicks on the same program.
  bool read_fails = false;
  bool write_fails = false;
  // Holds only the writes that succeeded; a refused write leaves both this log and the recent list
  // as they were.
  std::vector<std::vector<std::string>> writes;
  int refreshes = 0;
  std::optional<std::string> project;
  std::vector<std::string> revealed;
  PluginMenuState plugins;

  // The callbacks capture this program by pointer, so the returned store must not outlive it. A
  // successful write replaces the list, and the next read sees the change.
  RecentProjectsStore store() {
    return {[this]() -> std::expected<std::vector<std::string>, std::string> {
              if (read_fails) return std::unexpected(std::string("failed to parse recent projects: broken"));
              return recent;
            },
            [this](const std::vector<std::string>& paths) -> std::expected<void, std::string> {
              if (write_fails) return std::unexpected(std::string("failed to write recent projects: read-only"));
              writes.push_back(paths);
              recent = paths;
              return {};
            }};
  }

  // Routes one id through a freshly built context and returns only the events of this click. The
  // other records, such as revealed, refreshes and writes, add up over clicks until a test clears
  // them.
  std::vector<Event> click(const std::string& id) {
    events.clear();
    MenuRouteContext context;
    context.emit = [this](const std::string& event, const nlohmann::json& payload) {
      events.emplace_back(event, payload);
    };
    context.recent = store();
    context.refresh_recent_submenu = [this] { ++refreshes; };
    context.open_project_path = [this] { return project; };
    context.reveal_path = [this](const std::string& path) { revealed.push_back(path); };
    context.plugins = &plugins;
    route_menu_event(id, context);
    return events;
  }
};

// Works on its own copy, so the caller's id is untouched: "media_bin" becomes "media-bin".
std::string dashed(std::string text) {
  for (char& c : text) c = c == '_' ? '-' : c;
  return text;
}

// Visits a parent before its children, at any depth, so items inside nested submenus are reached
// too.
void each_entry(const std::vector<MenuEntry>& entries, const std::function<void(const MenuEntry&)>& visit) {
  for (const auto& entry : entries) {
    visit(entry);
    each_entry(entry.children, visit);
  }
}

// Owns a fresh folder for one test and deletes it with its contents when the test ends, also when
// an ASSERT leaves the test early.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/korvel-menu-XXXXXX";
    // mkdtemp fills in the X characters of the array and returns a pointer into it, so the path is
    // copied into the member before the array goes away.
    path_ = ::mkdtemp(pattern);
  }
  ~TempDir() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  [[nodiscard]] std::string file(const std::string& name) const {
    std::string path = (path_ / name).string();
    // The unnamed stream is flushed and closed at the end of this statement, so callers get the
    // path of a file that already exists.
    std::ofstream(path) << "{}";
    return path;
  }
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

TEST(MenuRouteTest, EveryFixedIdSendsItsOwnEventAndPayload) {
  FakeProgram program;
  // A changed row count must be a deliberate edit here. ASSERT stops the test at once, so a
  // shrunken or empty table cannot pass by looping over fewer rows.
  ASSERT_EQ(menu_route_table().size(), 62u);
  for (const auto& route : menu_route_table()) {
    std::string id(route.id);
    SCOPED_TRACE(id);
    // The table's own pattern, checked independently of its rows: the id with dashes and
    // "-requested", or for the panel and layout families the panel or layout id as payload.
    std::string event = dashed(id) + "-requested";
    nlohmann::json payload = nullptr;
    for (auto [prefix, family] : {std::pair{"window_toggle_", "window-toggle-panel-requested"},
                                  std::pair{"window_save_layout_", "window-layout-save-requested"},
                                  std::pair{"window_layout_", "window-layout-preset-requested"}}) {
      // The mode toggle shares the "window_layout_" prefix but is no preset: it keeps its own
      // event and a null payload. For a family id such as "window_toggle_timeline_panel" the
      // payload is the dashed rest, "timeline-panel".
      if (id.starts_with(prefix) && id != "window_layout_mode_toggle") {
        event = family;
        payload = dashed(id.substr(std::string(prefix).size()));
        break;
      }
    }
    // These two ids do not follow the dash pattern, so their events are set by hand after the
    // general rule has run.
    if (id == "app_settings") event = "settings-open-requested";
    if (id == "help_command_palette") event = "command-palette-requested";
    // Comparing whole lists also proves that each id sends exactly one event, not just that the
    // wanted one is among them.
    EXPECT_EQ(program.click(id), (std::vector<Event>{{event, payload}}));
  }
}

TEST(MenuRouteTest, EveryEventTheRouterSendsIsACoreEventOfTheEventTable) {
  TempDir dir;
  FakeProgram program;
  // "plugin_apply_0" sends an event only when an entry is shown at index 0, so one is put in place
  // first.
  program.plugins.set_shown_entries({{"fx.glow", "光暈", ""}});
  std::vector<std::string> ids = {"recent_projects_clear", "act_undo", "plugin_apply_0"};
  for (const auto& route : menu_route_table()) ids.emplace_back(route.id);
  std::vector<Event> sent;
  for (const auto& id : ids) {
    for (auto& event : program.click(id)) sent.push_back(std::move(event));
  }
  // Filled only after the loop above, because "recent_projects_clear" writes an empty list. The
  // first path exists and the second does not, which brings out both the open event and the
  // missing event.
  program.recent = {dir.file("a.kvproj"), (dir.path() / "gone.kvproj").string()};
  for (const std::string id : {"recent_project_0", "recent_project_1"}) {
    for (auto& event : program.click(id)) sent.push_back(std::move(event));
  }
  // Each id must yield one event: 3 extra ids and 62 table rows, plus the 2 recent clicks, make
  // 67. Without this count an id that sent nothing would go unnoticed in the loop below.
  EXPECT_EQ(sent.size(), ids.size() + 2);
  for (const auto& [name, payload] : sent) {
    SCOPED_TRACE(name);
    const EventSpec* spec = find_event(name);
    // Stops the test on an unknown name, since the next line reads through the pointer.
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->direction, EventDirection::to_pages);
  }
}

TEST(MenuRouteTest, EveryItemOfTheMenuBarIsRouted) {
  FakeProgram program;
  // Revealing does nothing while no project is open, so a path is set. It need not exist, because
  // the fake only records it.
  program.project = "/nowhere/p.kvcut";
  int items = 0;
  each_entry(editing::build_menu_bar(build_recent_projects_submenu()), [&](const MenuEntry& entry) {
    // Only plain items and check items are clicked; each_entry still descends into the submenus
    // that are skipped here.
    if (entry.kind != MenuEntry::Kind::item && entry.kind != MenuEntry::Kind::check) return;
    if (!entry.enabled) return;  // the placeholder of the empty recent list
    ++items;
    SCOPED_TRACE(entry.id);
    // A click resets only the events, so the revealed paths of earlier items are cleared by hand.
    program.revealed.clear();
    auto events = program.click(entry.id);
    if (entry.id == "reveal_project_in_finder") {
      EXPECT_TRUE(events.empty());
      EXPECT_EQ(program.revealed, std::vector<std::string>{"/nowhere/p.kvcut"});
    } else {
      // A failed ASSERT returns from the lambda alone: reading events[0] is prevented for this
      // item, and the walk goes on with the next one.
      ASSERT_EQ(events.size(), 1u);
      if (entry.id.starts_with("act_")) {
        // The first four characters, "act_", are dropped and the rest is sent with its underscores
        // kept, unlike the dashed panel ids.
        EXPECT_EQ(events[0], (Event{"menu-key-action", entry.id.substr(4)}));
      }
    }
  });
  // Guards against a walk that finds few or no items and would then pass without checking much.
  EXPECT_GT(items, 100);
}

TEST(MenuRouteTest, KeyActionsPrefixesAndUnknownIds) {
  FakeProgram program;
  // Five entries give the valid indexes 0 to 4. The group of "fx.c" plays no part in the lookup:
  // index 2 finds it by its place in the list.
  program.plugins.set_shown_entries(
      {{"fx.a", "A", ""}, {"fx.b", "B", ""}, {"fx.c", "C", "色彩"}, {"fx.d", "D", ""}, {"fx.e", "E", ""}});
  struct Case {
    std::string id;
    std::vector<Event> want;
  };
  // Key actions pass on whatever follows "act_", even nothing or an unknown name. Plugin ids need
  // a number that fits and is in range: 5 is one past the end, and the heading and placeholder ids
  // carry no number. Fixed ids match exactly, so a capital letter or a trailing space sends
  // nothing.
  const std::vector<Case> cases = {
      {"act_ripple_delete", {{"menu-key-action", "ripple_delete"}}},
      {"act_", {{"menu-key-action", ""}}},
      {"act_not_in_the_menu", {{"menu-key-action", "not_in_the_menu"}}},
      {"window_layout_mode_toggle", {{"window-layout-mode-toggle-requested", nullptr}}},
      {"plugin_apply_0", {{"plugin-menu-apply", "fx.a"}}},
      {"plugin_apply_+2", {{"plugin-menu-apply", "fx.c"}}},
      {"plugin_apply_4", {{"plugin-menu-apply", "fx.e"}}},
      {"plugin_apply_7", {}},
      {"plugin_apply_5", {}},
      {"plugin_apply_-1", {}},
      {"plugin_apply_", {}},
      {"plugin_apply_empty", {}},
      {"plugin_apply_heading", {}},
      {"plugin_apply_99999999999999999999", {}},
      {"view_toggle_grid", {}},
      {"Project_new", {}},
      {"project_new ", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(program.click(c.id), c.want);
  }
}

TEST(MenuRouteTest, IndexSuffixes) {
  struct Case {
    std::string id;
    std::optional<std::uint64_t> want;
  };
  // The suffix must be digits to its end, with an optional plus sign in front and leading zeros
  // allowed, so "007" is 7. 18446744073709551615 is the largest 64-bit value and is accepted; one
  // more overflows and gives no index. In "recent_projects_clear" an "s" stands where the prefix
  // has its last underscore, so the prefix does not match.
  const std::vector<Case> cases = {
      {"recent_project_0", 0},
      {"recent_project_+12", 12},
      {"recent_project_007", 7},
      {"recent_project_18446744073709551615", 18446744073709551615ull},
      {"recent_project_18446744073709551616", std::nullopt},
      {"recent_project_", std::nullopt},
      {"recent_project_+", std::nullopt},
      {"recent_project_-1", std::nullopt},
      {"recent_project_1a", std::nullopt},
      {"recent_project_ 1", std::nullopt},
      {"recent_projects_clear", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(menu_index_suffix(c.id, "recent_project_"), c.want);
  }
}

TEST(MenuRouteTest, RecentItemsOpenOrPruneMissingFiles) {
  TempDir dir;
  std::string kept = dir.file("Trip.kvcut");
  // Created and then removed, so the path is well formed and in a real folder but has no file
  // behind it.
  std::string deleted = dir.file("Gone.kvcut");
  std::filesystem::remove(deleted);
  std::string folder = (dir.path() / "Folder.kvcut").string();
  std::filesystem::create_directory(folder);

  FakeProgram program;
  // The deleted path appears twice, at 1 and 3, to show that pruning goes by path and not by the
  // clicked index.
  program.recent = {kept, deleted, folder, deleted};
  EXPECT_EQ(program.click("recent_project_0"), (std::vector<Event>{{"recent-project-open-requested", kept}}));
  // Opening a file that exists must not rewrite the list.
  EXPECT_TRUE(program.writes.empty());

  EXPECT_EQ(program.click("recent_project_1"), (std::vector<Event>{{"recent-project-missing", deleted}}));
  EXPECT_EQ(program.recent, (std::vector<std::string>{kept, folder})) << "every entry of the path goes";
  EXPECT_EQ(program.refreshes, 1);

  // Pruning moved the folder from index 2 to index 1, so the same id now means another path.
  EXPECT_EQ(program.click("recent_project_1"), (std::vector<Event>{{"recent-project-missing", folder}}))
      << "a folder counts as missing";
  EXPECT_EQ(program.recent, std::vector<std::string>{kept});

  // Only the kept file is left at index 0, so an id from an outdated menu finds nothing and sends
  // no event.
  EXPECT_TRUE(program.click("recent_project_1").empty()) << "past the end of the list";
  program.write_fails = true;
  program.recent = {deleted};
  // The page still learns that the file is missing although the list could not be saved.
  EXPECT_EQ(program.click("recent_project_0"), (std::vector<Event>{{"recent-project-missing", deleted}}))
      << "a failed write is ignored";
  program.read_fails = true;
  EXPECT_TRUE(program.click("recent_project_0").empty()) << "an unreadable list ends the handling";
}

TEST(MenuRouteTest, ClearingTheListAndRevealingTheProject) {
  FakeProgram program;
  program.recent = {"/a.kvcut"};
  EXPECT_EQ(program.click("recent_projects_clear"), (std::vector<Event>{{"recent-projects-cleared", nullptr}}));
  // The double braces stand for one write of an empty list, not for no writes at all.
  EXPECT_EQ(program.writes, std::vector<std::vector<std::string>>{{}});
  EXPECT_EQ(program.refreshes, 1);
  program.write_fails = true;
  EXPECT_TRUE(program.click("recent_projects_clear").empty()) << "no success news when the write fails";
  // The count stays at 1 from the successful clear: a failed write stops before the submenu is
  // rebuilt.
  EXPECT_EQ(program.refreshes, 1);

  EXPECT_TRUE(program.click("reveal_project_in_finder").empty());
  EXPECT_TRUE(program.revealed.empty()) << "no project open: nothing happens";
  program.project = "/Users/me/p.kvcut";
  EXPECT_TRUE(program.click("reveal_project_in_finder").empty());
  EXPECT_EQ(program.revealed, std::vector<std::string>{"/Users/me/p.kvcut"});
}

TEST(RecentSubmenuTest, LabelsAreNameDashFolderCutByCharacters) {
  std::string ninety_six(96, 'a');
  std::string chinese;
  for (int i = 0; i < 100; ++i) chinese += "專";
  struct Case {
    std::string name;
    std::string text;
    std::size_t max;
    std::string want;
  };
  // The limit counts the characters kept, and the three dots come on top, so a cut label of 96 is
  // 99 characters long. Each Chinese character here takes 3 bytes in UTF-8, hence the cut at 96 *
  // 3 = 288 bytes. The split literal keeps "b" from being read as part of the hex escape; the bad
  // byte counts as one character, so a limit of 2 keeps "a" and the replacement.
  const std::vector<Case> cases = {
      {"exactly the limit", ninety_six, 96, ninety_six},
      {"one over", ninety_six + "b", 96, ninety_six + "..."},
      {"by characters, not bytes", chinese, 96, chinese.substr(0, 96 * 3) + "..."},
      {"short", "片段", 60, "片段"},
      {"invalid bytes read as U+FFFD",
       "a\xff"
       "b",
       2, "a\uFFFD..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(truncate_label(c.text, c.max), c.want);
  }
  EXPECT_EQ(recent_project_label("/Users/me/Movies/Trip.kvcut"), "Trip.kvcut \u2014 /Users/me/Movies");
  // A file directly under the root keeps "/" as its folder, while a bare name has no folder and
  // gets no dash.
  EXPECT_EQ(recent_project_label("/Trip.kvcut"), "Trip.kvcut \u2014 /");
  EXPECT_EQ(recent_project_label("Trip.kvcut"), "Trip.kvcut");
  std::string long_label = recent_project_label("/" + std::string(120, 'f') + "/x.kvcut");
  // The label is cut as a whole: "x.kvcut" is 7 characters, the dash with its spaces 3 and the
  // slash 1, which leaves 96 - 11 = 85 for the folder name.
  EXPECT_EQ(long_label, "x.kvcut \u2014 /" + std::string(85, 'f') + "...");
}

TEST(RecentSubmenuTest, RefreshFillsTheSubmenuOfTheFileMenu) {
  platform::MenuBar bar(nullptr, nullptr, nullptr);
  ASSERT_TRUE(bar.set_menus(editing::build_menu_bar(build_recent_projects_submenu())));
  // Looks the submenu up again on each call, so it reports the bar as it is after the latest
  // refresh.
  auto ids = [&] {
    std::vector<std::string> out;
    auto submenu = bar.find("file_recent_projects");
    for (const auto& entry : submenu->children) out.push_back(entry.id);
    return out;
  };
  EXPECT_EQ(ids(), std::vector<std::string>{"recent_projects_empty"});
  EXPECT_EQ(bar.is_enabled("recent_projects_empty"), false);

  FakeProgram program;
  for (int i = 0; i < 10; ++i) program.recent.push_back("/p/" + std::to_string(i) + ".kvcut");
  ASSERT_TRUE(refresh_recent_projects_submenu(bar, program.store()));
  std::vector<std::string> want;
  for (int i = 0; i < 10; ++i) want.push_back("recent_project_" + std::to_string(i));
  // The separator between the projects and the clear item has an empty id.
  want.push_back("");
  want.push_back("recent_projects_clear");
  EXPECT_EQ(ids(), want);
  EXPECT_EQ(bar.find("recent_project_3")->label, "3.kvcut \u2014 /p");
  EXPECT_EQ(bar.find("recent_projects_clear")->label, "清除最近使用專案");

  program.recent.clear();
  ASSERT_TRUE(refresh_recent_projects_submenu(bar, program.store()));
  EXPECT_EQ(ids(), std::vector<std::string>{"recent_projects_empty"}) << "a cleared list shows the placeholder";

  program.read_fails = true;
  auto broken = refresh_recent_projects_submenu(bar, program.store());
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error(), "failed to parse recent projects: broken");
  // Not even the placeholder is shown, which sets a failed read apart from a list that is really
  // empty.
  EXPECT_TRUE(ids().empty()) << "an unreadable list leaves the submenu empty";

  struct Case {
    std::vector<MenuEntry> menus;
    std::string want;
  };
  // The rows fail one level deeper each time: no menus, no File menu, no recent submenu inside it.
  // A menu is found by id, not by label, and an item with the right id does not count as a
  // submenu. Reading still fails at this point, so these texts also show that a missing menu is
  // reported ahead of a list error.
  const std::vector<Case> cases = {
      {{}, "application menu is not available"},
      {{MenuEntry::submenu("", "檔案", {})}, "File menu is not available"},
      {{MenuEntry::item("file_menu", "not a submenu")}, "File menu is not available"},
      {{MenuEntry::submenu("file_menu", "檔案", {MenuEntry::item("file_recent_projects", "x")})},
       "recent projects menu is not available"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    platform::MenuBar other(nullptr, nullptr, nullptr);
    ASSERT_TRUE(other.set_menus(c.menus));
    auto refreshed = refresh_recent_projects_submenu(other, program.store());
    ASSERT_FALSE(refreshed);
    EXPECT_EQ(refreshed.error(), c.want);
  }
}

TEST(PluginMenuTest, PayloadsAreReadStrictly) {
  using nlohmann::json;
  struct Case {
    std::string name;
    json payload;
    // No value means that the whole payload must be refused.
    std::optional<std::uint64_t> seq;
    std::vector<PluginMenuEntry> entries;
  };
  // Length and type are treated differently. An entry with fewer than two texts is dropped and
  // texts after the third are ignored, but a value of the wrong type refuses the whole payload.
  // The sequence must be a whole number from 0 up to the largest 64-bit value.
  const std::vector<Case> cases = {
      {"object form",
       json::parse(R"({"seq": 4, "entries": [["x", "Ex"], ["y", "Why", "聲音"]], "more": 1})"),
       4,
       {{"x", "Ex", ""}, {"y", "Why", "聲音"}}},
      {"bare array is sequence 0", json::parse(R"([["x", "Ex"]])"), 0, {{"x", "Ex", ""}}},
      {"short arrays dropped, long ones cut",
       json::parse(R"([["lone"], ["a", "A", "G", "extra"], ["b", "B"]])"),
       0,
       {{"a", "A", "G"}, {"b", "B", ""}}},
      {"largest sequence", json::parse(R"({"seq": 18446744073709551615, "entries": []})"), 18446744073709551615ull, {}},
      {"negative sequence", json::parse(R"({"seq": -1, "entries": []})"), std::nullopt, {}},
      {"fractional sequence", json::parse(R"({"seq": 1.5, "entries": []})"), std::nullopt, {}},
      {"text sequence", json::parse(R"({"seq": "1", "entries": []})"), std::nullopt, {}},
      {"missing entries", json::parse(R"({"seq": 1})"), std::nullopt, {}},
      {"entry with a number", json::parse(R"([["x", 1]])"), std::nullopt, {}},
      {"entry not an array", json::parse(R"([{"id": "x"}])"), std::nullopt, {}},
      {"text", json("x"), std::nullopt, {}},
      {"null", json(nullptr), std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto list = parse_plugin_menu_payload(c.payload);
    ASSERT_EQ(list.has_value(), c.seq.has_value());
    if (!list) continue;
    EXPECT_EQ(list->seq, *c.seq);
    EXPECT_EQ(list->entries, c.entries);
  }
}

TEST(PluginMenuTest, GroupedLayoutAfterTheFixedItems) {
  platform::MenuBar bar(nullptr, nullptr, nullptr);
  ASSERT_TRUE(bar.set_menus(editing::build_menu_bar(build_recent_projects_submenu())));
  PluginMenuState state;
  // One character over the limit of 60 for plugin labels: the cut keeps the first character and 59
  // of the 60 "x".
  std::string sixty_one = "效" + std::string(60, 'x');
  std::vector<PluginMenuEntry> entries = {{"x", "Ex", ""},         {"y", "Why", "聲音"},    {"z", sixty_one, ""},
                                          {"p", "P1", "畫面效果"}, {"q", "P2", "畫面效果"}, {"r", "P3", "畫面效果"}};
  ASSERT_TRUE(refresh_plugins_menu(bar, state, entries));

  auto menu = bar.find("plugins_menu");
  std::vector<std::pair<std::string, std::string>> shown;
  for (const auto& entry : menu->children) shown.emplace_back(entry.id, entry.label);
  // Entries without a group come first, then one submenu per group with its count. The number in
  // an id is the place in the incoming list, not in the menu: "y" has index 1 but sits in a group,
  // so the ungrouped ids jump from 0 to 2.
  EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{
                       {"plugins_open", "開啟外掛區"},
                       {"plugins_all", "全部外掛"},
                       {"plugins_manage", "管理外掛"},
                       {"", ""},
                       {"plugin_apply_heading", "套用到選取的片段："},
                       {"plugin_apply_0", "\u3000Ex"},
                       {"plugin_apply_2", "\u3000效" + std::string(59, 'x') + "..."},
                       {"plugin_group_聲音", "聲音（1）"},
                       {"plugin_group_畫面效果", "畫面效果（3）"},
                   }));
  EXPECT_EQ(bar.is_enabled("plugin_apply_heading"), false);
  ASSERT_EQ(bar.find("plugin_group_聲音")->children.size(), 1u);
  EXPECT_EQ(bar.find("plugin_apply_1")->label, "Why") << "grouped items carry no leading space";
  // The third child of the group is the sixth entry of the list, and index 5 must lead back to "r"
  // for a click to apply the right plugin.
  EXPECT_EQ(bar.find("plugin_group_畫面效果")->children[2].id, "plugin_apply_5");
  EXPECT_EQ(state.shown_entry_id(5), "r");

  // A new list replaces everything behind the fixed items; an empty one shows the placeholder.
  ASSERT_TRUE(refresh_plugins_menu(bar, state, {}));
  ASSERT_EQ(bar.find("plugins_menu")->children.size(), 5u);
  EXPECT_EQ(bar.find("plugin_apply_empty")->label, "（還沒有安裝外掛）");
  EXPECT_EQ(bar.is_enabled("plugin_apply_empty"), false);
  EXPECT_FALSE(bar.contains("plugin_apply_0"));
  // The recorded entries go together with the items, so a late click on an old id finds nothing.
  EXPECT_EQ(state.shown_entry_id(0), std::nullopt);

  platform::MenuBar without(nullptr, nullptr, nullptr);
  ASSERT_TRUE(without.set_menus({MenuEntry::submenu("file_menu", "檔案", {})}));
  // Recorded by hand before the refresh that must fail, to tell kept entries from replaced ones.
  state.set_shown_entries({{"kept", "Kept", ""}});
  auto refused = refresh_plugins_menu(without, state, entries);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "plugins menu is not available");
  EXPECT_EQ(state.shown_entry_id(0), "kept") << "a failed rebuild keeps the entries";
}

TEST(PluginMenuTest, NewestSequenceWins) {
  PluginMenuState state;
  // Builds a list with a single entry whose id doubles as its label, so a result shows which offer
  // it came from.
  auto list = [](std::uint64_t seq, const char* id) { return PluginMenuList{seq, {{id, id, ""}}}; };
  EXPECT_FALSE(state.take_for_apply()) << "nothing waiting";

  // A newer list replaces the waiting one, so 7 takes the place of 6, while 5 is turned away and
  // leaves 7 waiting.
  EXPECT_TRUE(state.offer(list(6, "six")));
  EXPECT_TRUE(state.offer(list(7, "seven")));
  EXPECT_FALSE(state.offer(list(5, "five"))) << "older than the waiting list";
  auto taken = state.take_for_apply();
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->entries[0].id, "seven") << "a burst collapses into the newest list";
  // Taking the list is what moves the applied number on; no separate call confirms it.
  EXPECT_EQ(state.last_applied_seq(), 7u);
  EXPECT_FALSE(state.take_for_apply()) << "an earlier job applied it already";

  EXPECT_FALSE(state.offer(list(3, "three"))) << "older than the list applied last";
  // Only a lower number than the last applied one is refused, so 7 passes again after 7.
  EXPECT_TRUE(state.offer(list(7, "seven again"))) << "an equal number is applied again";
  ASSERT_TRUE(state.take_for_apply());

  // The program's path: the listener offers, the main thread applies to the bar.
  platform::MenuBar bar(nullptr, nullptr, nullptr);
  ASSERT_TRUE(bar.set_menus(editing::build_menu_bar(build_recent_projects_submenu())));
  ASSERT_TRUE(state.offer(list(8, "eight")));
  ASSERT_TRUE(state.offer(list(9, "nine")));
  apply_pending_plugin_menu(bar, state);
  // Two offers can lead to two apply jobs. The first takes the newest list, and the second finds
  // nothing waiting and must leave the menu as it is.
  apply_pending_plugin_menu(bar, state);
  EXPECT_EQ(state.shown_entry_id(0), "nine");
  EXPECT_EQ(bar.find("plugin_apply_0")->label, "\u3000nine");
}

TEST(PanelMarksTest, PageReportsSetTheCheckMarks) {
  using nlohmann::json;
  platform::MenuBar bar(nullptr, nullptr, nullptr);
  ASSERT_TRUE(bar.set_menus(editing::build_menu_bar(build_recent_projects_submenu())));

  // A report is a pair of panel id and visibility. Dashes become underscores behind
  // "window_toggle_", so "timeline-panel" reaches "window_toggle_timeline_panel".
  apply_panel_visibility(bar, json::parse(R"(["timeline-panel", false])"));
  EXPECT_EQ(bar.is_checked("window_toggle_timeline_panel"), false);
  apply_panel_visibility(bar, json::parse(R"(["marker-index-panel", true])"));
  EXPECT_EQ(bar.is_checked("window_toggle_marker_index_panel"), true);
  // In turn: an unknown panel, a text in place of a boolean, a pair cut short, an object and a
  // bare text. The media bin is checked from the start, so a false accepted by mistake would show.
  for (const char* ignored : {R"(["no-such-panel", false])", R"(["media-bin", "false"])", R"(["media-bin"])",
                              R"({"panel": "media-bin", "visible": false})", R"("media-bin")"}) {
    SCOPED_TRACE(ignored);
    apply_panel_visibility(bar, json::parse(ignored));
    EXPECT_EQ(bar.is_checked("window_toggle_media_bin"), true);
  }

  // Reads the three preset marks afresh on each call. The dereference relies on all three items
  // being in the bar.
  auto marks = [&] {
    return std::vector<bool>{*bar.is_checked("window_layout_horizontal"), *bar.is_checked("window_layout_vertical"),
                             *bar.is_checked("window_layout_sixteen_nine")};
  };
  // The presets behave like a radio group: setting one mark clears the other two.
  apply_workspace_layout(bar, json("vertical"));
  EXPECT_EQ(marks(), (std::vector<bool>{false, true, false}));
  apply_workspace_layout(bar, json(42));
  EXPECT_EQ(marks(), (std::vector<bool>{false, true, false})) << "not a text: ignored";
  apply_workspace_layout(bar, json("sixteen-nine"));
  EXPECT_EQ(marks(), (std::vector<bool>{false, false, true}));
  // Follows a state with one mark set, so the cleared result is a real change.
  apply_workspace_layout(bar, json("我的剪接佈局"));
  EXPECT_EQ(marks(), (std::vector<bool>{false, false, false})) << "a user's own layout clears all three";
}

}  // namespace
}  // namespace korvel::app
