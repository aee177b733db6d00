#pragma once

#include "platform/system/text.h"
#include "project/project_file_state.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::project {

// A project is a folder: the project file (name.kvcut, or a legacy name.json) and beside it the
// folders media/, cache/ and autosaves/. A project never saved to a file of the user's choice lives
// in <app data>/projects/<safe id>/project.json, and that folder is its root.
// Everything here is a pure function of its arguments or touches only the named folders; any thread.

inline constexpr std::string_view kDefaultProjectId = "project_korvel_001";
inline constexpr std::string_view kDefaultProjectStem = "korvel-project";
inline constexpr std::string_view kUnnamedProjectName = "未命名專案";

// The folders the project commands work in: the per-user data folder (unsaved projects) and the
// per-user configuration folder (the recent-projects list). Tests point them at temporary folders.
struct ProjectFolders {
  std::filesystem::path app_data_dir;
  std::filesystem::path app_config_dir;
};

// The program's own folders (XDG data and configuration folders of the application).
[[nodiscard]] ProjectFolders default_project_folders();

// UTF-8 text of a path; invalid sequences become U+FFFD.
[[nodiscard]] std::string path_to_string(const std::filesystem::path& path);

// The largest project file, recovery version or project list the editor reads.
inline constexpr std::uintmax_t kMaxProjectFileBytes = std::uintmax_t{256} << 20;

// The whole content of a regular file of at most kMaxProjectFileBytes (`platform::read_regular_file`:
// a named pipe or a device is refused without blocking), or why not: the system's error text, "not
// a regular file (a named pipe)", "larger than the 256 MiB limit".
[[nodiscard]] std::expected<std::string, std::string> read_file_bytes(const std::filesystem::path& path);

// A project's JSON text parsed with `platform::parse_json_text` (depth-checked, lone surrogate
// escapes read as U+FFFD), or the reason it is not read.
[[nodiscard]] std::expected<nlohmann::json, std::string> parse_project_json(std::string_view text);

// True when files can be made in the folder (it exists, and neither its permissions nor a
// read-only file system forbid writing).
[[nodiscard]] bool folder_is_writable(const std::filesystem::path& folder) noexcept;

// True when anything (a file, a folder, a link even if dangling) has this name.
[[nodiscard]] bool something_exists_at(const std::filesystem::path& path) noexcept;

// True when the text is empty after trimming white space (`platform::trim`).
[[nodiscard]] inline bool is_blank(std::string_view text) noexcept { return platform::trim(text).empty(); }

// `document[key]` when it is a string that is not blank after trimming (returned untrimmed).
[[nodiscard]] std::optional<std::string> non_blank_text(const nlohmann::json& document, std::string_view key);
// `document[key]` when it is a string, else `fallback`.
[[nodiscard]] std::string text_or(const nlohmann::json& document, std::string_view key, std::string_view fallback);

// Each of / \ : * ? " < > | becomes "_"; a result blank after trimming is "media".
[[nodiscard]] std::string sanitize_file_name(std::string_view text);

// Whole seconds since the UNIX epoch in decimal ("0" before the epoch).
[[nodiscard]] std::string timestamp_string();

// An absolute value unchanged; a relative one joined to the root.
[[nodiscard]] std::filesystem::path resolve_project_sidecar_path(const std::filesystem::path& root,
                                                                 std::string_view value);

// "project <verb> path must end with .kvcut (or legacy .json)"; verb is load, save, remember, recovery.
[[nodiscard]] std::string project_path_check_message(std::string_view verb);

// True when the extension is "json" in any letter case.
[[nodiscard]] bool is_legacy_project_path(const std::filesystem::path& path);

// Two paths equal component by component, or resolving to the same canonical path.
[[nodiscard]] bool same_file(const std::filesystem::path& a, const std::filesystem::path& b);

// The folder of an unsaved project: <data dir>/projects/<id with every character other than an
// ASCII letter, digit or "-" replaced by one "_">, created with missing parents.
[[nodiscard]] std::expected<std::filesystem::path, std::string> project_root(const ProjectFolders& folders,
                                                                             std::optional<std::string_view> id);
// project_root for the document's `id` when it is a string, else the default id.
[[nodiscard]] std::expected<std::filesystem::path, std::string> project_root_of_document(
    const ProjectFolders& folders, const nlohmann::json& document);

// The folder holding a project file, or none for a relative path or one without a folder: a
// relative path would depend on the editor's working folder, so it never names a project.
[[nodiscard]] std::optional<std::filesystem::path> project_folder_of(const std::filesystem::path& file);

// The managed folders below a project root.
[[nodiscard]] std::filesystem::path media_folder(const std::filesystem::path& root);
[[nodiscard]] std::filesystem::path original_media_folder(const std::filesystem::path& root);  // media/original
[[nodiscard]] std::filesystem::path cache_folder(const std::filesystem::path& root);
[[nodiscard]] std::filesystem::path thumbnail_folder(const std::filesystem::path& root);  // cache/thumbnails
[[nodiscard]] std::filesystem::path autosave_folder(const std::filesystem::path& root);
[[nodiscard]] std::filesystem::path recovery_folder(const std::filesystem::path& root);  // autosaves/recovery

// Sets projectRootPath, projectFilePath, mediaFolderPath and cacheFolderPath of an object. Creates
// nothing: whatever writes into the media or cache folder creates it, so a project in a folder that
// cannot be written still opens.
void attach_project_paths(nlohmann::json& document, const std::filesystem::path& root,
                          const std::filesystem::path& file);

// Sets `name` to the file stem, trimmed, when the stem is valid UTF-8 and not blank.
void set_project_name_from_file_stem(nlohmann::json& document, const std::filesystem::path& file);

}  // namespace korvel::project
