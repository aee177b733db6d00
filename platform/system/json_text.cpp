/*
 * Parses JSON after two passes over the raw text: one measures nesting, the other replaces halves
 * of surrogate pairs that stand alone. Both passes only track strings and escapes and leave
 * judging the syntax to the parser. parse_json_text joins them, and parse_json_body turns its
 * errors into a message about a named subject.
 */
#include "platform/system/json_text.h"

#include <fmt/format.h>

namespace korvel::platform {
namespace {

// The value of four hex digits at `at`, or nothing.
std::optional<unsigned> hex4(std::string_view text, std::size_t at) noexcept {
  if (at + 4 > text.size()) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = at; i < at + 4; ++i) {
    const char c = text[i];
    unsigned digit = 0;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else
      return std::nullopt;
    value = value * 16 + digit;
  }
  return value;
}

bool is_high_surrogate(unsigned unit) noexcept { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(unsigned unit) noexcept { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

// Gives nothing when no change was needed, so the caller can go on with its own text without a
// copy. Otherwise the result is built from the untouched stretches between replacements, with
// copied marking where the next stretch begins.
std::optional<std::string> replace_lone_surrogate_escapes(std::string_view text) {
  std::string mended;
  std::size_t copied = 0;
  bool in_string = false;
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    if (!in_string) {
      in_string = c == '"';
      ++at;
      continue;
    }
    if (c == '"') {
      in_string = false;
      ++at;
      continue;
    }
    if (c != '\\') {
      ++at;
      continue;
    }
    // Stepping over both characters keeps an escaped quote from ending the string and the second
    // backslash of a pair from starting a new escape.
    if (at + 1 >= text.size() || text[at + 1] != 'u') {
      at += 2;
      continue;
    }
    const auto unit = hex4(text, at + 2);
    if (!unit) {
      at += 2;  // the parser reports the broken escape
      continue;
    }
    // A pair is two escapes of six characters each: the second backslash is at 6, its digits start
    // at 8, and the whole ends at 12.
    if (is_high_surrogate(*unit) && at + 12 <= text.size() && text[at + 6] == '\\' && text[at + 7] == 'u') {
      if (const auto next = hex4(text, at + 8); next && is_low_surrogate(*next)) {
        at += 12;  // a whole pair
        continue;
      }
    }
    if (is_high_surrogate(*unit) || is_low_surrogate(*unit)) {
      // The replacement is as long as the escape it stands for, six characters, so later positions
      // in the text keep their offsets.
      mended.append(text.substr(copied, at - copied));
      mended.append("\\uFFFD");
      copied = at + 6;
    }
    at += 6;
  }
  // Zero can only mean no replacement, because an escape is recognised only after an opening quote
  // and so copied would be above 6.
  if (copied == 0) return std::nullopt;
  mended.append(text.substr(copied));
  return mended;
}

// Gives the deepest level of open brackets: "[[1],{}]" goes 1, 2, 1, 2, 1, 0 and answers 2.
// Brackets inside strings do not count, and surplus closing ones are ignored.
std::size_t json_nesting_depth(std::string_view text, std::size_t limit) noexcept {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool in_string = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (in_string) {
      if (c == '\\')
        ++at;
      else if (c == '"')
        in_string = false;
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > deepest) deepest = depth;
      // Stops at the first level past the limit; the exact depth beyond it is not needed.
      if (deepest > limit) return limit + 1;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

std::expected<nlohmann::json, JsonTextError> parse_json_text(std::string_view text, std::size_t max_depth) {
  // Measured first so that a text nested too deeply never reaches the parser.
  if (json_nesting_depth(text, max_depth) > max_depth)
    return std::unexpected(
        JsonTextError{JsonTextError::Kind::too_deep, fmt::format("nested deeper than {} levels", max_depth)});
  const std::optional<std::string> mended = replace_lone_surrogate_escapes(text);
  // This view may point into mended, which therefore has to live until parsing ends.
  const std::string_view input = mended ? std::string_view(*mended) : text;
  try {
    return nlohmann::json::parse(input.begin(), input.end());
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(JsonTextError{JsonTextError::Kind::invalid, error.what()});
  }
}

// The subject must bring its own verb: "the answer is" becomes "the answer is not valid JSON". The
// parser's own description is left out; the depth message is passed on.
std::expected<nlohmann::json, std::string> parse_json_body(std::string_view text, std::string_view subject) {
  auto parsed = parse_json_text(text);
  if (parsed) return std::move(*parsed);
  if (parsed.error().kind == JsonTextError::Kind::too_deep)
    return std::unexpected(fmt::format("{} {}", subject, parsed.error().message));
  return std::unexpected(fmt::format("{} not valid JSON", subject));
}

}  // namespace korvel::platform
