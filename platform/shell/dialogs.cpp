/*
 * Shows GTK file choosers and message boxes whose answers arrive through signals. A dialog carries
 * a heap-allocated call record with the caller's callback, and the handler that ends the dialog
 * takes the record back into a unique_ptr and runs the callback from it. File dialogs go from
 * begin_file_dialog to on_file_response; message and question boxes share
 * begin_dialog_with_buttons. The blocking variants run the same begin functions inside a nested
 * GMainLoop that the callback quits. The only state shared between dialogs is the file dialog
 * observer.
 */
#include "platform/shell/dialogs.h"

#include <memory>
#include <utility>

namespace korvel::platform {
namespace {

// Both open kinds map to the same action; the select-multiple flag set in begin_file_dialog is
// what tells them apart.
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

// Built on first use and returned by reference, so the setter can assign through it. It starts
// empty, which is why callers test it before the call.
FileDialogObserver& file_dialog_observer() {
  static FileDialogObserver observer;
  return observer;
}

// What must survive from begin_file_dialog until the user answers. `dialog` carries the reference
// obtained at creation, which on_file_response drops.
struct FileDialogCall {
  FileDialogKind kind;
  GtkFileChooserNative* dialog;
  std::function<void(FileDialogResult)> done;
};

// Takes ownership of the record in `data`, so it can run only once per dialog. A response other
// than ACCEPT leaves `result` empty, which means cancelled.
void on_file_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<FileDialogCall> call(static_cast<FileDialogCall*>(data));
  FileDialogResult result;
  if (response == GTK_RESPONSE_ACCEPT) {
    std::vector<std::filesystem::path> paths;
    GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
    for (GSList* it = files; it; it = it->next) {
      // A location without a local path gives null and is skipped. If nothing is left, the caller
      // gets the same answer as for a cancel.
      if (char* path = g_file_get_path(G_FILE(it->data))) {
        paths.emplace_back(path);
        g_free(path);
      }
    }
    // GTK hands over both the list and a reference on each file in it, so both are released here.
    g_slist_free_full(files, g_object_unref);
    if (!paths.empty()) result = std::move(paths);
  }
  g_object_unref(call->dialog);
  // The observer has to come first: the next line moves the paths away to the caller.
  if (result && file_dialog_observer()) file_dialog_observer()(call->kind, *result);
  if (call->done) call->done(std::move(result));
}

// Turns a callback-style `start` into a blocking call while GTK events keep being dispatched. The
// function given to `start` refers to locals here, so it must not be called after this returns.
void run_nested_until(const std::function<void(std::function<void()>)>& start) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  bool finished = false;
  start([&] {
    finished = true;
    g_main_loop_quit(loop);
  });
  // Quitting a loop that is not running yet has no effect on a later run, so without `finished` an
  // answer given inside `start` would leave this waiting forever.
  if (!finished) g_main_loop_run(loop);
  g_main_loop_unref(loop);
}

}  // namespace

// Reads all of `options` before returning, so the caller's object need not live until the answer.
// Only the kind, the dialog and `done` are kept.
void begin_file_dialog(GtkWindow* parent, const FileDialogOptions& options,
                       std::function<void(FileDialogResult)> done) {
  GtkFileChooserAction action = chooser_action(options.kind);
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(options.title.c_str(), parent, action, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, options.kind == FileDialogKind::open_files);
  if (options.kind == FileDialogKind::save_file) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  // The error_code overloads yield false for a missing or unreadable path instead of throwing.
  // Saving to /home/a/out.srt, which is no folder, opens /home/a and proposes out.srt.
  if (options.default_path) {
    std::error_code error;
    const auto& path = *options.default_path;
    if (std::filesystem::is_directory(path, error)) {
      gtk_file_chooser_set_current_folder(chooser, path.c_str());
    } else {
      if (path.has_parent_path() && std::filesystem::is_directory(path.parent_path(), error)) {
        gtk_file_chooser_set_current_folder(chooser, path.parent_path().c_str());
      }
      // GTK accepts a proposed name only for a save; an open dialog just starts in the parent
      // folder.
      if (options.kind == FileDialogKind::save_file && path.has_filename()) {
        gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
      }
    }
  }
  for (const auto& filter : options.filters) {
    // The new filter has a floating reference that the chooser takes over when it is added, so
    // nothing is released here.
    GtkFileFilter* native = gtk_file_filter_new();
    gtk_file_filter_set_name(native, filter.name.c_str());
    for (const auto& extension : filter.extensions) {
      // Kept apart because the general form "*." plus extension would miss names without a dot.
      if (extension == "*") {
        gtk_file_filter_add_pattern(native, "*");
        continue;
      }
      // Extensions match in any letter case: "*.[mM][pP]4".
      std::string pattern = "*.";
      for (char c : extension) {
        // The g_ascii functions ignore the locale, so digits and the bytes of multi-byte
        // characters are copied unchanged.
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
  auto* call = new FileDialogCall{options.kind, dialog, std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_file_response), call);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

FileDialogResult show_file_dialog(GtkWindow* parent, const FileDialogOptions& options) {
  FileDialogResult result;
  run_nested_until([&](std::function<void()> finish) {
    // `result` is filled before `finish` quits the loop, and stays valid because the nested run
    // ends only after this callback.
    begin_file_dialog(parent, options, [&result, finish](FileDialogResult chosen) {
      result = std::move(chosen);
      finish();
    });
  });
  return result;
}

// Setting an empty function switches the observation off.
void set_file_dialog_observer(FileDialogObserver observer) { file_dialog_observer() = std::move(observer); }

namespace {

// A modal message dialog with the given buttons (label, response id); any answer closes it, and
// closing it by any route calls `done` once with the response.
void begin_dialog_with_buttons(GtkWindow* parent, MessageKind kind, const std::string& title,
                               const std::string& message, const std::vector<std::pair<std::string, gint>>& buttons,
                               std::function<void(gint)> done) {
  GtkMessageType type = kind == MessageKind::error     ? GTK_MESSAGE_ERROR
                        : kind == MessageKind::warning ? GTK_MESSAGE_WARNING
                                                       : GTK_MESSAGE_INFO;
  // The message goes through "%s", so a percent sign in it, as in "50% done", is shown and not
  // read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                             type, GTK_BUTTONS_NONE, "%s", message.c_str());
  for (const auto& [label, response] : buttons) gtk_dialog_add_button(GTK_DIALOG(dialog), label.c_str(), response);
  if (!title.empty()) gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  struct Call {
    std::function<void(gint)> done;
    // Stands when the dialog is destroyed without a response, for example together with its
    // parent.
    gint response = GTK_RESPONSE_DELETE_EVENT;
  };
  auto* call = new Call{std::move(done)};
  // Only records the answer and destroys the dialog. The callback runs from "destroy", so a button
  // press and a closing parent end in the same place.
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* self, gint response, gpointer data) {
                     static_cast<Call*>(data)->response = response;
                     gtk_widget_destroy(GTK_WIDGET(self));
                   }),
                   call);
  g_signal_connect(dialog, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     std::unique_ptr<Call> finish(static_cast<Call*>(data));
                     if (finish->done) finish->done(finish->response);
                   }),
                   call);
  gtk_widget_show(dialog);
}

}  // namespace

void begin_message_dialog(GtkWindow* parent, const MessageDialogOptions& options, std::function<void()> done) {
  // An underscore in a button label marks the next letter as its keyboard mnemonic, also in labels
  // the caller passes.
  begin_dialog_with_buttons(parent, options.kind, options.title, options.message,
                            {{options.ok_label.empty() ? "_OK" : options.ok_label, GTK_RESPONSE_OK}},
                            [done = std::move(done)](gint) {
                              if (done) done();
                            });
}

void begin_question_dialog(GtkWindow* parent, const QuestionDialogOptions& options,
                           std::function<void(std::string)> done) {
  begin_dialog_with_buttons(parent, options.kind, options.title, options.message,
                            {{options.cancel_label, GTK_RESPONSE_CANCEL},
                             {options.no_label, GTK_RESPONSE_NO},
                             {options.yes_label, GTK_RESPONSE_YES}},
                            [options, done = std::move(done)](gint response) {
                              if (!done) return;
                              done(response == GTK_RESPONSE_YES  ? options.yes_label
                                   : response == GTK_RESPONSE_NO ? options.no_label
                                                                 : options.cancel_label);
                            });
}

void show_message_dialog(GtkWindow* parent, const MessageDialogOptions& options) {
  run_nested_until([&](std::function<void()> finish) { begin_message_dialog(parent, options, finish); });
}

}  // namespace korvel::platform
