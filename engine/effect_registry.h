#pragma once

#include "engine/effect_plugin.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

namespace korvel::engine {

// The process-wide effect plug-in registry: every plug-in of a built-in root and a user root
// (sub-folders holding effect.json, names beginning "." or "_" skipped), loaded lazily on the first
// look-up and kept fresh: a plug-in handed out is checked against its folder stamp at most once a
// second and reloaded when either file changed. A later folder whose id is already taken (built-in
// ids first) is listed as "<id>#<folder name>" with an error and no program, so a user plug-in never
// silently replaces a built-in one. Any thread: a scan lock lets one scan run at a time and a table
// lock guards the tables (scan before table; files are never read under the table lock).

// Stores the roots (an empty path counts as none) and forgets everything loaded; the next look-up
// scans.
void KVEffectsSetFolders(const std::optional<std::string>& builtin_root, const std::optional<std::string>& user_root);
// Scans both roots now.
void KVEffectsReload();
// The refreshed plug-in with that id, or nothing.
[[nodiscard]] std::shared_ptr<const KVEffectPlugin> KVEffectsFind(const std::string& id);
// The plug-in loaded from that folder (source "folder"), cached under the path exactly as given.
[[nodiscard]] std::shared_ptr<const KVEffectPlugin> KVEffectsFindFolder(const std::string& folder);
// List entries of every plug-in in scan order.
[[nodiscard]] nlohmann::json KVEffectsList();
// The list entry of one plug-in.
[[nodiscard]] nlohmann::json effect_list_entry(const KVEffectPlugin& plugin);

// The user root the registry holds (for the LUT folder), or nothing.
[[nodiscard]] std::optional<std::string> effect_user_root();

}  // namespace korvel::engine
