/*
 * Keeps a tree of menu entries as the model and mirrors it in GTK menu items, with a map from id
 * to widget joining the two. A new tree is checked for repeated ids and bad accelerators, then
 * built recursively, and the model is replaced only once the widgets exist. While no bar is
 * attached only the model changes, and attaching a bar builds the widgets from it. Clicks and
 * accelerator keys end in one click callback, but editing keys are first offered to a focused text
 * field of the web page. System items bypass that callback and act on the program's windows
 * directly.
 */
#include "platform/shell/menu_bar.h"

#include "platform/system/text.h"

#include <fmt/format.h>
#include <webkit2/webkit2.h>

#include <set>

namespace korvel::platform {
namespace {

// Keys for the data that `fill` hangs on each widget and the activate handlers read back. The
// action is an enum value packed into the pointer itself; the other three are string copies that
// the widget owns and frees.
constexpr const char* kIdKey = "korvel-menu-id";
constexpr const char* kActionKey = "korvel-menu-system-action";
constexpr const char* kAboutNameKey = "korvel-menu-about-name";
constexpr const char* kAboutVersionKey = "korvel-menu-about-version";

// The program's own visible top-level windows (menus and tooltips are pop-ups, not counted).
std::vector<GtkWindow*> program_windows() {
  // The result is a snapshot of borrowed pointers: no reference is taken, so use it at once and do
  // not store it.
  std::vector<GtkWindow*> windows;
  GList* all = gtk_window_list_toplevels();
  for (GList* it = all; it; it = it->next) {
    GtkWindow* window = GTK_WINDOW(it->data);
    // A minimized window still counts as visible to GTK, so `show_all` can find and restore what
    // `hide_application` has minimized.
    if (gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL && gtk_widget_get_visible(GTK_WIDGET(window))) {
      windows.push_back(window);
    }
  }
  // The list belongs to the caller but the windows in it do not, so only the list is freed.
  g_list_free(all);
  return windows;
}

// Runs a clipboard command on the focused widget: the page's focused field when the web view
// has the focus, otherwise any widget that offers the matching clipboard signal.
void clipboard_command(GtkWindow* window, const char* webkit_command, const char* signal) {
  if (!window) return;
  GtkWidget* focus = gtk_window_get_focus(window);
  if (!focus) return;
  if (WEBKIT_IS_WEB_VIEW(focus)) {
    // The web view has no clipboard signals of its own to emit; WebKit applies the named command
    // to whatever the page has focused.
    webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(focus), webkit_command);
  } else if (g_signal_lookup(signal, G_OBJECT_TYPE(focus)) != 0) {
    // The lookup comes first because emitting a signal the widget's type lacks makes GLib log a
    // warning. A text entry has these signals, a button does not, and for the button the command
    // is dropped.
    g_signal_emit_by_name(focus, signal);
  }
}

// Splits an accelerator at its "+" signs into views of `text`, which must outlive the result.
// "CmdOrCtrl++" gives "CmdOrCtrl" and "+": the sign at index 9 separates, and the one at index 10
// equals `start`, so it stays as the last part. "Ctrl+" gives just "Ctrl", and an empty text gives
// no parts.
std::vector<std::string_view> split_plus(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A "+" right after a separator (or at the end) is the key itself: "CmdOrCtrl++".
    if (text[i] == '+' && i > start) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (start < text.size()) parts.push_back(text.substr(start));
  return parts;
}

// Turns a key name into a GDK key value, trying the table, then a single letter or digit, then a
// function key. Anything else answers `GDK_KEY_VoidSymbol`, which `parse_accelerator` reports as
// an unknown key.
guint key_from_name(std::string_view name) {
  static const std::map<std::string, std::string, std::less<>> kNamed = {{"plus", "plus"},
                                                                         {"+", "plus"},
                                                                         {"=", "equal"},
                                                                         {"-", "minus"},
                                                                         {"minus", "minus"},
                                                                         {",", "comma"},
                                                                         {".", "period"},
                                                                         {"/", "slash"},
                                                                         {"\\", "backslash"},
                                                                         {";", "semicolon"},
                                                                         {"'", "apostrophe"},
                                                                         {"[", "bracketleft"},
                                                                         {"]", "bracketright"},
                                                                         {"`", "grave"},
                                                                         {"space", "space"},
                                                                         {"enter", "Return"},
                                                                         {"return", "Return"},
                                                                         {"tab", "Tab"},
                                                                         {"escape", "Escape"},
                                                                         {"esc", "Escape"},
                                                                         {"backspace", "BackSpace"},
                                                                         {"delete", "Delete"},
                                                                         {"home", "Home"},
                                                                         {"end", "End"},
                                                                         {"pageup", "Page_Up"},
                                                                         {"pagedown", "Page_Down"},
                                                                         {"left", "Left"},
                                                                         {"right", "Right"},
                                                                         {"up", "Up"},
                                                                         {"down", "Down"},
                                                                         {"arrowleft", "Left"},
                                                                         {"arrowright", "Right"},
                                                                         {"arrowup", "Up"},
                                                                         {"arrowdown", "Down"},
                                                                         {"insert", "Insert"}};
  // Lower case makes names match in any letter case, and makes a letter map to its unshifted key
  // value: "Shift+S" needs the value of "s" with the shift mask beside it.
  std::string key = ascii_lower(name);
  if (auto found = kNamed.find(key); found != kNamed.end()) return gdk_keyval_from_name(found->second.c_str());
  if (key.size() == 1 && ((key[0] >= 'a' && key[0] <= 'z') || (key[0] >= '0' && key[0] <= '9'))) {
    return gdk_keyval_from_name(key.c_str());
  }
  // A lone "f" was already taken as a letter above, so at least one character follows here. "F5"
  // gives 5 and then the key "F5"; "f25" is out of range and "f1x" has a non-digit, so both are
  // unknown.
  if (key.size() >= 2 && key[0] == 'f') {
    int number = 0;
    for (char c : key.substr(1)) {
      if (c < '0' || c > '9') return GDK_KEY_VoidSymbol;
      number = number * 10 + (c - '0');
    }
    if (number >= 1 && number <= 24) return gdk_keyval_from_name(fmt::format("F{}", number).c_str());
  }
  return GDK_KEY_VoidSymbol;
}

// Walks the tree depth first, adding ids to `seen` and stopping at the first one met twice, which
// goes into `repeated`. Entries without an id are skipped, so any number of separators may
// coexist.
void collect_ids(const std::vector<MenuEntry>& entries, std::set<std::string>& seen, std::string& repeated) {
  for (const auto& entry : entries) {
    if (!repeated.empty()) return;
    if (!entry.id.empty() && !seen.insert(entry.id).second) repeated = entry.id;
    collect_ids(entry.children, seen, repeated);
  }
}

}  // namespace

// `fill` greys out the actions refused here and `on_system_activate` does nothing for them. An
// action made available needs a real case in that switch too.
bool system_action_available(SystemAction action) noexcept {
  // No services menu exists on this desktop, and a program may not hide other programs' windows.
  return action != SystemAction::services && action != SystemAction::hide_others;
}

MenuEntry MenuEntry::item(std::string id, std::string label, std::string accelerator, bool enabled) {
  MenuEntry entry;
  entry.kind = Kind::item;
  entry.id = std::move(id);
  entry.label = std::move(label);
  entry.accelerator = std::move(accelerator);
  entry.enabled = enabled;
  return entry;
}

MenuEntry MenuEntry::check(std::string id, std::string label, bool checked, std::string accelerator) {
  // Goes through `item` without an enabled argument, so a check entry starts with that parameter's
  // default.
  MenuEntry entry = item(std::move(id), std::move(label), std::move(accelerator));
  entry.kind = Kind::check;
  entry.checked = checked;
  return entry;
}

MenuEntry MenuEntry::separator() {
  MenuEntry entry;
  entry.kind = Kind::separator;
  return entry;
}

MenuEntry MenuEntry::submenu(std::string id, std::string label, std::vector<MenuEntry> children) {
  MenuEntry entry;
  entry.kind = Kind::submenu;
  entry.id = std::move(id);
  entry.label = std::move(label);
  entry.children = std::move(children);
  return entry;
}

// Sets no id, so the calls that look entries up by id are not meant for system entries; the action
// alone decides what a click does.
MenuEntry MenuEntry::system(SystemAction action, std::string label) {
  MenuEntry entry;
  entry.kind = Kind::system;
  entry.action = action;
  entry.label = std::move(label);
  return entry;
}

MenuEntry MenuEntry::about(std::string label, std::string name, std::string version) {
  MenuEntry entry = system(SystemAction::about, std::move(label));
  entry.about_name = std::move(name);
  entry.about_version = std::move(version);
  return entry;
}

// Reads text such as "CmdOrCtrl+Shift+S": every part but the last must be a modifier, in any order
// and letter case, and the last is the key. A modifier given twice counts once. The error text
// quotes the whole accelerator and the offending part.
std::expected<Accelerator, std::string> parse_accelerator(std::string_view text) {
  auto parts = split_plus(text);
  // Only an empty text yields no parts. "Ctrl+" passes this check and fails later, because "Ctrl"
  // is then read as the key.
  if (parts.empty()) return std::unexpected(fmt::format("accelerator \"{}\" names no key", text));
  bool command = false, control = false, alt = false, shift = false, super = false;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string modifier = ascii_lower(parts[i]);
    if (modifier == "cmd" || modifier == "command" || modifier == "cmdorctrl" || modifier == "commandorcontrol") {
      command = true;
    } else if (modifier == "ctrl" || modifier == "control") {
      control = true;
    } else if (modifier == "alt" || modifier == "option") {
      alt = true;
    } else if (modifier == "shift") {
      shift = true;
    } else if (modifier == "super" || modifier == "meta") {
      super = true;
    } else {
      return std::unexpected(fmt::format("accelerator \"{}\" has an unknown modifier \"{}\"", text, parts[i]));
    }
  }
  guint key = key_from_name(parts.back());
  if (key == GDK_KEY_VoidSymbol || key == 0) {
    return std::unexpected(fmt::format("accelerator \"{}\" has an unknown key \"{}\"", text, parts.back()));
  }
  unsigned modifiers = 0;
  if (command) modifiers |= GDK_CONTROL_MASK;
  // "Cmd" already maps to Control here, so a separate "Ctrl" beside it moves to Super to stay
  // distinct. "Ctrl+F" is Control and F, while "Cmd+Ctrl+F" is Control, Super and F. The flags are
  // therefore gathered first and turned into masks only after all parts are read.
  if (control) modifiers |= command ? GDK_SUPER_MASK : GDK_CONTROL_MASK;
  if (super) modifiers |= GDK_SUPER_MASK;
  if (alt) modifiers |= GDK_MOD1_MASK;
  if (shift) modifiers |= GDK_SHIFT_MASK;
  return Accelerator{key, GdkModifierType(modifiers)};
}

namespace {
// Parses each accelerator in the tree just to learn whether it is valid, and answers the first
// error. It covers every kind of entry, even a submenu, whose accelerator `fill` would not use.
std::expected<void, std::string> check_accelerators(const std::vector<MenuEntry>& entries) {
  for (const auto& entry : entries) {
    if (!entry.accelerator.empty()) {
      if (auto parsed = parse_accelerator(entry.accelerator); !parsed) return std::unexpected(parsed.error());
    }
    if (auto inner = check_accelerators(entry.children); !inner) return inner;
  }
  return {};
}
}  // namespace

// Run this before touching widgets or the model: both `set_menus` and `rebuild_submenu` rely on it
// to refuse bad input while nothing has changed yet.
std::expected<void, std::string> check_menu_entries(const std::vector<MenuEntry>& entries) {
  if (auto unique = check_unique_menu_ids(entries); !unique) return unique;
  return check_accelerators(entries);
}

// Unique ids matter because the widget map holds one widget per id and `find_entry` stops at the
// first match, so a second entry with the same id could not be reached.
std::expected<void, std::string> check_unique_menu_ids(const std::vector<MenuEntry>& entries) {
  std::set<std::string> seen;
  std::string repeated;
  collect_ids(entries, seen, repeated);
  if (!repeated.empty()) return std::unexpected(fmt::format("menu id {} is used twice", repeated));
  return {};
}

// Only stores its arguments. No widget is built until `set_menus` or `attach` is called.
MenuBar::MenuBar(GtkMenuBar* bar, GtkAccelGroup* accelerators, ClickCallback on_click)
    : bar_(bar), accelerators_(accelerators), on_click_(std::move(on_click)) {}

// Names the WebKit editing command a key press stands for in a text field, or null when it is not
// an editing key. `on_activate` uses it to decide whether the page must be asked first.
const char* text_field_edit_command(guint keyval, GdkModifierType modifiers) {
  // The mask drops Caps Lock, Num Lock and mouse button bits, which would otherwise make the exact
  // comparisons below fail.
  unsigned held = modifiers & gtk_accelerator_get_default_mod_mask();
  // With Shift or Caps Lock the key arrives as "Z", so it is lowered to match the cases.
  // Ctrl+Shift+Z thus reaches the redo test, while Ctrl+Shift+C matches nothing and answers null.
  guint key = gdk_keyval_to_lower(keyval);
  if (held == GDK_CONTROL_MASK) {
    switch (key) {
      case GDK_KEY_z:
        return WEBKIT_EDITING_COMMAND_UNDO;
      case GDK_KEY_a:
        return WEBKIT_EDITING_COMMAND_SELECT_ALL;
      case GDK_KEY_c:
        return WEBKIT_EDITING_COMMAND_COPY;
      case GDK_KEY_x:
        return WEBKIT_EDITING_COMMAND_CUT;
      case GDK_KEY_v:
        return WEBKIT_EDITING_COMMAND_PASTE;
      default:
        return nullptr;
    }
  }
  if (held == (GDK_CONTROL_MASK | GDK_SHIFT_MASK) && key == GDK_KEY_z) return WEBKIT_EDITING_COMMAND_REDO;
  return nullptr;
}

namespace {

// True when the page's focused element takes typed text: an editable element, a text area, a
// select, or an input of any type but button, checkbox, radio, range, color, submit, reset, file.
constexpr const char* kFocusedTextEntryScript = R"((() => {
  const element = document.activeElement;
  if (!element) return false;
  if (element.isContentEditable) return true;
  const tag = element.tagName;
  if (tag === 'TEXTAREA' || tag === 'SELECT') return true;
  if (tag !== 'INPUT') return false;
  const type = (element.getAttribute('type') || 'text').toLowerCase();
  return !['button', 'checkbox', 'radio', 'range', 'color', 'submit', 'reset', 'file'].includes(type);
})())";

// One accelerator key waiting for the page's answer.
struct PendingTextFieldKey {
  // Weak, because the menu bar may be destroyed before the page answers; the callback must lock it
  // before using the bar.
  std::weak_ptr<MenuBar*> menu;
  // The id and not an entry pointer, since the model may be replaced while the answer is pending.
  std::string id;
  // Points to one of WebKit's string constants, so it needs no copy and no freeing.
  const char* command;
};

}  // namespace

// Dropping `alive_` makes the weak pointers held by pending page answers fail to lock, so a late
// answer does not reach a destroyed bar.
MenuBar::~MenuBar() { alive_.reset(); }

// Handles a click, an accelerator key or a call of `activate` for an ordinary or check item. The
// click callback may run before this returns, or later, once the page has said that no text field
// needs the key.
void MenuBar::on_activate(GtkMenuItem* item, gpointer self) {
  auto* menu = static_cast<MenuBar*>(self);
  // Changing a check item from code emits "activate" as a click does; `set_checked` raises this
  // flag so that its own change is not reported as a click.
  if (menu->updating_) return;
  if (gtk_menu_item_get_submenu(item)) return;
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), kIdKey));
  if (!id) return;
  // Copied because the widget owns the string, and the click callback may rebuild the menu and
  // destroy the widget.
  std::string id_text = id;
  if (GTK_IS_CHECK_MENU_ITEM(item)) {
    if (MenuEntry* entry = menu->find_entry(menu->menus_, id_text)) {
      // GTK has flipped the mark before this handler runs, so the widget's state is the new one.
      // Storing it now lets the callback read the new value through `is_checked`. An item found
      // only in a pop-up has no entry here and leaves the model alone.
      entry->checked = gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(item));
    }
  }

  // An accelerator key: a focused text field of the page may need it.
  const char* command = nullptr;
  // GTK hands out a copy of the event, which must be freed. For a mouse click or a call outside
  // event handling `command` stays null and the click is reported at once.
  if (GdkEvent* current = gtk_get_current_event()) {
    if (current->type == GDK_KEY_PRESS)
      command = text_field_edit_command(current->key.keyval, GdkModifierType(current->key.state));
    gdk_event_free(current);
  }
  GtkWindow* window = menu->bar_window();
  GtkWidget* focus = window ? gtk_window_get_focus(window) : nullptr;
  if (command && focus && WEBKIT_IS_WEB_VIEW(focus)) {
    // Ownership passes to the callback below, which takes it into a `unique_ptr` first, so each of
    // its returns frees it.
    auto* pending = new PendingTextFieldKey{menu->alive_, id_text, command};
    WebKitWebView* view = WEBKIT_WEB_VIEW(focus);
    // The page answers asynchronously, so the decision moves into the callback and this handler
    // returns without reporting a click. A length of -1 means the script ends at its terminating
    // zero.
    webkit_web_view_evaluate_javascript(
        view, kFocusedTextEntryScript, -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<PendingTextFieldKey> key(static_cast<PendingTextFieldKey*>(data));
          auto* web_view = WEBKIT_WEB_VIEW(source);
          bool text_entry = false;
          // A failed script gives no value and `text_entry` stays false, so the key then counts as
          // an ordinary menu click and is not lost.
          if (JSCValue* value = webkit_web_view_evaluate_javascript_finish(web_view, result, nullptr)) {
            text_entry = jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
            g_object_unref(value);
          }
          if (text_entry) {
            // The text field wins: Ctrl+Z in a text area undoes typing there, and the menu item
            // with the same key is not reported.
            webkit_web_view_execute_editing_command(web_view, key->command);
            return;
          }
          auto owner = key->menu.lock();
          if (!owner) return;
          MenuBar* bar = *owner;
          // The item may have gone or been disabled while the page answered.
          const MenuEntry* entry = bar->find_entry(bar->menus_, key->id);
          if (entry && entry->enabled && bar->on_click_) bar->on_click_(key->id);
        },
        pending);
    return;
  }
  if (menu->on_click_) menu->on_click_(id_text);
}

// Finds the window that carries the bar, or null when there is none; the callers must handle null.
GtkWindow* MenuBar::bar_window() const {
  if (!bar_) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(bar_));
  // For a widget outside any window GTK answers its topmost ancestor, possibly the bar itself, so
  // the result must be checked before it is used as a window.
  return GTK_IS_WINDOW(top) && gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
}

// Runs a system item's action. Window actions apply to the window carrying the bar, even for an
// item in a pop-up, and do nothing when no window carries it.
void MenuBar::on_system_activate(GtkMenuItem* item, gpointer self) {
  auto* menu = static_cast<MenuBar*>(self);
  auto action = static_cast<SystemAction>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), kActionKey)));
  GtkWindow* window = menu->bar_window();
  switch (action) {
    case SystemAction::about:
      gtk_show_about_dialog(window, "program-name",
                            static_cast<const char*>(g_object_get_data(G_OBJECT(item), kAboutNameKey)), "version",
                            static_cast<const char*>(g_object_get_data(G_OBJECT(item), kAboutVersionKey)), nullptr);
      break;
    case SystemAction::services:
    case SystemAction::hide_others:
      break;
    case SystemAction::hide_application:
      for (GtkWindow* each : program_windows()) gtk_window_iconify(each);
      break;
    case SystemAction::show_all:
    case SystemAction::bring_all_to_front:
      for (GtkWindow* each : program_windows()) {
        gtk_window_deiconify(each);
        gtk_window_present(each);
      }
      // The window carrying the bar ends up in front.
      if (window) gtk_window_present(window);
      break;
    case SystemAction::quit:
      // Closing the last window ends the program the ordinary way.
      for (GtkWindow* each : program_windows()) gtk_window_close(each);
      break;
    case SystemAction::cut:
      clipboard_command(window, WEBKIT_EDITING_COMMAND_CUT, "cut-clipboard");
      break;
    case SystemAction::copy:
      clipboard_command(window, WEBKIT_EDITING_COMMAND_COPY, "copy-clipboard");
      break;
    case SystemAction::paste:
      clipboard_command(window, WEBKIT_EDITING_COMMAND_PASTE, "paste-clipboard");
      break;
    case SystemAction::full_screen:
      if (window) {
        GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
        // The state comes from the native window, so a change made through the window manager is
        // seen too. A window not yet realized has none and counts as not full screen.
        bool full = native && (gdk_window_get_state(native) & GDK_WINDOW_STATE_FULLSCREEN);
        full ? gtk_window_unfullscreen(window) : gtk_window_fullscreen(window);
      }
      break;
    case SystemAction::minimize:
      if (window) gtk_window_iconify(window);
      break;
    case SystemAction::zoom:
      if (window) gtk_window_is_maximized(window) ? gtk_window_unmaximize(window) : gtk_window_maximize(window);
      break;
    case SystemAction::close_window:
      if (window) gtk_window_close(window);
      break;
  }
}

// Appends one widget per entry to `shell`, recursing into submenus, and records widgets by id in
// `items`. On failure it destroys the unfinished widget but leaves earlier siblings in `shell` and
// possibly stale pointers in `items`. Callers must therefore pass a fresh shell and map and
// discard both on error.
std::expected<void, std::string> MenuBar::fill(GtkMenuShell* shell, const std::vector<MenuEntry>& entries,
                                               std::map<std::string, GtkWidget*, std::less<>>& items) {
  for (const auto& entry : entries) {
    GtkWidget* widget = nullptr;
    switch (entry.kind) {
      case MenuEntry::Kind::separator:
        widget = gtk_separator_menu_item_new();
        break;
      case MenuEntry::Kind::check:
        widget = gtk_check_menu_item_new_with_label(entry.label.c_str());
        // Set before the handler is connected further down, so an initially checked item does not
        // report a click.
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget), entry.checked);
        break;
      case MenuEntry::Kind::item:
      case MenuEntry::Kind::submenu:
      case MenuEntry::Kind::system:
        widget = gtk_menu_item_new_with_label(entry.label.c_str());
        break;
    }
    gtk_widget_set_sensitive(widget, entry.enabled);
    if (entry.kind == MenuEntry::Kind::system) {
      // System items carry no id, and no accelerator but quit's: the page keeps its own clipboard keys.
      gtk_widget_set_sensitive(widget, entry.enabled && system_action_available(entry.action));
      // The action travels inside the pointer value, so nothing is allocated and no free function
      // is needed.
      g_object_set_data(G_OBJECT(widget), kActionKey, GINT_TO_POINTER(static_cast<int>(entry.action)));
      g_object_set_data_full(G_OBJECT(widget), kAboutNameKey, g_strdup(entry.about_name.c_str()), g_free);
      g_object_set_data_full(G_OBJECT(widget), kAboutVersionKey, g_strdup(entry.about_version.c_str()), g_free);
      g_signal_connect(widget, "activate", G_CALLBACK(&MenuBar::on_system_activate), this);
      // Quitting keeps the desktop's usual key.
      if (entry.action == SystemAction::quit && accelerators_) {
        gtk_widget_add_accelerator(widget, "activate", accelerators_, GDK_KEY_q, GDK_CONTROL_MASK, GTK_ACCEL_VISIBLE);
      }
      gtk_menu_shell_append(shell, widget);
      gtk_widget_show(widget);
      continue;
    }
    if (!entry.id.empty()) {
      // The widget gets its own copy of the id, because the entries may be moved or destroyed
      // while the widget lives on.
      g_object_set_data_full(G_OBJECT(widget), kIdKey, g_strdup(entry.id.c_str()), g_free);
      items[entry.id] = widget;
    }
    if (entry.kind == MenuEntry::Kind::submenu) {
      GtkWidget* submenu = gtk_menu_new();
      if (accelerators_) gtk_menu_set_accel_group(GTK_MENU(submenu), accelerators_);
      // Attached before it is filled, so that destroying the item on failure takes the half-built
      // submenu with it.
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), submenu);
      if (auto filled = fill(GTK_MENU_SHELL(submenu), entry.children, items); !filled) {
        gtk_widget_destroy(widget);
        return filled;
      }
    } else if (entry.kind != MenuEntry::Kind::separator) {
      g_signal_connect(widget, "activate", G_CALLBACK(&MenuBar::on_activate), this);
      if (!entry.accelerator.empty()) {
        // The bar's entries were checked before they got here, but `build_popup` checks ids only,
        // so this is where a pop-up's bad accelerator is refused.
        auto accelerator = parse_accelerator(entry.accelerator);
        if (!accelerator) {
          gtk_widget_destroy(widget);
          return std::unexpected(accelerator.error());
        }
        // Without an accelerator group the text is still validated, but the item gets no key and
        // shows none.
        if (accelerators_) {
          gtk_widget_add_accelerator(widget, "activate", accelerators_, accelerator->key, accelerator->modifiers,
                                     GTK_ACCEL_VISIBLE);
        }
      }
    }
    gtk_menu_shell_append(shell, widget);
    gtk_widget_show(widget);
  }
  return {};
}

// Replaces the whole menu bar. On an error the model, the map and the shown items all stay as they
// were.
std::expected<void, std::string> MenuBar::set_menus(std::vector<MenuEntry> menus) {
  if (auto valid = check_menu_entries(menus); !valid) return valid;
  if (!bar_) {
    // No window carries the bar right now: keep the model; `attach` builds it later.
    menus_ = std::move(menus);
    items_.clear();
    return {};
  }
  // Build into a fresh bar first so a failure leaves the old one untouched.
  GtkWidget* scratch = gtk_menu_bar_new();
  // A new widget starts with a floating reference; sinking it gives this method a real one, which
  // the unref on either path below releases together with the scratch bar.
  g_object_ref_sink(scratch);
  std::map<std::string, GtkWidget*, std::less<>> items;
  auto built = fill(GTK_MENU_SHELL(scratch), menus, items);
  if (!built) {
    g_object_unref(scratch);
    return built;
  }
  GList* old = gtk_container_get_children(GTK_CONTAINER(bar_));
  for (GList* it = old; it; it = it->next) gtk_widget_destroy(GTK_WIDGET(it->data));
  g_list_free(old);
  GList* fresh = gtk_container_get_children(GTK_CONTAINER(scratch));
  for (GList* it = fresh; it; it = it->next) {
    GtkWidget* child = GTK_WIDGET(it->data);
    // Removing the child drops the scratch bar's reference, which may be the last, so this one
    // keeps the widget alive until `bar_` has taken it.
    g_object_ref(child);
    gtk_container_remove(GTK_CONTAINER(scratch), child);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar_), child);
    g_object_unref(child);
  }
  g_list_free(fresh);
  g_object_unref(scratch);
  // Swapped in only now, when the old widgets are gone and the new ones are in the bar, so the
  // model and the map change together.
  menus_ = std::move(menus);
  items_ = std::move(items);
  // A bar without menus is hidden so that it takes no space in the window.
  gtk_widget_set_visible(GTK_WIDGET(bar_), !menus_.empty());
  return {};
}

// Moves the menus to another bar, or detaches them when `bar` is null, in which case the model
// stays and later changes apply to it alone.
void MenuBar::attach(GtkMenuBar* bar, GtkAccelGroup* accelerators) {
  bar_ = bar;
  accelerators_ = accelerators;
  // The mapped widgets belong to the previous bar and must not be used through the new one.
  items_.clear();
  if (!bar_) return;
  // A copy, because `set_menus` consumes its argument: moving `menus_` in directly would lose the
  // model if the build failed.
  std::vector<MenuEntry> menus = menus_;
  if (!set_menus(std::move(menus))) gtk_widget_set_visible(GTK_WIDGET(bar_), FALSE);
}

// Replaces the children of one submenu and leaves the rest of the bar's widgets in place. Every
// check and the build come before the first change, so an error leaves the old children in use.
std::expected<void, std::string> MenuBar::rebuild_submenu(std::string_view id, std::vector<MenuEntry> children) {
  MenuEntry* entry = find_entry(menus_, id);
  auto widget = items_.find(id);
  if (!entry || entry->kind != MenuEntry::Kind::submenu) {
    return std::unexpected(fmt::format("menu {} is not a submenu", id));
  }
  // The new children may not reuse ids that live elsewhere in the bar.
  std::vector<MenuEntry> trial = menus_;
  // The trial tree holds the new children in place of the old, so an id may be kept from the old
  // children, while one used elsewhere in the bar is refused. The lookup cannot fail, since the
  // same id was just found in the tree this copies.
  find_entry(trial, id)->children = children;
  if (auto valid = check_menu_entries(trial); !valid) return valid;

  // No widget exists while no bar is attached, so changing the model is enough and `attach` builds
  // from it later.
  if (widget == items_.end()) {
    entry->children = std::move(children);
    return {};
  }
  GtkWidget* submenu = gtk_menu_new();
  if (accelerators_) gtk_menu_set_accel_group(GTK_MENU(submenu), accelerators_);
  std::map<std::string, GtkWidget*, std::less<>> fresh;
  if (auto filled = fill(GTK_MENU_SHELL(submenu), children, fresh); !filled) {
    gtk_widget_destroy(submenu);
    return filled;
  }
  // Forget the old children's ids, then take the new ones.
  std::set<std::string> old_ids;
  std::string unused_repeat;
  collect_ids(entry->children, old_ids, unused_repeat);
  // Ids are unique across the bar, so the submenu's own id is not among these, and erasing from or
  // adding to a map leaves other iterators valid. `widget` can therefore still be used below.
  for (const auto& old : old_ids) items_.erase(old);
  for (auto& [key, value] : fresh) items_[key] = value;
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget->second), submenu);
  // Must come after the old ids were collected, because they are read from these children.
  entry->children = std::move(children);
  return {};
}

// Changes the model and, if one is built, the widget. With no bar attached the flag waits in the
// model and `fill` applies it later.
std::expected<void, std::string> MenuBar::set_enabled(std::string_view id, bool enabled) {
  auto widget = items_.find(id);
  MenuEntry* entry = find_entry(menus_, id);
  if (!entry) return std::unexpected(fmt::format("menu item {} does not exist", id));
  if (widget != items_.end()) gtk_widget_set_sensitive(widget->second, enabled);
  entry->enabled = enabled;
  return {};
}

std::expected<void, std::string> MenuBar::set_checked(std::string_view id, bool checked) {
  auto widget = items_.find(id);
  MenuEntry* entry = find_entry(menus_, id);
  if (!entry || entry->kind != MenuEntry::Kind::check) {
    return std::unexpected(fmt::format("menu item {} is not a check item", id));
  }
  if (widget != items_.end()) {
    // `on_activate` returns early while this is set, so the callback is not told of a change made
    // by code, and the model has to be updated by hand below.
    updating_ = true;
    gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(widget->second), checked);
    updating_ = false;
  }
  entry->checked = checked;
  return {};
}

std::expected<void, std::string> MenuBar::set_label(std::string_view id, std::string_view label) {
  auto widget = items_.find(id);
  MenuEntry* entry = find_entry(menus_, id);
  if (!entry) return std::unexpected(fmt::format("menu item {} does not exist", id));
  // GTK needs zero-terminated text, which a string view does not promise, so a string is made
  // first and then moved into the model.
  std::string text(label);
  if (widget != items_.end()) gtk_menu_item_set_label(GTK_MENU_ITEM(widget->second), text.c_str());
  entry->label = std::move(text);
  return {};
}

// Answers the entry's own flag from the model, so it works without a bar; a disabled parent
// submenu is not considered. No value means the id is unknown, which differs from false.
std::optional<bool> MenuBar::is_enabled(std::string_view id) const {
  const MenuEntry* entry = find_entry(menus_, id);
  return entry ? std::optional<bool>(entry->enabled) : std::nullopt;
}

std::optional<bool> MenuBar::is_checked(std::string_view id) const {
  const MenuEntry* entry = find_entry(menus_, id);
  if (!entry || entry->kind != MenuEntry::Kind::check) return std::nullopt;
  return entry->checked;
}

bool MenuBar::contains(std::string_view id) const { return find_entry(menus_, id) != nullptr; }

// Answers a copy with all its children, so later menu changes do not affect it and edits to it do
// not reach the bar.
std::optional<MenuEntry> MenuBar::find(std::string_view id) const {
  const MenuEntry* entry = find_entry(menus_, id);
  return entry ? std::optional<MenuEntry>(*entry) : std::nullopt;
}

// Builds a separate menu and hands it to the caller without showing it. Ids must be unique within
// the pop-up but are not compared with the bar's. Its items hold a plain pointer to this object,
// so they must not be activated after it is destroyed.
std::expected<GtkWidget*, std::string> MenuBar::build_popup(const std::vector<MenuEntry>& entries) {
  if (auto unique = check_unique_menu_ids(entries); !unique) return std::unexpected(unique.error());
  GtkWidget* menu = gtk_menu_new();
  std::map<std::string, GtkWidget*, std::less<>> ignored;
  // Pop-up items are not part of the bar's model; their clicks still reach the callback.
  auto filled = fill(GTK_MENU_SHELL(menu), entries, ignored);
  if (!filled) {
    gtk_widget_destroy(menu);
    return std::unexpected(filled.error());
  }
  return menu;
}

// Triggers an item as a click would: a check item flips and the callback runs through
// `on_activate`. It needs a built widget, so with no bar attached even an id in the model is
// answered as missing.
std::expected<void, std::string> MenuBar::activate(std::string_view id) {
  auto widget = items_.find(id);
  const MenuEntry* entry = find_entry(menus_, id);
  if (widget == items_.end() || !entry) return std::unexpected(fmt::format("menu item {} does not exist", id));
  if (!entry->enabled) return std::unexpected(fmt::format("menu item {} is disabled", id));
  gtk_menu_item_activate(GTK_MENU_ITEM(widget->second));
  return {};
}

// Answers where an item is on screen, or nothing when it is not currently shown, as for an item in
// a closed submenu.
std::optional<GdkRectangle> MenuBar::screen_area(std::string_view id) const {
  auto widget = items_.find(id);
  if (widget == items_.end() || !gtk_widget_get_mapped(widget->second)) return std::nullopt;
  GtkWidget* top = gtk_widget_get_toplevel(widget->second);
  GdkWindow* native = gtk_widget_get_window(top);
  if (!native) return std::nullopt;
  int x = 0, y = 0, origin_x = 0, origin_y = 0;
  if (!gtk_widget_translate_coordinates(widget->second, top, 0, 0, &x, &y)) return std::nullopt;
  gdk_window_get_origin(native, &origin_x, &origin_y);
  GtkAllocation allocation;
  gtk_widget_get_allocation(widget->second, &allocation);
  // The item's place inside its top-level window is added to that window's origin on the screen.
  // An item at (40, 0) in a window at (100, 50) is answered at (140, 50), with its allocated width
  // and height.
  return GdkRectangle{origin_x + x, origin_y + y, allocation.width, allocation.height};
}

// Reads the labels from the widgets, not the model, and only while the submenu is open. No value
// means an unknown id, an item without a submenu, or a closed one.
std::optional<std::vector<std::string>> MenuBar::shown_submenu_labels(std::string_view id) const {
  auto widget = items_.find(id);
  if (widget == items_.end()) return std::nullopt;
  GtkWidget* submenu = gtk_menu_item_get_submenu(GTK_MENU_ITEM(widget->second));
  if (!submenu || !gtk_widget_get_mapped(submenu)) return std::nullopt;
  std::vector<std::string> labels;
  GList* children = gtk_container_get_children(GTK_CONTAINER(submenu));
  for (GList* it = children; it; it = it->next) {
    // Separators give an empty string so that positions match the menu: Open, a separator and Quit
    // give "Open", "" and "Quit".
    const char* label = GTK_IS_SEPARATOR_MENU_ITEM(it->data) ? "" : gtk_menu_item_get_label(GTK_MENU_ITEM(it->data));
    labels.emplace_back(label ? label : "");
  }
  g_list_free(children);
  return labels;
}

// Searches depth first, testing each entry before its children. The pointer leads into the vectors
// themselves, so it is good only until the tree is next changed or replaced.
MenuEntry* MenuBar::find_entry(std::vector<MenuEntry>& entries, std::string_view id) {
  for (auto& entry : entries) {
    if (entry.id == id) return &entry;
    if (MenuEntry* inner = find_entry(entry.children, id)) return inner;
  }
  return nullptr;
}

const MenuEntry* MenuBar::find_entry(const std::vector<MenuEntry>& entries, std::string_view id) const {
  for (const auto& entry : entries) {
    if (entry.id == id) return &entry;
    if (const MenuEntry* inner = find_entry(entry.children, id)) return inner;
  }
  return nullptr;
}

}  // namespace korvel::platform
