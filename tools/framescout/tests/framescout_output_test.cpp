/*
 * Checks the text of the output lines: exact bytes for each kind of record, numbers that survive a
 * round trip, and refusal of values that JSON cannot hold. encode_line is tested on its own for
 * the text, and emit through a temporary file for what really reaches the stream.
 */
#include "tools/framescout/framescout_output.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <limits>

namespace korvel::framescout {
namespace {

TEST(FramescoutOutput, LinesAreCompactWithFixedKeyOrder) {
  struct Case {
    const char* name;
    Record record;
    const char* want;
  };
  // Floats are widened to double before printing, so 29.97f shows as 29.969999313354492, while
  // whole values print without a fraction. Boxes may reach outside the picture, as x -0.01 with w
  // 1.02 does, and are written as they are.
  const std::vector<Case> cases = {
      {"info of a phone clip", InfoLine{1080, 1920, 29.97f},
       R"({"type":"info","width":1080,"height":1920,"nominalFps":29.969999313354492})"},
      {"whole rate", InfoLine{640, 360, 30.0f}, R"({"type":"info","width":640,"height":360,"nominalFps":30})"},
      {"empty sample", SampleLine{0, {}, {}, {}}, R"({"type":"sample","t":0,"people":[],"faces":[],"salient":[]})"},
      {"sample with boxes",
       SampleLine{0.2, {{0.25, 0.5, 0.125, 0.375, 0.9f}}, {}, {{-0.01, 0.1, 1.02, 0.3, 1.0f}, {0, 0, 1, 1, 0.5f}}},
       R"({"type":"sample","t":0.2,"people":[{"x":0.25,"y":0.5,"w":0.125,"h":0.375,"c":0.8999999761581421}],)"
       R"("faces":[],"salient":[{"x":-0.01,"y":0.1,"w":1.02,"h":0.3,"c":1},{"x":0,"y":0,"w":1,"h":1,"c":0.5}]})"},
      {"cut", CutLine{1.0, 100.0}, R"({"type":"cut","t":1,"score":100})"},
      {"cut with a fraction", CutLine{0.0333333, 38.039}, R"({"type":"cut","t":0.0333333,"score":38.039})"},
      {"done", DoneLine{10}, R"({"type":"done","samples":10})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto line = encode_line(c.record);
    ASSERT_TRUE(line);
    EXPECT_EQ(*line, c.want);
  }
}

TEST(FramescoutOutput, NumbersReadBackExactly) {
  // 0.1 + 0.2 needs 17 digits to read back the same, and 5e-324 is the smallest double above 0.
  for (double t : {1e-7, 123456789.125, 0.1 + 0.2, 5e-324, 1e300}) {
    SCOPED_TRACE(t);
    const auto line = encode_line(SampleLine{t, {}, {}, {}});
    ASSERT_TRUE(line);
    const auto parsed = nlohmann::json::parse(*line);
    EXPECT_EQ(parsed.at("t").get<double>(), t);
  }
}

TEST(FramescoutOutput, RecordsWithNumbersThatAreNotFiniteAreSkipped) {
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  constexpr double inf = std::numeric_limits<double>::infinity();
  const std::vector<Record> refused = {
      InfoLine{10, 10, std::numeric_limits<float>::quiet_NaN()},
      SampleLine{inf, {}, {}, {}},
      SampleLine{1, {}, {{0, 0, 1, 1, std::numeric_limits<float>::quiet_NaN()}}, {}},
      SampleLine{1, {}, {}, {{0, nan, 1, 1, 1}}},
      CutLine{1, nan},
  };
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  for (const Record& record : refused) {
    EXPECT_FALSE(encode_line(record));
    EXPECT_FALSE(emit(out, record));
  }
  // A good record after the refused ones shows that the stream is still usable.
  EXPECT_TRUE(emit(out, DoneLine{2}));
  // Needed between writing and reading on the same stream; it also goes back to the start.
  std::rewind(out);
  char text[128] = {};
  const size_t read = std::fread(text, 1, sizeof text - 1, out);
  std::fclose(out);
  // This one line is all the file holds, so the refused records left not even part of a line. The
  // line feed comes from emit, not from encode_line.
  EXPECT_EQ(std::string(text, read), "{\"type\":\"done\",\"samples\":2}\n");
}

}  // namespace
}  // namespace korvel::framescout
