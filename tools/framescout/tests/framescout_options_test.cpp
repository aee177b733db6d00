/*
 * Checks how a command line becomes run settings, without starting the program. Most cases go
 * through read(), which puts a program path in front and calls read_settings; the tables then
 * compare either the error text or each field of the settings. The last test calls parse_number
 * directly to pin down which texts count as numbers, which the option tables rely on.
 */
#include "tools/framescout/framescout_options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace korvel::framescout {
namespace {

// Takes the arguments by value so that it can put the program's own path in front, as main does;
// the cases then list only the options.
std::expected<RunSettings, std::string> read(std::vector<std::string_view> args) {
  args.insert(args.begin(), "/usr/bin/framescout");
  return read_settings(args);
}

TEST(FramescoutOptions, RefusedCommandLines) {
  struct Case {
    const char* name;
    std::vector<std::string_view> args;
    const char* want;
  };
  // The input is checked before the duration, so a line with both wrong reports only the input. A
  // duration that is missing, malformed, not a number or not above 0 gets one and the same
  // message.
  const std::vector<Case> cases = {
      {"nothing", {}, "需要 --input"},
      {"input last", {"--duration", "3", "--input"}, "需要 --input"},
      {"input checked first", {"--duration", "0", "--start", "x"}, "需要 --input"},
      {"duration absent", {"--input", "a.mp4"}, "--duration 必須大於 0"},
      {"duration zero", {"--input", "a.mp4", "--duration", "0"}, "--duration 必須大於 0"},
      {"duration negative", {"--input", "a.mp4", "--duration", "-3"}, "--duration 必須大於 0"},
      {"duration word", {"--input", "a.mp4", "--duration", "abc"}, "--duration 必須大於 0"},
      {"duration not a number", {"--input", "a.mp4", "--duration", "nan"}, "--duration 必須大於 0"},
      {"duration leading space", {"--input", "a.mp4", "--duration", " 4"}, "--duration 必須大於 0"},
      {"duration trailing text", {"--input", "a.mp4", "--duration", "4s"}, "--duration 必須大於 0"},
      {"duration empty", {"--input", "a.mp4", "--duration", ""}, "--duration 必須大於 0"},
      {"duration last", {"--input", "a.mp4", "--duration"}, "--duration 必須大於 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto settings = read(c.args);
    // Stops before error() is read, which is valid only when there is no value.
    ASSERT_FALSE(settings);
    EXPECT_EQ(settings.error(), c.want);
  }
}

TEST(FramescoutOptions, ValuesDefaultsAndLimits) {
  struct Case {
    const char* name;
    std::vector<std::string_view> args;
    RunSettings want;
  };
  // The wanted fields are input, start, duration, rate, cuts and threshold, in that order. A rate
  // that parses is held to 1..15 (0 and nan give 1, 60 and inf give 15), but a word falls back to
  // the default 5. Options are found wherever they stand, even in the place of another's value: in
  // "--start --duration 4" the start is no number and becomes 0, while the duration is still 4.
  const std::vector<Case> cases = {
      {"defaults", {"--input", "a.mp4", "--duration", "2"}, {"a.mp4", 0, 2, 5, false, 10}},
      {"all given",
       {"--cuts", "--fps", "7.5", "--cut-threshold", "-1", "--start", "1.25", "--input", "/v/b.mov", "--duration", "8"},
       {"/v/b.mov", 1.25, 8, 7.5, true, -1}},
      {"fps zero", {"--input", "a", "--duration", "1", "--fps", "0"}, {"a", 0, 1, 1, false, 10}},
      {"fps sixty", {"--input", "a", "--duration", "1", "--fps", "60"}, {"a", 0, 1, 15, false, 10}},
      {"fps word", {"--input", "a", "--duration", "1", "--fps", "many"}, {"a", 0, 1, 5, false, 10}},
      {"fps not a number", {"--input", "a", "--duration", "1", "--fps", "nan"}, {"a", 0, 1, 1, false, 10}},
      {"fps infinite", {"--input", "a", "--duration", "1", "--fps", "inf"}, {"a", 0, 1, 15, false, 10}},
      {"start negative", {"--input", "a", "--duration", "1", "--start", "-2"}, {"a", 0, 1, 5, false, 10}},
      {"start word", {"--input", "a", "--duration", "1", "--start", "soon"}, {"a", 0, 1, 5, false, 10}},
      {"start not a number", {"--input", "a", "--duration", "1", "--start", "NaN"}, {"a", 0, 1, 5, false, 10}},
      {"start takes the next option", {"--input", "a", "--start", "--duration", "4"}, {"a", 0, 4, 5, false, 10}},
      {"cuts taken as a value too", {"--input", "a", "--duration", "1", "--fps", "--cuts"}, {"a", 0, 1, 5, true, 10}},
      {"first occurrence wins",
       {"--input", "a", "--duration", "1", "--fps", "3", "--fps", "9"},
       {"a", 0, 1, 3, false, 10}},
      {"hexadecimal and exponent",
       {"--input", "a", "--duration", "0x10", "--start", "5e-1"},
       {"a", 0.5, 16, 5, false, 10}},
      {"threshold word", {"--input", "a", "--duration", "1", "--cut-threshold", "high"}, {"a", 0, 1, 5, false, 10}},
      {"input may look like an option", {"--input", "--cuts", "--duration", "2"}, {"--cuts", 0, 2, 5, true, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = read(c.args);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(got->input, c.want.input);
    EXPECT_EQ(got->start_seconds, c.want.start_seconds);
    EXPECT_EQ(got->duration_seconds, c.want.duration_seconds);
    EXPECT_EQ(got->sample_fps, c.want.sample_fps);
    EXPECT_EQ(got->detect_cuts, c.want.detect_cuts);
    EXPECT_EQ(got->cut_threshold, c.want.cut_threshold);
  }
}

TEST(FramescoutOptions, NumbersAreWholeTextsInThePosixForm) {
  struct Case {
    std::string_view text;
    std::optional<double> want;
  };
  // The whole text must be a number, so a space at either end refuses it. The row with a zero byte
  // inside gives its length, 3, because a string_view made from the pointer alone would end at
  // that byte and read as a valid "1".
  const std::vector<Case> cases = {
      {"12.5", 12.5},
      {"-0.25", -0.25},
      {"+3", 3.0},
      {"1e3", 1000.0},
      {"0x1p4", 16.0},
      {"-inf", -INFINITY},
      {"Infinity", INFINITY},
      {".5", 0.5},
      {"", std::nullopt},
      {" 1", std::nullopt},
      {"\t1", std::nullopt},
      {"1 ", std::nullopt},
      {"1,5", std::nullopt},
      {"one", std::nullopt},
      {std::string_view("1\0"
                        "2",
                        3),
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    // Two empty optionals compare equal, so this one check covers both accepted and refused texts.
    EXPECT_EQ(parse_number(c.text), c.want);
  }
  // Not in the table because nan is unequal to itself and the comparison there would fail.
  const auto nan = parse_number("nan");
  ASSERT_TRUE(nan);
  EXPECT_TRUE(std::isnan(*nan));
}

}  // namespace
}  // namespace korvel::framescout
