#include "titles/text_studio.h"

#include "platform/shell/page_bridge_script.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace korvel::titles {
namespace {

using platform::CallAnswer;
using platform::CallHandler;

// The handlers as the program's bridge would hold them.
class HandlerTable : public platform::CallHandlerTable {
 public:
  std::expected<void, std::string> set_handler(std::string_view name, CallHandler handler) override {
    // emplace leaves an existing entry untouched and reports false, so registering a name twice
    // fails instead of replacing the first handler.
    if (!handlers_.emplace(std::string(name), std::move(handler)).second) {
      return std::unexpected(std::string("set twice"));
    }
    return {};
  }
  std::expected<CallAnswer, std::string> call(std::string_view name, platform::ShellApp& shell) const {
    platform::CommandRequest request;
    request.name = std::string(name);
    request.window_label = "main";
    // at() throws for a name that was never registered. The map is filled before the loop starts
    // and only read afterwards, so the worker and the main loop can both call without a lock.
    return handlers_.at(std::string(name))(platform::CommandCall(request, &shell, nullptr));
  }

 private:
  std::map<std::string, CallHandler, std::less<>> handlers_;
};

// A stand-in for the page bridge: every event a window's page receives becomes its title, as
// "<window label>:<event name>".
constexpr const char* kBridgeScript =
    "window.__KORVEL_INTERNALS__ = { dispatchEvent: function (name) {"
    " document.title = __KORVEL_SETTINGS__.windowLabel + ':' + name; } };";

// The studio page announces itself as the real one does, through the page event route.
constexpr const char* kStudioPage =
    "<!doctype html><body><script>"
    "fetch('/event/' + encodeURIComponent('text-studio:ready'), {method: 'POST'});"
    "</script></body>";

// A missing view and a null title both read as an empty string, so an absent window fails the
// comparison instead of crashing the test.
std::string title_of(platform::ShellApp& shell, std::string_view label) {
  WebKitWebView* view = shell.web_view(label);
  const char* title = view ? webkit_web_view_get_title(view) : nullptr;
  return title ? title : "";
}

// Counts by title over all toplevels of the process, so a second studio window would show up even
// if the shell's label lookup returned just one.
int studio_windows_on_screen() {
  int count = 0;
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item != nullptr; item = item->next) {
    const char* title = gtk_window_get_title(GTK_WINDOW(item->data));
    if (title != nullptr && std::string_view(title) == "字卡工作室") ++count;
  }
  // The caller owns the list but not the windows in it, so only the list is freed.
  g_list_free(windows);
  return count;
}

// Runs the steps one after another on the main loop, `gap_ms` apart, then quits.
struct Steps {
  platform::ShellApp* shell = nullptr;
  std::vector<std::function<void()>> steps;
  std::size_t next = 0;
  guint gap_ms = 700;

  void start() { g_timeout_add(gap_ms, &Steps::tick, this); }
  static gboolean tick(gpointer data) {
    auto* self = static_cast<Steps*>(data);
    if (self->next < self->steps.size()) {
      self->steps[self->next++]();
      return G_SOURCE_CONTINUE;
    }
    self->shell->quit();
    return G_SOURCE_REMOVE;
  }
};

TEST(TextStudioWindow, OpensOnceMaximisedSharesEventsAndClosesBackToTheMainWindow) {
  platform::ShellConfig config;
  // The process id gives each run its own application id, so two runs at once do not share one.
  config.application_id = "com.korvel.tests.textstudio" + std::to_string(::getpid());
  config.windows = {platform::ShellWindowSpec{
      .label = "main", .page = "index.html", .title = "main", .width = 640, .height = 480, .menu_bar = true}};
  // Any path other than the bridge script and the studio page gets an empty document, which is
  // also what the main window loads.
  config.serve_page = [](std::string_view path) -> std::expected<platform::PageAsset, std::string> {
    if (path == platform::kPageBridgeScriptPath) return platform::PageAsset{"text/javascript", kBridgeScript};
    if (path == "/text-studio.html") return platform::PageAsset{"text/html", kStudioPage};
    return platform::PageAsset{"text/html", "<!doctype html><body></body>"};
  };
  auto created = platform::ShellApp::create(config);
  ASSERT_TRUE(created.has_value()) << created.error();
  platform::ShellApp& shell = **created;

  HandlerTable table;
  ASSERT_TRUE(register_text_studio_commands(table).has_value());

  // Guards open_answers while the worker appends; the later reads need no lock because the worker
  // has been joined by then.
  std::mutex answers_mutex;
  std::vector<std::expected<CallAnswer, std::string>> open_answers;
  std::thread caller;
  std::optional<std::expected<CallAnswer, std::string>> close_open_answer, close_none_answer;
  GtkWindow* other = nullptr;
  bool studio_left_after_close = true;
  bool main_active_after_close = false;
  bool main_active_after_close_with_none = false;
  int studio_windows = 0;
  int studio_width = 0, work_area_width = 0;
  std::string studio_title, main_title_after_ready, studio_title_after_emit, main_title_after_close;

  Steps steps;
  steps.shell = &shell;
  steps.steps = {
      // A background command: called from a worker, twice.
      [&] {
        // Both calls run on one thread, so the second is made after the first has answered, and
        // the main loop stays free meanwhile.
        caller = std::thread([&] {
          for (int i = 0; i < 2; ++i) {
            auto answer = table.call("open_text_studio_window", shell);
            std::lock_guard lock(answers_mutex);
            open_answers.push_back(std::move(answer));
          }
        });
      },
      [&] {},
      [&] {
        // The empty step before this one gives the worker's calls and the studio page's load one
        // more gap to finish.
        studio_windows = studio_windows_on_screen();
        if (GtkWindow* studio = shell.native_window(text_studio_window_label)) {
          gtk_window_get_size(studio, &studio_width, nullptr);
          GdkRectangle area{};
          GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(studio));
          gdk_monitor_get_workarea(
              gdk_display_get_monitor_at_window(display, gtk_widget_get_window(GTK_WIDGET(studio))), &area);
          // GTK window sizes and GDK work areas are both in application pixels, so they compare
          // directly on a scaled display too.
          work_area_width = area.width;
          const char* title = gtk_window_get_title(studio);
          studio_title = title ? title : "";
        }
        // Must be read before the emit below, whose event would overwrite this title.
        main_title_after_ready = title_of(shell, "main");
        shell.emit("probe-event");
      },
      [&] {
        // Read one step after the emit, because the event reaches the page asynchronously.
        studio_title_after_emit = title_of(shell, text_studio_window_label);
        // Another window takes the focus, so giving it back to the main window is seen.
        other = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
        gtk_window_set_default_size(other, 200, 200);
        gtk_window_present(other);
      },
      [&] { close_open_answer = table.call("close_text_studio_window", shell); },
      [&] {
        studio_left_after_close = shell.has_window(text_studio_window_label);
        main_title_after_close = title_of(shell, "main");
        main_active_after_close = gtk_window_is_active(shell.native_window("main"));
        // Takes the focus away from the main window again; otherwise the next close could pass
        // without doing anything.
        gtk_window_present(other);
      },
      [&] { close_none_answer = table.call("close_text_studio_window", shell); },
      [&] {
        main_active_after_close_with_none = gtk_window_is_active(shell.native_window("main"));
        gtk_widget_destroy(GTK_WIDGET(other));
      },
  };
  // The timer is armed from the ready event, so no step can run before the shell reports ready.
  shell.on_run_event([&steps](platform::ShellApp&, const platform::RunEvent& event) {
    if (std::holds_alternative<platform::ReadyEvent>(event)) steps.start();
  });
  EXPECT_EQ(shell.run("text_studio_test", {}), 0);
  // Joined ahead of the assertions: a failing ASSERT returns from the test, and destroying a
  // joinable thread ends the process.
  if (caller.joinable()) caller.join();

  ASSERT_EQ(open_answers.size(), 2u);
  for (const auto& answer : open_answers) {
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_EQ(std::get<nlohmann::json>(*answer), nullptr);
  }
  EXPECT_EQ(studio_windows, 1) << "the second open brings the first window forward";
  EXPECT_EQ(studio_title, "字卡工作室");
  // On a work area of 1600 or less, a maximised window could not be told from one left at its 1600
  // width, so a narrow screen fails here.
  EXPECT_GT(work_area_width, 1600);
  EXPECT_EQ(studio_width, work_area_width) << "the window is maximised, not left at 1600 points";

  EXPECT_EQ(main_title_after_ready, "main:text-studio:ready") << "the studio page's event reaches the main window";
  EXPECT_EQ(studio_title_after_emit, "text-studio:probe-event") << "the core's events reach the studio window";

  // The optional tells whether the step ran at all, the expected inside it whether the command
  // succeeded.
  ASSERT_TRUE(close_open_answer.has_value());
  ASSERT_TRUE(close_open_answer->has_value()) << close_open_answer->error();
  EXPECT_EQ(std::get<nlohmann::json>(**close_open_answer), nullptr);
  EXPECT_FALSE(studio_left_after_close);
  EXPECT_EQ(main_title_after_close, "main:text-studio:closed") << "the window going tells the other windows";
  EXPECT_TRUE(main_active_after_close);

  ASSERT_TRUE(close_none_answer.has_value());
  ASSERT_TRUE(close_none_answer->has_value()) << close_none_answer->error();
  EXPECT_EQ(std::get<nlohmann::json>(**close_none_answer), nullptr);
  EXPECT_TRUE(main_active_after_close_with_none) << "closing with no studio open still focuses the main window";
}

}  // namespace
}  // namespace korvel::titles
