#pragma once

#include <cstdio>
#include <span>
#include <string_view>

namespace korvel::framescout {

// Image orientation of a video track, as the clockwise turn that stands its stored picture upright:
// 1 up, 3 down, 6 right (a quarter turn clockwise), 8 left (a quarter turn counter-clockwise).
enum class Orientation { up = 1, down = 3, right = 6, left = 8 };

// The orientation of a clockwise rotation in degrees; anything but a quarter or half turn is up.
[[nodiscard]] Orientation orientation_of_rotation(int clockwise_degrees) noexcept;

// One analysis run over the command line `args` (the program's own path first): JSON lines to
// `out`, "PROGRESS" lines and at most one "ERROR" line to `err`. Answers the exit status, 0 after
// the done line and 1 after an error line. Runs on the calling thread.
[[nodiscard]] int run_framescout(std::span<const std::string_view> args, std::FILE* out, std::FILE* err);

}  // namespace korvel::framescout
