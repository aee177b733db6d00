/*
 * Turns the drag signals of a web view into enter, over, drop and leave reports, and returns FALSE
 * from its handlers so the view's own still run. Motion says where a drag is but not which files
 * it holds; the paths arrive in data_received, so the enter report, and at times the drop, waits
 * for them. A leave is parked in an idle source that a following motion or drop cancels. The
 * progress of the current drag is kept in drag_, which is reset after a drop or a leave.
 */
#include "platform/shell/file_drags.h"

#include <webkit2/webkit2.h>

namespace korvel::platform {
namespace {

GdkAtom uri_list_target() { return gdk_atom_intern_static_string("text/uri-list"); }

// Looks only at the formats on offer and requests no data. The list belongs to the drag context
// and is not freed.
bool offers_files(GdkDragContext* context) {
  for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next) {
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list_target()) return true;
  }
  return false;
}

}  // namespace

// The signal handlers, friends of the watch through this nested type.
struct FileDragWatch::Signals {
  static gboolean motion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint, gpointer data) {
    auto* self = static_cast<FileDragWatch*>(data);
    if (!offers_files(context)) return FALSE;
    auto& drag = self->drag_;
    // Must come before drag_ is replaced: the source id would be lost with it, and the idle
    // callback would later wipe the new drag.
    self->cancel_held_leave();
    if (drag.context != context) drag = Drag{.context = context};
    drag.x = x;
    drag.y = y;
    // The paths come with the data the web view asks for itself; asking for it a second time here
    // would keep the web view from finishing the drop.
    if (drag.entered) self->report(DragDropEvent::Kind::over);
    return FALSE;
  }

  static void data_received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint, guint,
                            gpointer data) {
    auto* self = static_cast<FileDragWatch*>(data);
    auto& drag = self->drag_;
    // The first delivery counts; later ones for the same drag are ignored, so its paths are not
    // added twice.
    if (drag.context != context || drag.paths_known) return;
    if (gtk_selection_data_get_target(selection) != uri_list_target()) return;
    // Set even when no path can be read, so a drag without local files still reports enter, with
    // an empty list.
    drag.paths_known = true;
    if (gchar** uris = gtk_selection_data_get_uris(selection)) {
      for (gchar** uri = uris; *uri; ++uri) {
        if (gchar* file = g_filename_from_uri(*uri, nullptr, nullptr)) {
          drag.paths.emplace_back(file);
          g_free(file);
        }
      }
      g_strfreev(uris);
    }
    // Runs before the waiting drop is handled, so an enter precedes the drop even when the paths
    // came only after it.
    if (!drag.entered) {
      drag.entered = true;
      self->report(DragDropEvent::Kind::enter);
    }
    if (drag.drop_waiting) {
      drag.drop_waiting = false;
      self->report(DragDropEvent::Kind::drop);
      drag = Drag{};
    }
  }

  static void leave(GtkWidget*, GdkDragContext* context, guint, gpointer data) {
    auto* self = static_cast<FileDragWatch*>(data);
    // With a drop waiting for its paths, a reset here would lose that drop.
    if (self->drag_.context != context || self->drag_.drop_waiting) return;
    self->cancel_held_leave();
    // Idle priority lets events already pending go first, so a drop right behind the leave can
    // still cancel it.
    self->drag_.leave_source = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, &Signals::held_leave, self, nullptr);
  }

  static gboolean held_leave(gpointer data) {
    auto* self = static_cast<FileDragWatch*>(data);
    self->drag_.leave_source = 0;
    // Saved because the drag is forgotten before the report goes out. The leave event therefore
    // carries position 0, 0.
    const bool entered = self->drag_.entered;
    self->drag_ = Drag{};
    if (entered) self->report(DragDropEvent::Kind::leave);
    return G_SOURCE_REMOVE;
  }

  static gboolean drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
    auto* self = static_cast<FileDragWatch*>(data);
    if (!offers_files(context)) return FALSE;
    self->cancel_held_leave();
    auto& drag = self->drag_;
    if (drag.context != context) drag = Drag{.context = context};
    drag.x = x;
    drag.y = y;
    if (drag.paths_known) {
      self->report(DragDropEvent::Kind::drop);
      drag = Drag{};
    } else {
      drag.drop_waiting = true;
      // Asks at most once per drag; the answer arrives in data_received, which then reports the
      // drop.
      if (!drag.paths_requested) {
        drag.paths_requested = true;
        gtk_drag_get_data(widget, context, uri_list_target(), time);
      }
    }
    return FALSE;
  }
};

FileDragWatch::FileDragWatch(WebKitWebView* view, std::string window_label, Report report)
    : view_(WEBKIT_WEB_VIEW(g_object_ref(view))), window_label_(std::move(window_label)), report_(std::move(report)) {
  // Connected before the web view's own handlers, so the program sees a file drag first.
  g_signal_connect(view_, "drag-motion", G_CALLBACK(&Signals::motion), this);
  g_signal_connect(view_, "drag-leave", G_CALLBACK(&Signals::leave), this);
  g_signal_connect(view_, "drag-drop", G_CALLBACK(&Signals::drop), this);
  g_signal_connect(view_, "drag-data-received", G_CALLBACK(&Signals::data_received), this);
}

FileDragWatch::~FileDragWatch() {
  // The idle source and the handlers hold a bare `this`, so both go first; the view's reference is
  // dropped last because disconnecting needs the view.
  cancel_held_leave();
  g_signal_handlers_disconnect_by_data(view_, this);
  g_object_unref(view_);
}

void FileDragWatch::report(DragDropEvent::Kind kind) {
  DragDropEvent event;
  event.window_label = window_label_;
  event.source = "webview";
  event.kind = kind;
  if (kind == DragDropEvent::Kind::enter || kind == DragDropEvent::Kind::drop) event.paths = drag_.paths;
  // GTK gives positions in logical pixels: at scale factor 2, x = 100 is reported as 200.
  const double scale = gtk_widget_get_scale_factor(GTK_WIDGET(view_));
  event.x = drag_.x * scale;
  event.y = drag_.y * scale;
  if (report_) report_(event);
}

void FileDragWatch::cancel_held_leave() {
  // Zero means that no source is held, so calling this again does nothing.
  if (drag_.leave_source) g_source_remove(drag_.leave_source);
  drag_.leave_source = 0;
}

}  // namespace korvel::platform
