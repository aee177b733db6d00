// A file-manager stand-in for app tests: offers files as a real drag-and-drop source and drags them
// with the X test extension from its own small window onto the middle of another program's window.
//
//   media_drop_source <target pid> <file>...
//
// Exit status: 0 when the target took the drop, 2 when the drag failed, 3 when no window of the
// target process was found, 4 when the drag did not end in time.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Drag {
  std::vector<std::string> uris;
  int target_x = 0;
  int target_y = 0;
  int step = 0;
  int exit_status = 4;
};

constexpr int kSourceSize = 80;
constexpr int kSteps = 24;

// The largest viewable top-level window whose _NET_WM_PID is `pid`; its centre in root coordinates.
bool find_target(Display* display, long pid, int& x, int& y) {
  const Window root = DefaultRootWindow(display);
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  if (pid_atom == None) return false;
  Window root_return = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, root, &root_return, &parent, &children, &count)) return false;
  long best_area = 0;
  for (unsigned i = 0; i < count; ++i) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, children[i], pid_atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) != Success) {
      continue;
    }
    const bool same = data && items == 1 && static_cast<long>(*reinterpret_cast<unsigned long*>(data)) == pid;
    if (data) XFree(data);
    XWindowAttributes attributes;
    if (!same || !XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
      continue;
    const long area = static_cast<long>(attributes.width) * attributes.height;
    if (area <= best_area) continue;
    best_area = area;
    Window child = 0;
    XTranslateCoordinates(display, children[i], root, attributes.width / 2, attributes.height / 2, &x, &y, &child);
  }
  if (children) XFree(children);
  return best_area > 0;
}

// One step of the pointer's way: press inside the source, move in steps to the target, wait there
// a moment so the target can answer, release.
gboolean drive_pointer(gpointer data) {
  auto* drag = static_cast<Drag*>(data);
  Display* display = gdk_x11_get_default_xdisplay();
  const int start = kSourceSize / 2;
  if (drag->step == 0) {
    XTestFakeMotionEvent(display, -1, start, start, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
  } else if (drag->step <= kSteps) {
    const double t = static_cast<double>(drag->step) / kSteps;
    XTestFakeMotionEvent(display, -1, static_cast<int>(start + (drag->target_x - start) * t),
                         static_cast<int>(start + (drag->target_y - start) * t), CurrentTime);
  } else if (drag->step <= kSteps + 10) {
    // Small moves over the target while it reads the offered files.
    XTestFakeMotionEvent(display, -1, drag->target_x + (drag->step % 2), drag->target_y, CurrentTime);
  } else {
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    return G_SOURCE_REMOVE;
  }
  XFlush(display);
  ++drag->step;
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <target pid> <file>...\n", argv[0]);
    return 64;
  }
  gtk_init(&argc, &argv);
  Drag drag;
  for (int i = 2; i < argc; ++i) {
    gchar* uri = g_filename_to_uri(argv[i], nullptr, nullptr);
    if (uri) drag.uris.emplace_back(uri);
    g_free(uri);
  }
  if (!find_target(gdk_x11_get_default_xdisplay(), std::strtol(argv[1], nullptr, 10), drag.target_x, drag.target_y)) {
    std::fprintf(stderr, "no window of process %s\n", argv[1]);
    return 3;
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  gtk_window_set_default_size(GTK_WINDOW(window), kSourceSize, kSourceSize);
  GtkTargetEntry files = {const_cast<gchar*>("text/uri-list"), 0, 0};
  gtk_drag_source_set(window, GDK_BUTTON1_MASK, &files, 1, GDK_ACTION_COPY);
  g_signal_connect(
      window, "drag-data-get",
      G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkSelectionData* selection, guint, guint, gpointer data) {
        auto* drag = static_cast<Drag*>(data);
        std::vector<gchar*> uris;
        for (auto& uri : drag->uris) uris.push_back(uri.data());
        uris.push_back(nullptr);
        gtk_selection_data_set_uris(selection, uris.data());
      }),
      &drag);
  g_signal_connect(window, "drag-failed", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, GtkDragResult, gpointer data) {
                     static_cast<Drag*>(data)->exit_status = 2;
                     return FALSE;
                   }),
                   &drag);
  g_signal_connect(window, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer data) {
                     auto* drag = static_cast<Drag*>(data);
                     if (drag->exit_status == 4) drag->exit_status = 0;
                     gtk_main_quit();
                   }),
                   &drag);
  g_signal_connect(window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) {
                     g_timeout_add(40, drive_pointer, data);
                     return FALSE;
                   }),
                   &drag);
  g_timeout_add_seconds(
      15,
      +[](gpointer) {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return drag.exit_status;
}
