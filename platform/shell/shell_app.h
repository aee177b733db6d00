#pragma once

#include "platform/shell/command_registry.h"
#include "platform/shell/media_server.h"
#include "platform/shell/menu_bar.h"
#include "platform/shell/run_event.h"

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;

namespace korvel::platform {

// How one window is built. Sizes are logical points.
struct ShellWindowSpec {
  std::string label;  // "main"
  std::string page;   // page path in the page scheme ("index.html")
  std::string title;
  int width = 1600;
  int height = 900;
  int min_width = 0;
  int min_height = 0;
  bool maximized = false;
  bool visible = true;
  bool resizable = true;
  bool title_hidden = false;  // the title text is not drawn in the title bar
  bool create_at_start = true;
  bool menu_bar = false;  // this window carries the program's menu bar
};

// One answer of the page scheme for a page, script, style sheet or embedded file.
struct PageAsset {
  std::string content_type;
  std::string body;
};

// A window icon: straight-alpha RGBA, 8 bits a channel, rows top to bottom.
struct RgbaIcon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width × height × 4
};

struct ShellConfig {
  std::string application_id;            // D-Bus name; a second launch hands its files to the first
  std::string scheme = "korvel";         // pages are served at <scheme>://localhost/
  std::string version;                   // told to the pages
  std::vector<ShellWindowSpec> windows;  // the configured windows, built at start
  RgbaIcon default_window_icon;          // every window's icon; none when empty
  // Page scheme: request path ("/", "/assets/x.js") → the file, or a failure text (404).
  std::function<std::expected<PageAsset, std::string>(std::string_view path)> serve_page;
  // Built-in operations the pages call (module "window" or "dialog"): allowed for this window?
  // Fails with the refusal text.
  std::function<std::expected<void, std::string>(std::string_view module, std::string_view operation,
                                                 std::string_view window_label)>
      check_builtin;
  std::vector<std::filesystem::path> media_roots;  // folders the media endpoint may serve from
  std::filesystem::path web_data_dir;              // persistent page storage (localStorage, …)
  std::filesystem::path web_cache_dir;
  bool automation = false;             // driven by WebKitWebDriver
  std::size_t background_threads = 0;  // 0: one per processor, at least two
};

// A right click inside a window, in logical points relative to the top-left corner of the
// window's visible frame (title bar included).
struct WindowClick {
  std::string window_label;
  double x = 0;
  double y = 0;
  double frame_width = 0;
  double frame_height = 0;
};

// The desktop shell: one GtkApplication (single instance) with WebKitGTK windows whose pages are
// served from the page scheme, the named-command transport, events both ways, the menu bar,
// dialogs, the page globals and the media endpoint. Create it on the main thread, register
// commands and hooks, then `run`. Unless a member says otherwise, call it on the interface
// (main) thread only. The object outlives the event loop; windows are looked up by label and
// never cached by callers.
class ShellApp {
 public:
  [[nodiscard]] static std::expected<std::unique_ptr<ShellApp>, std::string> create(ShellConfig config);
  ShellApp(const ShellApp&) = delete;
  ShellApp& operator=(const ShellApp&) = delete;
  ~ShellApp();

  [[nodiscard]] const ShellConfig& config() const noexcept { return config_; }
  [[nodiscard]] CommandRegistry& commands() noexcept { return *commands_; }
  [[nodiscard]] const MediaServer& media_server() const noexcept { return *media_server_; }

  // Hooks, registered before `run`.
  // Called once on the main thread after the configured windows exist (built, not yet shown),
  // before any run event. Windows configured visible that the hook leaves hidden are shown after it.
  void on_setup(std::function<void(ShellApp&)> hook);
  void on_run_event(std::function<void(ShellApp&, const RunEvent&)> hook);
  // The one menu-click callback: every menu item and pop-up item reports its id here.
  void on_menu_click(std::function<void(ShellApp&, const std::string& id)> hook);
  // A listener for an event the pages send. Several may listen to one name.
  void listen(std::string name, std::function<void(ShellApp&, const nlohmann::json& payload)> listener);
  // Sees every right click in every window before the page does; answers true to consume it.
  void add_right_click_monitor(std::function<bool(ShellApp&, const WindowClick&)> monitor);
  // Called instead of closing a window whose closing is held (`hold_window_close`): the window
  // stays, and the hook decides, e.g. by asking the page, whether to `close_window_now`.
  void on_held_close(std::function<void(ShellApp&, const std::string& label)> hook);

  // Runs the event loop until the program quits; answers the exit status. `args` are the
  // command-line arguments after the program name (files to open).
  int run(const std::string& program, const std::vector<std::string>& args);
  // Asks the loop to end (ExitRequested, then Exit). Any thread.
  void quit();

  // Windows by label.
  [[nodiscard]] bool has_window(std::string_view label) const;
  [[nodiscard]] bool any_window_visible() const;
  [[nodiscard]] std::expected<void, std::string> create_window(const ShellWindowSpec& spec);
  [[nodiscard]] std::expected<void, std::string> show_window(std::string_view label);
  [[nodiscard]] std::expected<void, std::string> unminimize_window(std::string_view label);
  [[nodiscard]] std::expected<void, std::string> focus_window(std::string_view label);
  [[nodiscard]] std::expected<void, std::string> center_window(std::string_view label);
  [[nodiscard]] std::expected<void, std::string> maximize_window(std::string_view label);
  [[nodiscard]] std::expected<void, std::string> set_window_title(std::string_view label, std::string_view title);
  [[nodiscard]] std::expected<std::string, std::string> window_title(std::string_view label) const;
  // While held, a request to close the window (its close button, the menu's quit, Ctrl+Q) goes to
  // the held-close hook instead. A page that stopped answering, or whose process ended, does not
  // hold its window: it closes as usual.
  [[nodiscard]] std::expected<void, std::string> hold_window_close(std::string_view label, bool held);
  // Closes the window at once, held or not.
  [[nodiscard]] std::expected<void, std::string> close_window_now(std::string_view label);
  [[nodiscard]] GtkWindow* native_window(std::string_view label) const;
  [[nodiscard]] WebKitWebView* web_view(std::string_view label) const;
  // Brings the program to the front (there is no hidden state for a program on this desktop).
  void activate();

  // Sends an event with a JSON payload to the pages of every window. Any thread.
  void emit(const std::string& name, const nlohmann::json& payload = nullptr);

  [[nodiscard]] MenuBar& menu_bar() noexcept { return *menu_bar_; }
  // Pops up a menu over a window at the pointer; its clicks go to the menu-click callback.
  [[nodiscard]] std::expected<void, std::string> popup_menu(std::string_view label,
                                                            const std::vector<MenuEntry>& entries);

  // Runs `task` later on the main thread. Any thread.
  static void post_to_main(std::function<void()> task);
  [[nodiscard]] static bool on_main_thread() noexcept;

  struct Impl;

 private:
  explicit ShellApp(ShellConfig config);
  ShellConfig config_;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<CommandRegistry> commands_;
  std::unique_ptr<MediaServer> media_server_;
  std::unique_ptr<MenuBar> menu_bar_;
};

}  // namespace korvel::platform
