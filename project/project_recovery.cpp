/*
 * Finds the recovery versions and autosaves a project can be restored from, and turns a chosen one
 * into a new unsaved document. A project path that is not blank selects the versions beside that
 * file; otherwise the app data folder is scanned for autosaves that name no project file. Loading
 * repeats the listing and accepts only a path that resolves to one of its entries, so both calls
 * need the same project path. Nothing is cached between calls.
 */
#include "project/project_recovery.h"

#include "project/project_save.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>

namespace korvel::project {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kUnsavedAutosaveLimit = 20;

// Drops the reason for a failure, so one damaged file is left out of a listing instead of failing
// it.
std::optional<nlohmann::json> read_json_file(const fs::path& path) {
  auto bytes = read_file_bytes(path);
  if (!bytes) return std::nullopt;
  auto parsed = parse_project_json(*bytes);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// A listed version, or none when the file cannot be read or parsed, names no project, or has no time.
std::optional<RecoveryVersion> version_info(const fs::path& path, const char* kind) {
  const auto document = read_json_file(path);
  if (!document || !document->is_object()) return std::nullopt;
  const auto name = document->find("name");
  if (name == document->end() || !name->is_string()) return std::nullopt;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  // Widened to 64 bits before multiplying; the rest below a millisecond is cut off: 1700000000 s
  // and 250999999 ns give 1700000000250. A version that keep_history hard-linked shares the
  // replaced file's inode, so this is when that content was written, not when it was linked.
  const std::int64_t ms = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1'000'000;
  return RecoveryVersion{path_to_string(path), kind, ms, name->get<std::string>()};
}

void sort_newest_first(std::vector<RecoveryVersion>& versions) {
  // Stable, so entries with the same millisecond keep the order they were gathered in: history by
  // descending file name, then the autosave.
  std::stable_sort(versions.begin(), versions.end(),
                   [](const RecoveryVersion& a, const RecoveryVersion& b) { return a.saved_at > b.saved_at; });
}

std::expected<std::vector<RecoveryVersion>, std::string> list_for_project(const fs::path& project) {
  if (!is_project_file_path(project)) return std::unexpected(project_path_check_message("recovery"));
  if (!project_folder_of(project)) return std::unexpected(std::string("找不到專案資料夾。"));
  const std::string stem = project.stem().native();
  // Has to match the name autosave_project_file builds from the document's `name`; the two agree
  // because saving sets `name` from the file stem.
  const fs::path autosave =
      autosave_folder(project.parent_path()) /
      (sanitize_file_name(platform::is_valid_utf8(stem) ? stem : std::string(kDefaultProjectId)) + ".autosave.json");
  // A missing recovery folder gives an empty list, so the autosave can still be offered; a folder
  // that cannot be read fails the whole listing.
  auto history = history_paths(project);
  if (!history) return std::unexpected(history.error());
  std::vector<RecoveryVersion> versions;
  for (const auto& path : *history)
    if (auto info = version_info(path, "history")) versions.push_back(std::move(*info));
  std::error_code ec;
  if (fs::is_regular_file(autosave, ec))
    if (auto info = version_info(autosave, "autosave")) versions.push_back(std::move(*info));
  sort_newest_first(versions);
  return versions;
}

std::expected<std::vector<RecoveryVersion>, std::string> list_unsaved(const ProjectFolders& folders) {
  if (folders.app_data_dir.empty()) return std::unexpected(std::string("無法找出 App 資料夾：no data folder"));
  const fs::path projects = folders.app_data_dir / "projects";
  std::error_code ec;
  // No projects folder means nothing unsaved yet, which is an empty answer and not an error.
  if (!fs::is_directory(projects, ec)) return std::vector<RecoveryVersion>{};
  fs::directory_iterator it(projects, ec);
  if (ec) return std::unexpected("無法列出未存檔專案：" + ec.message());
  std::vector<RecoveryVersion> versions;
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    // A failure partway keeps what was found so far; only failing to open the folder is reported.
    if (ec) break;
    std::error_code inner;
    // An entry without an autosaves folder sets `inner`, which skips the loop and moves on to the
    // next project.
    for (fs::directory_iterator file(it->path() / "autosaves", inner), files_end; !inner && file != files_end;
         file.increment(inner)) {
      if (!path_to_string(file->path().filename()).ends_with(".autosave.json")) continue;
      std::error_code type_error;
      if (!file->is_regular_file(type_error)) continue;
      auto info = version_info(file->path(), "autosave");
      if (!info) continue;
      // Autosaves of projects that have a file are listed with that project instead.
      if (const auto document = read_json_file(file->path()); document && document->is_object() &&
                                                              document->contains("projectFilePath") &&
                                                              (*document)["projectFilePath"].is_string())
        continue;
      versions.push_back(std::move(*info));
    }
  }
  sort_newest_first(versions);
  // Cut only after sorting, since directory order is unspecified: of 25 autosaves the 5 oldest are
  // dropped.
  if (versions.size() > kUnsavedAutosaveLimit) versions.resize(kUnsavedAutosaveLimit);
  return versions;
}

}  // namespace

nlohmann::json to_json(const RecoveryVersion& version) {
  return nlohmann::json{{"path", version.path},
                        {"kind", version.kind},
                        {"savedAt", version.saved_at},
                        {"projectName", version.project_name}};
}

std::expected<std::vector<RecoveryVersion>, std::string> list_project_recovery_versions(
    const std::optional<std::string>& project_path, const ProjectFolders& folders) {
  if (project_path && !is_blank(*project_path)) return list_for_project(fs::path(*project_path));
  return list_unsaved(folders);
}

std::expected<nlohmann::json, std::string> load_project_recovery_version(const std::optional<std::string>& project_path,
                                                                         const std::string& version_path,
                                                                         const ProjectFolders& folders) {
  auto listed = list_project_recovery_versions(project_path, folders);
  if (!listed) return std::unexpected(listed.error());
  std::error_code ec;
  // Resolves links and ".." so that different spellings of one file compare equal; it fails when
  // the file no longer exists.
  const fs::path wanted = fs::canonical(fs::path(version_path), ec);
  if (ec) return std::unexpected("找不到復原版本：" + ec.message());
  const bool belongs = std::any_of(listed->begin(), listed->end(), [&](const RecoveryVersion& version) {
    std::error_code listed_error;
    const fs::path resolved = fs::canonical(fs::path(version.path), listed_error);
    return !listed_error && resolved == wanted;
  });
  if (!belongs) return std::unexpected(std::string("這份復原版本不屬於所選專案。"));

  auto bytes = read_file_bytes(wanted);
  if (!bytes) return std::unexpected("無法讀取復原版本：" + bytes.error());
  // Guarantees an object at the top level; the string-key access below would throw on an array.
  if (auto valid = validate_project_bytes(*bytes); !valid) return std::unexpected(valid.error());
  auto parsed = parse_project_json(*bytes);
  if (!parsed) return std::unexpected("無法解析復原版本：" + parsed.error());
  nlohmann::json document = std::move(*parsed);
  document["name"] = text_or(document, "name", kUnnamedProjectName) + " 復原";
  // With this key left in, save_project_file would target the original project again instead of
  // storing a separate copy.
  document.erase("projectFilePath");
  // autosave_project_file picks its folder from `projectRootPath`, so the copy's autosaves land in
  // the chosen project's folder. Without a project path the stored folder keys stay as they were.
  if (project_path && !is_blank(*project_path)) {
    const auto folder = project_folder_of(fs::path(*project_path));
    if (!folder) return std::unexpected(std::string("找不到專案資料夾。"));
    const fs::path& root = *folder;
    document["projectRootPath"] = path_to_string(root);
    document["mediaFolderPath"] = path_to_string(media_folder(root));
    document["cacheFolderPath"] = path_to_string(cache_folder(root));
  }
  return document;
}

}  // namespace korvel::project
