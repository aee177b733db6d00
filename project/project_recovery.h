#pragma once

#include "project/project_paths.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvel::project {

// The versions the recovery dialog offers: the recovery versions and the autosave of a project
// file, or, without a project file, the autosaves of unsaved projects. Loading one answers it as
// a new unsaved copy of the project; nothing is written. Takes no lock; any thread.

struct RecoveryVersion {
  std::string path;
  std::string kind;       // "history" or "autosave"
  std::int64_t saved_at;  // modification time, milliseconds since the epoch
  std::string project_name;
};

[[nodiscard]] nlohmann::json to_json(const RecoveryVersion& version);

// Newest first. A blank or missing project path lists the unsaved projects' autosaves (at most 20,
// none that belongs to a project file).
[[nodiscard]] std::expected<std::vector<RecoveryVersion>, std::string> list_project_recovery_versions(
    const std::optional<std::string>& project_path, const ProjectFolders& folders);

// The version at `version_path`, which must be one listed for the same project path; its name gets
// " 復原", its `projectFilePath` is removed and, with a project path, its folder keys point there.
[[nodiscard]] std::expected<nlohmann::json, std::string> load_project_recovery_version(
    const std::optional<std::string>& project_path, const std::string& version_path, const ProjectFolders& folders);

}  // namespace korvel::project
