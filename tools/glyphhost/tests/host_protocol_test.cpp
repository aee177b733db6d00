/*
 * Checks the text side of the host without a window or a page: bytes are cut into lines, lines
 * become requests, requests become frame settings and replies become lines again.
 */
#include "tools/glyphhost/host_protocol.h"

#include <gtest/gtest.h>

namespace korvel::glyphhost {
namespace {

TEST(LineReader, SplitsLinesAcrossReadsAndDropsEmptyAndOverlongOnes) {
  LineReader reader(16);
  EXPECT_TRUE(reader.push("{\"a\":").empty());
  // The blank line yields nothing, and the last "{" has no line feed yet, so it waits in the
  // reader for the next push.
  EXPECT_EQ(reader.push("1}\n\n{\"b\":2}\n{"), (std::vector<std::string>{"{\"a\":1}", "{\"b\":2}"}));
  // A line over the limit is thrown away up to its line feed; the next line is read again.
  EXPECT_TRUE(reader.push("\"x\":\"0123456789abcdef\"").empty());
  // The waiting "{" and the 22 characters pushed after it make 23, over the limit of 16, so only
  // the line after the line feed comes out.
  EXPECT_EQ(reader.push("}\n{}\n"), (std::vector<std::string>{"{}"}));
}

TEST(ParseRequest, KeepsObjectsOnly) {
  struct Case {
    const char* line;
    bool kept;
  };
  for (const auto& c :
       {Case{"{\"type\":\"quit\"}", true}, Case{"not json", false}, Case{"[1,2]", false}, Case{"\"text\"", false}}) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(parse_request(c.line).has_value(), c.kept);
  }
}

TEST(FrameRequest, ReadsSizesAsWholeNumbersWithinLimits) {
  struct Case {
    const char* name;
    nlohmann::json request;
    int width;
    int height;
  };
  for (const auto& c :
       {Case{"missing", {}, 1920, 1080}, Case{"zero and negative", {{"width", 0}, {"height", -5}}, 1, 1},
        Case{"not whole", {{"width", 10.5}, {"height", "7"}}, 1920, 1080},
        Case{"huge", {{"width", 100000}, {"height", 4000000000LL}}, max_frame_side, max_frame_side}}) {
    SCOPED_TRACE(c.name);
    const auto frame = frame_request(c.request);
    EXPECT_EQ(frame.width, c.width);
    EXPECT_EQ(frame.height, c.height);
  }
  EXPECT_FALSE(frame_request({{"outputPath", 3}}).output_path);
  EXPECT_EQ(frame_request({{"raw", 3}}).raw, "{}");
  EXPECT_EQ(type_of({{"type", 1}}), "");
}

TEST(ReplyLine, WritesCompactJsonOrNothing) {
  EXPECT_EQ(reply_line({{"id", 7}, {"ok", true}}), "{\"id\":7,\"ok\":true}\n");
  // The byte 0xff is not valid UTF-8 and cannot be written as JSON, so the reply becomes an empty
  // string.
  EXPECT_EQ(reply_line({{"error", std::string("\xff")}}), "");
}

}  // namespace
}  // namespace korvel::glyphhost
