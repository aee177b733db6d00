#pragma once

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

// Values the program owns for its whole life and hands to command handlers by type. Each type is
// registered once, before the event loop starts; registering a type twice is a programming error.
// Registration on the main thread; the states themselves guard their own data.
class ManagedStates {
 public:
  template <typename T>
  [[nodiscard]] std::expected<void, std::string> manage(std::string name) {
    std::type_index key(typeid(T));
    if (states_.contains(key)) return std::unexpected("state " + name + " is registered twice");
    states_.emplace(key, std::make_shared<T>());
    order_.push_back(std::move(name));
    return {};
  }

  // The registered state of type T, or null.
  template <typename T>
  [[nodiscard]] T* find() const {
    auto found = states_.find(std::type_index(typeid(T)));
    return found == states_.end() ? nullptr : static_cast<T*>(found->second.get());
  }

  [[nodiscard]] const std::vector<std::string>& order() const noexcept { return order_; }

 private:
  std::map<std::type_index, std::shared_ptr<void>> states_;
  std::vector<std::string> order_;
};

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
