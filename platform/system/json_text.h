#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::platform {

// Parsing JSON that comes from outside the program (project files, command bodies, page events,
// plans, overlay configs). Pure functions: any thread.

// `parse_json_text` with its failure worded for a request's answer: "<subject> not valid JSON" or
// "<subject> nested deeper than 512 levels", for a subject such as "the arguments are".
[[nodiscard]] std::expected<nlohmann::json, std::string> parse_json_body(std::string_view text,
                                                                         std::string_view subject);

// The text with each `\uXXXX` escape of a lone UTF-16 surrogate written as `\uFFFD`, for a reader
// that parses the text itself; nothing when the text has none.
[[nodiscard]] std::optional<std::string> replace_lone_surrogate_escapes(std::string_view text);

// The deepest nesting of arrays and objects an outside document may have: far above any real
// document, and far below what the recursive walks over a parsed document (writing it out,
// copying it) can take on a thread's stack.
inline constexpr std::size_t kMaxJsonDepth = 512;

// Why a text was not read as JSON.
struct JsonTextError {
  enum class Kind {
    too_deep,  // nested deeper than the limit: refused before anything was parsed
    invalid,   // not JSON
  };
  Kind kind;
  // "nested deeper than 512 levels", or the parser's own description of the fault.
  std::string message;
};

// The text checked and parsed: a text whose arrays and objects nest deeper than `max_depth` is
// refused before the parser builds anything. A `\uXXXX` escape of a lone UTF-16 surrogate (as a
// page's JSON.stringify writes for a string cut inside a surrogate pair) reads as U+FFFD, the way
// the browser's own encoders read it; every other fault is the parser's.
[[nodiscard]] std::expected<nlohmann::json, JsonTextError> parse_json_text(std::string_view text,
                                                                           std::size_t max_depth = kMaxJsonDepth);

// `parse_json_text` with its failure worded for a request's answer: "<subject> not valid JSON" or
// "<subject> nested deeper than 512 levels", for a subject such as "the arguments are".
[[nodiscard]] std::expected<nlohmann::json, std::string> parse_json_body(std::string_view text,
                                                                         std::string_view subject);

// The text with each `\uXXXX` escape of a lone UTF-16 surrogate written as `\uFFFD`, for a reader
// that parses the text itself; nothing when the text has none.
[[nodiscard]] std::optional<std::string> replace_lone_surrogate_escapes(std::string_view text);

// The deepest nesting of arrays and objects in the text, counting brackets outside strings (exact
// for valid JSON), and stopping once past `limit`: the result is then `limit + 1`.
[[nodiscard]] std::size_t json_nesting_depth(std::string_view text, std::size_t limit) noexcept;

}  // namespace korvel::platform
