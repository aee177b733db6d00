#pragma once

#include "preview/exec_plugin_registry.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace korvel::preview {

// Registers the native transition and effect plug-in folders found under the program's resource
// folder (none when it could not be resolved). Called once during set-up, transitions first.
// Main thread. The transitions compile on a thread of their own, so the window does not wait for
// them; whatever looks a transition up first waits for that load.
void init_transitions(const std::optional<std::filesystem::path>& resource_dir);
void init_effects(const std::optional<std::filesystem::path>& resource_dir);

// The built-in transition plug-ins: the resource folder's "transitions" when it exists, else the
// plug-in folder of the source tree this program was built from. Always a path.
[[nodiscard]] std::filesystem::path builtin_transitions_folder(
    const std::optional<std::filesystem::path>& resource_dir);
// The user's transition plug-ins: "Documents/柯維迅裁_轉場外掛" under $HOME; none without HOME.
[[nodiscard]] std::optional<std::filesystem::path> user_transitions_folder();

// The built-in effect plug-ins by the same rule with "effects"; the user's effect plug-ins:
// "Documents/柯維迅裁_效果外掛" under $HOME, none without HOME.
[[nodiscard]] std::filesystem::path builtin_effects_folder(const std::optional<std::filesystem::path>& resource_dir);
[[nodiscard]] std::optional<std::filesystem::path> user_effects_folder();

// Exec effect plug-ins. The roots in scan order: every non-empty entry of KORVEL_PLUGIN_DIRS, the
// data folder's "Plugins", then "plugins" beside the program's tool folder (when that folder
// exists). Nothing is tested for existence. Any thread.
[[nodiscard]] std::vector<std::filesystem::path> plugin_roots();

// Scans the roots and answers the plug-in list as the pages receive it (never an error).
[[nodiscard]] nlohmann::json list_effect_plugins();

// The executable of an available plug-in; rescans once when the registry has none (or its file is
// gone), else "找不到效果外掛：<id>". Any thread.
[[nodiscard]] std::expected<std::filesystem::path, std::string> exec_for_plugin(const std::string& plugin_id);

}  // namespace korvel::preview
