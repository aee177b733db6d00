#pragma once

#include "project/project_paths.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <string>
#include <vector>

typedef struct _GtkWindow GtkWindow;

namespace korvel::platform {
class CallHandlerTable;
}

// The media commands of the pages: `import_media_files` (a file dialog, interface thread),
// `import_media_paths` (paths the page has, blocking pool) and `probe_keyframe_interval`.
namespace korvel::project {

// Checks the paths, then imports the accepted ones into the document's project.
[[nodiscard]] std::expected<nlohmann::json, std::string> import_media_paths(const ProjectFolders& folders,
                                                                            nlohmann::json project,
                                                                            const std::vector<std::string>& paths,
                                                                            bool copy_files);

// Asks for files in the dialog "Import video, audio, or image files" over `parent` and imports
// them; a cancelled or empty choice answers the document unchanged. Interface thread (modal).
[[nodiscard]] std::expected<nlohmann::json, std::string> import_media_files(GtkWindow* parent,
                                                                            const ProjectFolders& folders,
                                                                            nlohmann::json project, bool copy_files);

// Sets the handlers of the three commands on the bridge.
[[nodiscard]] std::expected<void, std::string> register_media_commands(platform::CallHandlerTable& table);

}  // namespace korvel::project
