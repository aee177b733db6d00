// The engine's preview entries: one player per process, made by the first attach and never freed,
// shown under the attached web view. Every entry does its work on the main thread; called from
// another thread it waits for the main thread to run it.

#include "engine/player/native_preview_entries.h"

#include "engine/entry_text.h"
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

namespace korvel::engine {

// Runs `work` on the main thread; a failure on the way leaves the state as it was.
template <typename Work>
void quietly_on_main(Work work) noexcept {
  try {
    on_main(std::move(work));
  } catch (...) {
    // Nothing to report from an entry without a result.
  }
}

bool native_preview_is_available() noexcept { return true; }

bool native_preview_attach(void* web_view, double r, double g, double b) noexcept {
  try {
    return on_main([&] {
      auto* widget = static_cast<GtkWidget*>(web_view);
      if (widget == nullptr || !GTK_IS_WIDGET(widget) || gtk_widget_get_parent(widget) == nullptr) return false;
      PreviewEntries& s = entries();
      if (s.view && s.view->webView() == widget) return true;
      // A web view the picture cannot go under is refused before anything changes: no player is
      // made and the view attached before stays.
      if (!PreviewView::canAttach(widget)) return false;
      s.view.reset();  // another web view: it draws its own background again; the player stays
      if (!s.player) {
        s.player = std::make_unique<PreviewPlayer>();
        s.player->setVolume(s.muted, s.volume);
      }
      s.view = PreviewView::attach(widget, *s.player, r, g, b);
      if (!s.view) return false;
      s.view->onWindowShown(redraw_twice);
      watch_wake();
      return true;
    });
  } catch (...) {
    return false;
  }
}

void native_preview_detach() noexcept {
  quietly_on_main([] {
    PreviewEntries& s = entries();
    if (s.player) s.player->clearItem();
    s.view.reset();
  });
}

void native_preview_set_frame(bool visible, double x, double y, double width, double height, double clip_x,
                              double clip_y, double clip_width, double clip_height) noexcept {
  quietly_on_main([&] {
    PreviewEntries& s = entries();
    if (!s.view || s.view->webView() == nullptr) return;
    s.view->place(preview_placement(visible, x, y, width, height, clip_x, clip_y, clip_width, clip_height));
  });
}

std::expected<void, std::string> native_preview_set_timeline(std::string_view plan_json) noexcept {
  try {
    return on_main([&]() -> std::expected<void, std::string> {
      PreviewEntries& s = entries();
      if (!s.player) return std::unexpected(std::string("native preview is not attached"));
      if (!korvel::platform::is_valid_utf8(plan_json)) return std::unexpected(std::string("invalid timeline json"));
      auto loaded = s.player->setTimeline(std::string(plan_json));
      if (!loaded) {
        return std::unexpected(loaded.error().empty() ? std::string("timeline build failed") : loaded.error());
      }
      return {};
    });
  } catch (const std::exception& e) {
    return std::unexpected(std::string(e.what()));
  } catch (...) {
    return std::unexpected(std::string("timeline build failed"));
  }
}

void native_preview_play(double at_seconds, double rate) noexcept {
  quietly_on_main([&] {
    if (entries().player) entries().player->play(at_seconds, rate);
  });
}

void native_preview_pause() noexcept {
  quietly_on_main([] {
    if (entries().player) entries().player->pause();
  });
}

void native_preview_seek(bool exact, double seconds) noexcept {
  quietly_on_main([&] {
    if (entries().player) entries().player->seek(exact, seconds);
  });
}

void native_preview_set_volume(bool muted, double volume) noexcept {
  quietly_on_main([&] {
    PreviewEntries& s = entries();
    s.muted = muted;
    s.volume = volume;
    if (s.player) s.player->setVolume(s.muted, s.volume);
  });
}

PreviewPlayerState native_preview_state() noexcept {
  try {
    return on_main([] {
      PreviewEntries& s = entries();
      return s.player ? s.player->state() : PreviewPlayerState{};
    });
  } catch (...) {
    return PreviewPlayerState{};
  }
}

void native_preview_refresh() noexcept {
  quietly_on_main([] { refresh_paused(); });
}

}  // namespace korvel::engine

// ---- flat entries ----

extern "C" {

int32_t korvel_native_preview_is_available(void) { return korvel::engine::native_preview_is_available() ? 1 : 0; }

uint8_t korvel_native_preview_attach(void* web_view, double r, double g, double b) {
  return korvel::engine::native_preview_attach(web_view, r, g, b) ? 1 : 0;
}

void korvel_native_preview_detach(void) { korvel::engine::native_preview_detach(); }

void korvel_native_preview_set_frame(uint8_t visible, double x, double y, double width, double height, double clip_x,
                                     double clip_y, double clip_width, double clip_height) {
  korvel::engine::native_preview_set_frame(visible != 0, x, y, width, height, clip_x, clip_y, clip_width, clip_height);
}

uint8_t korvel_native_preview_set_timeline(const char* plan_json, char* err, size_t err_len) {
  if (plan_json == nullptr) return korvel::engine::entry_failure("invalid timeline json", err, err_len);
  return korvel::engine::entry_result(korvel::engine::native_preview_set_timeline(plan_json), err, err_len);
}

void korvel_native_preview_play(double at_seconds, double rate) {
  korvel::engine::native_preview_play(at_seconds, rate);
}

void korvel_native_preview_pause(void) { korvel::engine::native_preview_pause(); }

void korvel_native_preview_seek(uint8_t exact, double seconds) {
  korvel::engine::native_preview_seek(exact != 0, seconds);
}

void korvel_native_preview_set_volume(uint8_t muted, double volume) {
  korvel::engine::native_preview_set_volume(muted != 0, volume);
}

void korvel_native_preview_state(double* seconds, double* rate, int32_t* status, int32_t* playing) {
  const korvel::engine::PreviewPlayerState state = korvel::engine::native_preview_state();
  if (seconds != nullptr) *seconds = state.seconds;
  if (rate != nullptr) *rate = state.rate;
  if (status != nullptr) *status = static_cast<int32_t>(state.status);
  if (playing != nullptr) *playing = static_cast<int32_t>(state.control);
}

int32_t korvel_native_preview_sound_output(void) {
  return static_cast<int32_t>(korvel::engine::native_preview_state().sound);
}

void korvel_native_preview_refresh(void) { korvel::engine::native_preview_refresh(); }

}  // extern "C"
