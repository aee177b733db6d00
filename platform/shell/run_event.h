#pragma once

#include <string>
#include <variant>
#include <vector>

namespace korvel::platform {

// The events the shell's event loop reports to the program, on the interface thread.

// The loop runs and the configured windows exist. Sent once.
struct ReadyEvent {};
// The system asked the program to open files (at launch, or by a second launch that handed its
// files to this running instance): file URLs ("file:///home/u/a.kvcut"), in the order given.
struct OpenedEvent {
  std::vector<std::string> urls;
};
// The program was launched again without files while running.
struct ReopenEvent {
  bool has_visible_windows = false;
};
// The program is about to quit (last window closed, quit asked, or a termination signal). The
// quit is never held back.
struct ExitRequestedEvent {};
// The event loop has ended; the last event.
struct ExitEvent {};

// Files dragged over a window, as the window reports them.
struct DragDropEvent {
  enum class Kind { enter, over, drop, leave };
  std::string window_label;
  std::string source;  // "window" or "webview"
  Kind kind = Kind::enter;
  std::vector<std::string> paths;
  double x = 0;  // pointer position in the window, physical pixels
  double y = 0;
};

using RunEvent = std::variant<ReadyEvent, OpenedEvent, ReopenEvent, ExitRequestedEvent, ExitEvent, DragDropEvent>;

}  // namespace korvel::platform
