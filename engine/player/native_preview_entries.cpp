// The engine's preview entries (korvel_native_preview_*): one player per process, made by the
// first attach and never freed, shown under the attached web view. Every entry does its work on
// the main thread; called from another thread it waits for the main thread to run it.

#include "engine/korvel_native.h"
#include "engine/player/preview_player.h"
#include "engine/player/preview_view.h"
#include "platform/system/text.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace {

using korvel::engine::PreviewPlayer;
using korvel::engine::PreviewView;

struct PreviewEntries {
  std::unique_ptr<PreviewPlayer> player;
  std::unique_ptr<PreviewView> view;
  bool muted = false;
  double volume = 1.0;
  bool wakeWatched = false;
};

// Touched on the main thread only; lives as long as the process (the player's threads are never
// stopped by static destruction at exit).
PreviewEntries& entries() {
  static auto* state = new PreviewEntries();
  return *state;
}

// Runs `work` on the main thread — the thread that runs the default main context — and waits for
// it. A thread that may run the context itself (it owns it, or nobody runs it yet) runs it at once.
template <typename Work>
auto on_main(Work work) -> decltype(work()) {
  using Result = decltype(work());
  GMainContext* context = g_main_context_default();
  if (g_main_context_is_owner(context)) return work();
  if (g_main_context_acquire(context)) {
    struct Release {
      GMainContext* context;
      ~Release() { g_main_context_release(context); }
    } release{context};
    return work();
  }
  struct Call {
    std::function<void()> run;
    std::mutex mutex;
    std::condition_variable done_changed;
    bool done = false;
  };
  auto call = std::make_shared<Call>();
  std::conditional_t<std::is_void_v<Result>, int, std::optional<Result>> result{};
  call->run = [&] {
    if constexpr (std::is_void_v<Result>) {
      work();
    } else {
      result.emplace(work());
    }
  };
  auto* held = new std::shared_ptr<Call>(call);
  g_main_context_invoke_full(
      context, G_PRIORITY_DEFAULT,
      +[](gpointer data) -> gboolean {
        auto& c = **static_cast<std::shared_ptr<Call>*>(data);
        try {
          c.run();
        } catch (...) {
          // Entries never throw across the boundary; a failed step leaves the state as it was.
        }
        std::lock_guard lock(c.mutex);
        c.done = true;
        c.done_changed.notify_all();
        return G_SOURCE_REMOVE;
      },
      held, +[](gpointer data) { delete static_cast<std::shared_ptr<Call>*>(data); });
  std::unique_lock lock(call->mutex);
  call->done_changed.wait(lock, [&] { return call->done; });
  if constexpr (!std::is_void_v<Result>) {
    return result ? std::move(*result) : Result{};
  }
}

// Copies at most length − 1 bytes, fills the rest with NUL and ends with NUL. A message that is
// not UTF-8 is replaced by "unknown error".
void bounded_copy(char* buffer, size_t length, std::string_view message) {
  if (buffer == nullptr || length == 0) return;
  if (!korvel::platform::is_valid_utf8(message)) message = "unknown error";
  const size_t n = std::min(message.size(), length - 1);
  std::memcpy(buffer, message.data(), n);
  std::memset(buffer + n, 0, length - n);
}

// Makes the paused frame again now.
void refresh_paused() {
  if (entries().player) entries().player->refresh();
}

// Redraws the paused frame 0.3 s and 1.5 s from now: the screen may need a moment after waking.
void redraw_twice() {
  for (guint delay : {300u, 1500u}) {
    g_timeout_add(
        delay,
        +[](gpointer) -> gboolean {
          refresh_paused();
          return G_SOURCE_REMOVE;
        },
        nullptr);
  }
}

// The machine waking from sleep (logind's PrepareForSleep with false) redraws the paused frame.
void watch_wake() {
  if (entries().wakeWatched) return;
  entries().wakeWatched = true;
  GDBusConnection* system = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
  if (system == nullptr) return;  // no system bus: nothing reports sleep
  g_dbus_connection_signal_subscribe(
      system, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep", "/org/freedesktop/login1",
      nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters, gpointer) {
        gboolean sleeping = TRUE;
        if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) g_variant_get(parameters, "(b)", &sleeping);
        if (!sleeping) redraw_twice();
      },
      nullptr, nullptr);
  // The connection stays for the life of the process, like the subscription.
}

}  // namespace

extern "C" {

int32_t korvel_native_preview_is_available(void) { return 1; }

uint8_t korvel_native_preview_attach(void* web_view, double r, double g, double b) {
  try {
    return on_main([&]() -> uint8_t {
      auto* widget = static_cast<GtkWidget*>(web_view);
      if (widget == nullptr || !GTK_IS_WIDGET(widget) || gtk_widget_get_parent(widget) == nullptr) return 0;
      PreviewEntries& s = entries();
      if (s.view && s.view->webView() == widget) return 1;
      s.view.reset();  // another web view: it draws its own background again; the player stays
      if (!s.player) {
        s.player = std::make_unique<PreviewPlayer>();
        s.player->setVolume(s.muted, s.volume);
      }
      s.view = PreviewView::attach(widget, *s.player, r, g, b);
      if (!s.view) return 0;
      s.view->onWindowShown(redraw_twice);
      watch_wake();
      return 1;
    });
  } catch (...) {
    return 0;
  }
}

void korvel_native_preview_detach(void) {
  on_main([] {
    PreviewEntries& s = entries();
    if (s.player) s.player->clearItem();
    s.view.reset();
  });
}

void korvel_native_preview_set_frame(uint8_t visible, double x, double y, double width, double height, double clip_x,
                                     double clip_y, double clip_width, double clip_height) {
  on_main([&] {
    PreviewEntries& s = entries();
    if (!s.view || s.view->webView() == nullptr) return;
    s.view->place(
        korvel::engine::preview_placement(visible != 0, x, y, width, height, clip_x, clip_y, clip_width, clip_height));
  });
}

uint8_t korvel_native_preview_set_timeline(const char* plan_json, char* err, size_t err_len) {
  try {
    return on_main([&]() -> uint8_t {
      PreviewEntries& s = entries();
      if (!s.player) {
        bounded_copy(err, err_len, "native preview is not attached");
        return 0;
      }
      if (plan_json == nullptr || !korvel::platform::is_valid_utf8(plan_json)) {
        bounded_copy(err, err_len, "invalid timeline json");
        return 0;
      }
      auto loaded = s.player->setTimeline(plan_json);
      if (!loaded) {
        bounded_copy(err, err_len, loaded.error().empty() ? "timeline build failed" : loaded.error());
        return 0;
      }
      return 1;
    });
  } catch (const std::exception& e) {
    bounded_copy(err, err_len, e.what());
  } catch (...) {
    bounded_copy(err, err_len, "timeline build failed");
  }
  return 0;
}

void korvel_native_preview_play(double at_seconds, double rate) {
  on_main([&] {
    if (entries().player) entries().player->play(at_seconds, rate);
  });
}

void korvel_native_preview_pause(void) {
  on_main([] {
    if (entries().player) entries().player->pause();
  });
}

void korvel_native_preview_seek(uint8_t exact, double seconds) {
  on_main([&] {
    if (entries().player) entries().player->seek(exact != 0, seconds);
  });
}

void korvel_native_preview_set_volume(uint8_t muted, double volume) {
  on_main([&] {
    PreviewEntries& s = entries();
    s.muted = muted != 0;
    s.volume = volume;
    if (s.player) s.player->setVolume(s.muted, s.volume);
  });
}

void korvel_native_preview_state(double* seconds, double* rate, int32_t* status, int32_t* playing) {
  const korvel::engine::PreviewPlayerState state = on_main([] {
    PreviewEntries& s = entries();
    return s.player ? s.player->state() : korvel::engine::PreviewPlayerState{};
  });
  if (seconds != nullptr) *seconds = state.seconds;
  if (rate != nullptr) *rate = state.rate;
  if (status != nullptr) *status = static_cast<int32_t>(state.status);
  if (playing != nullptr) *playing = static_cast<int32_t>(state.control);
}

int32_t korvel_native_preview_sound_output(void) {
  return on_main([]() -> int32_t {
    PreviewEntries& s = entries();
    return s.player ? static_cast<int32_t>(s.player->state().sound) : 0;
  });
}

void korvel_native_preview_refresh(void) {
  on_main([] { refresh_paused(); });
}

}  // extern "C"
