#pragma once

#include <filesystem>
#include <optional>

namespace korvel::preview {

// Registers the native transition and effect plug-in folders found under the program's resource
// folder (none when it could not be resolved). Called once during set-up, transitions first.
// Main thread.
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

}  // namespace korvel::preview
