/*
 * Keeps the list of recently used projects in a small JSON file, with no copy held in memory.
 * Adding and removing read the file, edit the list and write it back whole, while clearing writes
 * without reading. Reading and adding both pass through one normalising step, which trims the
 * texts, drops repeats and cuts the length. Each write goes through one function, which replaces
 * the file and then calls the change hook. The mutex guards the hook and not the file, so callers
 * must not run two changes at once.
 */
#include "project/recent_projects.h"

#include "platform/system/atomic_file.h"
#include "platform/system/paths.h"
#include "project/project_paths.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <mutex>
#include <system_error>

namespace korvel::project {
namespace fs = std::filesystem;
namespace {

constexpr const char* kRecentProjectsFileName = "recent-projects.json";

std::mutex hook_mutex;
// Built on first use. Callers hold `hook_mutex` for as long as they use the reference.
std::function<void()>& changed_hook() {
  static std::function<void()> hook;
  return hook;
}

// The hook is copied under the lock and called after its release, so a slow hook holds up nobody
// and a hook that sets another hook does not deadlock.
void announce_change() {
  std::function<void()> hook;
  {
    std::lock_guard guard(hook_mutex);
    hook = changed_hook();
  }
  if (hook) hook();
}

// Resolves links and dot segments, so that two spellings of one file give one text. When the file
// does not exist the resolution fails and the path is kept as given, which still lets the entry of
// a deleted project be matched.
std::string canonical_text(const fs::path& path) {
  std::error_code ec;
  const fs::path resolved = fs::canonical(path, ec);
  return path_to_string(ec ? path : resolved);
}

}  // namespace

fs::path recent_projects_data_dir() { return platform::app_config_dir(); }

void set_recent_projects_changed_hook(std::function<void()> hook) {
  std::lock_guard guard(hook_mutex);
  changed_hook() = std::move(hook);
}

std::expected<fs::path, std::string> recent_projects_file(const fs::path& config_dir) {
  if (config_dir.empty())
    return std::unexpected(std::string("failed to resolve app config dir: no configuration folder"));
  std::error_code ec;
  fs::create_directories(config_dir, ec);
  if (ec) return std::unexpected("failed to create app config dir: " + ec.message());
  return config_dir / kRecentProjectsFileName;
}

// The first of several equal entries stays, so in a newest-first list the newest place wins. The
// limit counts kept entries, not blanks or repeats: {" a ", "", "a", "b"} gives {"a", "b"}.
std::vector<std::string> normalize_recent_project_paths(const std::vector<std::string>& paths) {
  std::vector<std::string> normal;
  for (const auto& entry : paths) {
    if (normal.size() >= kMaxRecentProjects) break;
    std::string trimmed(platform::trim(entry));
    if (trimmed.empty() || std::find(normal.begin(), normal.end(), trimmed) != normal.end()) continue;
    normal.push_back(std::move(trimmed));
  }
  return normal;
}

// One entry that is not a string refuses the whole list. Because this is an error and not an empty
// list, adding and removing stop before they overwrite a file they could not parse.
std::expected<std::vector<std::string>, std::string> read_recent_project_paths(const fs::path& config_dir) {
  auto file = recent_projects_file(config_dir);
  if (!file) return std::unexpected(file.error());
  std::error_code ec;
  if (!fs::exists(*file, ec)) return std::vector<std::string>{};
  auto text = read_file_bytes(*file);
  if (!text) return std::unexpected("failed to read recent projects: " + text.error());
  std::vector<std::string> paths;
  const auto parsed = parse_project_json(*text);
  if (!parsed) return std::unexpected("failed to parse recent projects: " + parsed.error());
  if (!parsed->is_array())
    return std::unexpected(std::string("failed to parse recent projects: expected an array of texts"));
  for (const auto& entry : *parsed) {
    if (!entry.is_string())
      return std::unexpected(std::string("failed to parse recent projects: expected an array of texts"));
    paths.push_back(entry.get<std::string>());
  }
  return normalize_recent_project_paths(paths);
}

std::expected<void, std::string> write_recent_project_paths(const fs::path& config_dir,
                                                            const std::vector<std::string>& paths) {
  auto file = recent_projects_file(config_dir);
  if (!file) return std::unexpected(file.error());
  std::string text;
  try {
    // `dump` throws when a path holds bytes that are not valid UTF-8, which a Linux file name may.
    // The exception becomes a message before the file is touched.
    text = nlohmann::json(paths).dump(2) + "\n";
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(std::string("failed to serialize recent projects: ") + error.what());
  }
  // Written through a temporary sibling so a crash never leaves half a list behind.
  if (auto written = platform::write_file_atomically(*file, text); !written)
    return std::unexpected("failed to write recent projects: " + written.error());
  // Reached only after a successful write, so a hook that reads the file finds the new list.
  announce_change();
  return {};
}

std::expected<std::vector<std::string>, std::string> remember_recent_project(const fs::path& config_dir,
                                                                             const fs::path& path) {
  if (!is_project_file_path(path)) return std::unexpected(project_path_check_message("remember"));
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::unexpected("project file does not exist: " + path_to_string(path));
  const std::string text = canonical_text(path);
  auto old = read_recent_project_paths(config_dir);
  if (!old) return std::unexpected(old.error());
  std::vector<std::string> list{text};
  // The project's old place is skipped, so it moves to the head instead of standing there twice.
  // With ten other entries the list has eleven here, and the normalising below drops the last,
  // which is the oldest.
  for (const auto& entry : *old)
    if (entry != text) list.push_back(entry);
  list = normalize_recent_project_paths(list);
  // A project already first in the list (saved again) leaves the file as it is.
  if (list == *old) return list;
  if (auto written = write_recent_project_paths(config_dir, list); !written) return std::unexpected(written.error());
  return list;
}

void forget_recent_project(const fs::path& config_dir, const fs::path& path) {
  (void)remove_recent_project(config_dir, path.native());
}

std::vector<std::string> load_recent_projects(const fs::path& config_dir) {
  auto list = read_recent_project_paths(config_dir);
  return list ? std::move(*list) : std::vector<std::string>{};
}

std::expected<std::vector<std::string>, std::string> record_recent_project(const fs::path& config_dir,
                                                                           const std::string& path) {
  if (is_blank(path)) return std::unexpected(std::string("recent project path is required"));
  return remember_recent_project(config_dir, path);
}

// Compares with both spellings, since an entry may have been stored before a link or folder
// changed. The list is written even when nothing matched, so the hook runs then too.
std::expected<std::vector<std::string>, std::string> remove_recent_project(const fs::path& config_dir,
                                                                           const std::string& path) {
  const std::string canonical = canonical_text(path);
  const std::string given = path_to_string(path);
  auto list = read_recent_project_paths(config_dir);
  if (!list) return std::unexpected(list.error());
  std::erase_if(*list, [&](const std::string& entry) { return entry == canonical || entry == given; });
  if (auto written = write_recent_project_paths(config_dir, *list); !written) return std::unexpected(written.error());
  return std::move(*list);
}

// The old file is not parsed, so this also succeeds on a broken list, where adding and removing
// answer an error.
std::expected<void, std::string> clear_recent_projects(const fs::path& config_dir) {
  return write_recent_project_paths(config_dir, {});
}

}  // namespace korvel::project
