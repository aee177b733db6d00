/*
 * Turns engine text into forms a C caller can hold: a message cut to fit a fixed buffer, or a
 * malloc copy.
 */
#include "engine/entry_text.h"

#include "platform/system/text.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace korvel::engine {

void copy_error_message(char* buffer, std::size_t capacity, std::string_view message) noexcept {
  if (buffer == nullptr || capacity == 0) return;
  // Declared outside the branch because `message` may view it until the copy below.
  std::string readable;
  if (!platform::is_valid_utf8(message)) {
    try {
      readable = platform::utf8_lossy(message);
    } catch (...) {
      readable.clear();  // out of memory: the message cannot be made readable
    }
    message = readable;
  }
  // One byte is kept for the terminator: with capacity 8, a 10-byte message leaves 7 bytes and one
  // NUL.
  const std::size_t length = std::min(message.size(), capacity - 1);
  std::memcpy(buffer, message.data(), length);
  std::memset(buffer + length, 0, capacity - length);
}

char* heap_text(std::string_view text) noexcept {
  auto* heap = static_cast<char*>(std::malloc(text.size() + 1));
  if (heap == nullptr) return nullptr;
  std::memcpy(heap, text.data(), text.size());
  heap[text.size()] = '\0';
  return heap;
}

}  // namespace korvel::engine
