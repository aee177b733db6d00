#include "platform/shell/shell_app.h"

#include "platform/shell/downloads.h"
#include "platform/shell/file_drags.h"
#include "platform/shell/page_bridge_script.h"
#include "platform/shell/page_scheme.h"
#include "platform/shell/scheme_request.h"
#include "platform/shell/web_view_policy.h"
#include "platform/shell/web_view_settings.h"
#include "platform/shell/window_click.h"
#include "platform/shell/window_placement.h"
#include "platform/shell/worker_pool.h"
#include "platform/system/process.h"
#include "platform/system/startup_trace.h"

#include <fmt/format.h>
#include <glib-unix.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <thread>
#include <vector>

namespace korvel::platform {
namespace {

std::thread::id g_main_thread_id;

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

std::string missing_window(std::string_view label) { return fmt::format("window {} does not exist", label); }

// The user's languages from the environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, as GLib reads them),
// handed to the web view so the pages' navigator.languages follows them even where the locale itself
// is not generated. Entries with a codeset or modifier and the C locale are left out.
void apply_preferred_languages(WebKitWebContext* context) {
  std::vector<std::string> names;
  for (const char* const* name = g_get_language_names(); *name; ++name) {
    const std::string_view text{*name};
    if (text == "C" || text == "POSIX" || text.find_first_of(".@") != std::string_view::npos) continue;
    names.emplace_back(text);
  }
  if (names.empty()) return;
  std::vector<const char*> list;
  for (const auto& name : names) list.push_back(name.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_preferred_languages(context, list.data());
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
    std::unique_ptr<FileDragWatch> drags;
    bool close_held = false;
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
  std::function<void(ShellApp&, const std::string&)> held_close_hook;
  std::map<std::string, std::vector<std::function<void(ShellApp&, const nlohmann::json&)>>> listeners;
  std::vector<std::function<bool(ShellApp&, const WindowClick&)>> right_click_monitors;
  // The right click the monitors are looking at; menus they pop up are tied to it.
  const GdkEvent* monitored_click = nullptr;
  std::string origin;
  PageSchemeHost scheme;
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
    apply_preferred_languages(context);
    webkit_web_context_register_uri_scheme(context, config.scheme.c_str(), &Impl::on_scheme_request, &scheme, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, config.scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config.scheme.c_str());
    save_downloads_through_dialog(context);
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

    // An RGBA visual and an app-painted window let the page be transparent over the native slot
    // below it (where the preview shows through); the window's themed background is then drawn
    // under the content by hand.
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_window_get_screen(window->window))) {
      gtk_widget_set_visual(GTK_WIDGET(window->window), rgba);
      gtk_widget_set_app_paintable(GTK_WIDGET(window->window), TRUE);
    }
    window->content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    g_signal_connect(window->content, "draw", G_CALLBACK(+[](GtkWidget* content, cairo_t* cr, gpointer) -> gboolean {
                       gtk_render_background(gtk_widget_get_style_context(gtk_widget_get_toplevel(content)), cr, 0, 0,
                                             gtk_widget_get_allocated_width(content),
                                             gtk_widget_get_allocated_height(content));
                       return FALSE;
                     }),
                     nullptr);
    window->menu_bar = gtk_menu_bar_new();
    gtk_box_pack_start(GTK_BOX(window->content), window->menu_bar, FALSE, FALSE, 0);

    auto bridge_bundle = config.serve_page ? config.serve_page(kPageBridgeScriptPath)
                                           : std::expected<PageAsset, std::string>(std::unexpected("no pages"));
    if (!bridge_bundle) return std::unexpected(fmt::format("page bridge script: {}", bridge_bundle.error()));
    WebKitUserContentManager* scripts = webkit_user_content_manager_new();
    PageBridgeSettings bridge{
        origin,         spec.label,       owner->media_server_->base_url(), owner->media_server_->command_base_url(),
        config.version, config.automation};
    WebKitUserScript* script = webkit_user_script_new(page_bridge_script(bridge, bridge_bundle->body).c_str(),
                                                      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(scripts, script);
    webkit_user_script_unref(script);

    WebKitSettings* settings = make_web_view_settings(WebViewRole::window);
    window->view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                                scripts, "settings", settings, "is-controlled-by-automation",
                                                config.automation ? TRUE : FALSE, nullptr));
    g_object_unref(settings);
    g_object_unref(scripts);

    // The page sits in an overlay over a native slot: native pictures (the preview) are placed in
    // the slot and show through where the page is transparent.
    GtkWidget* overlay = gtk_overlay_new();
    GtkWidget* native_slot = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(overlay), native_slot);
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), GTK_WIDGET(window->view));
    gtk_box_pack_start(GTK_BOX(window->content), overlay, TRUE, TRUE, 0);
    gtk_container_add(GTK_CONTAINER(window->window), window->content);

    apply_web_view_policy(window->view, origin, *pool);
    g_signal_connect(window->view, "close", G_CALLBACK(+[](WebKitWebView* view, gpointer data) {
                       auto* self = static_cast<Impl*>(data);
                       if (Window* found = self->find_by_view(view)) gtk_widget_destroy(GTK_WIDGET(found->window));
                     }),
                     this);
    window->drags = std::make_unique<FileDragWatch>(window->view, spec.label,
                                                    [this](const DragDropEvent& event) { deliver(event); });
    g_signal_connect(window->window, "key-press-event", G_CALLBACK(&Impl::on_key_press), nullptr);
    g_signal_connect(window->window, "delete-event", G_CALLBACK(&Impl::on_delete), this);
    g_signal_connect(window->view, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
                       // A page that is gone can no longer ask about closing.
                       if (Window* found = static_cast<Impl*>(data)->find_by_view(view)) found->close_held = false;
                     }),
                     this);
    g_signal_connect(window->window, "window-state-event", G_CALLBACK(&Impl::on_window_state), this);
    g_signal_connect(window->window, "destroy", G_CALLBACK(&Impl::on_window_destroyed), this);

    Window* raw = window.get();
    windows.push_back(std::move(window));
    if (spec.menu_bar) owner->menu_bar_->attach(GTK_MENU_BAR(raw->menu_bar), raw->accelerators);

    std::string page = spec.page;
    while (!page.empty() && page.front() == '/') page.erase(0, 1);
    webkit_web_view_load_uri(raw->view, (origin + "/" + page).c_str());
    mark_startup(fmt::format("window {} loads its page", spec.label));

    gtk_widget_show_all(raw->header);
    gtk_widget_show_all(raw->content);
    if (!spec.menu_bar || owner->menu_bar_->menus().empty()) gtk_widget_hide(raw->menu_bar);
    if (spec.maximized) maximize_on_work_area(raw->window);
    if (spec.visible && show_now) gtk_widget_show(GTK_WIDGET(raw->window));
    gtk_widget_grab_focus(GTK_WIDGET(raw->view));
    return {};
  }

  static void on_window_destroyed(GtkWidget* widget, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    auto found = std::find_if(self->windows.begin(), self->windows.end(),
                              [&](const auto& window) { return GTK_WIDGET(window->window) == widget; });
    if (found == self->windows.end()) return;
    if ((*found)->spec.menu_bar) self->owner->menu_bar_->attach(nullptr, nullptr);
    if ((*found)->accelerators) g_object_unref((*found)->accelerators);
    self->windows.erase(found);
    // Closing the last window ends the program; the program is told first and cannot refuse.
    if (self->windows.empty()) self->request_exit();
  }

  // A request to close a held window goes to the held-close hook, and the window stays. A page that
  // does not answer any more cannot ask; its window closes.
  static gboolean on_delete(GtkWidget* widget, GdkEvent*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    for (const auto& window : self->windows) {
      if (GTK_WIDGET(window->window) != widget) continue;
      if (!window->close_held || !self->held_close_hook) return FALSE;
      if (!webkit_web_view_get_is_web_process_responsive(window->view)) return FALSE;
      const std::string label = window->spec.label;
      self->held_close_hook(*self->owner, label);
      return TRUE;
    }
    return FALSE;
  }

  static gboolean on_window_state(GtkWidget* widget, GdkEventWindowState* event, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    for (const auto& window : self->windows) {
      if (GTK_WIDGET(window->window) == widget) window->state = event->new_window_state;
    }
    return FALSE;
  }

  // The page gets the first chance at a key; menu accelerators fire only for keys it leaves. The web
  // view hands a key the page left back to the window, which lands here a second time: the web view
  // then passes it on instead of sending it to the page again, the accelerators get their one try,
  // and the key stops. Letting it go on to the window's own handler would give it to the web view
  // once more, which sends it to the page again, without end.
  static gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer) {
    GtkWindow* window = GTK_WINDOW(widget);
    if (gtk_window_propagate_key_event(window, event)) return TRUE;
    gtk_window_activate_key(window, event);
    return TRUE;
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
    if (right_click_monitors.empty()) return false;
    std::optional<WindowClick> click;
    for (const auto& window : windows) {
      if (auto on = click_on_window_frame(press, window->spec.label, window->window, window->header, window->content)) {
        click = std::move(on);
      }
    }
    if (!click) return false;
    auto monitors = right_click_monitors;
    monitored_click = reinterpret_cast<const GdkEvent*>(&press);
    bool consumed = false;
    for (const auto& monitor : monitors) {
      if ((consumed = monitor(*owner, *click))) break;
    }
    monitored_click = nullptr;
    return consumed;
  }

  // ---- page scheme ---------------------------------------------------------------------------

  // No exception may leave WebKit's callback: one that escapes a request's handling (which answers
  // before anything can throw past it) is answered as the request's failure.
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    const auto& host = *static_cast<const PageSchemeHost*>(data);
    try {
      answer_page_scheme_request(request, host);
    } catch (const std::exception& error) {
      g_warning("page request failed: %s", error.what());
      finish_text(request, 400, fmt::format("the request failed: {}", error.what()), host.origin);
    } catch (...) {
      finish_text(request, 400, "the request failed", host.origin);
    }
  }

  // An event a page sent goes to the pages of every window, then to the program's listeners.
  void deliver_page_event(const std::string& name, const nlohmann::json& payload) {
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

  // ---- application signals ------------------------------------------------------------------

  static void on_startup(GApplication*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    mark_startup("application start-up");
    gdk_event_handler_set(&Impl::on_gdk_event, self, nullptr);
    self->create_web_context();
    mark_startup("web context created");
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
          mark_startup("ready");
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
  if (threads == 0) threads = std::max(2u, usable_cpu_count());
  impl_->pool = std::make_unique<WorkerPool>(threads);
  impl_->blocking_pool = std::make_unique<WorkerPool>(std::max<std::size_t>(8, 2 * threads));
  impl_->executor = std::make_unique<Impl::Executor>(*impl_);
  commands_ = std::make_unique<CommandRegistry>(*impl_->executor);
  menu_bar_ = std::make_unique<MenuBar>(nullptr, nullptr, [this](const std::string& id) {
    if (impl_->menu_click_hook) impl_->menu_click_hook(*this, id);
  });
  Impl* impl = impl_.get();
  impl->scheme = PageSchemeHost{
      .origin = impl->origin,
      .config = &config_,
      .commands = commands_.get(),
      .window_label =
          [impl](WebKitWebView* view) {
            const Impl::Window* window = impl->find_by_view(view);
            return window ? window->spec.label : std::string();
          },
      .builtin_window = [impl](std::string_view label) -> std::optional<BuiltinWindow> {
        const Impl::Window* window = impl->find(label);
        if (!window) return std::nullopt;
        return BuiltinWindow{window->window, window->header, window->state};
      },
      .page_event = [impl](const std::string& name,
                           const nlohmann::json& payload) { impl->deliver_page_event(name, payload); },
  };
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
void ShellApp::on_held_close(std::function<void(ShellApp&, const std::string&)> hook) {
  impl_->held_close_hook = std::move(hook);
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
  return center_on_work_area(window->window, window->state);
}

std::expected<void, std::string> ShellApp::maximize_window(std::string_view label) {
  auto* window = impl_->find(label);
  if (!window) return std::unexpected(missing_window(label));
  maximize_on_work_area(window->window);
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

std::expected<void, std::string> ShellApp::hold_window_close(std::string_view label, bool held) {
  auto* window = impl_->find(label);
  if (!window) return std::unexpected(missing_window(label));
  window->close_held = held;
  return {};
}

std::expected<void, std::string> ShellApp::close_window_now(std::string_view label) {
  auto* window = impl_->find(label);
  if (!window) return std::unexpected(missing_window(label));
  gtk_widget_destroy(GTK_WIDGET(window->window));
  return {};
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
