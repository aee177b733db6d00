/*
 * Connects the page's media commands to the probing and import functions. Each handler reads its
 * arguments from the call, runs the work and turns the result into an answer or an error text. The
 * two import commands differ in where the paths come from, a file dialog or the call itself, and
 * then meet in import_media_into_project.
 */
#include "project/media_commands.h"

#include "platform/shell/command_call.h"
#include "platform/shell/dialogs.h"
#include "platform/shell/shell_app.h"
#include "project/media_import.h"
#include "project/media_probe.h"

#include <filesystem>

namespace korvel::project {
namespace {

using Json = nlohmann::json;

// The dialog's filters: every supported medium first, then each kind alone.
std::vector<platform::FileFilter> import_filters() {
  // The first list comes from the import code and the others are written by hand, so a new
  // extension has to be added to its kind here too.
  return {
      {"Media", supported_media_extensions()},
      {"Video", {"mp4", "mov", "m4v", "mkv", "webm", "avi"}},
      {"Audio", {"wav", "mp3", "m4a", "aac", "flac", "ogg"}},
      {"Image", {"png", "jpg", "jpeg", "webp", "heic", "tif", "tiff", "bmp"}},
  };
}

std::expected<platform::CallAnswer, std::string> as_answer(std::expected<Json, std::string> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  return platform::CallAnswer(std::move(*result));
}

}  // namespace

// Paths sent with the call are validated before the project is handed on, so a validation error
// ends the import with nothing changed.
std::expected<Json, std::string> import_media_paths(const ProjectFolders& folders, Json project,
                                                    const std::vector<std::string>& paths, bool copy_files) {
  auto accepted = validate_media_paths(paths);
  if (!accepted) return std::unexpected(accepted.error());
  return import_media_into_project(folders, std::move(project), copy_files, *accepted);
}

std::expected<Json, std::string> import_media_files(GtkWindow* parent, const ProjectFolders& folders, Json project,
                                                    bool copy_files) {
  platform::FileDialogOptions options;
  options.kind = platform::FileDialogKind::open_files;
  options.title = "Import video, audio, or image files";
  options.filters = import_filters();
  const platform::FileDialogResult chosen = platform::show_file_dialog(parent, options);
  // Closing the dialog without a choice is no error: the project goes back as it came.
  if (!chosen || chosen->empty()) return project;
  return import_media_into_project(folders, std::move(project), copy_files, *chosen);
}

std::expected<void, std::string> register_media_commands(platform::CallHandlerTable& table) {
  // The first handler that cannot be set ends the registration with its error; those set before it
  // are not taken back here.
  if (auto set =
          table.set_handler("probe_keyframe_interval",
                            [](const platform::CommandCall& call) -> std::expected<platform::CallAnswer, std::string> {
                              auto seconds = probe_keyframe_interval(call.text("sourcePath"));
                              if (!seconds) return std::unexpected(seconds.error());
                              // The value is wrapped here because as_answer accepts only results
                              // that are already JSON.
                              return platform::CallAnswer(Json(*seconds));
                            });
      !set) {
    return set;
  }
  if (auto set = table.set_handler("import_media_files",
                                   [](const platform::CommandCall& call) {
                                     // A call that has no shell has no window to look up, so the
                                     // dialog gets a null parent.
                                     GtkWindow* parent =
                                         call.shell() ? call.shell()->native_window(call.window_label()) : nullptr;
                                     // The default folders are looked up on each call, not once at
                                     // registration.
                                     return as_answer(import_media_files(parent, default_project_folders(),
                                                                         call.json("project"), call.flag("copyFiles")));
                                   });
      !set) {
    return set;
  }
  // The last result is returned directly and stands for the whole registration, since the earlier
  // ones succeeded.
  return table.set_handler("import_media_paths", [](const platform::CommandCall& call) {
    return as_answer(import_media_paths(default_project_folders(), call.json("project"), call.text_list("paths"),
                                        call.flag("copyFiles")));
  });
}

}  // namespace korvel::project
