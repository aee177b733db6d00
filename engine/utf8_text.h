#pragma once

#include <string_view>

namespace korvel::engine {

// Whether the bytes are well-formed UTF-8 (shortest forms not enforced beyond the lead byte).
[[nodiscard]] bool is_valid_utf8(std::string_view text) noexcept;

}  // namespace korvel::engine
