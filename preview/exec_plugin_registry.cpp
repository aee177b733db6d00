/*
 * Turns the plug-in folders under the given roots into list entries and into a table from plug-in
 * id to checked executable. A scan reads each folder's manifest, puts the program it names through
 * path, type and ownership checks, and hashes the result into a revision. New tables are built
 * aside and swapped in at the end; comparing old and new revisions then decides which running
 * processes to drop. Lookups take only the lock of the executable table, so they don't wait for a
 * scan that is still reading folders.
 */
#include "preview/exec_plugin_registry.h"

#include "platform/system/regular_file.h"
#include "platform/system/siphash.h"
#include "platform/system/text.h"
#include "preview/exec_plugin_process.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

namespace korvel::preview {
namespace {

namespace fs = std::filesystem;

// Locks nest in one order: `scan_lock`, then `revision_lock`, then `exec_lock`. Taking them the
// other way round could deadlock with a running scan. Each map is touched only under the lock
// declared just before it.
struct Registries {
  std::mutex scan_lock;
  std::mutex revision_lock;
  std::map<std::string, std::string> revisions;
  std::mutex exec_lock;
  std::map<std::string, fs::path> execs;
};

Registries& registries() {
  static Registries instance;
  return instance;
}

// One execute bit of the three is enough: a regular file with mode 0744 passes, 0644 does not, and
// a directory fails whatever its bits.
bool is_executable_file(const struct stat& status) {
  return S_ISREG(status.st_mode) && (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

// Whether only this user (or the administrator) can change what the path holds: owned by one of
// them and not writable by the group or by others. A plug-in another user could rewrite would run
// that user's program inside this one's session.
bool guarded_from_other_users(const fs::path& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  if (status.st_uid != ::geteuid() && status.st_uid != 0) return false;
  // Mode 0755 passes; 0775 leaves the group's write bit set and is refused.
  return (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// `inner` lies inside `outer` (both canonical), compared component by component.
bool lies_inside(const fs::path& inner, const fs::path& outer) {
  // Whole components are compared because a text prefix would take /p/fx2 for something inside
  // /p/fx.
  auto a = outer.begin();
  auto b = inner.begin();
  for (; a != outer.end(); ++a, ++b) {
    if (b == inner.end() || *a != *b) return false;
  }
  // Equal paths end here with nothing left of `inner`, so a folder does not lie inside itself.
  return b != inner.end();
}

// The canonical executable of the folder's manifest `exec`, when every check passes, with its file
// status for the revision.
std::optional<std::pair<fs::path, struct stat>> checked_executable(const fs::path& canonical_root,
                                                                   const fs::path& folder,
                                                                   const nlohmann::json& manifest) {
  const auto exec = manifest.find("exec");
  if (exec == manifest.end() || !exec->is_string()) return std::nullopt;
  const std::string& name = exec->get_ref<const std::string&>();
  if (name.empty()) return std::nullopt;
  const fs::path relative(name);
  if (relative.is_absolute() || relative.has_root_path()) return std::nullopt;
  // Refused before anything is resolved, so even "bin/../run", which would stay in the folder, is
  // turned down.
  for (const auto& part : relative)
    if (part == "..") return std::nullopt;
  std::error_code error;
  const fs::path canonical_folder = fs::canonical(folder, error);
  if (error) return std::nullopt;
  // Resolving symbolic links first is what makes the containment test meaningful: a link in the
  // folder that points elsewhere yields its target's path and fails. A missing file fails here
  // too.
  const fs::path canonical_exec = fs::canonical(folder / relative, error);
  if (error || !lies_inside(canonical_exec, canonical_folder)) return std::nullopt;
  struct stat status {};
  if (::stat(canonical_exec.c_str(), &status) != 0 || !is_executable_file(status)) return std::nullopt;
  // The root, the folder, every folder on the way to the program and the program itself.
  if (!canonical_root.empty() && !guarded_from_other_users(canonical_root)) return std::nullopt;
  // For /p/fx/bin/run in /p/fx this checks `run`, then `bin`, and stops at /p/fx, which is checked
  // after the loop. One writable folder on the way would be enough to swap the program.
  for (fs::path step = canonical_exec; step != canonical_folder && lies_inside(step, canonical_folder);
       step = step.parent_path()) {
    if (!guarded_from_other_users(step)) return std::nullopt;
  }
  if (!guarded_from_other_users(canonical_folder)) return std::nullopt;
  // Read once more for the revision.
  if (::stat(canonical_exec.c_str(), &status) != 0) return std::nullopt;
  return std::pair{canonical_exec, status};
}

// Hashes path, manifest text and file status, so either an edited manifest or a replaced program
// gives a new revision. The program's content is not read; size, inode and the two times stand in
// for it.
std::string revision_of(const fs::path& executable, std::string_view manifest_text, const struct stat& status) {
  std::vector<std::uint8_t> bytes;
  const std::string path = executable.string();
  bytes.insert(bytes.end(), path.begin(), path.end());
  bytes.insert(bytes.end(), manifest_text.begin(), manifest_text.end());
  // 0xFF cannot occur in valid UTF-8, which the scan has already required of the manifest, so it
  // marks where the text ends.
  bytes.push_back(0xFF);
  for (const std::uint64_t value :
       {static_cast<std::uint64_t>(status.st_size), static_cast<std::uint64_t>(status.st_ino),
        static_cast<std::uint64_t>(status.st_mtim.tv_sec), static_cast<std::uint64_t>(status.st_mtim.tv_nsec),
        static_cast<std::uint64_t>(status.st_ctim.tv_sec), static_cast<std::uint64_t>(status.st_ctim.tv_nsec)}) {
    // Each value takes eight bytes, lowest first: a size of 300 becomes 2C 01 and six zeros.
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  return fmt::format("{:016x}", platform::siphash13(bytes));
}

// All four files must be present; one missing makes the answer false.
bool has_shader_sources(const fs::path& folder) {
  std::error_code error;
  for (const char* name : {"effect.json", "effect.metal", "prelude.metal", "kernel.metal"})
    if (!fs::is_regular_file(folder / name, error)) return false;
  return true;
}

// The parser's own description without its internal exception tag.
std::string parse_fault(const nlohmann::json::parse_error& error) {
  std::string_view text = error.what();
  // "[json.exception.parse_error.101] parse error at…" becomes "parse error at…"; text without the
  // tag passes unchanged.
  if (const auto tag_end = text.find("] "); text.starts_with("[json.exception.") && tag_end != std::string_view::npos)
    text.remove_prefix(tag_end + 2);
  return std::string(text);
}

// The folders of one root that may be plug-ins, in byte order of their names.
std::vector<fs::path> plugin_folders(const fs::path& root) {
  std::vector<fs::path> folders;
  std::error_code error;
  fs::directory_iterator entries(root, error);
  if (error) return folders;
  for (; entries != fs::directory_iterator(); entries.increment(error)) {
    if (error) break;
    // Kept apart from the listing's own error, so an entry whose status cannot be read is merely
    // left out.
    std::error_code status_error;
    if (fs::is_directory(entries->path(), status_error)) folders.push_back(entries->path());
  }
  // The order matters beyond display, since the first folder with a given id wins. Bytes decide,
  // so "Zoom" comes before "blur".
  std::sort(folders.begin(), folders.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().string() < b.filename().string(); });
  return folders;
}

// Ids that are gone or have a new revision are stale. With a:1, b:2 before and a:1, b:3, c:4 now,
// only b is: a keeps its process and c had no earlier revision.
void replace_registry(std::map<std::string, fs::path> execs, std::map<std::string, std::string> revisions) {
  Registries& state = registries();
  std::lock_guard revision_hold(state.revision_lock);
  std::vector<std::string> stale;
  for (const auto& [id, revision] : state.revisions) {
    const auto found = revisions.find(id);
    if (found == revisions.end() || found->second != revision) stale.push_back(id);
  }
  {
    std::lock_guard exec_hold(state.exec_lock);
    state.execs = std::move(execs);
  }
  state.revisions = std::move(revisions);
  // Comes after the swap, so a lookup made once the old process is removed already finds the new
  // executable.
  remove_plugin_processes(stale);
}

}  // namespace

nlohmann::json EffectPluginInfo::to_json() const {
  return nlohmann::json{{"manifest", manifest},
                        {"dir", dir},
                        {"available", available},
                        {"error", error ? nlohmann::json(*error) : nlohmann::json(nullptr)},
                        {"revision", revision ? nlohmann::json(*revision) : nlohmann::json(nullptr)},
                        {"shader", shader}};
}

nlohmann::json plugin_list_json(const std::vector<EffectPluginInfo>& entries) {
  // Starts as an array so that no entries give [] instead of null.
  nlohmann::json list = nlohmann::json::array();
  for (const auto& entry : entries) list.push_back(entry.to_json());
  return list;
}

std::vector<EffectPluginInfo> scan_plugin_roots(const std::vector<fs::path>& roots) {
  Registries& state = registries();
  // Held until the tables are replaced, so an older scan cannot overwrite the result of a later
  // one.
  std::lock_guard scan_hold(state.scan_lock);
  std::vector<EffectPluginInfo> entries;
  std::set<std::string> seen;
  std::map<std::string, fs::path> execs;
  std::map<std::string, std::string> revisions;

  for (const fs::path& root : roots) {
    std::error_code error;
    const fs::path canonical_root = fs::canonical(root, error);
    for (const fs::path& folder : plugin_folders(root)) {
      auto text = platform::read_regular_file(folder / "plugin.json", kMaxManifestBytes);
      // An unreadable, oversized or non-UTF-8 manifest leaves no entry, whereas one that fails to
      // parse is listed with its error.
      if (!text || !platform::is_valid_utf8(*text)) continue;
      EffectPluginInfo entry;
      entry.dir = platform::utf8_lossy(folder.string());
      try {
        entry.manifest = nlohmann::json::parse(*text);
      } catch (const nlohmann::json::parse_error& fault) {
        entry.manifest = nullptr;
        entry.error = "說明檔格式錯誤：" + parse_fault(fault);
        entries.push_back(std::move(entry));
        continue;
      }
      const auto id = entry.manifest.is_object() ? entry.manifest.find("id") : entry.manifest.end();
      if (!entry.manifest.is_object() || id == entry.manifest.end() || !id->is_string()) continue;
      const std::string plugin_id = id->get<std::string>();
      // The id is claimed before the executable is checked, so a first folder that turns out
      // unavailable still hides later ones with the same id.
      if (!seen.insert(plugin_id).second) continue;

      auto executable = checked_executable(error ? fs::path() : canonical_root, folder, entry.manifest);
      if (error) executable.reset();  // a root that cannot be resolved cannot be checked
      entry.shader = has_shader_sources(folder);
      if (executable) {
        entry.available = true;
        entry.revision = revision_of(executable->first, *text, executable->second);
        entry.executable = executable->first;
        execs[plugin_id] = executable->first;
        revisions[plugin_id] = *entry.revision;
      } else {
        entry.error = kUnavailableExecMessage;
      }
      entries.push_back(std::move(entry));
    }
  }
  replace_registry(std::move(execs), std::move(revisions));
  return entries;
}

// Answers a copy made under the lock, which stays valid when a rescan replaces the table.
std::optional<fs::path> registered_exec_unchecked(const std::string& plugin_id) {
  Registries& state = registries();
  std::lock_guard hold(state.exec_lock);
  const auto found = state.execs.find(plugin_id);
  if (found == state.execs.end()) return std::nullopt;
  return found->second;
}

// Looks at the file again on each call, as it may have been deleted or lost its execute bits since
// the scan. The table entry stays, so the answer recovers if the file does.
std::optional<fs::path> registered_exec(const std::string& plugin_id) {
  auto path = registered_exec_unchecked(plugin_id);
  if (!path) return std::nullopt;
  struct stat status {};
  if (::stat(path->c_str(), &status) != 0 || !is_executable_file(status)) return std::nullopt;
  return path;
}

}  // namespace korvel::preview
