#pragma once

#include <cstdint>

// The modifier keys held right now, for the engine's pointer gestures. The engine knows no display:
// it asks the source the program installed, and answers 0 while none is installed (as in the
// render tool). Any thread.
namespace korvel::engine {

// 1 Ctrl (the command key), 2 Shift, 4 Alt, 8 Super; other bits 0.
[[nodiscard]] std::int32_t current_modifier_keys() noexcept;

// Installs the query current_modifier_keys answers from; null removes it.
void set_modifier_keys_source(std::int32_t (*source)()) noexcept;

}  // namespace korvel::engine
