#include "app/run_events.h"

#include "app/bridge/event_table.h"

#include <variant>

namespace korvel::app {
namespace {

void open_project_files(const platform::OpenedEvent& opened, RunEventSteps& steps, AppProcessState& state) {
  std::vector<std::string> paths = project_file_paths_from_urls(opened.urls);
  // Anything that is not a project file is ignored entirely: no window, no event.
  if (paths.empty()) return;
  state.append_pending_project_open_files(paths);
  if (steps.main_window_exists()) {
    steps.bring_main_window_forward();
    steps.emit_to_every_window(std::string(events::project_file_open_pending));
    return;
  }
  // Before the program is ready the files wait in the queue; the page takes them when it starts.
  if (state.app_ready.load()) steps.show_or_create_main_window();
}

}  // namespace

void handle_run_event(const platform::RunEvent& event, RunEventSteps& steps, AppProcessState& state) {
  steps.forward_run_event(event);
  std::visit(
      [&](const auto& kind) {
        using Kind = std::decay_t<decltype(kind)>;
        if constexpr (std::is_same_v<Kind, platform::ExitEvent> || std::is_same_v<Kind, platform::ExitRequestedEvent>) {
          // Both arrive on a normal quit; the second pass finds nothing left to stop.
          steps.shutdown_frame_decoders();
          steps.stop_render_service();
        } else if constexpr (std::is_same_v<Kind, platform::ReadyEvent>) {
          state.app_ready.store(true);
          (void)steps.refresh_recent_projects_submenu();
          steps.show_or_create_main_window();
          if (auto installed = steps.install_titlebar_context_menu(); !installed) {
            steps.write_error_line(installed.error());
          }
        } else if constexpr (std::is_same_v<Kind, platform::OpenedEvent>) {
          open_project_files(kind, steps, state);
        } else if constexpr (std::is_same_v<Kind, platform::ReopenEvent>) {
          if (!kind.has_visible_windows) steps.show_or_create_main_window();
        }
      },
      event);
}

}  // namespace korvel::app
