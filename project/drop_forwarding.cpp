/*
 * Takes the main window's drag events out of the stream of run events and hands them to the page
 * as JSON. Each event is turned into a payload once, and that same payload goes first to the trace
 * and then to the emit callback. The two steps catch their exceptions separately, so a failed
 * trace does not keep the event from the page.
 */
#include "project/drop_forwarding.h"

#include "app/bridge/event_table.h"
#include "platform/shell/shell_app.h"
#include "platform/system/paths.h"
#include "project/project_paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <utility>

namespace korvel::project {
namespace fs = std::filesystem;
namespace {

constexpr const char* kTraceFileName = "korvel-finder-drop-events.log";

std::string_view type_name(platform::DragDropEvent::Kind kind) {
  switch (kind) {
    case platform::DragDropEvent::Kind::enter:
      return "enter";
    case platform::DragDropEvent::Kind::over:
      return "over";
    case platform::DragDropEvent::Kind::drop:
      return "drop";
    case platform::DragDropEvent::Kind::leave:
      return "leave";
  }
  // Reached only by a value outside the four kinds, which a C++ enum can hold. The switch has no
  // default, so a compiler can warn when a new kind is not handled.
  return "leave";
}

// Appends one line to the trace; the file is created owner-only and never followed through a link.
void append_trace(const fs::path& trace_file, const std::string& line) {
  if (!platform::ensure_dir(trace_file.parent_path())) return;
  // The mode counts only when this call creates the file; an existing trace keeps its permissions.
  // O_NOFOLLOW guards just the last part of the path.
  const int fd = ::open(trace_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  // The line goes out in one write, so that appended lines do not mix. A short or failed write is
  // let go.
  [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace

FinderMediaDropPayload FinderMediaDropPayload::make(std::string type, std::vector<std::string> paths) {
  return FinderMediaDropPayload{std::move(type), std::move(paths), std::nullopt, std::nullopt};
}

// Sets both coordinates, as make sets neither, so a payload from these two functions has a whole
// position or none.
FinderMediaDropPayload FinderMediaDropPayload::with_position(std::string type, std::vector<std::string> paths, double x,
                                                             double y) {
  return FinderMediaDropPayload{std::move(type), std::move(paths), x, y};
}

nlohmann::json FinderMediaDropPayload::to_json() const {
  nlohmann::json payload = {{"type", type}, {"paths", paths}};
  // Without both values the key is left out altogether, not written as null.
  if (x && y) payload["position"] = {{"x", *x}, {"y", *y}};
  return payload;
}

FinderMediaDropPayload drop_payload(const platform::DragDropEvent& event) {
  std::vector<std::string> paths;
  paths.reserve(event.paths.size());
  // File names on Linux may be any bytes, but the JSON library throws on invalid UTF-8 when the
  // payload is dumped.
  for (const auto& path : event.paths) paths.push_back(platform::utf8_lossy(path));
  const std::string type(type_name(event.kind));
  switch (event.kind) {
    case platform::DragDropEvent::Kind::enter:
    case platform::DragDropEvent::Kind::drop:
      return FinderMediaDropPayload::with_position(type, paths, event.x, event.y);
    case platform::DragDropEvent::Kind::over:
      // Paths are left out here even when the event carries some.
      return FinderMediaDropPayload::with_position(type, {}, event.x, event.y);
    case platform::DragDropEvent::Kind::leave:
      break;
  }
  return FinderMediaDropPayload::make(type, {});
}

fs::path drop_trace_log_path() { return platform::app_runtime_dir() / kTraceFileName; }

void forward_drag_drop(const std::function<void(const std::string&, const nlohmann::json&)>& emit,
                       std::string_view source, const platform::DragDropEvent& event, const fs::path& trace_file) {
  const nlohmann::json payload = drop_payload(event).to_json();
  // "over" repeats while the pointer moves and would swamp the trace.
  if (event.kind != platform::DragDropEvent::Kind::over) {
    try {
      // JSON escapes a line break inside a file name, so the payload cannot split its trace line.
      append_trace(trace_file, std::string(source) + " " + payload.dump() + "\n");
    } catch (...) {
      // The trace never disturbs the drop.
    }
  }
  try {
    emit(std::string(app::events::finder_media_drop_native), payload);
  } catch (...) {
    // A failed emit is dropped; the run event goes on.
  }
}

void forward_drag_drop(platform::ShellApp& app, std::string_view source, const platform::DragDropEvent& event) {
  // Capturing the app by reference is enough because the callback is used only during this call.
  forward_drag_drop([&app](const std::string& name, const nlohmann::json& payload) { app.emit(name, payload); }, source,
                    event, drop_trace_log_path());
}

void forward_run_event(platform::ShellApp& app, const platform::RunEvent& event) {
  const auto* drag = std::get_if<platform::DragDropEvent>(&event);
  // The pointer is null for every other kind of run event, so it must be tested before the label
  // is read.
  if (!drag || drag->window_label != "main") return;
  forward_drag_drop(app, drag->source, *drag);
}

}  // namespace korvel::project
