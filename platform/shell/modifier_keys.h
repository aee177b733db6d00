#pragma once

#include <cstdint>

namespace korvel::platform {

// Bits of the modifier keys set.
inline constexpr std::int32_t kModifierCtrl = 1;  // the command key
inline constexpr std::int32_t kModifierShift = 2;
inline constexpr std::int32_t kModifierAlt = 4;
inline constexpr std::int32_t kModifierSuper = 8;

// The modifier keys held right now, read from the display's current keyboard state (not from the
// last event) as a set of the bits above; 0 when no display is open. Interface thread only.
[[nodiscard]] std::int32_t current_modifier_keys() noexcept;

}  // namespace korvel::platform
