#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

// What the engine's flat entries (engine/korvel_native.h, effect_entries.h, transition_entries.h)
// share: reading text arguments, answering heap text and copying a failure's message into the
// caller's buffer. Pure functions; any thread.
namespace korvel::engine {

// Copies `message` into the caller's buffer of `capacity` bytes: at most capacity − 1 bytes (a cut
// may fall inside a multi-byte character), the rest of the buffer filled with NUL. Bytes of the
// message that are not UTF-8 are written as U+FFFD. Nothing happens for a null buffer or capacity 0.
void copy_error_message(char* buffer, std::size_t capacity, std::string_view message) noexcept;

// The flat answer of a failure: 0, with `message` copied into the caller's buffer.
[[nodiscard]] inline std::uint8_t entry_failure(std::string_view message, char* buffer, std::size_t capacity) noexcept {
  copy_error_message(buffer, capacity, message);
  return 0;
}

// The flat answer of a result: 1 on success (the buffer untouched), else entry_failure with its message.
template <typename T>
[[nodiscard]] std::uint8_t entry_result(const std::expected<T, std::string>& result, char* buffer,
                                        std::size_t capacity) noexcept {
  return result ? 1 : entry_failure(result.error(), buffer, capacity);
}

// What `make` answers, or `failure` when it throws: the entries' boundary, which no exception crosses.
template <typename Make, typename Value>
[[nodiscard]] Value answer_or(Make make, Value failure) noexcept {
  try {
    return make();
  } catch (...) {
    return failure;
  }
}

// `text` on the heap, NUL-terminated (malloc; released by korvel_free_cstring); null when memory
// runs out.
[[nodiscard]] char* heap_text(std::string_view text) noexcept;

// A text argument: NULL reads as the empty text.
[[nodiscard]] inline std::string_view text_arg(const char* text) noexcept {
  return text == nullptr ? std::string_view{} : std::string_view{text};
}

}  // namespace korvel::engine
