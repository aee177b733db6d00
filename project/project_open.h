#pragma once

#include "project/project_paths.h"
#include "project/project_thumbnails.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace korvel::project {

// Opening projects for the editor page. Each answers the whole document with its path keys
// stamped and its thumbnail cache refreshed, or one message. Interface thread (one at a time).

// Opens a project file: claims its lock, reads and parses it, names the project after the file,
// stamps the paths and refreshes the thumbnails (not in a folder that cannot be written, where the
// project opens as it is). The lock of the project open before is released
// only when the new one has opened; a failed open keeps it and releases what it claimed.
[[nodiscard]] std::expected<nlohmann::json, std::string> read_project_file(const std::filesystem::path& path,
                                                                           const ThumbnailWriter& write_thumbnail);

// For a project file whose folder cannot be written (a read-only folder or file system): the notice
// that it opened read-only and how to keep changes. Nothing for a writable folder.
[[nodiscard]] std::optional<std::string> read_only_project_notice(const std::filesystem::path& path);

// The unsaved-project store: <data>/projects/<safe id>/project.json, or JSON null when there is
// none. Claims no lock and keeps the stored name.
[[nodiscard]] std::expected<nlohmann::json, std::string> load_project(const std::optional<std::string>& project_id,
                                                                      const ProjectFolders& folders,
                                                                      const ThumbnailWriter& write_thumbnail);

}  // namespace korvel::project
