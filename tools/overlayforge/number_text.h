#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace korvel::overlayforge {

// The number a text spells when the whole text is one decimal number ("700", "-1.5e2", "+3",
// "inf"); nothing for anything else, white space around the number included.
[[nodiscard]] inline std::optional<double> read_decimal(std::string_view text) {
  if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace korvel::overlayforge
