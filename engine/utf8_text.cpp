/*
 * Walks the text one sequence at a time, the lead byte setting how many continuation bytes must
 * follow; empty text passes.
 */
#include "engine/utf8_text.h"

#include <cstddef>

namespace korvel::engine {

bool is_valid_utf8(std::string_view text) noexcept {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    if (lead < 0x80) {
      extra = 0;
    } else if ((lead >> 5) == 0x6 && lead >= 0xC2) {
      extra = 1;
    } else if ((lead >> 4) == 0xE) {
      extra = 2;
    } else if ((lead >> 3) == 0x1E && lead <= 0xF4) {
      extra = 3;
    } else {
      return false;
    }
    // Keeps the reads below in bounds: lead 0xE2 needs two more bytes, so with two left, 2 <= 2
    // refuses.
    if (text.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
    }
    i += extra + 1;
  }
  return true;
}

}  // namespace korvel::engine
