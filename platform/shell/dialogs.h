#pragma once

#include <gtk/gtk.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvel::platform {

// Native file and message dialogs (GtkFileChooserNative: the desktop portal's dialogs where one
// runs). Interface thread only. The `show_*` functions are modal: they spin a nested main loop
// until the user answers, so a command calling them holds the interface thread meanwhile. The
// `begin_*` functions return at once and call back on the interface thread.

struct FileFilter {
  std::string name;                     // "SRT 字幕"
  std::vector<std::string> extensions;  // "srt" (no dot); "*" for every file
};

enum class FileDialogKind { open_file, open_files, open_folder, save_file };

struct FileDialogOptions {
  FileDialogKind kind = FileDialogKind::open_file;
  std::string title;
  std::optional<std::filesystem::path> default_path;  // a folder, or a file (save: its name is proposed)
  std::vector<FileFilter> filters;
};

// Nothing when cancelled; otherwise the chosen paths (exactly one except for open_files).
using FileDialogResult = std::optional<std::vector<std::filesystem::path>>;

void begin_file_dialog(GtkWindow* parent, const FileDialogOptions& options, std::function<void(FileDialogResult)> done);

// Told of every file dialog the user answered (not of cancelled ones), before the dialog's own
// caller. One observer; setting another replaces it. Main thread only.
using FileDialogObserver = std::function<void(FileDialogKind, const std::vector<std::filesystem::path>&)>;
void set_file_dialog_observer(FileDialogObserver observer);
[[nodiscard]] FileDialogResult show_file_dialog(GtkWindow* parent, const FileDialogOptions& options);

enum class MessageKind { info, warning, error };

struct MessageDialogOptions {
  MessageKind kind = MessageKind::info;
  std::string title;
  std::string message;
  std::string ok_label;  // empty: the toolkit's "OK"
};

void begin_message_dialog(GtkWindow* parent, const MessageDialogOptions& options, std::function<void()> done);

// A question with three answers. `done` gets the label of the button pressed; closing the dialog
// any other way answers the cancel label.
struct QuestionDialogOptions {
  MessageKind kind = MessageKind::warning;
  std::string title;
  std::string message;
  std::string yes_label;
  std::string no_label;
  std::string cancel_label;
};

void begin_question_dialog(GtkWindow* parent, const QuestionDialogOptions& options,
                           std::function<void(std::string)> done);
void show_message_dialog(GtkWindow* parent, const MessageDialogOptions& options);

}  // namespace korvel::platform
