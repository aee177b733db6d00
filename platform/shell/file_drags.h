#pragma once

#include "platform/shell/run_event.h"

#include <functional>
#include <string>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _GdkDragContext GdkDragContext;

namespace korvel::platform {

// Follows the file drags over one web view and reports them as DragDropEvent run events (source
// "webview") before the web view handles them; the web view still gets every signal. The toolkit
// sends a leave right before a drop, so a leave is reported only when no drop follows it.
// Positions are reported in physical pixels. Owned by the window record; holds a reference on the
// view and disconnects from it when destroyed. Interface thread only.
class FileDragWatch {
 public:
  using Report = std::function<void(const DragDropEvent&)>;
  FileDragWatch(WebKitWebView* view, std::string window_label, Report report);
  FileDragWatch(const FileDragWatch&) = delete;
  FileDragWatch& operator=(const FileDragWatch&) = delete;
  ~FileDragWatch();

 private:
  // The drag now over the view, as the drag signals report it.
  struct Drag {
    GdkDragContext* context = nullptr;  // not owned; compared only
    bool entered = false;               // "enter" reported (needs the paths)
    bool paths_requested = false;       // asked for by us, when the web view had not by the drop
    bool paths_known = false;
    bool drop_waiting = false;  // dropped before its paths arrived
    unsigned leave_source = 0;  // a "leave" held back until a drop could follow it
    std::vector<std::string> paths;
    double x = 0;
    double y = 0;
  };

  struct Signals;
  void report(DragDropEvent::Kind kind);
  void cancel_held_leave();

  WebKitWebView* view_;
  std::string window_label_;
  Report report_;
  Drag drag_;
};

}  // namespace korvel::platform
