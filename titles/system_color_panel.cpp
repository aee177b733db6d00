/*
 * Shows one shared GTK colour chooser window for the whole process and reports the colours picked
 * in it as application events. Opening stores the request id, builds the window and its signal
 * handlers on first use, and loads the starting colour without reporting it. A change in the
 * chooser schedules one idle callback, which reads the settled colour and emits it with the
 * current id. When another watched window becomes active while the panel is visible, the panel
 * hides and the id is cleared, which stops further events. Two diagnostic commands read the state
 * and set a colour as if the user had picked it.
 */
#include "titles/system_color_panel.h"

#include "app/bridge/event_table.h"
#include "platform/shell/shell_app.h"

#include <fmt/format.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <mutex>
#include <vector>

namespace korvel::titles {
namespace {

// The characters of a UTF-8 text, each as its bytes.
std::vector<std::string_view> characters_of(std::string_view text) {
  // The views point into the caller's text, which must outlive them. The first byte is taken
  // whatever it is, so malformed UTF-8 still moves the loop forward.
  std::vector<std::string_view> characters;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start + 1;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    characters.push_back(text.substr(start, end - start));
    start = end;
  }
  return characters;
}

// Anything but two hex digits gives full intensity: "80" gives 128 / 255, about 0.502, while "8g"
// stops at the g and gives 1.0. The size test also rejects a single digit and multi-byte
// characters.
double component_of(std::string_view first, std::string_view second) {
  const std::string pair = std::string(first) + std::string(second);
  unsigned value = 0;
  const auto [end, error] = std::from_chars(pair.data(), pair.data() + pair.size(), value, 16);
  if (error != std::errc() || end != pair.data() + pair.size() || pair.size() != 2) return 1.0;
  return static_cast<double>(value) / 255.0;
}

// The one panel of the process and what its observers share. Everything but the request id is
// touched on the main thread only; the id is also read by the probe, so it keeps its mutex.
struct Panel {
  // Null until the first open, which sets it for good.
  platform::ShellApp* shell = nullptr;
  std::mutex request_mutex;
  std::string request_id;
  std::atomic<bool> observers_installed{false};
  // True while the program itself loads a colour, so that on_chooser_color does not take it for a
  // user's choice.
  std::atomic<bool> setting{false};
  GtkWindow* window = nullptr;
  GtkColorChooser* chooser = nullptr;
  guint send_source = 0;  // a change waiting to be sent, or 0
};

// Being allocated and not destroyed, the state has no destructor running at exit while GTK
// callbacks could still refer to it.
Panel& panel() {
  static Panel* shared = new Panel();  // lives until the process ends, past every window
  return *shared;
}

// Returns a copy, so the lock is not held while the caller uses the id.
std::string current_request_id() {
  Panel& state = panel();
  std::lock_guard lock(state.request_mutex);
  return state.request_id;
}

// Sends the chooser's colour for the pending request, if any.
gboolean send_chooser_color(gpointer) {
  Panel& state = panel();
  // Returning G_SOURCE_REMOVE ends this source, so its id is forgotten first; otherwise a later
  // open would try to remove a source that is gone.
  state.send_source = 0;
  if (state.shell == nullptr || state.chooser == nullptr) return G_SOURCE_REMOVE;
  GdkRGBA rgba{};
  gtk_color_chooser_get_rgba(state.chooser, &rgba);
  auto hex = panel_hex({rgba.red, rgba.green, rgba.blue});
  if (!hex) return G_SOURCE_REMOVE;
  std::string id = current_request_id();
  // An empty id means the request has ended, for instance because another window became active
  // after the change was scheduled.
  if (id.empty()) return G_SOURCE_REMOVE;
  state.shell->emit(std::string(app::events::system_color_panel_change),
                    nlohmann::json{{"requestId", std::move(id)}, {"color", *hex}});
  return G_SOURCE_REMOVE;
}

// The chooser reports one change as several steps (hue, saturation, value each on its own), so a
// change is sent once the steps of one input event are over: the colour the user chose, never a
// mix of old and new components. A drag still reports at every pointer move.
void on_chooser_color(GObject*, GParamSpec*, gpointer) {
  Panel& state = panel();
  if (state.setting.load() || state.shell == nullptr || state.chooser == nullptr) return;
  // One waiting callback is enough for several notifications, because it reads the chooser's
  // colour when it runs, not when it was scheduled.
  if (state.send_source == 0)
    state.send_source = g_idle_add_full(G_PRIORITY_HIGH_IDLE, &send_chooser_color, nullptr, nullptr);
}

// Another window of the program became active: the panel goes away and the request ends. The
// panel becoming active itself changes nothing.
void on_window_active(GObject* object, GParamSpec*, gpointer) {
  Panel& state = panel();
  GtkWindow* window = GTK_WINDOW(object);
  // The signal fires both when a window gains and when it loses activity; only the gain matters
  // here.
  if (window == state.window || !gtk_window_is_active(window)) return;
  if (state.window == nullptr || !gtk_widget_get_visible(GTK_WIDGET(state.window))) return;
  gtk_widget_hide(GTK_WIDGET(state.window));
  std::lock_guard lock(state.request_mutex);
  state.request_id.clear();
}

constexpr const char* kWatchedKey = "korvel-color-panel-watched";

// A window can turn up both in the first listing and through "window-added", so a mark on the
// window itself keeps the handler from being connected twice. Popups such as menus are not
// watched, so opening one does not hide the panel.
void watch_window(GtkWindow* window) {
  Panel& state = panel();
  if (window == state.window || gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL) return;
  if (g_object_get_data(G_OBJECT(window), kWatchedKey) != nullptr) return;
  g_object_set_data(G_OBJECT(window), kWatchedKey, GINT_TO_POINTER(1));
  g_signal_connect(window, "notify::is-active", G_CALLBACK(&on_window_active), nullptr);
}

// Every window there is now, and every window the program makes later.
void install_observers() {
  // Must run after build_panel_window: it connects to the chooser, and watch_window needs the
  // panel's own window to be known in order to skip it.
  Panel& state = panel();
  if (state.observers_installed.exchange(true)) return;
  g_signal_connect(state.chooser, "notify::rgba", G_CALLBACK(&on_chooser_color), nullptr);
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) watch_window(GTK_WINDOW(item->data));
  // Frees only the list; the windows belong to GTK.
  g_list_free(windows);
  if (GApplication* application = g_application_get_default(); application && GTK_IS_APPLICATION(application)) {
    g_signal_connect(application, "window-added",
                     G_CALLBACK(+[](GtkApplication*, GtkWindow* window, gpointer) { watch_window(window); }), nullptr);
  }
}

void build_panel_window() {
  Panel& state = panel();
  if (state.window != nullptr) return;
  state.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  // The reference held here keeps the pointer in the shared state valid for the life of the
  // process.
  g_object_ref_sink(state.window);
  gtk_window_set_title(state.window, "顏色");
  gtk_window_set_type_hint(state.window, GDK_WINDOW_TYPE_HINT_UTILITY);
  // Not modal, so the user can go on working in the other windows, and activating one is what
  // dismisses the panel.
  gtk_window_set_modal(state.window, FALSE);
  gtk_window_set_resizable(state.window, FALSE);
  gtk_window_set_destroy_with_parent(state.window, FALSE);
  // Closing the panel only hides it: the one chooser lives on for the next request.
  g_signal_connect(state.window, "delete-event", G_CALLBACK(&gtk_widget_hide_on_delete), nullptr);
  GtkWidget* chooser = gtk_color_chooser_widget_new();
  g_object_set(chooser, "show-editor", TRUE, nullptr);
  gtk_color_chooser_set_use_alpha(GTK_COLOR_CHOOSER(chooser), FALSE);
  gtk_container_set_border_width(GTK_CONTAINER(state.window), 8);
  gtk_container_add(GTK_CONTAINER(state.window), chooser);
  // Shows only the chooser; the window itself appears when open_system_color_panel presents it.
  gtk_widget_show_all(chooser);
  state.chooser = GTK_COLOR_CHOOSER(chooser);
}

#ifdef GDK_WINDOWING_X11
// Answers 0 for a window that has not been realized yet or does not run on X11.
unsigned long x_window_of(GtkWindow* window) {
  if (window == nullptr) return 0;
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  if (native == nullptr || !GDK_IS_X11_WINDOW(native)) return 0;
  return gdk_x11_window_get_xid(native);
}
#else
unsigned long x_window_of(GtkWindow*) { return 0; }
#endif

}  // namespace

// Accepts three or six digits with surrounding blanks and leading # signs: " #f80 " becomes
// ff8800, or 1.0, 0.533 and 0. Any other length gives a default PanelColor, while an unreadable
// pair affects only its own component.
PanelColor parse_hex_color(std::string_view text) {
  constexpr std::string_view blanks = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  text = text.substr(first, text.find_last_not_of(blanks) - first + 1);
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  std::vector<std::string_view> digits = characters_of(text);
  // The braced list copies the views before digits is overwritten, so reading from it in its own
  // assignment works.
  if (digits.size() == 3) digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
  if (digits.size() != 6) return {};
  return {component_of(digits[0], digits[1]), component_of(digits[2], digits[3]), component_of(digits[4], digits[5])};
}

std::optional<std::string> panel_hex(const PanelColor& color) {
  const double components[] = {color.red, color.green, color.blue};
  std::string hex = "#";
  for (double component : components) {
    if (!std::isfinite(component)) return std::nullopt;
    const double byte = std::min(std::round(std::clamp(component, 0.0, 1.0) * 255.0), 255.0);
    hex += fmt::format("{:02x}", static_cast<unsigned>(byte));
  }
  return hex;
}

// Must run on the main thread, since it drives GTK and the unguarded panel state. A second call
// while the panel is open reuses the window and replaces the request id.
void open_system_color_panel(platform::ShellApp& shell, std::string_view color, std::string request_id) {
  Panel& state = panel();
  if (state.shell == nullptr) state.shell = &shell;
  {
    std::lock_guard lock(state.request_mutex);
    state.request_id = std::move(request_id);
  }
  build_panel_window();
  install_observers();
  if (GtkWindow* main = shell.native_window("main")) gtk_window_set_transient_for(state.window, main);

  // A change of the user's not sent yet belonged to the request just replaced.
  if (state.send_source != 0) {
    g_source_remove(state.send_source);
    state.send_source = 0;
  }
  const PanelColor parsed = parse_hex_color(color);
  const GdkRGBA rgba{parsed.red, parsed.green, parsed.blue, 1.0};
  // The chooser signals its change during the set call, so the flag has to surround it; without it
  // the starting colour would be sent back as a choice of the user.
  state.setting.store(true);
  gtk_color_chooser_set_rgba(state.chooser, &rgba);
  state.setting.store(false);

  gtk_window_present(state.window);
}

std::expected<void, std::string> register_system_color_panel_command(platform::CallHandlerTable& table) {
  using Answer = std::expected<platform::CallAnswer, std::string>;
  return table.set_handler("open_system_color_panel", [](const platform::CommandCall& call) -> Answer {
    platform::ShellApp* shell = call.shell();
    if (shell == nullptr) return std::unexpected(std::string("the colour panel needs the application window"));
    // The texts are copied into the task because it may run after this call has been answered. The
    // null answer therefore means that opening was queued, and colours arrive later as events. The
    // captured shell pointer must still be valid when the task runs.
    platform::ShellApp::post_to_main([shell, color = call.text("color"), id = call.text("requestId")]() mutable {
      open_system_color_panel(*shell, color, std::move(id));
    });
    return platform::CallAnswer(nlohmann::json(nullptr));
  });
}

// Registers the two diagnostic commands, stopping at the first failure.
std::expected<void, std::string> register_system_color_panel_probe(platform::ShellApp& shell) {
  using platform::CommandAnswer;
  using platform::CommandRequest;
  auto state_command = shell.commands().register_command(
      "diagnostics_color_panel_state", platform::CommandThread::interface,
      [&shell](const CommandRequest&) -> CommandAnswer {
        Panel& state = panel();
        nlohmann::json answer{{"visible", state.window != nullptr && gtk_widget_get_visible(GTK_WIDGET(state.window))},
                              {"requestId", current_request_id()},
                              {"color", nullptr},
                              {"panelWindow", x_window_of(state.window)},
                              {"mainWindow", x_window_of(shell.native_window("main"))}};
        if (state.chooser != nullptr) {
          GdkRGBA rgba{};
          gtk_color_chooser_get_rgba(state.chooser, &rgba);
          // The colour stays null until the panel has been built once, and is reported even while
          // the panel is hidden.
          if (auto hex = panel_hex({rgba.red, rgba.green, rgba.blue})) answer["color"] = *hex;
        }
        return answer;
      });
  if (!state_command) return state_command;
  return shell.commands().register_command(
      "diagnostics_color_panel_pick", platform::CommandThread::interface,
      [](const CommandRequest& request) -> CommandAnswer {
        Panel& state = panel();
        if (state.chooser == nullptr) return platform::CommandFailure{"the colour panel has not been opened"};
        const nlohmann::json* args = request.json();
        if (args == nullptr || !args->contains("color") || !(*args)["color"].is_string()) {
          return platform::CommandFailure{"diagnostics_color_panel_pick needs a color text"};
        }
        const PanelColor picked = parse_hex_color((*args)["color"].get<std::string>());
        const GdkRGBA rgba{picked.red, picked.green, picked.blue, 1.0};
        // The setting flag is left alone here on purpose of the test path: the change passes
        // through on_chooser_color and is emitted like a real pick, provided a request is pending.
        gtk_color_chooser_set_rgba(state.chooser, &rgba);
        return nlohmann::json(nullptr);
      });
}

}  // namespace korvel::titles
