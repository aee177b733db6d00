#pragma once

#include <gtk/gtk.h>

#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::platform {

// What a system item does. The menu bar performs these itself; they never reach the click
// callback. `services` and `hide_others` have nothing to act on at this desktop and are shown
// disabled.
enum class SystemAction {
  about,  // the about box with the entry's `about_name` and `about_version`
  services,
  hide_application,  // minimises every window of the program
  hide_others,
  show_all,  // brings every window of the program back and to the front
  quit,      // closes every window of the program, which ends it
  cut,       // edit commands on the focused widget (the page's focused field)
  copy,
  paste,
  full_screen,  // toggles full screen of the window carrying the bar
  minimize,
  zoom,  // toggles maximised
  bring_all_to_front,
  close_window,
};

// Whether this desktop offers the action (the item is shown disabled when not).
[[nodiscard]] bool system_action_available(SystemAction action) noexcept;

// One entry of a menu, as the core describes it. Ids are unique across the whole menu bar.
struct MenuEntry {
  enum class Kind { item, check, separator, submenu, system };
  Kind kind = Kind::item;
  std::string id;
  std::string label;
  // "CmdOrCtrl+Shift+P" style: Cmd/CmdOrCtrl/Command → Ctrl, Alt/Option → Alt, Shift; a separate
  // Ctrl/Control in the same gesture as Cmd becomes Super. Empty: none.
  std::string accelerator;
  bool enabled = true;
  bool checked = false;                       // check items only
  std::vector<MenuEntry> children;            // submenus only
  SystemAction action = SystemAction::about;  // system items only; they carry no id
  std::string about_name;                     // the about item only
  std::string about_version;

  static MenuEntry item(std::string id, std::string label, std::string accelerator = {}, bool enabled = true);
  static MenuEntry check(std::string id, std::string label, bool checked, std::string accelerator = {});
  static MenuEntry separator();
  static MenuEntry submenu(std::string id, std::string label, std::vector<MenuEntry> children);
  static MenuEntry system(SystemAction action, std::string label);
  static MenuEntry about(std::string label, std::string name, std::string version);
};

struct Accelerator {
  guint key = 0;
  GdkModifierType modifiers = GdkModifierType(0);
};

// Reads an accelerator text ("CmdOrCtrl+Shift+P", "Alt+Left", "CmdOrCtrl+="); fails on an unknown
// modifier or key.
[[nodiscard]] std::expected<Accelerator, std::string> parse_accelerator(std::string_view text);

// The native menu bar of a window: built from MenuEntry trees, with a map from item id to its
// widget so single items can be enabled, checked, renamed, and submenus rebuilt. Every click of
// an item calls the one click callback with the item's id (check items after their mark flipped).
// Changing a mark from the core does not call it. Owned by the shell; interface thread only.
//
// The keys a text field needs (Ctrl+Z, Ctrl+Shift+Z, Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V) stay with a
// focused text-entry element of the page: when such a key reaches an item's accelerator while
// the web view has the focus, the page is asked first and, when a text field, text area, select
// or editable element is focused there, the web view runs the matching edit command on it and
// the item is not activated.
class MenuBar {
 public:
  using ClickCallback = std::function<void(const std::string& id)>;

  // `bar` may be null until a window carries the bar (see `attach`).
  MenuBar(GtkMenuBar* bar, GtkAccelGroup* accelerators, ClickCallback on_click);
  MenuBar(const MenuBar&) = delete;
  MenuBar& operator=(const MenuBar&) = delete;
  ~MenuBar();

  // Shows the bar in a (new) window's menu-bar widget, built from the current model; null detaches.
  void attach(GtkMenuBar* bar, GtkAccelGroup* accelerators);
  // Replaces the whole bar. Fails, changing nothing, when an id repeats or an accelerator is bad.
  [[nodiscard]] std::expected<void, std::string> set_menus(std::vector<MenuEntry> menus);
  // Replaces the entries of one submenu.
  [[nodiscard]] std::expected<void, std::string> rebuild_submenu(std::string_view id, std::vector<MenuEntry> children);

  [[nodiscard]] std::expected<void, std::string> set_enabled(std::string_view id, bool enabled);
  [[nodiscard]] std::expected<void, std::string> set_checked(std::string_view id, bool checked);
  [[nodiscard]] std::expected<void, std::string> set_label(std::string_view id, std::string_view label);
  [[nodiscard]] std::optional<bool> is_enabled(std::string_view id) const;
  [[nodiscard]] std::optional<bool> is_checked(std::string_view id) const;
  [[nodiscard]] bool contains(std::string_view id) const;
  // The entry as it stands now (children included), or nothing.
  [[nodiscard]] std::optional<MenuEntry> find(std::string_view id) const;
  [[nodiscard]] const std::vector<MenuEntry>& menus() const noexcept { return menus_; }
  [[nodiscard]] GtkMenuBar* widget() const noexcept { return bar_; }

  // Builds a stand-alone pop-up menu of the given entries whose clicks go to the same callback.
  [[nodiscard]] std::expected<GtkWidget*, std::string> build_popup(const std::vector<MenuEntry>& entries);

  // Activates an item as a click would (used by tests and automation). Fails on an unknown or
  // disabled item.
  [[nodiscard]] std::expected<void, std::string> activate(std::string_view id);

  // Where an item (or submenu title) is on the screen now, in root-window pixels; nothing while
  // it is not shown. For automation, which clicks it with the real pointer.
  [[nodiscard]] std::optional<GdkRectangle> screen_area(std::string_view id) const;
  // The labels of a submenu's entries while that submenu is open on the screen (separators as
  // empty texts); nothing while it is closed.
  [[nodiscard]] std::optional<std::vector<std::string>> shown_submenu_labels(std::string_view id) const;

 private:
  std::expected<void, std::string> fill(GtkMenuShell* shell, const std::vector<MenuEntry>& entries,
                                        std::map<std::string, GtkWidget*, std::less<>>& items);
  MenuEntry* find_entry(std::vector<MenuEntry>& entries, std::string_view id);
  const MenuEntry* find_entry(const std::vector<MenuEntry>& entries, std::string_view id) const;
  static void on_activate(GtkMenuItem* item, gpointer self);
  static void on_system_activate(GtkMenuItem* item, gpointer self);
  // The window that carries the bar, or null while detached.
  GtkWindow* bar_window() const;

  GtkMenuBar* bar_;
  GtkAccelGroup* accelerators_;
  ClickCallback on_click_;
  std::vector<MenuEntry> menus_;
  std::map<std::string, GtkWidget*, std::less<>> items_;
  bool updating_ = false;  // set while the core changes a check mark
  // Answers to the page's focus question may arrive after the bar is gone; they check this first.
  std::shared_ptr<MenuBar*> alive_ = std::make_shared<MenuBar*>(this);
};

// The web view edit command a focused text field takes for an accelerator key, or null for keys
// the field leaves to the menus.
[[nodiscard]] const char* text_field_edit_command(guint keyval, GdkModifierType modifiers);

// Checks entries before they are built: unique ids and readable accelerators.
[[nodiscard]] std::expected<void, std::string> check_menu_entries(const std::vector<MenuEntry>& entries);
// Collects every id in the entries; fails naming the first id that repeats.
[[nodiscard]] std::expected<void, std::string> check_unique_menu_ids(const std::vector<MenuEntry>& entries);

}  // namespace korvel::platform
