#pragma once

#include "platform/shell/dialogs.h"
#include "project/project_file_state.h"
#include "project/project_paths.h"
#include "project/project_thumbnails.h"

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>

namespace korvel::platform {
class CallHandlerTable;
}

namespace korvel::project {

// The project-file commands of the editor page: open, load, the saves, autosave, recovery versions,
// the recent-projects list and the project file shown in the editor. All run on the interface
// thread, one at a time; the dialog commands hold it until the user answers.

// Where the commands work: the program's folders and thumbnail maker, or a test's.
struct ProjectFileCommandContext {
  ProjectFolders folders;
  ThumbnailWriter write_thumbnail;
};
[[nodiscard]] ProjectFileCommandContext default_project_file_context();

// `open_project_file`: the "開啟專案" dialog, then the chosen file is opened; null when cancelled.
[[nodiscard]] std::expected<nlohmann::json, std::string> open_project_file(GtkWindow* parent,
                                                                           const ProjectFileCommandContext& context);

// The "儲存專案" dialog of Save As for a document: suggested file name, and the folder of its
// project file, or its project root unless that lies in the application's data folder.
[[nodiscard]] platform::FileDialogOptions save_as_dialog_options(const nlohmann::json& document,
                                                                 const ProjectFolders& folders);
// `save_project_file_as`: the dialog, then the save to the chosen path; null when cancelled.
[[nodiscard]] std::expected<nlohmann::json, std::string> save_project_file_as(GtkWindow* parent,
                                                                              nlohmann::json document,
                                                                              const ProjectFolders& folders);

// `set_editor_project_file_path`: the project lock follows the file shown (a blank path counts as
// none), and the state remembers it.
void set_editor_project_file_path(ProjectFileState& state, const std::optional<std::string>& path);

// Sets the handlers of the eleven project-file commands and of `record_recent_project_file`.
[[nodiscard]] std::expected<void, std::string> register_project_file_commands(platform::CallHandlerTable& table);

}  // namespace korvel::project
