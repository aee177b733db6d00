/*
 * Checks how text and results cross the C entry points: bounded error copies, 1-or-0 results, heap
 * strings and the modifier key source. Buffers are filled with 'x' first, so that bytes written
 * and bytes left alone can be told apart. An installed key source stays until it is replaced, so
 * its test removes it at the end.
 */
#include "engine/entry_text.h"

#include "engine/korvel_native.h"
#include "engine/modifier_keys.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace korvel::engine {
namespace {

TEST(EntryText, ErrorMessagesAreCutToTheCallersBuffer) {
  struct Case {
    std::string name;
    std::string message;
    std::size_t capacity;
    std::string want;
  };
  const Case cases[] = {
      {"fits", "abc", 8, "abc"},
      {"cut to capacity - 1", "abcdefghijkl", 8, "abcdefg"},
      // 7 bytes are two characters and one byte of the third.
      {"cut inside a character", "解碼畫格", 8, std::string("解碼畫格").substr(0, 7)},
      {"one byte holds only the end", "abc", 1, ""},
      {"not UTF-8", "bad \xff byte", 32, "bad \uFFFD byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Larger than the biggest capacity in the table, 32, so that buffer[c.capacity] is still a
    // valid byte to look at.
    std::array<char, 40> buffer{};
    buffer.fill('x');
    copy_error_message(buffer.data(), c.capacity, c.message);
    EXPECT_EQ(std::string(buffer.data()), c.want);
    for (std::size_t i = c.want.size(); i < c.capacity; ++i) EXPECT_EQ(buffer[i], '\0') << i;
    EXPECT_EQ(buffer[c.capacity], 'x') << "nothing past the capacity";
  }
  std::array<char, 8> untouched{};
  untouched.fill('x');
  copy_error_message(nullptr, 8, "ignored");
  copy_error_message(untouched.data(), 0, "ignored");
  EXPECT_EQ(std::string(untouched.data(), untouched.size()), "xxxxxxxx");
}

TEST(EntryText, FailuresAnswerZeroAndSuccessLeavesTheBufferAlone) {
  std::array<char, 16> buffer{};
  buffer.fill('x');
  EXPECT_EQ(entry_result(std::expected<void, std::string>{}, buffer.data(), buffer.size()), 1);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_EQ(entry_result(std::expected<int, std::string>(std::unexpected("no frame")), buffer.data(), buffer.size()),
            0);
  EXPECT_STREQ(buffer.data(), "no frame");
}

TEST(EntryText, HeapTextAndTextArguments) {
  // The length is given because the text holds a NUL; the comparison of 4 bytes below then covers
  // the terminator added after the three.
  char* text = heap_text(std::string_view("a\0b", 3));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::memcmp(text, "a\0b", 4), 0);
  korvel_free_cstring(text);
  EXPECT_EQ(text_arg(nullptr), "");
  EXPECT_EQ(text_arg("plan"), "plan");
}

TEST(ModifierKeys, TheInstalledSourceAnswersItsFourBits) {
  EXPECT_EQ(current_modifier_keys(), 0) << "no source";
  // 0x7f has seven bits set; only the lowest four come through, 0x7f & 0x0f = 15.
  set_modifier_keys_source([]() -> std::int32_t { return 0x7f; });
  EXPECT_EQ(current_modifier_keys(), 15);
  EXPECT_EQ(korvel_current_modifier_keys(), 15) << "the flat entry reads the same source";
  korvel_set_modifier_keys_source(nullptr);
  EXPECT_EQ(current_modifier_keys(), 0);
}

}  // namespace
}  // namespace korvel::engine
