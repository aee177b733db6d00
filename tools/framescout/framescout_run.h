#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace korvel::framescout {

// One analysis run over the command line `args` (the program's own path first): JSON lines to
// `out`, "PROGRESS" lines and at most one "ERROR" line to `err`. Answers the exit status, 0 after
// the done line and 1 after an error line. Runs on the calling thread.
[[nodiscard]] int run_framescout(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

}  // namespace korvel::framescout
