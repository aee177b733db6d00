/*
 * Sends WebKit downloads through a save dialog. A download started in the context gets a
 * decide-destination handler that proposes a path and returns TRUE, which tells WebKit that the
 * destination comes later; the dialog's callback then sets it or cancels.
 */
#include "platform/shell/downloads.h"

#include "platform/shell/dialogs.h"

#include <webkit2/webkit2.h>

#include <string>

namespace korvel::platform {
namespace {

std::filesystem::path downloads_folder() {
  // The desktop may have no downloads folder configured; the home folder then takes its place.
  if (const char* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD)) return folder;
  return g_get_home_dir();
}

gboolean on_decide_destination(WebKitDownload* download, gchar* suggested, gpointer) {
  GtkWindow* parent = nullptr;
  if (WebKitWebView* view = webkit_download_get_web_view(download)) {
    GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
    // The topmost ancestor of a view that is not placed in a window is no window itself, and the
    // dialog then opens without a parent.
    if (GTK_IS_WINDOW(top)) parent = GTK_WINDOW(top);
  }
  FileDialogOptions options;
  options.kind = FileDialogKind::save_file;
  options.title = "儲存下載的檔案";
  options.default_path = proposed_download_path(downloads_folder(), suggested ? suggested : "");
  // The download waits, unstarted, until the dialog is answered.
  g_object_ref(download);
  begin_file_dialog(parent, options, [download](FileDialogResult chosen) {
    if (chosen && !chosen->empty()) {
      webkit_download_set_allow_overwrite(download, TRUE);
      if (gchar* uri = g_filename_to_uri(chosen->front().c_str(), nullptr, nullptr)) {
        webkit_download_set_destination(download, uri);
        g_free(uri);
      } else {
        webkit_download_cancel(download);
      }
    } else {
      webkit_download_cancel(download);
    }
    // Gives back the reference taken before the dialog opened, whichever way it was answered.
    g_object_unref(download);
  });
  return TRUE;
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
  g_signal_connect(download, "decide-destination", G_CALLBACK(&on_decide_destination), nullptr);
}

}  // namespace

std::filesystem::path proposed_download_path(const std::filesystem::path& folder, std::string_view suggested) {
  // Dropping the folders keeps the proposal inside `folder`: "../x/a.srt" becomes "a.srt", while
  // "x/" leaves an empty name.
  std::string name = std::filesystem::path(std::string(suggested)).filename().string();
  if (name.empty() || name == "." || name == "..") name = "download";
  return folder / name;
}

void save_downloads_through_dialog(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(&on_download_started), nullptr);
}

}  // namespace korvel::platform
