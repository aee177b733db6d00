#pragma once

#include <filesystem>
#include <optional>

namespace korvel::preview {

// Registers the native transition and effect plug-in folders found under the program's resource
// folder (none when it could not be resolved). Called once during set-up, transitions first.
// Main thread.
void init_transitions(const std::optional<std::filesystem::path>& resource_dir);
void init_effects(const std::optional<std::filesystem::path>& resource_dir);

}  // namespace korvel::preview
