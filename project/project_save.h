#pragma once

#include "project/project_paths.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::project {

// Writing project files without ever losing one.
//
// `save_project_to_file` is the one way a project file, an autosave or a recovery version is
// written, through the crash-safe file helper: the bytes go to a hidden sibling
// ".<name>.writing-<pid>-<stamp>-<n>", are flushed, the
// content being replaced is kept as a recovery version in autosaves/recovery (the newest 20 stay),
// the sibling is renamed over the target and the folder is flushed. A target whose present content
// is not a JSON object is never overwritten (an autosave excepted). Writes of ".kvcut" files other
// than autosaves first claim the project lock. All writes of the process run under one save mutex,
// so the interface thread and background imports may both call it. After a save, siblings of the
// target and of its recovery versions that a killed writer left behind are removed.

// Parses the bytes as one JSON value that must be an object.
[[nodiscard]] std::expected<void, std::string> validate_project_bytes(std::string_view bytes);

// The stored form: pretty JSON, two-space indent, keys in byte order, no final newline.
[[nodiscard]] std::expected<std::string, std::string> serialize_project(const nlohmann::json& document);

// True when the file name ends with ".autosave.json".
[[nodiscard]] bool is_autosave_path(const std::filesystem::path& path);

[[nodiscard]] std::expected<void, std::string> save_project_to_file(const std::filesystem::path& target,
                                                                    const nlohmann::json& document);

// The recovery versions of a project file, newest first (names sort by their stamp).
[[nodiscard]] std::expected<std::vector<std::filesystem::path>, std::string> history_paths(
    const std::filesystem::path& target);

// The number of recovery versions kept for each project file.
inline constexpr std::size_t kKeptRecoveryVersions = 20;

// The saves the editor page asks for. Each answers the stamped document (path keys, `updatedAt`,
// `name`) or one message, and records the saved file in the recent-projects list (a failure there
// never fails the save). Interface thread (they run one at a time), but safe on any thread.

// Save in place: to `projectFilePath`, else to the unsaved-project store's project.json. A legacy
// ".json" file is saved as a ".kvcut" beside it ("name.kvcut", else "name 2.kvcut" …) and left as is.
[[nodiscard]] std::expected<nlohmann::json, std::string> save_project_file(nlohmann::json document,
                                                                           const ProjectFolders& folders);

// Save to a path the caller chose (a dialog, or the agent command bus): media managed by the old
// project root is copied into the new root first. A path without a project extension is refused
// unless `append_extension` (the Save As dialog), which appends ".kvcut" to it.
[[nodiscard]] std::expected<nlohmann::json, std::string> save_project_to_chosen_path(
    nlohmann::json document, const std::filesystem::path& chosen, const ProjectFolders& folders, bool append_extension);

// The command form: a blank path is refused with "project save path is required".
[[nodiscard]] std::expected<nlohmann::json, std::string> save_project_file_path(std::string_view path,
                                                                                nlohmann::json document,
                                                                                const ProjectFolders& folders);

// Autosave to <root>/autosaves/<name>.autosave.json; answers {"path", "savedAt"}.
[[nodiscard]] std::expected<nlohmann::json, std::string> autosave_project_file(nlohmann::json document,
                                                                               const ProjectFolders& folders);

}  // namespace korvel::project
