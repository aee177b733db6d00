#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvel::framescout {

// The run settings of one analysis, read once from the command line.
struct RunSettings {
  std::string input;            // path of the video file, as given (relative to the current folder)
  double start_seconds = 0;     // never negative
  double duration_seconds = 0;  // greater than 0
  double sample_fps = 5;        // 1..15
  bool detect_cuts = false;
  double cut_threshold = 10;  // not limited
};

// The argument right after the first argument equal to `name`, whatever it is; nothing when
// `name` does not occur or is the last argument. The list includes the program's own path.
[[nodiscard]] std::optional<std::string_view> argument(std::span<const std::string_view> args, std::string_view name);

// The value of a whole text read as a floating-point number in the POSIX locale (sign, decimal
// point, exponent, hexadecimal form, infinity, not-a-number); nothing for an empty text, leading
// white space or trailing characters.
[[nodiscard]] std::optional<double> parse_number(std::string_view text);

// Reads every option. Fails with the message of the first failed check: "需要 --input" (checked
// before anything else) or "--duration 必須大於 0" (checked after all options are read).
[[nodiscard]] std::expected<RunSettings, std::string> read_settings(std::span<const std::string_view> args);

}  // namespace korvel::framescout
