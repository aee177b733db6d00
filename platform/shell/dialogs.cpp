#include "platform/shell/dialogs.h"

#include <memory>

namespace korvel::platform {
namespace {

GtkFileChooserAction chooser_action(FileDialogKind kind) {
  switch (kind) {
    case FileDialogKind::open_folder:
      return GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER;
    case FileDialogKind::save_file:
      return GTK_FILE_CHOOSER_ACTION_SAVE;
    case FileDialogKind::open_file:
    case FileDialogKind::open_files:
      break;
  }
  return GTK_FILE_CHOOSER_ACTION_OPEN;
}

struct FileDialogCall {
  GtkFileChooserNative* dialog;
  std::function<void(FileDialogResult)> done;
};

void on_file_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<FileDialogCall> call(static_cast<FileDialogCall*>(data));
  FileDialogResult result;
  if (response == GTK_RESPONSE_ACCEPT) {
    std::vector<std::filesystem::path> paths;
    GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
    for (GSList* it = files; it; it = it->next) {
      if (char* path = g_file_get_path(G_FILE(it->data))) {
        paths.emplace_back(path);
        g_free(path);
      }
    }
    g_slist_free_full(files, g_object_unref);
    if (!paths.empty()) result = std::move(paths);
  }
  g_object_unref(call->dialog);
  if (call->done) call->done(std::move(result));
}

void run_nested_until(const std::function<void(std::function<void()>)>& start) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  bool finished = false;
  start([&] {
    finished = true;
    g_main_loop_quit(loop);
  });
  if (!finished) g_main_loop_run(loop);
  g_main_loop_unref(loop);
}

}  // namespace

void begin_file_dialog(GtkWindow* parent, const FileDialogOptions& options,
                       std::function<void(FileDialogResult)> done) {
  GtkFileChooserAction action = chooser_action(options.kind);
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(options.title.c_str(), parent, action, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, options.kind == FileDialogKind::open_files);
  if (options.kind == FileDialogKind::save_file) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (options.default_path) {
    std::error_code error;
    const auto& path = *options.default_path;
    if (std::filesystem::is_directory(path, error)) {
      gtk_file_chooser_set_current_folder(chooser, path.c_str());
    } else {
      if (path.has_parent_path() && std::filesystem::is_directory(path.parent_path(), error)) {
        gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
      }
      if (options.kind == FileDialogKind::save_file && path.has_filename()) {
        gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
      }
    }
  }
  for (const auto& filter : options.filters) {
    GtkFileFilter* native = gtk_file_filter_new();
    gtk_file_filter_set_name(native, filter.name.c_str());
    for (const auto& extension : filter.extensions) {
      if (extension == "*") {
        gtk_file_filter_add_pattern(native, "*");
        continue;
      }
      // Extensions match in any letter case: "*.[mM][pP]4".
      std::string pattern = "*.";
      for (char c : extension) {
        if (g_ascii_isalpha(c)) {
          pattern += '[';
          pattern += g_ascii_tolower(c);
          pattern += g_ascii_toupper(c);
          pattern += ']';
        } else {
          pattern += c;
        }
      }
      gtk_file_filter_add_pattern(native, pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, native);
  }
  auto* call = new FileDialogCall{dialog, std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_file_response), call);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

FileDialogResult show_file_dialog(GtkWindow* parent, const FileDialogOptions& options) {
  FileDialogResult result;
  run_nested_until([&](std::function<void()> finish) {
    begin_file_dialog(parent, options, [&result, finish](FileDialogResult chosen) {
      result = std::move(chosen);
      finish();
    });
  });
  return result;
}

void begin_message_dialog(GtkWindow* parent, const MessageDialogOptions& options, std::function<void()> done) {
  GtkMessageType type = options.kind == MessageKind::error     ? GTK_MESSAGE_ERROR
                        : options.kind == MessageKind::warning ? GTK_MESSAGE_WARNING
                                                               : GTK_MESSAGE_INFO;
  GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             type, GTK_BUTTONS_NONE, "%s", options.message.c_str());
  gtk_dialog_add_button(GTK_DIALOG(dialog), options.ok_label.empty() ? "_OK" : options.ok_label.c_str(),
                        GTK_RESPONSE_OK);
  if (!options.title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), options.title.c_str());
  // Any answer closes the dialog; closing it, by any route, finishes the call once.
  g_signal_connect(dialog, "response",
                   G_CALLBACK(+[](GtkDialog* self, gint, gpointer) { gtk_widget_destroy(GTK_WIDGET(self)); }), nullptr);
  auto* callback = new std::function<void()>(std::move(done));
  g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     std::unique_ptr<std::function<void()>> finish(static_cast<std::function<void()>*>(data));
                     if (*finish) (*finish)();
                   }),
                   callback);
  gtk_widget_show(dialog);
}

void show_message_dialog(GtkWindow* parent, const MessageDialogOptions& options) {
  run_nested_until([&](std::function<void()> finish) { begin_message_dialog(parent, options, finish); });
}

}  // namespace korvel::platform
