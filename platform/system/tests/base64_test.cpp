/*
 * Holds the encoder and the strict decoder to a single spelling per byte string. The first test
 * feeds encoder output back through the decoder, and the second hands the decoder wrong spellings
 * that it must answer with nullopt.
 */
#include "platform/system/base64.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace korvel::platform {
namespace {

TEST(Base64, RoundTripsEveryLengthOfBytes) {
  std::string bytes;
  for (int i = 0; i < 70; ++i) {
    SCOPED_TRACE(i);
    const std::string text = base64_encode(bytes);
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(base64_decode_canonical(text), bytes);
    // The cast keeps the low eight bits, so the bytes spread over both halves of the range: i = 2
    // gives 274, stored as 18.
    bytes.push_back(static_cast<char>(i * 37 + 200));
  }
  EXPECT_EQ(base64_encode("Man"), "TWFu");
  EXPECT_EQ(base64_encode("Ma"), "TWE=");
}

TEST(Base64, RefusesEveryNonCanonicalSpelling) {
  struct Case {
    const char* name;
    const char* text;
  };
  // "TWF=" differs from "TWE=" in the lowest bit of its third letter, which belongs to no decoded
  // byte.
  const Case cases[] = {
      {"length not a multiple of four", "TWFuT"},
      {"missing padding", "TWE"},
      {"line break", "TW\nFu"},
      {"url alphabet", "a-_b"},
      {"padding inside", "TW=u"},
      {"three padding", "T==="},
      {"unused bits set (one pad)", "TWF="},
      {"unused bits set (two pads)", "TR=="},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(base64_decode_canonical(c.text), std::nullopt);
  }
  EXPECT_EQ(base64_decode_canonical(""), std::string());
  EXPECT_EQ(base64_decode_canonical("TQ=="), std::string("M"));
}

}  // namespace
}  // namespace korvel::platform
