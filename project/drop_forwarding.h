#pragma once

#include "platform/shell/run_event.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::platform {
class ShellApp;
}

// Files dragged from the file manager over the main window reach its page as the event
// "finder-media-drop-native", so the editor page can show its drop indicator and import the media.
// Every run event passes here first. Enter, drop and leave are also traced, one line each, in
// "korvel-finder-drop-events.log" in the program's private runtime folder. Interface thread.
namespace korvel::project {

// The event payload: {paths, position?, type}. "over" and "leave" carry no paths; "leave" has no
// position.
struct FinderMediaDropPayload {
  std::string type;  // "enter", "over", "drop" or "leave"
  std::vector<std::string> paths;
  std::optional<double> x;
  std::optional<double> y;

  [[nodiscard]] static FinderMediaDropPayload make(std::string type, std::vector<std::string> paths);
  [[nodiscard]] static FinderMediaDropPayload with_position(std::string type, std::vector<std::string> paths, double x,
                                                            double y);
  [[nodiscard]] nlohmann::json to_json() const;
};

[[nodiscard]] FinderMediaDropPayload drop_payload(const platform::DragDropEvent& event);

// Where the trace goes.
[[nodiscard]] std::filesystem::path drop_trace_log_path();

// Emits the payload of one drag event through `emit` and traces every type but "over" into
// `trace_file` (failures to trace are ignored).
void forward_drag_drop(const std::function<void(const std::string&, const nlohmann::json&)>& emit,
                       std::string_view source, const platform::DragDropEvent& event,
                       const std::filesystem::path& trace_file);
void forward_drag_drop(platform::ShellApp& app, std::string_view source, const platform::DragDropEvent& event);

// Forwards drag events of the window labelled "main"; leaves every other run event alone.
void forward_run_event(platform::ShellApp& app, const platform::RunEvent& event);

}  // namespace korvel::project
