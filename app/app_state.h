#pragma once

#include "platform/shell/managed_states.h"

#include <atomic>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

namespace korvel::app {

using ManagedStates = platform::ManagedStates;

// Registers the five managed states in their fixed order: ProjectFileState, RenderServiceState,
// AiGenLibraryState, LunaPreviewStreamState, LunaThumbnailState.
[[nodiscard]] std::expected<void, std::string> register_managed_states(ManagedStates& states);

// The start-up flags and the queue of project files the system asked us to open. One per
// process (`process_state()`); tests make their own.
struct AppProcessState {
  // Set once, when the event loop reports the program ready; never cleared.
  std::atomic<bool> app_ready{false};

  // Project file paths handed over by the system and not yet taken by the page, oldest first.
  void append_pending_project_open_files(const std::vector<std::string>& paths);
  // Takes the whole queue, leaving it empty.
  [[nodiscard]] std::vector<std::string> take_pending_project_open_files();

 private:
  std::mutex pending_mutex_;
  std::vector<std::string> pending_project_open_files_;
};

[[nodiscard]] AppProcessState& process_state();

// The project files among the URLs of an Opened event, in the given order: file URLs with no host
// or the host "localhost", whose percent-decoded path has the extension "kvcut" or "json" in any
// letter case. Paths are UTF-8 text (invalid sequences replaced).
[[nodiscard]] std::vector<std::string> project_file_paths_from_urls(const std::vector<std::string>& urls);

}  // namespace korvel::app
