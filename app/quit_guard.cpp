/*
 * Keeps the main window open until the page has dealt with unsaved changes. The page's reports
 * switch the hold, a held close becomes a question to the page, and its confirmation closes the
 * window past the hold.
 */
#include "app/quit_guard.h"

#include "app/bridge/event_table.h"
#include "app/main_window.h"
#include "platform/shell/shell_app.h"

#include <string>

namespace korvel::app {

void register_quit_guard(platform::ShellApp& shell) {
  // Nothing but a JSON `true` holds the window; null or the text "true" releases it.
  shell.listen(std::string(events::project_unsaved_changed),
               [](platform::ShellApp& app, const nlohmann::json& payload) {
                 (void)app.hold_window_close(kMainWindowLabel, payload.is_boolean() && payload.get<bool>());
               });
  shell.on_held_close([](platform::ShellApp& app, const std::string& label) {
    if (label == kMainWindowLabel) app.emit(std::string(events::app_quit_requested));
  });
  shell.listen(std::string(events::app_quit_confirmed), [](platform::ShellApp& app, const nlohmann::json&) {
    // Later, not inside the page's own request.
    platform::ShellApp* target = &app;
    // The task carries a bare pointer, so the shell must outlive it.
    platform::ShellApp::post_to_main([target] { (void)target->close_window_now(kMainWindowLabel); });
  });
}

}  // namespace korvel::app
