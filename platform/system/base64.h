#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvel::platform {

// Standard Base64 (the RFC 4648 alphabet with "=" padding). Pure functions; any thread.

// The bytes in standard Base64 with padding.
[[nodiscard]] std::string base64_encode(std::string_view bytes);

// The bytes of a text in canonical standard Base64: a multiple of four characters of the alphabet,
// at most two "=" and only at the end, and the unused bits of the last group zero. Nothing for any
// other text (white space, line breaks, the URL alphabet and missing padding included), so one
// byte string has exactly one accepted spelling.
[[nodiscard]] std::optional<std::string> base64_decode_canonical(std::string_view text);

}  // namespace korvel::platform
