#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace korvel::project {

// The recently used project files: "recent-projects.json" in the application's configuration
// folder, a JSON array of at most 10 path texts, newest first, written crash-safely. The file is
// the only state. Saves add the saved file, the page records a file it opened, the legacy move
// forgets the old file; the File menu shows the list. Every function takes the configuration
// folder so tests can use their own; `recent_projects_data_dir()` is the program's.
// Callers run on the interface thread, so read-modify-write cycles never interleave.

inline constexpr std::size_t kMaxRecentProjects = 10;

// The configuration folder the editor uses.
[[nodiscard]] std::filesystem::path recent_projects_data_dir();

// <config dir>/recent-projects.json, creating the folder.
[[nodiscard]] std::expected<std::filesystem::path, std::string> recent_projects_file(
    const std::filesystem::path& config_dir);

// Trimmed, without blanks or repeats, at most 10.
[[nodiscard]] std::vector<std::string> normalize_recent_project_paths(const std::vector<std::string>& paths);

// The list in normal form; empty when there is no file; a message when it cannot be read or parsed.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> read_recent_project_paths(
    const std::filesystem::path& config_dir);
// Writes the list as given (callers pass normal form), then announces the change.
[[nodiscard]] std::expected<void, std::string> write_recent_project_paths(const std::filesystem::path& config_dir,
                                                                          const std::vector<std::string>& paths);

// Puts the project file (its canonical path) at the head of the list; answers the new list.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> remember_recent_project(
    const std::filesystem::path& config_dir, const std::filesystem::path& path);
// Removes both the canonical form and the given form of the path; failures are ignored.
void forget_recent_project(const std::filesystem::path& config_dir, const std::filesystem::path& path);

// Forms the menu and the command use.
// The list, or an empty list when the file is missing or broken.
[[nodiscard]] std::vector<std::string> load_recent_projects(const std::filesystem::path& config_dir);
// `record_recent_project_file`: a blank path is refused with "recent project path is required".
[[nodiscard]] std::expected<std::vector<std::string>, std::string> record_recent_project(
    const std::filesystem::path& config_dir, const std::string& path);
// Forgets the path and answers the list as it is afterwards.
[[nodiscard]] std::expected<std::vector<std::string>, std::string> remove_recent_project(
    const std::filesystem::path& config_dir, const std::string& path);
// Writes an empty list.
[[nodiscard]] std::expected<void, std::string> clear_recent_projects(const std::filesystem::path& config_dir);

// Called after every write of the list, on the writing thread (the program rebuilds the File
// menu's recent-projects submenu here; its failure is the hook's own business). Set once at start-up.
void set_recent_projects_changed_hook(std::function<void()> hook);

}  // namespace korvel::project
