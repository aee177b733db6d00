/*
 * Runs JSON requests against a web page in a hidden GTK window and turns what the page draws into
 * PNG files. A request goes from enqueue through pump to handle, which passes it to load,
 * call_page or frame with a finish callback. That callback sends the reply and then lets pump take
 * the next request, so a path that skipped it would stall the queue. The last signature and output
 * path are kept to avoid photographing an unchanged frame; loading, projecting and resizing clear
 * the signature.
 */
#include "tools/glyphhost/text_render_host.h"

#include "pages/asset_table.h"
#include "platform/shell/web_view_settings.h"
#include "platform/system/atomic_file.h"
#include "tools/glyphhost/host_protocol.h"

#include <cairo.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>

namespace korvel::glyphhost {

namespace {

// Attempts count from 0 and the check at 201 is the last, so a page gets 201 waits of 50 ms, about
// 10 seconds, to become ready.
constexpr int kReadyAttempts = 201;
constexpr unsigned kReadyIntervalMs = 50;
// Every load ends within this time, whatever the address: a page that never finishes loading
// would otherwise keep the host busy for good.
constexpr unsigned kLoadTimeoutSeconds = 30;

// The page scheme of the card view: the embedded pages, answered from the program's own table.
void on_page_request(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto served = pages::serve_page_request(pages::embedded_asset_table(), path ? path : "/");
  if (!served) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, served.error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The body moves to the heap so that the GBytes can point into it without a copy; the free
  // function deletes it with the last reference, which may be after this function returns.
  auto* body = new std::string(std::move(served->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(bytes)),
                                   served->content_type.c_str());
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

std::string error_text(GError* error) { return error && error->message ? error->message : "unknown error"; }

// A pending asynchronous call of the web view: the host's life flag and what to do with the result.
template <typename Fn>
struct Pending {
  // Expires once the host is destroyed. While the destructor still runs it can be locked but reads
  // false, so callbacks test both.
  std::weak_ptr<bool> alive;
  Fn then;
};

// Allocates the object that travels through a C callback as user data. The receiving callback
// takes it into a unique_ptr, which frees it even when the host is gone and `then` is skipped.
template <typename Fn>
Pending<Fn>* pending(const std::shared_ptr<bool>& alive, Fn then) {
  return new Pending<Fn>{alive, std::move(then)};
}

std::expected<std::string, std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected(std::string("cannot open ") + path);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::unexpected(std::string("cannot read ") + path);
  return bytes;
}

cairo_status_t append_png(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

TextRenderHost::TextRenderHost(HostOutput output) : output_(std::move(output)) {
  context_ = webkit_web_context_new_ephemeral();
  webkit_web_context_register_uri_scheme(context_, "korvel", &on_page_request, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, "korvel");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "korvel");

  WebKitSettings* settings = platform::make_web_view_settings(platform::WebViewRole::offscreen);
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "settings", settings, nullptr));
  g_object_unref(settings);
  // The clear view background, the RGBA visual where the screen has one and the app-painted window
  // together let the page's alpha reach the snapshot.
  const GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view_, &clear);

  window_ = gtk_offscreen_window_new();
  if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_)))
    gtk_widget_set_visual(window_, visual);
  gtk_widget_set_app_paintable(window_, TRUE);
  gtk_widget_set_size_request(GTK_WIDGET(view_), width_, height_);
  // The container takes over the view's floating reference, so destroying the window releases the
  // view; view_ holds no reference of its own.
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show_all(window_);

  g_signal_connect(view_, "load-changed", G_CALLBACK(&TextRenderHost::on_load_changed), this);
  g_signal_connect(view_, "load-failed", G_CALLBACK(&TextRenderHost::on_load_failed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(&TextRenderHost::on_web_process_terminated), this);
}

TextRenderHost::~TextRenderHost() {
  *alive_ = false;
  // The timer and the signal handlers hold a bare pointer to the host, so they must go before the
  // window and its view are destroyed.
  if (load_timeout_ != 0) g_source_remove(load_timeout_);
  if (view_) g_signal_handlers_disconnect_by_data(view_, this);
  if (window_) gtk_widget_destroy(window_);
  if (context_) g_object_unref(context_);
}

void TextRenderHost::enqueue(nlohmann::json request) {
  queue_.push_back(std::move(request));
  pump();
}

void TextRenderHost::pump() {
  if (busy_ || queue_.empty()) return;
  // Stays set until the done callback runs. A request that fails at once, such as one of unknown
  // type, calls done before handle returns, and the nested pump then takes the next one; this is
  // why the request is popped before it is handled.
  busy_ = true;
  auto request = std::move(queue_.front());
  queue_.pop_front();
  handle(std::move(request), [this] {
    busy_ = false;
    pump();
  });
}

void TextRenderHost::handle(nlohmann::json request, Done done) {
  const auto started = std::chrono::steady_clock::now();
  const nlohmann::json id = request.contains("id") ? request["id"] : nlohmann::json(nullptr);
  // Builds the reply for a request: the id as it came, the elapsed time, and either the error or
  // the extra fields. Calling done only after the reply is out keeps replies in request order.
  Finish finish = [this, started, id, done](nlohmann::json extra, std::optional<std::string> error) {
    nlohmann::json reply = {{"id", id}, {"ok", !error.has_value()}};
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    reply["ms"] = elapsed.count();
    if (error) reply["error"] = *error;
    if (!error && extra.is_object())
      for (auto& [key, value] : extra.items()) reply[key] = value;
    output_.reply(reply);
    done();
  };
  const auto type = type_of(request);
  if (type == "load") return load(request, std::move(finish));
  if (type == "project") {
    // Makes the next frame take a new snapshot even if the page reports the same signature as
    // before.
    last_signature_.reset();
    return call_page(raw_of(request),
                     [finish](std::optional<std::string>, std::optional<std::string> error) { finish({}, error); });
  }
  if (type == "frame") return frame(request, std::move(finish));
  if (type == "quit") {
    // Quit does not call done, so busy_ stays set and requests still queued are not handled, even
    // where the exit callback returns.
    output_.reply({{"id", id}, {"ok", true}});
    output_.exit(0);
    return;
  }
  finish({}, "unknown message type " + type);
}

void TextRenderHost::load(const nlohmann::json& request, Finish finish) {
  const auto url = request.find("url");
  // Parsing serves only as a check: the address goes to WebKit as it was written. An absent or
  // non-string url ends in the same error as a malformed one.
  GUri* parsed = url != request.end() && url->is_string()
                     ? g_uri_parse(url->get_ref<const std::string&>().c_str(), G_URI_FLAGS_NONE, nullptr)
                     : nullptr;
  if (!parsed) return finish({}, "load: invalid url");
  const std::string address = url->get<std::string>();
  g_uri_unref(parsed);
  last_signature_.reset();
  last_output_path_.reset();
  // Completion and timer are set before the load starts, so an early outcome finds both in place.
  // A finished load is not yet the answer: the page's script object must appear too, and the load
  // timer no longer covers that wait.
  load_completion_ = [this, finish](std::optional<std::string> error) {
    if (error) return finish({}, "load failed: " + *error);
    wait_for_page_ready(0, [finish](bool ready) {
      finish({}, ready ? std::nullopt : std::optional<std::string>("text-render page did not become ready"));
    });
  };
  load_timeout_ = g_timeout_add_seconds(
      kLoadTimeoutSeconds,
      +[](gpointer data) -> gboolean {
        auto* self = static_cast<TextRenderHost*>(data);
        // GLib drops this source itself through the return value; with the id cleared, end_load
        // does not remove it a second time.
        self->load_timeout_ = 0;
        webkit_web_view_stop_loading(self->view_);
        self->end_load(std::string("timed out after ") + std::to_string(kLoadTimeoutSeconds) + " s");
        return G_SOURCE_REMOVE;
      },
      this);
  webkit_web_view_load_uri(view_, address.c_str());
}

// Finish, failure and timeout all end here. The first one takes the completion, and a call that
// finds none pending does nothing.
void TextRenderHost::end_load(std::optional<std::string> error) {
  if (!load_completion_) return;
  if (load_timeout_ != 0) {
    g_source_remove(load_timeout_);
    load_timeout_ = 0;
  }
  // The member is emptied before the call because the completion may answer at once and let pump
  // start another load, which stores its own completion here. Clearing it afterwards would lose
  // that one.
  auto completion = std::move(load_completion_);
  load_completion_ = nullptr;
  completion(std::move(error));
}

void TextRenderHost::on_load_changed(WebKitWebView*, int event, void* data) {
  if (event == WEBKIT_LOAD_FINISHED) static_cast<TextRenderHost*>(data)->end_load(std::nullopt);
}

int TextRenderHost::on_load_failed(WebKitWebView*, int, char*, void* error, void* data) {
  static_cast<TextRenderHost*>(data)->end_load(error_text(static_cast<GError*>(error)));
  // TRUE tells WebKit that the failure is dealt with, so it does not show its own error page.
  return TRUE;
}

void TextRenderHost::on_web_process_terminated(WebKitWebView*, int, void* data) {
  auto* self = static_cast<TextRenderHost*>(data);
  self->output_.reply({{"id", nullptr}, {"ok", false}, {"error", "web content process terminated"}});
  self->output_.exit(3);
}

// Checks once and, if the page is not ready, comes back through a one-shot timer with the attempt
// raised by one. Check and wait are separate pending calls, so the host may go away during either.
void TextRenderHost::wait_for_page_ready(int attempt, std::function<void(bool ready)> completion) {
  using Then = std::function<void(bool)>;
  auto* call = pending<Then>(alive_, [this, attempt, completion](bool ready) {
    if (ready) return completion(true);
    if (attempt >= kReadyAttempts) return completion(false);
    auto* retry =
        pending<Then>(alive_, [this, attempt, completion](bool) { wait_for_page_ready(attempt + 1, completion); });
    g_timeout_add(
        kReadyIntervalMs,
        +[](gpointer data) -> gboolean {
          std::unique_ptr<Pending<Then>> p(static_cast<Pending<Then>*>(data));
          if (auto alive = p->alive.lock(); alive && *alive) p->then(false);
          return G_SOURCE_REMOVE;
        },
        retry);
  });
  webkit_web_view_evaluate_javascript(
      view_, "Boolean(window.__korvelTextRender)", -1, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending<Then>> p(static_cast<Pending<Then>*>(data));
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
        // Boolean() in the script turns a missing object into false. A script error leaves no
        // value and also counts as not ready, so it is tried again.
        const bool ready = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
        if (value) g_object_unref(value);
        if (error) g_error_free(error);
        if (auto alive = p->alive.lock(); alive && *alive) p->then(ready);
      },
      call);
}

// The page's handler is awaited, so the completion runs once its promise settles: a rejection
// arrives as an error, a string as the result, and another value as neither.
void TextRenderHost::call_page(
    const std::string& raw,
    std::function<void(std::optional<std::string> result, std::optional<std::string> error)> completion) {
  using Then = std::function<void(std::optional<std::string>, std::optional<std::string>)>;
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  // The request travels as a named argument and not as part of the script text, so quotes in it
  // need no escaping.
  g_variant_builder_add(&arguments, "{sv}", "raw", g_variant_new_string(raw.c_str()));
  webkit_web_view_call_async_javascript_function(
      view_, "return await window.__korvelTextRender.handle(raw);", -1, g_variant_builder_end(&arguments), nullptr,
      nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending<Then>> p(static_cast<Pending<Then>*>(data));
        GError* error = nullptr;
        JSCValue* value =
            webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        std::optional<std::string> answer;
        std::optional<std::string> failure;
        if (error) {
          failure = error_text(error);
          g_error_free(error);
        } else if (value && jsc_value_is_string(value)) {
          gchar* text = jsc_value_to_string(value);
          answer = text;
          g_free(text);
        }
        if (value) g_object_unref(value);
        if (auto alive = p->alive.lock(); alive && *alive) p->then(answer, failure);
      },
      pending<Then>(alive_, std::move(completion)));
}

void TextRenderHost::resize(int width, int height) {
  // An unchanged size returns before the signature is cleared, which is what lets equal frames in
  // a row be reused.
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  // An off-screen window takes its child's size: the new size is laid out at once, before the
  // page draws the frame.
  gtk_widget_set_size_request(GTK_WIDGET(view_), width, height);
  gtk_window_resize(GTK_WINDOW(window_), width, height);
  gtk_widget_queue_resize(window_);
  gtk_container_check_resize(GTK_CONTAINER(window_));
  last_signature_.reset();
}

// Sizes the view, lets the page draw, and then decides by the signature it returns whether a
// snapshot is needed. Reuse saves the photograph and the encoding, not the call to the page.
void TextRenderHost::frame(const nlohmann::json& request, Finish finish) {
  const auto wanted = frame_request(request);
  if (!wanted.output_path) return finish({}, "frame: missing outputPath");
  resize(wanted.width, wanted.height);
  const std::string output = *wanted.output_path;
  const int width = wanted.width;
  const int height = wanted.height;
  call_page(wanted.raw, [this, finish, output, width, height](std::optional<std::string> signature,
                                                              std::optional<std::string> error) {
    if (error) return finish({}, error);
    std::error_code missing;
    // Without a signature a new snapshot is taken, as when the earlier file is gone or cannot be
    // examined. If signature s was saved to a.png, a frame with s for a.png writes nothing; one
    // for b.png copies a.png, and last_output_path_ stays a.png.
    if (signature && last_signature_ == signature && last_output_path_ &&
        std::filesystem::exists(*last_output_path_, missing)) {
      if (*last_output_path_ == output) return finish({{"reused", true}}, std::nullopt);
      // The earlier picture is copied beside the target and moved over it, so a target that
      // exists stays whole until its replacement is complete.
      auto bytes = read_file(*last_output_path_);
      if (!bytes) return finish({}, "copy failed: " + bytes.error());
      if (auto written = platform::write_file_atomically(output, *bytes); !written)
        return finish({}, "copy failed: " + written.error());
      return finish({{"reused", true}}, std::nullopt);
    }
    snapshot(width, height, output, [this, finish, output, signature](std::optional<std::string> failed) {
      if (failed) return finish({}, failed);
      // Recorded only once the file is in place, so a failed snapshot leaves the earlier pair as
      // it was.
      last_signature_ = signature;
      last_output_path_ = output;
      finish({{"reused", false}}, std::nullopt);
    });
  });
}

void TextRenderHost::snapshot(int width, int height, const std::string& output_path,
                              std::function<void(std::optional<std::string> error)> completion) {
  using Then = std::function<void(cairo_surface_t*, std::optional<std::string>)>;
  auto then = [width, height, output_path, completion](cairo_surface_t* shot, std::optional<std::string> error) {
    if (!shot) return completion("snapshot failed: " + error.value_or("nil"));
    cairo_surface_t* bitmap = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo reports failure through an error surface, not through null, and that surface has to be
    // destroyed as well.
    if (cairo_surface_status(bitmap) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(bitmap);
      return completion("bitmap allocation failed");
    }
    // The picture always has the requested pixel size: the top-left width × height points of the
    // view (where the page draws the card), at one pixel per point whatever the screen's scale.
    double scale_x = 1;
    double scale_y = 1;
    cairo_surface_get_device_scale(shot, &scale_x, &scale_y);
    cairo_t* cr = cairo_create(bitmap);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_rectangle(cr, 0, 0, width, height);
    cairo_clip(cr);
    // With a scale of 2, a shot of 3840 × 2160 pixels covers 1920 × 1080 points and is reduced to
    // that many pixels. A scale that is not positive is replaced by 1.
    cairo_surface_set_device_scale(shot, scale_x > 0 ? scale_x : 1, scale_y > 0 ? scale_y : 1);
    cairo_set_source_surface(cr, shot, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::string png;
    const auto status = cairo_surface_write_to_png_stream(bitmap, &append_png, &png);
    cairo_surface_destroy(bitmap);
    if (status != CAIRO_STATUS_SUCCESS) return completion("png encode failed");
    if (auto written = platform::write_file_atomically(output_path, png); !written)
      return completion("write failed: " + written.error());
    completion(std::nullopt);
  };
  // The visible region is the area laid out by resize, so the size must be set before this call.
  webkit_web_view_get_snapshot(
      view_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_TRANSPARENT_BACKGROUND, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending<Then>> p(static_cast<Pending<Then>*>(data));
        GError* error = nullptr;
        cairo_surface_t* shot = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
        std::optional<std::string> failure;
        if (error) {
          failure = error_text(error);
          g_error_free(error);
        }
        if (auto alive = p->alive.lock(); alive && *alive) p->then(shot, failure);
        // The finish call hands over a reference, which is dropped here even if the host is gone;
        // the continuation only borrows the surface.
        if (shot) cairo_surface_destroy(shot);
      },
      pending<Then>(alive_, std::move(then)));
}

}  // namespace korvel::glyphhost
