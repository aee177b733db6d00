/*
 * Turns the command line into the settings of one run. read_settings looks options up by name, and
 * number texts go through parse_number, which accepts a text only as a whole. A missing or
 * malformed number quietly becomes that option's default, so only a missing input or a duration
 * that is not positive makes reading fail.
 */
#include "tools/framescout/framescout_options.h"

#include <locale.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdlib>

namespace korvel::framescout {
namespace {

// The C locale, for number parsing that does not depend on the user's locale.
locale_t posix_locale() {
  // Made on first use and kept until the process ends, so it is never freed.
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return locale;
}

double number_or(std::span<const std::string_view> args, std::string_view name, double fallback) {
  const auto text = argument(args, name);
  if (!text) return fallback;
  return parse_number(*text).value_or(fallback);
}

}  // namespace

std::optional<std::string_view> argument(std::span<const std::string_view> args, std::string_view name) {
  const auto found = std::find(args.begin(), args.end(), name);
  if (found == args.end() || found + 1 == args.end()) return std::nullopt;
  return *(found + 1);
}

std::optional<double> parse_number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const unsigned char first = static_cast<unsigned char>(text.front());
  // strtod_l would skip leading white space by itself, so it is refused beforehand. The unsigned
  // type matters because isspace must not be given a negative char.
  if (first == '\0' || std::isspace(first)) return std::nullopt;
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  // A string_view need not end in a null character, which strtod_l relies on.
  const std::string copy(text);
  char* end = nullptr;
  const double value = strtod_l(copy.c_str(), &end, posix_locale());
  // "12abc" stops at the "a" and is refused; "1e999" is read to its end and comes back as
  // infinity.
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  return value;
}

std::expected<RunSettings, std::string> read_settings(std::span<const std::string_view> args) {
  RunSettings settings;
  const auto input = argument(args, "--input");
  if (!input) return std::unexpected("需要 --input");
  settings.input = std::string(*input);

  const double start = number_or(args, "--start", 0);
  settings.start_seconds = start >= 0 ? start : 0;  // negative and not-a-number both become 0
  settings.duration_seconds = number_or(args, "--duration", 0);
  // Larger of the value and 1, then smaller of that and 15, letting a not-a-number end as 1.
  const double fps = number_or(args, "--fps", 5);
  settings.sample_fps = std::min(std::fmax(fps, 1.0), 15.0);
  // A bare flag that counts wherever it stands, even in the place of another option's value.
  settings.detect_cuts = std::find(args.begin(), args.end(), std::string_view("--cuts")) != args.end();
  settings.cut_threshold = number_or(args, "--cut-threshold", 10);

  // Written as a negation so that not-a-number fails too; a missing or unreadable duration arrives
  // here as 0.
  if (!(settings.duration_seconds > 0)) return std::unexpected("--duration 必須大於 0");
  return settings;
}

}  // namespace korvel::framescout
