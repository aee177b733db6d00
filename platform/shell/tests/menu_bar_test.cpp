/*
 * Covers the accelerator parser and the edit keys through tables, and MenuBar on real GTK widgets,
 * which need a display. The fixture gives MenuBar a bar, an accelerator group and one callback
 * that collects ids in clicks; tests change the menus or activate items and then read clicks.
 * Menus are set before items are used by id, and refused changes must leave the earlier menus in
 * place.
 */
#include "platform/shell/menu_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::platform {
namespace {

TEST(AcceleratorTest, MapsCommandToControlAndReadsKeys) {
  struct Case {
    std::string text;
    guint key;
    unsigned modifiers;
  };
  // Letters give the lower-case key even with Shift, which appears only in the mask. Cmd alone and
  // CmdOrCtrl both mean Control, so Cmd with Ctrl would collapse into one modifier if Super did
  // not take the other's place. In "CmdOrCtrl++" the first plus separates and the second is the
  // key.
  const std::vector<Case> cases = {
      {"CmdOrCtrl+Shift+P", GDK_KEY_p, GDK_CONTROL_MASK | GDK_SHIFT_MASK},
      {"Cmd+S", GDK_KEY_s, GDK_CONTROL_MASK},
      {"Alt+Cmd+C", GDK_KEY_c, GDK_CONTROL_MASK | GDK_MOD1_MASK},
      {"Option+Left", GDK_KEY_Left, GDK_MOD1_MASK},
      {"Cmd+Ctrl+F", GDK_KEY_f, GDK_CONTROL_MASK | GDK_SUPER_MASK},  // two modifiers: Control becomes Super
      {"Ctrl+F", GDK_KEY_f, GDK_CONTROL_MASK},
      {"CmdOrCtrl+=", GDK_KEY_equal, GDK_CONTROL_MASK},
      {"CmdOrCtrl+Plus", GDK_KEY_plus, GDK_CONTROL_MASK},
      {"CmdOrCtrl++", GDK_KEY_plus, GDK_CONTROL_MASK},
      {"Shift+F12", GDK_KEY_F12, GDK_SHIFT_MASK},
      {"Backspace", GDK_KEY_BackSpace, 0},
      {"Space", GDK_KEY_space, 0},
      {"CmdOrCtrl+1", GDK_KEY_1, GDK_CONTROL_MASK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = parse_accelerator(c.text);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->key, c.key);
    EXPECT_EQ(static_cast<unsigned>(parsed->modifiers), c.modifiers);
  }
  // Four different failures: no key at all, an unknown modifier, an unknown key name, and a
  // function key that GDK does not have.
  for (std::string bad : {"", "Hyper+A", "Cmd+Banana", "Cmd+F99"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_accelerator(bad));
  }
}

TEST(TextFieldKeysTest, TheEditKeysAFocusedFieldKeeps) {
  struct Case {
    guint key;
    unsigned modifiers;
    const char* want;
  };
  // The modifiers must match exactly apart from Num Lock: adding Alt to Ctrl+Z, or Shift to
  // Ctrl+A, gives null. Null means that the key is not one of the field's edit keys.
  const std::vector<Case> cases = {
      {GDK_KEY_z, GDK_CONTROL_MASK, "Undo"},
      {GDK_KEY_Z, GDK_CONTROL_MASK | GDK_SHIFT_MASK, "Redo"},
      {GDK_KEY_a, GDK_CONTROL_MASK | GDK_MOD2_MASK, "SelectAll"},  // Num Lock does not count
      {GDK_KEY_c, GDK_CONTROL_MASK, "Copy"},
      {GDK_KEY_x, GDK_CONTROL_MASK, "Cut"},
      {GDK_KEY_v, GDK_CONTROL_MASK, "Paste"},
      {GDK_KEY_s, GDK_CONTROL_MASK, nullptr},
      {GDK_KEY_z, GDK_CONTROL_MASK | GDK_MOD1_MASK, nullptr},
      {GDK_KEY_A, GDK_CONTROL_MASK | GDK_SHIFT_MASK, nullptr},
      {GDK_KEY_z, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(gdk_keyval_name(c.key));
    const char* command = text_field_edit_command(c.key, GdkModifierType(c.modifiers));
    // Compared as strings because two const char* would compare addresses; null becomes "none"
    // since a std::string cannot be built from it.
    EXPECT_EQ(command ? std::string(command) : std::string("none"), c.want ? std::string(c.want) : std::string("none"));
  }
}

class MenuBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failure here leaves SetUp early with bar and accelerators still null, which is why
    // TearDown tests both.
    ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs a display";
    bar = GTK_MENU_BAR(gtk_menu_bar_new());
    // A new widget has only a floating reference. Sinking it makes the fixture an owner, so the
    // bar survives being removed from a container.
    g_object_ref_sink(bar);
    accelerators = gtk_accel_group_new();
    menu = std::make_unique<MenuBar>(bar, accelerators, [this](const std::string& id) { clicks.push_back(id); });
  }
  void TearDown() override {
    // The MenuBar works on the bar and the accelerator group, so it goes first, while both still
    // exist.
    menu.reset();
    if (bar) gtk_widget_destroy(GTK_WIDGET(bar)), g_object_unref(bar);
    if (accelerators) g_object_unref(accelerators);
  }
  // One of each kind of plain entry: an item with a shortcut, a nested submenu with a disabled
  // item, a separator, and a check item that starts checked.
  static std::vector<MenuEntry> sample() {
    return {MenuEntry::submenu("file_menu", "檔案",
                               {MenuEntry::item("file_open", "開啟…", "CmdOrCtrl+O"),
                                MenuEntry::submenu("file_recent_projects", "最近使用專案",
                                                   {MenuEntry::item("recent_empty", "尚無最近使用專案", "", false)}),
                                MenuEntry::separator(), MenuEntry::check("window_toggle_media", "媒體", true)})};
  }
  GtkMenuBar* bar = nullptr;
  GtkAccelGroup* accelerators = nullptr;
  std::unique_ptr<MenuBar> menu;
  std::vector<std::string> clicks;
};

TEST_F(MenuBarTest, ItemsReportTheirIdsThroughTheOneCallback) {
  ASSERT_TRUE(menu->set_menus(sample()));
  ASSERT_TRUE(menu->activate("file_open"));
  ASSERT_TRUE(menu->activate("window_toggle_media"));
  EXPECT_EQ(clicks, (std::vector<std::string>{"file_open", "window_toggle_media"}));
  EXPECT_EQ(menu->is_checked("window_toggle_media"), false) << "a click flips the mark";

  // Marks set by the program do not count as clicks.
  ASSERT_TRUE(menu->set_checked("window_toggle_media", true));
  EXPECT_EQ(menu->is_checked("window_toggle_media"), true);
  EXPECT_EQ(clicks.size(), 2u);

  // Disabling at run time blocks activation just as being built disabled does for recent_empty.
  ASSERT_TRUE(menu->set_enabled("file_open", false));
  EXPECT_FALSE(menu->activate("file_open"));
  EXPECT_EQ(menu->is_enabled("file_open"), false);
  EXPECT_FALSE(menu->activate("recent_empty"));
  EXPECT_FALSE(menu->set_checked("file_open", true)) << "not a check item";
  EXPECT_FALSE(menu->set_enabled("no_such_item", true));
}

TEST_F(MenuBarTest, RebuildsASubmenuAndKeepsIdsUnique) {
  ASSERT_TRUE(menu->set_menus(sample()));
  ASSERT_TRUE(menu->rebuild_submenu("file_recent_projects", {MenuEntry::item("recent_project_0", "a.kvcut"),
                                                             MenuEntry::item("recent_project_1", "b.kvcut")}));
  EXPECT_FALSE(menu->contains("recent_empty"));
  ASSERT_TRUE(menu->activate("recent_project_1"));
  EXPECT_EQ(clicks, std::vector<std::string>{"recent_project_1"});

  // file_open sits outside the submenu being rebuilt, so ids must be unique over the whole bar and
  // not just among the new entries.
  auto clash = menu->rebuild_submenu("file_recent_projects", {MenuEntry::item("file_open", "again")});
  ASSERT_FALSE(clash);
  EXPECT_EQ(clash.error(), "menu id file_open is used twice");
  EXPECT_TRUE(menu->contains("recent_project_0")) << "a refused rebuild changes nothing";
  // file_open exists but is a plain item, so it has no children to replace.
  EXPECT_FALSE(menu->rebuild_submenu("file_open", {}));

  auto repeated = menu->set_menus({MenuEntry::item("a", "A"), MenuEntry::item("a", "B")});
  ASSERT_FALSE(repeated);
  EXPECT_TRUE(menu->contains("file_open")) << "a refused bar keeps the old one";
  // One unreadable accelerator is enough to refuse the whole bar.
  EXPECT_FALSE(menu->set_menus({MenuEntry::item("bad", "Bad", "Cmd+Nothing")}));
  EXPECT_TRUE(menu->contains("file_open"));
}

TEST_F(MenuBarTest, KeepsTheModelWithoutAWindowAndBuildsItOnAttach) {
  // Null for both detaches: later calls change only the model, until the second attach builds
  // widgets from it.
  menu->attach(nullptr, nullptr);
  ASSERT_TRUE(menu->set_menus(sample()));
  ASSERT_TRUE(menu->set_checked("window_toggle_media", false));
  EXPECT_FALSE(menu->activate("file_open")) << "no widgets while detached";
  menu->attach(bar, accelerators);
  ASSERT_TRUE(menu->activate("file_open"));
  // The mark cleared while detached carries over to the new widgets, and building them adds no
  // click of its own.
  EXPECT_EQ(menu->is_checked("window_toggle_media"), false);
  EXPECT_EQ(clicks, std::vector<std::string>{"file_open"});
}

// The widget of the system item with this label, searched through the bar's menus.
GtkWidget* find_labelled(GtkContainer* shell, const std::string& label) {
  // Searches depth first and stops at the first match; null means that no item has the label.
  GtkWidget* found = nullptr;
  GList* children = gtk_container_get_children(shell);
  for (GList* it = children; it && !found; it = it->next) {
    auto* item = GTK_MENU_ITEM(it->data);
    const char* text = gtk_menu_item_get_label(item);
    if (text && label == text) found = GTK_WIDGET(item);
    if (!found && gtk_menu_item_get_submenu(item))
      found = find_labelled(GTK_CONTAINER(gtk_menu_item_get_submenu(item)), label);
  }
  // Frees only the list; the widgets still belong to their container.
  g_list_free(children);
  return found;
}

TEST_F(MenuBarTest, SystemItemsActOnTheFocusedFieldAndNeverReachTheCallback) {
  // Cut and paste need a focused field, so bar and entry share a real window.
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* entry = gtk_entry_new();
  gtk_container_add(GTK_CONTAINER(window), box);
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(bar), FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), entry, FALSE, FALSE, 0);
  ASSERT_TRUE(menu->set_menus({MenuEntry::submenu(
      "", "編輯",
      {MenuEntry::system(SystemAction::cut, "剪下"), MenuEntry::system(SystemAction::paste, "貼上"),
       MenuEntry::system(SystemAction::services, "服務"), MenuEntry::system(SystemAction::hide_others, "隱藏其他")})}));
  gtk_widget_show_all(window);
  gtk_widget_grab_focus(entry);
  gtk_entry_set_text(GTK_ENTRY(entry), "片段 clip");
  // An end of -1 selects to the end of the text, so cutting empties the entry and pasting must
  // restore all of it.
  gtk_editable_select_region(GTK_EDITABLE(entry), 0, -1);

  gtk_menu_item_activate(GTK_MENU_ITEM(find_labelled(GTK_CONTAINER(bar), "剪下")));
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "");
  gtk_menu_item_activate(GTK_MENU_ITEM(find_labelled(GTK_CONTAINER(bar), "貼上")));
  // Pasting reads the clipboard through the main loop.
  for (int i = 0; i < 200 && std::string(gtk_entry_get_text(GTK_ENTRY(entry))).empty(); ++i) {
    // FALSE returns at once when nothing is pending, so a paste that never arrives ends in a
    // failed check after 200 rounds instead of a hang.
    g_main_context_iteration(nullptr, FALSE);
  }
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "片段 clip");
  EXPECT_TRUE(clicks.empty());
  EXPECT_FALSE(gtk_widget_get_sensitive(find_labelled(GTK_CONTAINER(bar), "服務")));
  EXPECT_FALSE(gtk_widget_get_sensitive(find_labelled(GTK_CONTAINER(bar), "隱藏其他")));
  EXPECT_TRUE(gtk_widget_get_sensitive(find_labelled(GTK_CONTAINER(bar), "剪下")));

  // Destroying the window would destroy the bar inside it, which TearDown still needs, so the bar
  // is taken out first.
  gtk_container_remove(GTK_CONTAINER(box), GTK_WIDGET(bar));
  gtk_widget_destroy(window);
}

}  // namespace
}  // namespace korvel::platform
