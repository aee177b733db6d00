#include "platform/shell/shell_app.h"

#include <fmt/format.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

#include "platform/shell/dialogs.h"
#include "platform/shell/page_bridge_script.h"
#include "platform/shell/worker_pool.h"
#include "platform/system/process.h"

namespace korvel::platform {
namespace {

std::thread::id g_main_thread_id;

std::string dump_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The GLib callback for posted work: runs the heap function once, then frees it.
gboolean run_posted(gpointer data) {
  auto* task = static_cast<std::function<void()>*>(data);
  try {
    (*task)();
  } catch (...) {
    // Posted work reports its own failures.
  }
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

// The most a command body may hold: five frames of 8K RGBA, or one 16384 × 16384 frame, and a
// little over. A larger body is not read.
constexpr std::size_t kMaxCommandBody = (std::size_t{1} << 30) + 64 * 1024;
// Events and window built-ins carry small JSON.
constexpr std::size_t kMaxEventBody = std::size_t{64} << 20;

// Reads the whole request body (the web process hands it over in memory); nullopt when it is
// larger than `limit`.
std::optional<Bytes> read_body(WebKitURISchemeRequest* request, std::size_t limit = kMaxCommandBody) {
  Bytes body;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return body;
  std::vector<std::uint8_t> chunk(256 * 1024);
  bool too_large = false;
  for (;;) {
    gssize got = g_input_stream_read(stream, chunk.data(), chunk.size(), nullptr, nullptr);
    if (got <= 0) break;
    if (body.size() + static_cast<std::size_t>(got) > limit) {
      too_large = true;
      break;
    }
    body.insert(body.end(), chunk.begin(), chunk.begin() + got);
  }
  g_object_unref(stream);
  if (too_large) return std::nullopt;
  return body;
}

std::map<std::string, std::string> read_headers(WebKitURISchemeRequest* request) {
  std::map<std::string, std::string> headers;
  SoupMessageHeaders* native = webkit_uri_scheme_request_get_http_headers(request);
  if (!native) return headers;
  soup_message_headers_foreach(
      native,
      [](const char* name, const char* value, gpointer data) {
        std::string key = name;
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        (*static_cast<std::map<std::string, std::string>*>(data))[key] = value;
      },
      &headers);
  return headers;
}

// Answers one page-scheme request. Takes over `body`.
void finish_request(WebKitURISchemeRequest* request, int status, const std::string& content_type, Bytes body,
                    const std::string& allowed_origin) {
  auto* heap = new Bytes(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      heap->data(), heap->size(), [](gpointer data) { delete static_cast<Bytes*>(data); }, heap);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  const char* reason = status == 200 ? "OK" : status == 404 ? "Not Found" : status == 403 ? "Forbidden" : "Bad Request";
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), reason);
  webkit_uri_scheme_response_set_content_type(response, content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The page reads the type from the headers; the response's own type is not exposed to fetch.
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", allowed_origin.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void finish_text(WebKitURISchemeRequest* request, int status, std::string_view text, const std::string& origin) {
  finish_request(request, status, "text/plain; charset=utf-8", Bytes(text.begin(), text.end()), origin);
}

void finish_json(WebKitURISchemeRequest* request, const nlohmann::json& value, const std::string& origin) {
  std::string text = dump_json(value);
  finish_request(request, 200, "application/json", Bytes(text.begin(), text.end()), origin);
}

std::string decode_component(std::string_view text) {
  std::string copy(text);
  char* decoded = g_uri_unescape_string(copy.c_str(), nullptr);
  std::string result = decoded ? decoded : copy;
  g_free(decoded);
  return result;
}

bool is_external_link_scheme(std::string_view uri) {
  return uri.starts_with("http://") || uri.starts_with("https://") || uri.starts_with("mailto:");
}

std::vector<FileFilter> read_filters(const nlohmann::json& args) {
  std::vector<FileFilter> filters;
  if (!args.contains("filters") || !args["filters"].is_array()) return filters;
  for (const auto& item : args["filters"]) {
    if (!item.is_object()) continue;
    FileFilter filter;
    filter.name = item.value("name", std::string());
    if (item.contains("extensions") && item["extensions"].is_array()) {
      for (const auto& extension : item["extensions"]) {
        if (extension.is_string()) filter.extensions.push_back(extension.get<std::string>());
      }
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

// Maximises a window. Without a window manager that can (a bare X server, as under Xvfb), the
// window is instead placed over its monitor's work area.
void maximize(GtkWindow* window) {
  gtk_window_maximize(window);
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
  if (!GDK_IS_X11_SCREEN(screen)) return;
  if (gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_WM_STATE_MAXIMIZED_VERT"))) {
    return;
  }
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window));
  GdkMonitor* monitor =
      native ? gdk_display_get_monitor_at_window(display, native) : gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  // The size asked for excludes our own title bar, which must fit in the work area as well.
  gint title_height = 0;
  if (GtkWidget* bar = gtk_window_get_titlebar(window); bar && gtk_widget_get_visible(bar)) {
    gtk_widget_get_preferred_height(bar, nullptr, &title_height);
  }
  gtk_window_move(window, area.x, area.y);
  gtk_window_resize(window, area.width, std::max(1, area.height - title_height));
}

std::string optional_text(const nlohmann::json& args, const char* key) {
  if (args.is_object() && args.contains(key) && args[key].is_string()) return args[key].get<std::string>();
  return {};
}

}  // namespace

struct ShellApp::Impl {
  struct Window {
    ShellWindowSpec spec;
    GtkWindow* window = nullptr;
    GtkWidget* header = nullptr;
    GtkWidget* content = nullptr;
    GtkWidget* menu_bar = nullptr;
    WebKitWebView* view = nullptr;
    GtkAccelGroup* accelerators = nullptr;
    GdkWindowState state = GdkWindowState(0);
    // The file drag now over the web view, as the drag signals report it.
    struct FileDrag {
      GdkDragContext* context = nullptr;  // not owned; compared only
      bool entered = false;               // "enter" reported (needs the paths)
      bool paths_requested = false;       // asked for by us, when the web view had not by the drop
      bool paths_known = false;
      bool drop_waiting = false;          // dropped before its paths arrived
      guint leave_source = 0;             // a "leave" held back until a drop could follow it
      std::vector<std::string> paths;
      double x = 0;
      double y = 0;
    } drag;
  };

  class Executor : public CommandExecutor {
   public:
    explicit Executor(Impl& impl) : impl_(impl) {}
    void post_to_interface(std::function<void()> task) override { impl_.owner->post_to_main(std::move(task)); }
    void run_in_background(std::function<void()> task) override { impl_.pool->submit(std::move(task)); }
    // Child processes, file copies and plug-in exchanges wait on their own pool so a long FFmpeg
    // run never holds up the quick background commands (preview, registries).
    void run_blocking(std::function<void()> task) override { impl_.blocking_pool->submit(std::move(task)); }

   private:
    Impl& impl_;
  };

  ShellApp* owner = nullptr;
  GtkApplication* app = nullptr;
  WebKitWebContext* context = nullptr;
  std::unique_ptr<WorkerPool> pool;
  std::unique_ptr<WorkerPool> blocking_pool;
  std::unique_ptr<Executor> executor;
  std::vector<std::unique_ptr<Window>> windows;
  std::function<void(ShellApp&)> setup_hook;
  std::function<void(ShellApp&, const RunEvent&)> run_event_hook;
  std::function<void(ShellApp&, const std::string&)> menu_click_hook;
  std::map<std::string, std::vector<std::function<void(ShellApp&, const nlohmann::json&)>>> listeners;
  std::vector<std::function<bool(ShellApp&, const WindowClick&)>> right_click_monitors;
  // The right click the monitors are looking at; menus they pop up are tied to it.
  const GdkEvent* monitored_click = nullptr;
  std::string origin;
  bool started = false;
  bool first_activation_seen = false;
  bool exit_requested_sent = false;
  std::vector<guint> signal_sources;

  Window* find(std::string_view label) const {
    for (const auto& window : windows) {
      if (window->spec.label == label) return window.get();
    }
    return nullptr;
  }
  Window* find_by_view(WebKitWebView* view) const {
    for (const auto& window : windows) {
      if (window->view == view) return window.get();
    }
    return nullptr;
  }

  void deliver(const RunEvent& event) {
    if (run_event_hook) run_event_hook(*owner, event);
  }

  void request_exit() {
    if (exit_requested_sent) return;
    exit_requested_sent = true;
    deliver(ExitRequestedEvent{});
  }

  // ---- web context -------------------------------------------------------------------------

  void create_web_context() {
    const auto& config = owner->config_;
    std::error_code error;
    std::filesystem::create_directories(config.web_data_dir, error);
    std::filesystem::create_directories(config.web_cache_dir, error);
    WebKitWebsiteDataManager* data =
        webkit_website_data_manager_new("base-data-directory", config.web_data_dir.c_str(), "base-cache-directory",
                                        config.web_cache_dir.c_str(), nullptr);
    context = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    webkit_web_context_register_uri_scheme(context, config.scheme.c_str(), &Impl::on_scheme_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, config.scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config.scheme.c_str());
    if (config.automation) {
      webkit_web_context_set_automation_allowed(context, TRUE);
      g_signal_connect(context, "automation-started", G_CALLBACK(&Impl::on_automation_started), this);
    }
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, g_get_prgname());
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(&Impl::on_automation_create_view), self);
  }

  // The driver's session drives the first configured window, built again if it was closed.
  static WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    const auto& specs = self->owner->config_.windows;
    if (specs.empty()) return nullptr;
    if (!self->find(specs.front().label)) {
      if (!self->owner->create_window(specs.front())) return nullptr;
    }
    return self->find(specs.front().label)->view;
  }

  // ---- windows -----------------------------------------------------------------------------

  // Builds a window and loads its page. `show_now` false leaves it hidden for the caller to show.
  std::expected<void, std::string> build_window(const ShellWindowSpec& spec, bool show_now) {
    if (find(spec.label)) return std::unexpected(fmt::format("window {} already exists", spec.label));
    if (!context) return std::unexpected(std::string("the shell has not started"));
    const auto& config = owner->config_;
    auto window = std::make_unique<Window>();
    window->spec = spec;
    window->window = GTK_WINDOW(gtk_application_window_new(app));
    gtk_window_set_title(window->window, spec.title.c_str());
    gtk_window_set_default_size(window->window, spec.width, spec.height);
    gtk_window_set_resizable(window->window, spec.resizable);
    if (spec.min_width > 0 || spec.min_height > 0) {
      GdkGeometry hints{};
      hints.min_width = spec.min_width;
      hints.min_height = spec.min_height;
      gtk_window_set_geometry_hints(window->window, nullptr, &hints, GDK_HINT_MIN_SIZE);
    }

    if (const RgbaIcon& icon = config.default_window_icon;
        icon.width > 0 && icon.height > 0 &&
        icon.pixels.size() == static_cast<std::size_t>(icon.width) * static_cast<std::size_t>(icon.height) * 4) {
      GBytes* bytes = g_bytes_new(icon.pixels.data(), icon.pixels.size());
      GdkPixbuf* pixbuf =
          gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4);
      gtk_window_set_icon(window->window, pixbuf);
      g_object_unref(pixbuf);
      g_bytes_unref(bytes);
    }

    // Client-side title bar, so the program sees clicks on it.
    window->header = gtk_header_bar_new();
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(window->header), TRUE);
    if (spec.title_hidden) {
      gtk_header_bar_set_custom_title(GTK_HEADER_BAR(window->header), gtk_label_new(nullptr));
    } else {
      gtk_header_bar_set_title(GTK_HEADER_BAR(window->header), spec.title.c_str());
    }
    gtk_window_set_titlebar(window->window, window->header);

    window->accelerators = gtk_accel_group_new();
    gtk_window_add_accel_group(window->window, window->accelerators);

    window->content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    window->menu_bar = gtk_menu_bar_new();
    gtk_box_pack_start(GTK_BOX(window->content), window->menu_bar, FALSE, FALSE, 0);

    WebKitUserContentManager* scripts = webkit_user_content_manager_new();
    PageBridgeSettings bridge{origin, spec.label, owner->media_server_->base_url(),
                              owner->media_server_->command_base_url(), config.version, config.automation};
    WebKitUserScript* script =
        webkit_user_script_new(page_bridge_script(bridge).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(scripts, script);
    webkit_user_script_unref(script);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
    webkit_settings_set_media_playback_requires_user_gesture(settings, FALSE);
    if (std::getenv("KORVEL_WEB_CONSOLE")) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    window->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                                scripts, "settings", settings, "is-controlled-by-automation",
                                                config.automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    g_object_unref(scripts);
    gtk_box_pack_start(GTK_BOX(window->content), GTK_WIDGET(window->view), TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window->window), window->content);

    g_signal_connect(window->view, "decide-policy", G_CALLBACK(&Impl::on_decide_policy), this);
    g_signal_connect(window->view, "context-menu", G_CALLBACK(&Impl::on_context_menu), nullptr);
    g_signal_connect(window->view, "close", G_CALLBACK(+[](WebKitWebView* view, gpointer data) {
                       auto* self = static_cast<Impl*>(data);
                       if (Window* found = self->find_by_view(view)) gtk_widget_destroy(GTK_WIDGET(found->window));
                     }),
                     this);
    // Connected before the web view's own handlers, so the program sees a file drag first.
    g_signal_connect(window->view, "drag-motion", G_CALLBACK(&Impl::on_drag_motion), this);
    g_signal_connect(window->view, "drag-leave", G_CALLBACK(&Impl::on_drag_leave), this);
    g_signal_connect(window->view, "drag-drop", G_CALLBACK(&Impl::on_drag_drop), this);
    g_signal_connect(window->view, "drag-data-received", G_CALLBACK(&Impl::on_drag_data_received), this);
    g_signal_connect(window->window, "key-press-event", G_CALLBACK(&Impl::on_key_press), nullptr);
    g_signal_connect(window->window, "window-state-event", G_CALLBACK(&Impl::on_window_state), this);
    g_signal_connect(window->window, "destroy", G_CALLBACK(&Impl::on_window_destroyed), this);

    Window* raw = window.get();
    windows.push_back(std::move(window));
    if (spec.menu_bar) owner->menu_bar_->attach(GTK_MENU_BAR(raw->menu_bar), raw->accelerators);

    std::string page = spec.page;
    while (!page.empty() && page.front() == '/') page.erase(0, 1);
    webkit_web_view_load_uri(raw->view, (origin + "/" + page).c_str());

    gtk_widget_show_all(raw->header);
    gtk_widget_show_all(raw->content);
    if (!spec.menu_bar || owner->menu_bar_->menus().empty()) gtk_widget_hide(raw->menu_bar);
    if (spec.maximized) maximize(raw->window);
    if (spec.visible && show_now) gtk_widget_show(GTK_WIDGET(raw->window));
    gtk_widget_grab_focus(GTK_WIDGET(raw->view));
    return {};
  }

  // ---- file drags over a web view ------------------------------------------------------------
  // Drags that offer a file list are reported as DragDropEvent run events (source "webview") before
  // the web view handles them; the web view still gets every signal. The toolkit sends a leave right
  // before a drop, so a leave is reported only when no drop follows it.

  static GdkAtom uri_list_target() { return gdk_atom_intern_static_string("text/uri-list"); }

  static bool offers_files(GdkDragContext* context) {
    for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
      if (GDK_POINTER_TO_ATOM(target->data) == uri_list_target()) return true;
    }
    return false;
  }

  void report_drag(Window& window, DragDropEvent::Kind kind) {
    DragDropEvent event;
    event.window_label = window.spec.label;
    event.source = "webview";
    event.kind = kind;
    if (kind == DragDropEvent::Kind::enter || kind == DragDropEvent::Kind::drop) event.paths = window.drag.paths;
    const double scale = gtk_widget_get_scale_factor(GTK_WIDGET(window.view));
    event.x = window.drag.x * scale;
    event.y = window.drag.y * scale;
    deliver(event);
  }

  void cancel_held_leave(Window& window) {
    if (window.drag.leave_source) g_source_remove(window.drag.leave_source);
    window.drag.leave_source = 0;
  }

  static gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    Window* window = self->find_by_view(WEBKIT_WEB_VIEW(widget));
    if (!window || !offers_files(context)) return FALSE;
    auto& drag = window->drag;
    self->cancel_held_leave(*window);
    if (drag.context != context) drag = Window::FileDrag{.context = context};
    drag.x = x;
    drag.y = y;
    // The paths come with the data the web view asks for itself; asking for it a second time here
    // would keep the web view from finishing the drop.
    if (drag.entered) self->report_drag(*window, DragDropEvent::Kind::over);
    return FALSE;
  }

  static void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint,
                                    GtkSelectionData* selection, guint, guint, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    Window* window = self->find_by_view(WEBKIT_WEB_VIEW(widget));
    if (!window || window->drag.context != context || window->drag.paths_known) return;
    if (gtk_selection_data_get_target(selection) != uri_list_target()) return;
    auto& drag = window->drag;
    drag.paths_known = true;
    if (gchar** uris = gtk_selection_data_get_uris(selection)) {
      for (gchar** uri = uris; *uri; ++uri) {
        if (gchar* file = g_filename_from_uri(*uri, nullptr, nullptr)) {
          drag.paths.emplace_back(file);
          g_free(file);
        }
      }
      g_strfreev(uris);
    }
    if (!drag.entered) {
      drag.entered = true;
      self->report_drag(*window, DragDropEvent::Kind::enter);
    }
    if (drag.drop_waiting) {
      drag.drop_waiting = false;
      self->report_drag(*window, DragDropEvent::Kind::drop);
      drag = Window::FileDrag{};
    }
  }

  static void on_drag_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    Window* window = self->find_by_view(WEBKIT_WEB_VIEW(widget));
    if (!window || window->drag.context != context || window->drag.drop_waiting) return;
    self->cancel_held_leave(*window);
    struct HeldLeave {
      Impl* impl;
      WebKitWebView* view;
    };
    window->drag.leave_source = g_idle_add_full(
        G_PRIORITY_DEFAULT_IDLE,
        +[](gpointer held_data) -> gboolean {
          const auto* held = static_cast<HeldLeave*>(held_data);
          if (Window* found = held->impl->find_by_view(held->view)) {
            found->drag.leave_source = 0;
            const bool entered = found->drag.entered;
            found->drag = Window::FileDrag{};
            if (entered) held->impl->report_drag(*found, DragDropEvent::Kind::leave);
          }
          return G_SOURCE_REMOVE;
        },
        new HeldLeave{self, WEBKIT_WEB_VIEW(widget)}, +[](gpointer held_data) { delete static_cast<HeldLeave*>(held_data); });
  }

  static gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                               gpointer data) {
    auto* self = static_cast<Impl*>(data);
    Window* window = self->find_by_view(WEBKIT_WEB_VIEW(widget));
    if (!window || !offers_files(context)) return FALSE;
    self->cancel_held_leave(*window);
    auto& drag = window->drag;
    if (drag.context != context) drag = Window::FileDrag{.context = context};
    drag.x = x;
    drag.y = y;
    if (drag.paths_known) {
      self->report_drag(*window, DragDropEvent::Kind::drop);
      drag = Window::FileDrag{};
    } else {
      drag.drop_waiting = true;
      if (!drag.paths_requested) {
        drag.paths_requested = true;
        gtk_drag_get_data(widget, context, uri_list_target(), time);
      }
    }
    return FALSE;
  }

  static void on_window_destroyed(GtkWidget* widget, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    auto found = std::find_if(self->windows.begin(), self->windows.end(),
                              [&](const auto& window) { return GTK_WIDGET(window->window) == widget; });
    if (found == self->windows.end()) return;
    if ((*found)->spec.menu_bar) self->owner->menu_bar_->attach(nullptr, nullptr);
    if ((*found)->accelerators) g_object_unref((*found)->accelerators);
    self->cancel_held_leave(**found);
    self->windows.erase(found);
    // Closing the last window ends the program; the program is told first and cannot refuse.
    if (self->windows.empty()) self->request_exit();
  }

  static gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    for (const auto& window : self->windows) {
      if (GTK_WIDGET(window->window) == widget) window->state = event->new_window_state;
    }
    return FALSE;
  }

  // The page gets the first chance at a key; menu accelerators fire only for keys it leaves.
  static gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer) {
    GtkWindow* window = GTK_WINDOW(widget);
    if (gtk_window_propagate_key_event(window, event)) return TRUE;
    if (gtk_window_activate_key(window, event)) return TRUE;
    return FALSE;
  }

  // Every event of the program passes here before the toolkit sees it. A right click in one of
  // our windows goes to the right-click monitors first: the toolkit would otherwise hand a click
  // on the title bar to its own window menu before any handler of ours could see it. A click no
  // monitor takes continues as usual (to the page, for clicks below the title bar).
  static void on_gdk_event(GdkEvent* event, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (event->type == GDK_BUTTON_PRESS && event->button.button == GDK_BUTTON_SECONDARY &&
        self->offer_right_click(event->button)) {
      return;
    }
    gtk_main_do_event(event);
  }

  // Answers true when a monitor consumed the click.
  bool offer_right_click(const GdkEventButton& press) {
    if (right_click_monitors.empty() || !press.window) return false;
    GdkWindow* toplevel = gdk_window_get_toplevel(press.window);
    Window* window = nullptr;
    for (const auto& candidate : windows) {
      if (gtk_widget_get_window(GTK_WIDGET(candidate->window)) == toplevel) window = candidate.get();
    }
    if (!window) return false;
    // Pointer position in the toplevel's coordinates, then relative to the visible frame, which
    // starts at the title bar when one shows, else at the content.
    gint origin_x = 0, origin_y = 0;
    gdk_window_get_origin(toplevel, &origin_x, &origin_y);
    GtkWidget* top = gtk_widget_get_visible(window->header) ? window->header : window->content;
    gint frame_x = 0, frame_y = 0;
    gtk_widget_translate_coordinates(top, GTK_WIDGET(window->window), 0, 0, &frame_x, &frame_y);
    WindowClick click;
    click.window_label = window->spec.label;
    click.x = press.x_root - origin_x - frame_x;
    click.y = press.y_root - origin_y - frame_y;
    click.frame_width = gtk_widget_get_allocated_width(window->content);
    click.frame_height = gtk_widget_get_allocated_height(window->content) +
                         (top == window->header ? gtk_widget_get_allocated_height(window->header) : 0);
    auto monitors = right_click_monitors;
    monitored_click = reinterpret_cast<const GdkEvent*>(&press);
    bool consumed = false;
    for (const auto& monitor : monitors) {
      if ((consumed = monitor(*owner, click))) break;
    }
    monitored_click = nullptr;
    return consumed;
  }

  // The web view's own context menu keeps what serves the page (copy, paste, spelling) but loses
  // the browser's navigation: reloading the editor page would throw away the open project's
  // unsaved state. With nothing left, no menu shows.
  static gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*, gpointer) {
    for (WebKitContextMenuAction action : {WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
                                           WEBKIT_CONTEXT_MENU_ACTION_STOP, WEBKIT_CONTEXT_MENU_ACTION_RELOAD}) {
      GList* items = webkit_context_menu_get_items(menu);
      for (GList* item = items; item; item = item->next) {
        auto* entry = static_cast<WebKitContextMenuItem*>(item->data);
        if (webkit_context_menu_item_get_stock_action(entry) == action) {
          webkit_context_menu_remove(menu, entry);
          break;
        }
      }
    }
    // Drop separators left at the ends.
    while (webkit_context_menu_get_n_items(menu) > 0 &&
           webkit_context_menu_item_is_separator(webkit_context_menu_first(menu))) {
      webkit_context_menu_remove(menu, webkit_context_menu_first(menu));
    }
    while (webkit_context_menu_get_n_items(menu) > 0 &&
           webkit_context_menu_item_is_separator(webkit_context_menu_last(menu))) {
      webkit_context_menu_remove(menu, webkit_context_menu_last(menu));
    }
    return webkit_context_menu_get_n_items(menu) == 0;
  }

  // Only our own pages load inside the window; other links open in the user's browser.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
    auto* self = static_cast<Impl*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      return FALSE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    bool own = uri == self->origin || uri.starts_with(self->origin + "/");
    if (own && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    webkit_policy_decision_ignore(decision);
    if (!own && is_external_link_scheme(uri)) self->open_externally(uri);
    return TRUE;
  }

  void open_externally(const std::string& uri) {
    pool->submit([uri] {
      const char* path = std::getenv("PATH");
      std::string search = path ? path : "/usr/bin:/bin";
      ProcessSpec spec;
      spec.timeout = std::chrono::seconds(30);
      if (auto gio = find_in_search_path("gio", search)) {
        spec.program = *gio;
        spec.args = {"open", uri};
      } else if (auto xdg = find_in_search_path("xdg-open", search)) {
        spec.program = *xdg;
        spec.args = {uri};
      } else {
        g_warning("no program to open %s", uri.c_str());
        return;
      }
      auto result = run_process(spec);
      if (!result || !result->succeeded()) g_warning("could not open %s in the browser", uri.c_str());
    });
  }

  // ---- page scheme: pages, commands, events, built-ins -----------------------------------

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->handle_scheme_request(request);
  }

  void handle_scheme_request(WebKitURISchemeRequest* request) {
    std::string uri = webkit_uri_scheme_request_get_uri(request);
    if (!(uri == origin || uri.starts_with(origin + "/") || uri.starts_with(origin + "?"))) {
      finish_text(request, 404, "unknown host", origin);
      return;
    }
    std::string path = webkit_uri_scheme_request_get_path(request);
    const char* method_text = webkit_uri_scheme_request_get_http_method(request);
    std::string method = method_text ? method_text : "GET";
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    Window* window = view ? find_by_view(view) : nullptr;
    std::string label = window ? window->spec.label : std::string();

    if (path.starts_with("/ipc/") || path.starts_with("/event/") || path.starts_with("/builtin/")) {
      if (method != "POST") {
        finish_text(request, 400, "calls need POST", origin);
        return;
      }
      // Only our own pages call in; a request another origin managed to send is refused.
      auto headers = read_headers(request);
      if (auto from = headers.find("origin"); from != headers.end() && from->second != origin) {
        finish_text(request, 403, "calls come from the program's own pages only", origin);
        return;
      }
      if (path.starts_with("/ipc/")) return handle_command(request, decode_component(path.substr(5)), label);
      if (path.starts_with("/event/")) return handle_page_event(request, decode_component(path.substr(7)));
      std::string rest = path.substr(9);
      auto slash = rest.find('/');
      if (slash == std::string::npos) {
        finish_text(request, 404, "unknown built-in", origin);
        return;
      }
      return handle_builtin(request, decode_component(rest.substr(0, slash)), decode_component(rest.substr(slash + 1)),
                            label);
    }

    auto& serve = owner->config_.serve_page;
    auto asset = serve ? serve(path) : std::expected<PageAsset, std::string>(std::unexpected("no pages"));
    if (!asset) {
      finish_text(request, 404, asset.error(), origin);
      return;
    }
    finish_request(request, 200, asset->content_type, Bytes(asset->body.begin(), asset->body.end()), origin);
  }

  void handle_command(WebKitURISchemeRequest* request, std::string name, const std::string& label) {
    CommandRequest call;
    call.name = std::move(name);
    call.headers = read_headers(request);
    call.window_label = label;
    if (auto refused = owner->commands_->check_before_body(call)) {
      finish_text(request, 400, *refused, origin);
      return;
    }
    auto read = read_body(request);
    if (!read) {
      finish_text(request, 413, fmt::format("command {}: the request body is too large", call.name), origin);
      return;
    }
    Bytes body = std::move(*read);
    std::string type = call.header("content-type").value_or("");
    if (type.starts_with("application/json")) {
      if (body.empty()) {
        call.payload = nlohmann::json::object();
      } else {
        auto parsed = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
        if (parsed.is_discarded()) {
          finish_text(request, 400, fmt::format("command {}: the arguments are not valid JSON", call.name), origin);
          return;
        }
        call.payload = std::move(parsed);
      }
    } else {
      call.payload = std::move(body);
    }
    g_object_ref(request);
    bool known = owner->commands_->contains(call.name);
    // Commands run from the main loop rather than inside WebKit's request callback, so a command
    // that spins a nested loop (a modal dialog) never does so inside WebKit's own dispatch.
    auto shared_call = std::make_shared<CommandRequest>(std::move(call));
    owner->post_to_main([this, request, known, shared_call] {
      owner->commands_->dispatch(std::move(*shared_call), [this, request, known](CommandAnswer answer) {
        auto finish = [this, request, known, answer = std::move(answer)]() mutable {
          if (auto* value = std::get_if<nlohmann::json>(&answer)) {
            finish_json(request, *value, origin);
          } else if (auto* bytes = std::get_if<Bytes>(&answer)) {
            finish_request(request, 200, "application/octet-stream", std::move(*bytes), origin);
          } else {
            finish_text(request, known ? 400 : 404, std::get<CommandFailure>(answer).message, origin);
          }
          g_object_unref(request);
        };
        // Answers arrive on the main thread; a reply lost at shutdown may come from elsewhere.
        if (on_main_thread())
          finish();
        else
          owner->post_to_main(std::move(finish));
      });
    });
  }

  void handle_page_event(WebKitURISchemeRequest* request, const std::string& name) {
    auto read = read_body(request, kMaxEventBody);
    if (!read) {
      finish_text(request, 413, fmt::format("event {}: the payload is too large", name), origin);
      return;
    }
    Bytes body = std::move(*read);
    nlohmann::json payload = nullptr;
    if (!body.empty()) {
      payload = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
      if (payload.is_discarded()) {
        finish_text(request, 400, fmt::format("event {}: the payload is not valid JSON", name), origin);
        return;
      }
    }
    finish_json(request, nullptr, origin);
    owner->emit(name, payload);
    auto found = listeners.find(name);
    if (found == listeners.end()) return;
    auto copy = found->second;
    for (const auto& listener : copy) {
      try {
        listener(*owner, payload);
      } catch (...) {
        // A listener's failure stays its own.
      }
    }
  }

  void handle_builtin(WebKitURISchemeRequest* request, const std::string& module, const std::string& operation,
                      const std::string& label) {
    auto& check = owner->config_.check_builtin;
    auto allowed =
        check ? check(module, operation, label)
              : std::expected<void, std::string>(std::unexpected(fmt::format("{}.{} not allowed", module, operation)));
    if (!allowed) {
      finish_text(request, 403, allowed.error(), origin);
      return;
    }
    auto read = read_body(request, kMaxEventBody);
    if (!read) {
      finish_text(request, 413, fmt::format("{}.{}: the arguments are too large", module, operation), origin);
      return;
    }
    Bytes body = std::move(*read);
    nlohmann::json args =
        body.empty() ? nlohmann::json::object() : nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (args.is_discarded()) args = nlohmann::json::object();
    Window* window = find(label);
    if (!window) {
      finish_text(request, 400, "the calling window is gone", origin);
      return;
    }
    if (module == "window") return window_builtin(request, *window, operation, args);
    if (module == "dialog") return dialog_builtin(request, *window, operation, args);
    finish_text(request, 404, fmt::format("{}.{} is not available", module, operation), origin);
  }

  void window_builtin(WebKitURISchemeRequest* request, Window& window, const std::string& operation,
                      const nlohmann::json& args) {
    if (operation == "title") return finish_json(request, gtk_window_get_title(window.window), origin);
    if (operation == "is_fullscreen") {
      return finish_json(request, (window.state & GDK_WINDOW_STATE_FULLSCREEN) != 0, origin);
    }
    if (operation == "is_maximized") {
      return finish_json(request, gtk_window_is_maximized(window.window) != FALSE, origin);
    }
    if (operation == "set_fullscreen") {
      bool value = args.is_object() && args.value("value", false);
      if (value)
        gtk_window_fullscreen(window.window);
      else
        gtk_window_unfullscreen(window.window);
      return finish_json(request, nullptr, origin);
    }
    if (operation == "internal_toggle_maximize") {
      if (gtk_window_is_maximized(window.window))
        gtk_window_unmaximize(window.window);
      else
        maximize(window.window);
      return finish_json(request, nullptr, origin);
    }
    if (operation == "set_title_bar_style") {
      std::string style = optional_text(args, "style");
      if (style != "visible" && style != "transparent" && style != "overlay") {
        return finish_text(request, 400, fmt::format("unknown title-bar style \"{}\"", style), origin);
      }
      // In the overlay style the page reaches the top edge and drags the window itself.
      gtk_widget_set_visible(window.header, style != "overlay");
      return finish_json(request, nullptr, origin);
    }
    if (operation == "start_dragging") {
      GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window.window));
      GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
      gint x = 0, y = 0;
      gdk_device_get_position(pointer, nullptr, &x, &y);
      gtk_window_begin_move_drag(window.window, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
      return finish_json(request, nullptr, origin);
    }
    finish_text(request, 404, fmt::format("window.{} is not available", operation), origin);
  }

  void dialog_builtin(WebKitURISchemeRequest* request, Window& window, const std::string& operation,
                      const nlohmann::json& args) {
    g_object_ref(request);
    if (operation == "message") {
      MessageDialogOptions options;
      options.title = optional_text(args, "title");
      options.message = optional_text(args, "message");
      options.ok_label = optional_text(args, "okLabel");
      std::string kind = optional_text(args, "kind");
      options.kind = kind == "error"     ? MessageKind::error
                     : kind == "warning" ? MessageKind::warning
                                         : MessageKind::info;
      begin_message_dialog(window.window, options, [this, request] {
        finish_json(request, nullptr, origin);
        g_object_unref(request);
      });
      return;
    }
    if (operation != "open" && operation != "save") {
      finish_text(request, 404, fmt::format("dialog.{} is not available", operation), origin);
      g_object_unref(request);
      return;
    }
    FileDialogOptions options;
    options.title = optional_text(args, "title");
    options.filters = read_filters(args);
    if (std::string path = optional_text(args, "defaultPath"); !path.empty()) options.default_path = path;
    bool multiple = args.is_object() && args.value("multiple", false);
    bool directory = args.is_object() && args.value("directory", false);
    if (operation == "save")
      options.kind = FileDialogKind::save_file;
    else if (directory)
      options.kind = FileDialogKind::open_folder;
    else
      options.kind = multiple ? FileDialogKind::open_files : FileDialogKind::open_file;
    begin_file_dialog(window.window, options, [this, request, multiple](FileDialogResult result) {
      nlohmann::json answer = nullptr;
      if (result && multiple) {
        answer = nlohmann::json::array();
        for (const auto& path : *result) answer.push_back(path.string());
      } else if (result) {
        answer = result->front().string();
      }
      finish_json(request, answer, origin);
      g_object_unref(request);
    });
  }

  // ---- application signals ------------------------------------------------------------------

  static void on_startup(GApplication*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    gdk_event_handler_set(&Impl::on_gdk_event, self, nullptr);
    self->create_web_context();
    for (const auto& spec : self->owner->config_.windows) {
      if (!spec.create_at_start) continue;
      // Built hidden: the set-up hook runs before any window shows (and may show them itself).
      if (auto built = self->build_window(spec, false); !built) g_warning("%s", built.error().c_str());
    }
    // Termination signals end the program the same way as closing it.
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
      self->signal_sources.push_back(g_unix_signal_add(
          signal_number,
          [](gpointer owner) -> gboolean {
            static_cast<ShellApp*>(owner)->quit();
            return G_SOURCE_CONTINUE;
          },
          self->owner));
    }
    // Keep the program alive through set-up even when it builds no window.
    g_application_hold(G_APPLICATION(self->app));
    if (self->setup_hook) self->setup_hook(*self->owner);
    for (const auto& window : self->windows) {
      if (window->spec.visible && !gtk_widget_get_visible(GTK_WIDGET(window->window))) {
        gtk_widget_show(GTK_WIDGET(window->window));
      }
    }
    self->started = true;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* impl = static_cast<Impl*>(data);
          impl->deliver(ReadyEvent{});
          g_application_release(G_APPLICATION(impl->app));
          return G_SOURCE_REMOVE;
        },
        self, nullptr);
  }

  static void on_activate(GApplication*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // The first activation is the launch itself; later ones are launches handed over to us.
    if (!self->first_activation_seen) {
      self->first_activation_seen = true;
      return;
    }
    self->deliver(ReopenEvent{self->owner->any_window_visible()});
  }

  static void on_open(GApplication*, GFile** files, gint count, const gchar*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->first_activation_seen = true;
    OpenedEvent event;
    for (gint i = 0; i < count; ++i) {
      char* uri = g_file_get_uri(files[i]);
      if (uri) event.urls.emplace_back(uri);
      g_free(uri);
    }
    self->deliver(event);
  }

  static void on_shutdown(GApplication*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    self->request_exit();
    self->deliver(ExitEvent{});
  }
};

std::expected<std::unique_ptr<ShellApp>, std::string> ShellApp::create(ShellConfig config) {
  if (!g_application_id_is_valid(config.application_id.c_str())) {
    return std::unexpected(fmt::format("\"{}\" is not a valid application id", config.application_id));
  }
  std::unique_ptr<ShellApp> shell(new ShellApp(std::move(config)));
  auto server = MediaServer::start({shell->config_.media_roots, shell->impl_->origin});
  if (!server) return std::unexpected(server.error());
  shell->media_server_ = std::move(*server);
  // Raw-body commands reach the same registry through the loopback endpoint.
  ShellApp* raw = shell.get();
  shell->media_server_->set_command_hooks(
      [raw](CommandRequest request, CommandReply reply) {
        auto shared = std::make_shared<CommandRequest>(std::move(request));
        post_to_main([raw, shared, reply = std::move(reply)]() mutable {
          raw->commands_->dispatch(std::move(*shared), std::move(reply));
        });
      },
      [raw](const CommandRequest& request) { return raw->commands_->check_before_body(request); });
  return shell;
}

ShellApp::ShellApp(ShellConfig config) : config_(std::move(config)), impl_(std::make_unique<Impl>()) {
  g_main_thread_id = std::this_thread::get_id();
  impl_->owner = this;
  impl_->origin = config_.scheme + "://localhost";
  std::size_t threads = config_.background_threads;
  if (threads == 0) threads = std::max(2u, std::thread::hardware_concurrency());
  impl_->pool = std::make_unique<WorkerPool>(threads);
  impl_->blocking_pool = std::make_unique<WorkerPool>(std::max<std::size_t>(8, 2 * threads));
  impl_->executor = std::make_unique<Impl::Executor>(*impl_);
  commands_ = std::make_unique<CommandRegistry>(*impl_->executor);
  menu_bar_ = std::make_unique<MenuBar>(nullptr, nullptr, [this](const std::string& id) {
    if (impl_->menu_click_hook) impl_->menu_click_hook(*this, id);
  });
}

ShellApp::~ShellApp() {
  // Workers finish first, then the endpoint; GTK objects went with the loop.
  impl_->blocking_pool.reset();
  impl_->pool.reset();
  media_server_.reset();
  for (guint source : impl_->signal_sources) g_source_remove(source);
  if (impl_->context) g_object_unref(impl_->context);
  if (impl_->app) g_object_unref(impl_->app);
}

void ShellApp::on_setup(std::function<void(ShellApp&)> hook) { impl_->setup_hook = std::move(hook); }
void ShellApp::on_run_event(std::function<void(ShellApp&, const RunEvent&)> hook) {
  impl_->run_event_hook = std::move(hook);
}
void ShellApp::on_menu_click(std::function<void(ShellApp&, const std::string&)> hook) {
  impl_->menu_click_hook = std::move(hook);
}
void ShellApp::listen(std::string name, std::function<void(ShellApp&, const nlohmann::json&)> listener) {
  impl_->listeners[std::move(name)].push_back(std::move(listener));
}
void ShellApp::add_right_click_monitor(std::function<bool(ShellApp&, const WindowClick&)> monitor) {
  impl_->right_click_monitors.push_back(std::move(monitor));
}

int ShellApp::run(const std::string& program, const std::vector<std::string>& args) {
  impl_->app = gtk_application_new(config_.application_id.c_str(), G_APPLICATION_HANDLES_OPEN);
  g_signal_connect(impl_->app, "startup", G_CALLBACK(&Impl::on_startup), impl_.get());
  g_signal_connect(impl_->app, "activate", G_CALLBACK(&Impl::on_activate), impl_.get());
  g_signal_connect(impl_->app, "open", G_CALLBACK(&Impl::on_open), impl_.get());
  g_signal_connect(impl_->app, "shutdown", G_CALLBACK(&Impl::on_shutdown), impl_.get());
  std::vector<char*> argv;
  std::vector<std::string> storage;
  storage.push_back(program);
  storage.insert(storage.end(), args.begin(), args.end());
  for (auto& arg : storage) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int status = g_application_run(G_APPLICATION(impl_->app), static_cast<int>(storage.size()), argv.data());
  impl_->windows.clear();
  return status;
}

void ShellApp::quit() {
  post_to_main([this] {
    if (!impl_->app) return;
    impl_->request_exit();
    g_application_quit(G_APPLICATION(impl_->app));
  });
}

bool ShellApp::has_window(std::string_view label) const { return impl_->find(label) != nullptr; }

bool ShellApp::any_window_visible() const {
  for (const auto& window : impl_->windows) {
    bool iconified = (window->state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    if (gtk_widget_get_visible(GTK_WIDGET(window->window)) && !iconified) return true;
  }
  return false;
}

std::expected<void, std::string> ShellApp::create_window(const ShellWindowSpec& spec) {
  return impl_->build_window(spec, true);
}

namespace {
std::string missing_window(std::string_view label) { return fmt::format("window {} does not exist", label); }
}  // namespace

std::expected<void, std::string> ShellApp::show_window(std::string_view label) {
  auto* window = impl_->find(label);
  if (!window) return std::unexpected(missing_window(label));
  gtk_widget_show(GTK_WIDGET(window->window));
  return {};
}

std::expected<void, std::string> ShellApp::unminimize_window(std::string_view label) {
  auto* window = impl_->find(label);
  if (!window) return std::unexpected(missing_window(label));
  gtk_window_deiconify(window->window);
  return {};
}

std::expected<void, std::string> ShellApp::focus_window(std::string_view label) {
  auto* window = impl_->find(label);
  if (!window) return std::unexpected(missing_window(label));
  gtk_window_present(window->window);
  return {};
}

std::expected<void, std::string> ShellApp::center_window(std::string_view label) {
  auto* window = impl_->find(label);
  if (!window) return std::unexpected(missing_window(label));
  if (gtk_window_is_maximized(window->window) || (window->state & GDK_WINDOW_STATE_FULLSCREEN)) return {};
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window->window));
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window->window));
  GdkMonitor* monitor =
      native ? gdk_display_get_monitor_at_window(display, native) : gdk_display_get_primary_monitor(display);
  if (!monitor) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::unexpected(std::string("no monitor to centre on"));
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  gint width = 0, height = 0;
  gtk_window_get_size(window->window, &width, &height);
  gtk_window_move(window->window, area.x + std::max(0, (area.width - width) / 2),
                  area.y + std::max(0, (area.height - height) / 2));
  return {};
}

std::expected<void, std::string> ShellApp::maximize_window(std::string_view label) {
  auto* window = impl_->find(label);
  if (!window) return std::unexpected(missing_window(label));
  maximize(window->window);
  return {};
}

std::expected<void, std::string> ShellApp::set_window_title(std::string_view label, std::string_view title) {
  auto* window = impl_->find(label);
  if (!window) return std::unexpected(missing_window(label));
  std::string text(title);
  gtk_window_set_title(window->window, text.c_str());
  if (!window->spec.title_hidden) gtk_header_bar_set_title(GTK_HEADER_BAR(window->header), text.c_str());
  return {};
}

std::expected<std::string, std::string> ShellApp::window_title(std::string_view label) const {
  auto* window = impl_->find(label);
  if (!window) return std::unexpected(missing_window(label));
  const char* title = gtk_window_get_title(window->window);
  return std::string(title ? title : "");
}

GtkWindow* ShellApp::native_window(std::string_view label) const {
  auto* window = impl_->find(label);
  return window ? window->window : nullptr;
}

WebKitWebView* ShellApp::web_view(std::string_view label) const {
  auto* window = impl_->find(label);
  return window ? window->view : nullptr;
}

void ShellApp::activate() {
  if (!impl_->app) return;
  if (GtkWindow* active = gtk_application_get_active_window(impl_->app)) gtk_window_present(active);
}

void ShellApp::emit(const std::string& name, const nlohmann::json& payload) {
  std::string script = event_dispatch_script(name, dump_json(payload));
  post_to_main([this, script = std::move(script)] {
    for (const auto& window : impl_->windows) {
      webkit_web_view_evaluate_javascript(window->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
    }
  });
}

std::expected<void, std::string> ShellApp::popup_menu(std::string_view label, const std::vector<MenuEntry>& entries) {
  auto* window = impl_->find(label);
  if (!window) return std::unexpected(missing_window(label));
  auto menu = menu_bar_->build_popup(entries);
  if (!menu) return std::unexpected(menu.error());
  GtkWidget* popup = *menu;
  gtk_menu_attach_to_widget(GTK_MENU(popup), GTK_WIDGET(window->window), nullptr);
  // Items activate after the menu closes; free it once that has happened.
  g_signal_connect(popup, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer) {
                     g_idle_add_full(
                         G_PRIORITY_LOW,
                         [](gpointer data) -> gboolean {
                           gtk_widget_destroy(GTK_WIDGET(data));
                           return G_SOURCE_REMOVE;
                         },
                         shell, nullptr);
                   }),
                   nullptr);
  // The menu needs the click that opened it, so that releasing that button does not close it.
  GdkEvent* event = gtk_get_current_event();
  if (!event && impl_->monitored_click) event = gdk_event_copy(impl_->monitored_click);
  gtk_menu_popup_at_pointer(GTK_MENU(popup), event);
  if (event) gdk_event_free(event);
  return {};
}

void ShellApp::post_to_main(std::function<void()> task) {
  g_idle_add_full(G_PRIORITY_DEFAULT, &run_posted, new std::function<void()>(std::move(task)), &free_posted);
}

bool ShellApp::on_main_thread() noexcept { return std::this_thread::get_id() == g_main_thread_id; }

}  // namespace korvel::platform
