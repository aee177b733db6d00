/*
 * Pins down what the JSON reader does around plain parsing: it limits nesting before the parser
 * runs, mends escapes of lone surrogates, and sorts failures into too deep or invalid. The tests
 * pass whole texts to the reader and look at the returned document or at the kind and message of
 * the error.
 */
#include "platform/system/json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::platform {
namespace {

// Gives balanced brackets with nothing inside: two levels make "[[]]".
std::string nested(std::size_t levels, char open = '[', char close = ']') {
  return std::string(levels, open) + std::string(levels, close);
}

TEST(JsonText, RefusesDocumentsNestedPastTheLimitBeforeParsing) {
  struct Case {
    std::string name;
    std::string text;
    bool refused;
  };
  // The 600 braces pass the limit of 512 although just one is closed. In the string case the
  // escaped quote does not end the string, so the bracket after it is still text and the real
  // depth is 1.
  const std::vector<Case> cases = {
      {"at the limit", nested(kMaxJsonDepth), false},
      {"one past the limit", nested(kMaxJsonDepth + 1), true},
      {"a project file of 100,000 levels", "{\"deep\":" + nested(100'000) + "}", true},
      // Cut short: refused for its depth, before the parser could report it broken.
      {"unclosed brackets", std::string(100'000, '['), true},
      {"objects count like arrays", std::string(600, '{') + "}", true},
      {"brackets inside strings do not count", "[\"" + std::string(100'000, '[') + "\\\"[\"]", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parse_json_text(c.text);
    if (c.refused) {
      ASSERT_FALSE(parsed);
      EXPECT_EQ(parsed.error().kind, JsonTextError::Kind::too_deep);
      // The number is written out here while the cases use kMaxJsonDepth, so a new limit needs
      // this text changed as well.
      EXPECT_EQ(parsed.error().message, "nested deeper than 512 levels");
    } else {
      EXPECT_TRUE(parsed) << parsed.error().message;
    }
  }
}

TEST(JsonText, ReadsLoneSurrogateEscapesAsReplacementCharacters) {
  struct Case {
    std::string name;
    std::string text;
    std::string want;
  };
  // U+FFFD, the replacement character, as UTF-8.
  const std::string r = "\xEF\xBF\xBD";
  // A high half pairs only with a low half directly after it. In the case of two high halves the
  // first is replaced, and the second joins the low half to form the emoji.
  const std::vector<Case> cases = {
      // '😀😀'.slice(0, 3) as JSON.stringify writes it.
      {"emoji cut after its high half", R"(["\ud83d\ude00\ud83d"])", "😀" + r},
      {"lone low half", R"(["a\uDE00b"])", "a" + r + "b"},
      {"high half before a plain escape", R"(["\ud83d\u0041"])", r + "A"},
      {"two high halves", R"(["\ud83d\ud83d\ude00"])", r + "😀"},
      {"escaped backslash before u is no escape", R"(["\\ud83d"])", "\\ud83d"},
      {"keys are mended too", R"({"\ud800":1})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto parsed = parse_json_text(c.text);
    ASSERT_TRUE(parsed) << parsed.error().message;
    // The object case has its mended key checked, so its want stays empty and unused.
    if (parsed->is_object())
      EXPECT_TRUE(parsed->contains(r));
    else
      EXPECT_EQ(parsed->at(0), c.want);
  }
}

TEST(JsonText, ReportsOtherFaultsAsInvalid) {
  // The raw byte FF makes the text invalid, whereas a lone surrogate written as an escape is
  // mended.
  for (const std::string text : {"", "{", "[1,]", "\"\\u12\"", "{\"a\":\"\xFF\"}"}) {
    SCOPED_TRACE(text);
    const auto parsed = parse_json_text(text);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.error().kind, JsonTextError::Kind::invalid);
    EXPECT_FALSE(parsed.error().message.empty());
  }
}

}  // namespace
}  // namespace korvel::platform
