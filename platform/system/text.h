#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::platform {

// Small text helpers shared by the subsystems. All are pure functions: any thread may call them.
// They allocate, so none may be called from a signal handler.

// Length of the well-formed UTF-8 sequence that starts at `text[at]` (1 to 4), or 0 when the byte
// there starts none: a stray continuation byte, an overlong form, a surrogate, a code point above
// U+10FFFF or a sequence cut short. `at` must be below `text.size()`.
[[nodiscard]] std::size_t utf8_sequence_length(std::string_view text, std::size_t at) noexcept;

// Whether every byte belongs to a well-formed UTF-8 sequence (see `utf8_sequence_length`); NUL
// bytes count as text.
[[nodiscard]] bool is_valid_utf8(std::string_view text) noexcept;

// The bytes read as UTF-8, each byte that starts no well-formed sequence replaced by U+FFFD.
// NUL bytes are kept.
[[nodiscard]] std::string utf8_lossy(std::string_view bytes);

// "%" plus two hex digits becomes that byte; any other "%" stays as it is; the bytes are then
// read as UTF-8 through `utf8_lossy`.
[[nodiscard]] std::string percent_decode_lossy(std::string_view text);

// "%" plus two hex digits becomes that byte; nothing when a "%" is not followed by two hex
// digits. The bytes are not checked as UTF-8.
[[nodiscard]] std::optional<std::string> percent_decode(std::string_view text);

// The text with the ASCII letters A-Z made lower case; every other byte unchanged.
[[nodiscard]] std::string ascii_lower(std::string_view text);

// The text with the ASCII letters a-z made upper case; every other byte unchanged.
[[nodiscard]] std::string ascii_upper(std::string_view text);

// Whether the two texts are equal when the ASCII letters are compared without case; every other
// byte must be the same.
[[nodiscard]] bool ascii_equals_ignoring_case(std::string_view a, std::string_view b) noexcept;

// The text without the white space (Unicode's White_Space characters: tab, line feed, vertical
// tab, form feed, carriage return, space, U+0085, no-break and ideographic spaces, the line and
// paragraph separators…) at either end. Bytes that start no well-formed sequence are not space.
[[nodiscard]] std::string_view trim(std::string_view text) noexcept;

// The text without ASCII white space (space, tab, line feed, vertical tab, form feed, carriage
// return) at either end.
[[nodiscard]] std::string_view trim_ascii(std::string_view text) noexcept;

// The number a text spells when the whole text is one decimal number ("10.01", "+3", "-1.5e2",
// "inf", "nan"); nothing for anything else, white space around the number, hexadecimal and
// values out of the range of a double included.
[[nodiscard]] std::optional<double> parse_decimal(std::string_view text);

// The first `limit` characters of `text` (valid UTF-8), then "..." only when the text was longer.
[[nodiscard]] std::string truncate_characters(std::string_view text, std::size_t limit);

}  // namespace korvel::platform
