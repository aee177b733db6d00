#pragma once

#include <string_view>

namespace korvel::platform {

// Marks along the program's start, for the start-up benchmark. When KORVEL_STARTUP_TRACE names a
// file, each mark appends one line "<wall-clock milliseconds, three decimals> <name>" to it; without
// the variable a mark costs a flag check. Any thread may mark.
void mark_startup(std::string_view name);

}  // namespace korvel::platform
