#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The exec effect plug-in folders: scanning the plug-in roots, checking each folder's manifest id
// and executable, and the two process-wide registries the frame path reads (plug-in id to
// executable, plug-in id to revision). The roots themselves come from the caller.
namespace korvel::preview {

// One scanned plug-in folder (`EffectPluginInfo`).
struct EffectPluginInfo {
  nlohmann::json manifest;  // the parsed plugin.json, null when it did not parse
  std::string dir;          // root joined with the folder name, as listed
  bool available = false;
  std::optional<std::string> error;
  std::optional<std::string> revision;  // 16 lowercase hex digits when available
  bool shader = false;
  std::filesystem::path executable;  // the canonical executable when available (not part of the JSON)

  [[nodiscard]] nlohmann::json to_json() const;
};

// The message of a plug-in whose executable fails the checks.
inline constexpr const char* kUnavailableExecMessage = "找不到外掛程式（exec）、沒有執行權限，或路徑超出外掛資料夾";
// The largest plugin.json read; a larger one is skipped like an unreadable one.
inline constexpr std::uintmax_t kMaxManifestBytes = 4 * 1024 * 1024;

// Scans the roots in order (a root that cannot be listed is skipped) and answers the entries in scan
// order; replaces both registries with the available plug-ins found and stops the processes of
// plug-ins that changed or went away. Scans run one at a time. Never fails as a whole. Any thread.
[[nodiscard]] std::vector<EffectPluginInfo> scan_plugin_roots(const std::vector<std::filesystem::path>& roots);

// The registered executable of an available plug-in of the last scan, when it is still a regular
// file with an execute bit.
[[nodiscard]] std::optional<std::filesystem::path> registered_exec(const std::string& plugin_id);
// The registered executable without the file check (right after a scan).
[[nodiscard]] std::optional<std::filesystem::path> registered_exec_unchecked(const std::string& plugin_id);

// The list as the pages receive it: a JSON array of `EffectPluginInfo` objects.
[[nodiscard]] nlohmann::json plugin_list_json(const std::vector<EffectPluginInfo>& entries);

}  // namespace korvel::preview
