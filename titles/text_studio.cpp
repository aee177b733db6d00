#include "titles/text_studio.h"

#include "app/bridge/event_table.h"

#include <fmt/format.h>
#include <gtk/gtk.h>

#include <chrono>
#include <exception>
#include <future>
#include <memory>

namespace korvel::titles {
namespace {

constexpr std::string_view kMainWindow = "main";

// The longest a background call waits for the main thread before it gives up on the window.
constexpr std::chrono::seconds kMainThreadWait{20};

std::string with_prefix(std::string_view prefix, std::string_view error) { return fmt::format("{}{}", prefix, error); }

// Runs `work` on the main thread and answers its result: at once when called there, else queued
// and waited for. A task the loop dropped (the program is ending) or one that does not run in time
// fails with a text of its own.
std::expected<void, std::string> on_main_thread(std::function<std::expected<void, std::string>()> work) {
  if (platform::ShellApp::on_main_thread()) return work();
  auto promise = std::make_shared<std::promise<std::expected<void, std::string>>>();
  auto answer = promise->get_future();
  platform::ShellApp::post_to_main([promise, work = std::move(work)] {
    try {
      promise->set_value(work());
    } catch (const std::exception& error) {
      promise->set_value(std::unexpected(std::string(error.what())));
    }
  });
  if (answer.wait_for(kMainThreadWait) != std::future_status::ready) {
    return std::unexpected(std::string("the window thread did not answer"));
  }
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return std::unexpected(std::string("the program is closing"));
  }
}

// A page that goes with its window is not unloaded, so it cannot say so itself: when the studio
// window is gone, every other window hears "text-studio:closed" as a page unload would send it.
void announce_closing(platform::ShellApp& shell) {
  GtkWindow* window = shell.native_window(text_studio_window_label);
  if (window == nullptr) return;
  g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     static_cast<platform::ShellApp*>(data)->emit(std::string(app::events::text_studio_closed));
                   }),
                   &shell);
}

}  // namespace

platform::ShellWindowSpec text_studio_window_spec() {
  platform::ShellWindowSpec spec;
  spec.label = std::string(text_studio_window_label);
  spec.page = "text-studio.html";
  spec.title = "字卡工作室";
  spec.width = 1600;
  spec.height = 960;
  spec.min_width = 1000;
  spec.min_height = 640;
  spec.create_at_start = false;
  return spec;
}

std::expected<void, std::string> open_text_studio_window(platform::ShellApp& shell) {
  if (shell.has_window(text_studio_window_label)) {
    (void)shell.unminimize_window(text_studio_window_label);
    (void)shell.show_window(text_studio_window_label);
    (void)shell.focus_window(text_studio_window_label);
    return {};
  }
  if (auto built = shell.create_window(text_studio_window_spec()); !built) {
    return std::unexpected(with_prefix(text_studio_open_failed, built.error()));
  }
  announce_closing(shell);
  (void)shell.maximize_window(text_studio_window_label);
  return {};
}

std::expected<void, std::string> close_text_studio_window(platform::ShellApp& shell) {
  if (shell.has_window(text_studio_window_label)) {
    if (auto closed = shell.close_window_now(text_studio_window_label); !closed) {
      return std::unexpected(with_prefix(text_studio_close_failed, closed.error()));
    }
  }
  if (shell.has_window(kMainWindow)) (void)shell.focus_window(kMainWindow);
  return {};
}

namespace {

// A handler that runs `window_work` on the main thread; its failures, and those of the wait, are
// answered after `prefix` (once: the window's own failures carry it already).
platform::CallHandler window_handler(std::string_view prefix,
                                     std::expected<void, std::string> (*window_work)(platform::ShellApp&)) {
  return [prefix, window_work](const platform::CommandCall& call) -> std::expected<platform::CallAnswer, std::string> {
    platform::ShellApp* shell = call.shell();
    if (shell == nullptr) return std::unexpected(with_prefix(prefix, "there is no application window"));
    auto done = on_main_thread([shell, window_work] { return window_work(*shell); });
    if (!done) {
      if (done.error().starts_with(prefix)) return std::unexpected(done.error());
      return std::unexpected(with_prefix(prefix, done.error()));
    }
    return platform::CallAnswer(nlohmann::json(nullptr));
  };
}

}  // namespace

std::expected<void, std::string> register_text_studio_commands(platform::CallHandlerTable& table) {
  auto set =
      table.set_handler("open_text_studio_window", window_handler(text_studio_open_failed, open_text_studio_window));
  if (!set) return set;
  return table.set_handler("close_text_studio_window",
                           window_handler(text_studio_close_failed, close_text_studio_window));
}

}  // namespace korvel::titles
