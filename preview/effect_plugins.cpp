#include "preview/effect_plugins.h"

namespace korvel::preview {

// No native plug-in registry exists yet: the folders are not scanned and no plug-in is offered.
void init_transitions(const std::optional<std::filesystem::path>&) {}
void init_effects(const std::optional<std::filesystem::path>&) {}

}  // namespace korvel::preview
