#include "project/project_open.h"

#include "project/project_lock.h"

#include <system_error>

namespace korvel::project {
namespace fs = std::filesystem;
namespace {

// A project file holds one JSON object; null opens as an empty project.
std::expected<nlohmann::json, std::string> parse_project_text(const std::string& text, std::string_view prefix) {
  nlohmann::json document;
  try {
    document = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(std::string(prefix) + error.what());
  }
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
  auto lock = ProjectLock::process().claim(path);
  if (!lock) return std::unexpected(lock.error());

  auto text = read_file_bytes(path);
  if (!text) return std::unexpected("failed to read project file: " + text.error());
  auto document = parse_project_text(*text, "failed to parse project file: ");
  if (!document) return std::unexpected(document.error());
  set_project_name_from_file_stem(*document, path);
  if (auto attached = attach_project_paths(*document, *root, path); !attached) return std::unexpected(attached.error());
  if (auto cached = ensure_project_thumbnail_cache(*document, *root, write_thumbnail); !cached)
    return std::unexpected(cached.error());
  lock->keep();
  return document;
}

std::expected<nlohmann::json, std::string> load_project(const std::optional<std::string>& project_id,
                                                        const ProjectFolders& folders,
                                                        const ThumbnailWriter& write_thumbnail) {
  auto root = project_root(folders, project_id);
  if (!root) return std::unexpected(root.error());
  const fs::path file = *root / "project.json";
  std::error_code ec;
  if (!fs::exists(file, ec)) return nlohmann::json(nullptr);
  auto text = read_file_bytes(file);
  if (!text) return std::unexpected("failed to read project.json: " + text.error());
  auto document = parse_project_text(*text, "failed to parse project.json: ");
  if (!document) return std::unexpected(document.error());
  if (auto attached = attach_project_paths(*document, *root, file); !attached) return std::unexpected(attached.error());
  if (auto cached = ensure_project_thumbnail_cache(*document, *root, write_thumbnail); !cached)
    return std::unexpected(cached.error());
  return document;
}

}  // namespace korvel::project
