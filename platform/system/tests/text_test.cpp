/*
 * Checks the text helpers at their edges: UTF-8 repair and validation, percent decoding, decimal
 * parsing, truncation, ASCII case and trimming. The tests are tables of inputs and wanted results,
 * with the case named in the failure trace. Several helpers come in a lenient and a strict form,
 * and the tables show where the two part: the lenient one mends or keeps bad input, the strict one
 * refuses it.
 */
#include "platform/system/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace korvel::platform {
namespace {

// U+FFFD, the replacement character, as UTF-8.
const std::string kReplacement = "\xEF\xBF\xBD";

TEST(TextTest, Utf8LossyReplacesEachByteThatStartsNoSequence) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string want;
  };
  const std::string r = kReplacement;
  // Replacement goes byte by byte: the cut "\xE4\xB8" gives two marks, where many decoders give
  // one for the whole fragment. Literals are split after a hex escape because a following "b" or
  // "A" would be read as another hex digit. The length 3 is passed because a plain literal would
  // end at the NUL.
  const std::vector<Case> cases = {
      {"valid text unchanged", "a中😀é", "a中😀é"},
      {"NUL kept", std::string("a\0b", 3), std::string("a\0b", 3)},
      {"stray continuation",
       "a\x80"
       "b",
       "a" + r + "b"},
      {"invalid lead", "\xFF\xFE", r + r},
      {"two-byte overlong", "\xC0\xAF", r + r},
      {"three-byte overlong", "\xE0\x80\xAF", r + r + r},
      {"surrogate", "\xED\xA0\x80", r + r + r},
      {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"cut short at the end", "x\xE4\xB8", "x" + r + r},
      {"cut short before ASCII",
       "\xE4\xB8"
       "A",
       r + r + "A"},
      {"highest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8_lossy(c.bytes), c.want);
  }
}

TEST(TextTest, PercentDecodesLossily) {
  struct Case {
    std::string text;
    std::string want;
  };
  // A percent sign without two hex digits stays as text: in "100%%41" the first is kept and "%41"
  // becomes "A". Bytes are decoded before the UTF-8 is repaired, so "%E4%B8%AD" forms one
  // character while "%E4%B8" ends as two marks.
  for (const Case& c : std::vector<Case>{{"%41", "A"},
                                         {"%7b%7B%7d", "{{}"},
                                         {"%zz", "%zz"},
                                         {"ab%4", "ab%4"},
                                         {"ab%", "ab%"},
                                         {"100%%41", "100%A"},
                                         {"%E4%B8%AD", "中"},
                                         {"a%FFb", "a" + kReplacement + "b"},
                                         {"%E4%B8", kReplacement + kReplacement},
                                         {"%00", std::string(1, '\0')},
                                         {"/a%20b/%E7%89%87.mp4", "/a b/片.mp4"},
                                         {"%7B%22k%22%3A1%7D", R"({"k":1})"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(percent_decode_lossy(c.text), c.want);
  }
}

TEST(TextTest, ParsesWholeDecimalTextsOnly) {
  struct Case {
    std::string text;
    std::optional<double> want;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // One leading sign is allowed, so "+3" passes and "+-1" does not. Infinity is accepted when
  // spelled out, but "1e999", which overflows a double, is refused. White space is not skipped at
  // either end.
  for (const Case& c : std::vector<Case>{{"10.01", 10.01},
                                         {"+3", 3},
                                         {"-1.5e2", -150},
                                         {".5", 0.5},
                                         {"5.", 5},
                                         {"1E3", 1000},
                                         {"inf", inf},
                                         {"-Infinity", -inf},
                                         {"+-1", std::nullopt},
                                         {"++1", std::nullopt},
                                         {"+", std::nullopt},
                                         {"", std::nullopt},
                                         {" 1", std::nullopt},
                                         {"1 ", std::nullopt},
                                         {"1e", std::nullopt},
                                         {"0x10", std::nullopt},
                                         {"1e999", std::nullopt},
                                         {"abc", std::nullopt}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_decimal(c.text), c.want);
  }
  // Kept out of the table because NaN is not equal to itself, so EXPECT_EQ could not match it.
  const auto nan = parse_decimal("nan");
  ASSERT_TRUE(nan);
  EXPECT_TRUE(std::isnan(*nan));
}

TEST(TextTest, TruncatesByCharacters) {
  struct Case {
    std::string name;
    std::string text;
    std::size_t limit;
    std::string want;
  };
  // The limit counts the characters kept, and the dots come on top: "abcd" cut at 3 gives six
  // characters. Two of the Chinese characters take six bytes, so a cut by bytes would split one.
  // The empty text gains no dots even at limit 0, since nothing was cut.
  const std::vector<Case> cases = {
      {"shorter", "片段", 3, "片段"},
      {"exactly the limit", "abc", 3, "abc"},
      {"one over", "abcd", 3, "abc..."},
      {"by characters, not bytes", "片段剪輯", 2, "片段..."},
      {"four-byte characters kept whole", "😀😀😀", 1, "😀..."},
      {"zero limit", "a", 0, "..."},
      {"empty", "", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(truncate_characters(c.text, c.limit), c.want);
  }
}

TEST(TextTest, ValidUtf8AcceptsWellFormedTextOnly) {
  struct Case {
    std::string name;
    std::string bytes;
    bool want;
  };
  // These are mostly the sequences that the lossy decoder has to repair, and here they make the
  // whole text invalid. "\xF4\x90\x80\x80" would be U+110000, one past the last code point.
  const std::vector<Case> cases = {
      {"empty", "", true},
      {"ASCII and CJK", "a中😀é", true},
      {"NUL", std::string("a\0b", 3), true},
      {"stray continuation", "a\x80", false},
      {"overlong", "\xC0\xAF", false},
      {"three-byte overlong", "\xE0\x80\xAF", false},
      {"surrogate", "\xED\xA0\x80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false},
      {"cut short", "\xE4\xB8", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.want);
  }
}

TEST(TextTest, StrictPercentDecodingRefusesMalformedEscapes) {
  struct Case {
    std::string text;
    std::optional<std::string> want;
  };
  // One bad escape refuses the whole text instead of staying in it. The decoded bytes are not
  // checked as UTF-8, so "%FF" gives the bare byte that the lossy form would replace.
  for (const Case& c : std::vector<Case>{{"%2Fhome%2fa%20b", "/home/a b"},
                                         {"plain", "plain"},
                                         {"%E4%B8%AD", "中"},
                                         {"%FF", "\xFF"},
                                         {"%zz", std::nullopt},
                                         {"ab%4", std::nullopt},
                                         {"%", std::nullopt}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(percent_decode(c.text), c.want);
  }
}

TEST(TextTest, AsciiCaseChangesOnlyAsciiLetters) {
  struct Case {
    std::string name;
    std::string a;
    std::string b;
    bool equal_ignoring_case;
  };
  // The marks "@" and "`" differ only by the bit 0x20, as do "[" and "{", just like the two cases
  // of a letter. Code that flips or ignores that bit without a range check would call them equal.
  // The second bytes of "Ä" and "ä" differ by the same bit.
  const std::vector<Case> cases = {
      {"same", "abc", "abc", true},
      {"case differs", "Content-Type", "content-TYPE", true},
      {"digits and marks stay", "mp4_1.Z", "MP4_1.z", true},
      {"letters beyond ASCII keep their case", "Ä", "ä", false},
      {"the bytes next to the letters differ", "@[`{", "`{@[", false},
      {"length differs", "abc", "abcd", false},
      {"empty", "", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ascii_equals_ignoring_case(c.a, c.b), c.equal_ignoring_case);
    // Compares the two conversions of a with each other, so it must hold even in cases where a and
    // b differ.
    EXPECT_EQ(ascii_equals_ignoring_case(ascii_lower(c.a), ascii_upper(c.a)), true);
  }
  EXPECT_EQ(ascii_upper("core.korvel_ai_basic 1.5 Ä @[`{"), "CORE.KORVEL_AI_BASIC 1.5 Ä @[`{");
}

TEST(TextTest, AsciiLowerAndTrims) {
  EXPECT_EQ(ascii_lower("Content-TYPE: MP4 Ä"), "content-type: mp4 Ä");
  struct Case {
    std::string name;
    std::string text;
    std::string want_trim;
    std::string want_trim_ascii;
  };
  const std::vector<Case> cases = {
      {"nothing to trim", "a b", "a b", "a b"},
      {"ASCII white space", " \t\r\n\v\fa b\f\v\n\r\t ", "a b", "a b"},
      {"ideographic and no-break spaces", "\u3000\u00A0a\u2028\u0085", "a", "\u3000\u00A0a\u2028\u0085"},
      {"only white space", " \u3000 ", "", "\u3000"},
      {"inner space kept", "\u3000a\u3000b\u3000", "a\u3000b", "\u3000a\u3000b\u3000"},
      {"zero-width space is not white space", "\u200Ba\u200B", "\u200Ba\u200B", "\u200Ba\u200B"},
      {"broken sequence at the end stays", "a \xE3\x80", "a \xE3\x80", "a \xE3\x80"},
      {"stray continuation at the start stays", "\x80 a", "\x80 a", "\x80 a"},
      {"empty", "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trim(c.text), c.want_trim);
    EXPECT_EQ(trim_ascii(c.text), c.want_trim_ascii);
  }
}

}  // namespace
}  // namespace korvel::platform
