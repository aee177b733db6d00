/*
 * Turns a project file, or the stored project.json of an unsaved project, into the JSON document
 * handed to the editor. Both routes find the root folder, read and parse the text, stamp the path
 * keys and refresh the thumbnail cache, and the first failing step ends the call with its message.
 * Opening a chosen file also claims the process-wide project lock before reading and keeps it
 * last.
 */
#include "project/project_open.h"

#include "project/project_lock.h"

#include <fmt/format.h>

#include <system_error>

namespace korvel::project {
namespace fs = std::filesystem;
namespace {

// A project file holds one JSON object; null opens as an empty project.
std::expected<nlohmann::json, std::string> parse_project_text(const std::string& text, std::string_view prefix) {
  auto parsed = parse_project_json(text);
  if (!parsed) return std::unexpected(std::string(prefix) + parsed.error());
  nlohmann::json document = std::move(*parsed);
  // Must come before the type check: the text `null` becomes `{}`, while `[]` or `3` is refused.
  // Later steps write keys and rely on having an object.
  if (document.is_null()) document = nlohmann::json::object();
  if (!document.is_object()) return std::unexpected(std::string(prefix) + "the project must be a JSON object");
  return document;
}

}  // namespace

std::expected<nlohmann::json, std::string> read_project_file(const fs::path& path,
                                                             const ThumbnailWriter& write_thumbnail) {
  if (!is_project_file_path(path)) return std::unexpected(project_path_check_message("load"));
  const auto root = project_folder_of(path);
  if (!root) return std::unexpected(std::string("failed to resolve project folder"));
  // Claimed before the read, so another editor holding the lock is noticed before any content is
  // used. Each early return below destroys the claim, which releases only what it took.
  auto lock = ProjectLock::process().claim(path);
  if (!lock) return std::unexpected(lock.error());

  auto text = read_file_bytes(path);
  if (!text) return std::unexpected("failed to read project file: " + text.error());
  auto document = parse_project_text(*text, "failed to parse project file: ");
  if (!document) return std::unexpected(document.error());
  set_project_name_from_file_stem(*document, path);
  attach_project_paths(*document, *root, path);
  // A project in a folder that cannot be written opens as it is: its thumbnails are not made.
  if (folder_is_writable(*root)) {
    if (auto cached = ensure_project_thumbnail_cache(*document, *root, write_thumbnail); !cached)
      return std::unexpected(cached.error());
  }
  // This releases the previously held lock, so no step that can fail may follow it.
  lock->keep();
  return document;
}

std::optional<std::string> read_only_project_notice(const fs::path& path) {
  const auto root = project_folder_of(path);
  if (!root || folder_is_writable(*root)) return std::nullopt;
  return fmt::format(
      "「{}」所在的資料夾無法寫入，專案以唯讀方式開啟。要保留修改，請用「另存新檔」存到可以寫入的資料夾。",
      path_to_string(path.filename()));
}

std::expected<nlohmann::json, std::string> load_project(const std::optional<std::string>& project_id,
                                                        const ProjectFolders& folders,
                                                        const ThumbnailWriter& write_thumbnail) {
  // Creates the folder when it is missing, even if no project is stored there yet.
  auto root = project_root(folders, project_id);
  if (!root) return std::unexpected(root.error());
  const fs::path file = *root / "project.json";
  std::error_code ec;
  // JSON null means nothing is stored; a stored text `null` comes back as an object instead.
  if (!fs::exists(file, ec)) return nlohmann::json(nullptr);
  auto text = read_file_bytes(file);
  if (!text) return std::unexpected("failed to read project.json: " + text.error());
  auto document = parse_project_text(*text, "failed to parse project.json: ");
  if (!document) return std::unexpected(document.error());
  attach_project_paths(*document, *root, file);
  if (auto cached = ensure_project_thumbnail_cache(*document, *root, write_thumbnail); !cached)
    return std::unexpected(cached.error());
  return document;
}

}  // namespace korvel::project
