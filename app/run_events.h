#pragma once

#include "app/app_state.h"
#include "platform/shell/run_event.h"

#include <expected>
#include <functional>
#include <string>

namespace korvel::app {

// What the run-event handler does to the rest of the program. The program binds these to the
// shell, the frame decoder and the render service; tests bind recorders.
struct RunEventSteps {
  std::function<void(const platform::RunEvent&)> forward_run_event;  // drag-and-drop forwarder
  std::function<void()> shutdown_frame_decoders;
  std::function<void()> stop_render_service;
  std::function<std::expected<void, std::string>()> refresh_recent_projects_submenu;
  std::function<void()> show_or_create_main_window;
  std::function<std::expected<void, std::string>()> install_titlebar_context_menu;
  std::function<bool()> main_window_exists;
  // Show, un-minimise and focus the main window and bring the program to the front.
  std::function<void()> bring_main_window_forward;
  std::function<void(const std::string& event)> emit_to_every_window;  // without payload
  std::function<void(const std::string& line)> write_error_line;
};

// Responds to one run event of the event loop. Every event goes to the drag-and-drop forwarder
// first. Main thread.
void handle_run_event(const platform::RunEvent& event, RunEventSteps& steps, AppProcessState& state);

}  // namespace korvel::app
