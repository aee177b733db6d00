/*
 * Holds the path, naming and small JSON helpers that opening a project builds on. An id or a file
 * path is first mapped to a project root, the managed folders are derived from that root by
 * joining names, and the results are written into the document as text. Most helpers only compute
 * on their arguments; the file system is touched to read a file, test a folder or name, resolve
 * links, or create the folder of an unsaved project.
 */
#include "project/project_paths.h"

#include "platform/system/json_text.h"
#include "platform/system/paths.h"
#include "platform/system/regular_file.h"

#include <fmt/format.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

namespace korvel::project {
namespace fs = std::filesystem;

ProjectFolders default_project_folders() {
  return ProjectFolders{platform::app_data_dir(), platform::app_config_dir()};
}

std::string path_to_string(const fs::path& path) { return platform::utf8_lossy(path.native()); }

std::expected<std::string, std::string> read_file_bytes(const fs::path& path) {
  return platform::read_regular_file(path, kMaxProjectFileBytes);
}

std::expected<nlohmann::json, std::string> parse_project_json(std::string_view text) {
  auto parsed = platform::parse_json_text(text);
  if (!parsed) return std::unexpected(std::move(parsed.error().message));
  return std::move(*parsed);
}

// The system is asked instead of the mode bits being read, so a read-only mount or a missing
// folder also gives false.
bool folder_is_writable(const fs::path& folder) noexcept { return ::access(folder.c_str(), W_OK) == 0; }

bool something_exists_at(const fs::path& path) noexcept {
  std::error_code ec;
  // The link itself is examined, not its target, which is why a dangling link counts as existing.
  return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

std::optional<std::string> non_blank_text(const nlohmann::json& document, std::string_view key) {
  if (!document.is_object()) return std::nullopt;
  const auto found = document.find(key);
  if (found == document.end() || !found->is_string()) return std::nullopt;
  const auto& text = found->get_ref<const std::string&>();
  if (is_blank(text)) return std::nullopt;
  return text;
}

std::string text_or(const nlohmann::json& document, std::string_view key, std::string_view fallback) {
  if (document.is_object()) {
    const auto found = document.find(key);
    if (found != document.end() && found->is_string()) return found->get<std::string>();
  }
  return std::string(fallback);
}

std::string sanitize_file_name(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  // Working byte by byte cannot split a character: the replaced ones are all ASCII, and the bytes
  // of a multi-byte UTF-8 sequence are all 0x80 or above. "a/b:c" becomes "a_b_c".
  for (const char c : text) {
    switch (c) {
      case '/':
      case '\\':
      case ':':
      case '*':
      case '?':
      case '"':
      case '<':
      case '>':
      case '|':
        result.push_back('_');
        break;
      default:
        result.push_back(c);
    }
  }
  // Replaced characters leave underscores, so "/" gives "_" and only empty or white-space input
  // reaches this fallback.
  if (is_blank(result)) return "media";
  return result;
}

std::string timestamp_string() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return std::to_string(seconds < 0 ? 0 : seconds);
}

fs::path resolve_project_sidecar_path(const fs::path& root, std::string_view value) {
  fs::path path{std::string(value)};
  // With root "/p", "cache/a.jpg" gives "/p/cache/a.jpg", while "/m/a.jpg" stays as it is.
  return path.is_absolute() ? path : root / path;
}

std::string project_path_check_message(std::string_view verb) {
  return fmt::format("project {} path must end with .kvcut (or legacy .json)", verb);
}

bool is_legacy_project_path(const fs::path& path) {
  const std::string extension = path.extension().string();
  // The extension includes its dot, hence the length of 5. A file named just ".json" has an empty
  // extension and does not match.
  return extension.size() == 5 && g_ascii_strcasecmp(extension.c_str(), ".json") == 0;
}

bool same_file(const fs::path& a, const fs::path& b) {
  // A file that does not exist yet resolves through its folder.
  auto canonical_or_same = [](const fs::path& path) {
    std::error_code ec;
    // Resolves links in the part that exists and appends the rest normalised. If that fails, the
    // path is compared as given. Two hard links to one file keep different canonical paths and so
    // count as different here, unlike in the project lock, which also goes by device and inode.
    auto resolved = fs::weakly_canonical(path, ec);
    return ec ? path : resolved;
  };
  return a == b || canonical_or_same(a) == canonical_or_same(b);
}

std::expected<fs::path, std::string> project_root(const ProjectFolders& folders, std::optional<std::string_view> id) {
  if (folders.app_data_dir.empty())
    return std::unexpected(std::string("failed to resolve app data dir: no data folder"));
  const std::string_view raw = id.value_or(kDefaultProjectId);
  std::string safe;
  // One "_" for every character (a whole multi-byte sequence counts once) outside [A-Za-z0-9-].
  for (std::size_t at = 0; at < raw.size();) {
    const auto c = static_cast<unsigned char>(raw[at]);
    if (c < 0x80) {
      // The GLib test ignores the locale. Dots and slashes never survive, so an id such as "../x"
      // becomes "___x" and stays a single folder name below "projects".
      safe.push_back(g_ascii_isalnum(static_cast<gchar>(c)) || c == '-' ? static_cast<char>(c) : '_');
      ++at;
      continue;
    }
    // The lead byte gives the expected sequence length. A sequence that is cut off or invalid
    // counts as one byte, so the loop always advances and never passes the end. For "é1" (C3 A9
    // 31) the length is 2, one "_" is added, and "1" follows, giving "_1"; a lone C3 at the end
    // also gives one "_".
    std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (at + length > raw.size() || !platform::is_valid_utf8(raw.substr(at, length))) length = 1;
    safe.push_back('_');
    at += length;
  }
  // Reached for an empty id, which thus shares the folder of a missing one.
  if (safe.empty()) safe = kDefaultProjectId;
  fs::path folder = folders.app_data_dir / "projects" / safe;
  std::error_code ec;
  // A folder that already exists is not an error, so repeated calls with the same id return the
  // same path.
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected("failed to create project folder: " + ec.message());
  return folder;
}

std::expected<fs::path, std::string> project_root_of_document(const ProjectFolders& folders,
                                                              const nlohmann::json& document) {
  const std::string id = text_or(document, "id", kDefaultProjectId);
  return project_root(folders, id);
}

std::optional<fs::path> project_folder_of(const fs::path& file) {
  if (!file.is_absolute() || file.parent_path().empty()) return std::nullopt;
  // Works on the text of the path alone: the folder need not exist, and links stay unresolved.
  return file.parent_path();
}

fs::path media_folder(const fs::path& root) { return root / "media"; }
fs::path original_media_folder(const fs::path& root) { return root / "media" / "original"; }
fs::path cache_folder(const fs::path& root) { return root / "cache"; }
fs::path thumbnail_folder(const fs::path& root) { return root / "cache" / "thumbnails"; }
fs::path autosave_folder(const fs::path& root) { return root / "autosaves"; }
fs::path recovery_folder(const fs::path& root) { return root / "autosaves" / "recovery"; }

void attach_project_paths(nlohmann::json& document, const fs::path& root, const fs::path& file) {
  if (!document.is_object()) return;
  // Replaces any paths stored in the file, so a project folder moved from "/a" to "/b" opens with
  // "/b" paths. The conversion to valid UTF-8 matters because nlohmann::json by default throws
  // when it serialises a string with invalid bytes.
  document["projectRootPath"] = path_to_string(root);
  document["projectFilePath"] = path_to_string(file);
  document["mediaFolderPath"] = path_to_string(media_folder(root));
  document["cacheFolderPath"] = path_to_string(cache_folder(root));
}

void set_project_name_from_file_stem(nlohmann::json& document, const fs::path& file) {
  // Only the last extension is dropped: "trip.v2.kvcut" gives "trip.v2". When the stem is
  // unusable, the name already in the document stays.
  const std::string stem = file.stem().native();
  if (stem.empty() || !platform::is_valid_utf8(stem) || !document.is_object()) return;
  const std::string_view trimmed = platform::trim(stem);
  if (trimmed.empty()) return;
  document["name"] = std::string(trimmed);
}

}  // namespace korvel::project
