/*
 * Tests how a raw-frame command is turned from headers and a binary body into a frame request, and
 * how the bridge answers it. The lower tests cover the parsing of number and float headers. The
 * middle ones build requests with small helpers, break one property at a time and compare the
 * exact error text, which also fixes the order of the checks. The bridge tests install a frame
 * handler and follow a request through decoding, the handler and the packed reply or failure
 * message.
 */
#include "app/bridge/frame_request.h"

#include "app/bridge/command_bridge.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace korvel::app {
namespace {

using platform::Bytes;
using platform::CommandAnswer;
using platform::CommandFailure;
using platform::CommandRequest;

// Leaves the payload unset, which is enough for the header readers; the frame tests add a body
// themselves.
CommandRequest with_headers(std::map<std::string, std::string> headers) {
  CommandRequest request;
  request.name = "run_effect_plugin_frame";
  request.headers = std::move(headers);
  return request;
}

TEST(FrameHeaderTest, ReadsNumberHeaders) {
  struct Case {
    std::string value;
    std::optional<std::uint32_t> want;
  };
  // Surrounding spaces and tabs and a single plus sign are accepted. 4294967295 is the largest
  // 32-bit value; one more must be refused, not wrapped to 0.
  for (const Case& c : std::vector<Case>{{"640", 640},
                                         {"+640", 640},
                                         {" 640 ", 640},
                                         {"\t0007\t", 7},
                                         {"4294967295", 4294967295u},
                                         {"-640", std::nullopt},
                                         {"6.4e2", std::nullopt},
                                         {"4294967296", std::nullopt},
                                         {"99999999999999999999999", std::nullopt},
                                         {"", std::nullopt},
                                         {"   ", std::nullopt},
                                         {"+", std::nullopt},
                                         {"++1", std::nullopt},
                                         {"6 4", std::nullopt}}) {
    SCOPED_TRACE("[" + c.value + "]");
    auto got = number_header(with_headers({{"x-width", c.value}}), "x-width");
    if (c.want) {
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(*got, *c.want);
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error(), "標頭 x-width 不是數字");
    }
  }
  // Missing, or holding a byte outside tab and visible ASCII: the header counts as missing.
  for (auto headers : std::vector<std::map<std::string, std::string>>{
           {}, {{"x-width", "64\n"}}, {{"x-width", "6\x7f"}}, {{"x-width", "\xe4\xb8\xad"}}}) {
    auto got = number_header(with_headers(headers), "x-width");
    ASSERT_FALSE(got);
    // This message says the header is missing, while the one above says it is not a number, so an
    // unreadable byte and a bad digit are told apart.
    EXPECT_EQ(got.error(), "缺少標頭 x-width");
  }
  // Names are matched without regard to case; an empty text header is accepted.
  EXPECT_EQ(text_header(with_headers({{"X-Params", ""}}), "x-params").value_or("missing"), "");
}

TEST(FrameHeaderTest, ReadsFloatTexts) {
  struct Case {
    std::string text;
    std::optional<double> want;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Values too large or too small for a double become infinity or 0 instead of being refused. The
  // long texts show why the exponent alone cannot decide: 400 zeros after the point and then a 1
  // is 1e-401, which gives 0, and -1 with 400 zeros and e-10 is -1e390, which gives minus
  // infinity.
  for (const Case& c : std::vector<Case>{{"1.5", 1.5},
                                         {"-2", -2},
                                         {"+3e2", 300},
                                         {".5", 0.5},
                                         {"5.", 5},
                                         {"1E-2", 0.01},
                                         {"inf", inf},
                                         {"-Infinity", -inf},
                                         {"1e999", inf},
                                         {"1e-999", 0},
                                         // Past a double's range, the digits decide as much as the exponent.
                                         {"0." + std::string(400, '0') + "1", 0},
                                         {"-1" + std::string(400, '0') + "e-10", -inf},
                                         {"abc", std::nullopt},
                                         {"", std::nullopt},
                                         {".", std::nullopt},
                                         {"1e", std::nullopt},
                                         {" 1", std::nullopt},
                                         {"0x10", std::nullopt}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_float_text(c.text), c.want);
  }
  // NaN is unequal to itself, so it cannot go through the equality check in the table above.
  auto nan = parse_float_text("NaN");
  ASSERT_TRUE(nan);
  EXPECT_TRUE(std::isnan(*nan));
}

// A raw-frame request for `run_effect_plugin_frame` with the given sizes; frame i is filled
// with the byte i + 1.
CommandRequest plugin_frames(std::uint32_t width, std::uint32_t height, std::uint32_t frames, std::uint32_t index,
                             std::optional<std::size_t> body_size = std::nullopt) {
  // The params are percent-encoded here and decode to {"radius":2}, which the round trip expects
  // to see.
  CommandRequest request = with_headers({{"x-plugin-id", "com.example.blur"},
                                         {"x-width", std::to_string(width)},
                                         {"x-height", std::to_string(height)},
                                         {"x-frames", std::to_string(frames)},
                                         {"x-frame-index", std::to_string(index)},
                                         {"x-params", "%7B%22radius%22%3A2%7D"}});
  const std::size_t frame_bytes = std::size_t{width} * height * 4;
  // An explicit body size allows a wrong length, and 0 allows huge dimensions to be tested without
  // allocating their pixels.
  Bytes body(body_size.value_or(frame_bytes * frames));
  // For 16 × 16 a frame is 1024 bytes, so bytes 0 to 1023 hold 1 and byte 1024 starts the second
  // frame with 2. Width and height must not be 0 when the body has bytes, as this divides by the
  // frame size.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i / frame_bytes + 1);
  request.payload = std::move(body);
  return request;
}

TEST(FrameRequestTest, RoundTripsFiveHdFramesThroughAFrameHandler) {
  CommandBridge bridge(nullptr, nullptr);
  ASSERT_TRUE(bridge.set_frame_handler(
      "run_effect_plugin_frame",
      [](const CommandCall& call, const FrameRequest& frame) -> std::expected<FrameResult, std::string> {
        EXPECT_EQ(call.name(), "run_effect_plugin_frame");
        EXPECT_EQ(frame.effect_id, "com.example.blur");
        EXPECT_EQ(frame.params, R"({"radius":2})");
        // Index 3 picks the fourth frame, whose bytes are all 4; the check at the end relies on
        // that.
        auto chosen = frame.frame(frame.frame_index);
        return FrameResult{"blurred 中", Bytes(chosen.begin(), chosen.end())};
      }));
  CommandAnswer answer = bridge.answer(plugin_frames(1920, 1080, 5, 3));
  // The failure message is evaluated only when the assertion fails, so reading the other
  // alternative does not throw on success.
  ASSERT_TRUE(std::holds_alternative<Bytes>(answer)) << std::get<CommandFailure>(answer).message;
  const Bytes& reply = std::get<Bytes>(answer);
  const std::string info = "blurred 中";
  const std::size_t frame_bytes = 1920u * 1080u * 4u;
  // The reply is a 4-byte length, the info text and then the pixels. The info is 11 bytes in
  // UTF-8, 8 for "blurred " and 3 for the last character, so the total is 4 + 11 + 8294400 =
  // 8294415.
  ASSERT_EQ(reply.size(), 4 + info.size() + frame_bytes);
  // The length is little-endian and counts bytes, not characters: 11, 0, 0, 0.
  EXPECT_EQ(reply[0] | reply[1] << 8 | reply[2] << 16 | reply[3] << 24, static_cast<int>(info.size()));
  EXPECT_EQ(std::string(reply.begin() + 4, reply.begin() + 4 + info.size()), info);
  EXPECT_TRUE(std::all_of(reply.begin() + 4 + info.size(), reply.end(), [](std::uint8_t b) { return b == 4; }));
}

TEST(FrameRequestTest, RefusesBadPluginFrameRequestsInCheckOrder) {
  struct Case {
    std::string name;
    CommandRequest request;
    std::string want;
  };
  // One 1920 × 1080 frame is 8294400 bytes, so the five-frame case below expects 41472000 and
  // sends 41471999.
  const std::size_t hd = 1920u * 1080u * 4u;
  // Each of these requests is valid except for the one part changed after it is built, so the
  // expected message can come from that part alone.
  CommandRequest no_plugin = plugin_frames(16, 16, 1, 0);
  no_plugin.headers.erase("x-plugin-id");
  CommandRequest no_params = plugin_frames(16, 16, 1, 0);
  no_params.headers.erase("x-params");
  CommandRequest json_body = plugin_frames(16, 16, 1, 0);
  json_body.payload = nlohmann::json::object();
  CommandRequest bad_width = plugin_frames(16, 16, 1, 0);
  bad_width.headers["x-width"] = "-640";
  std::vector<Case> cases;
  cases.push_back({"plugin id missing", std::move(no_plugin), "缺少標頭 x-plugin-id"});
  cases.push_back({"width not a number", std::move(bad_width), "標頭 x-width 不是數字"});
  cases.push_back({"params missing", std::move(no_params), "缺少標頭 x-params"});
  // The empty body has the wrong length as well, so getting the size message shows that dimensions
  // are checked before length.
  cases.push_back({"width 15", plugin_frames(15, 16, 1, 0, 0), "畫面尺寸或張數不合理"});
  cases.push_back({"height 16385", plugin_frames(16, 16385, 1, 0, 0), "畫面尺寸或張數不合理"});
  // Zero frames need zero bytes, which is what the body holds, so a length check alone would let
  // this through.
  cases.push_back({"no frames", plugin_frames(16, 16, 0, 0), "畫面尺寸或張數不合理"});
  // The body holds all six frames, 6144 bytes, so it is the frame count that is refused; five are
  // accepted.
  cases.push_back({"six frames", plugin_frames(16, 16, 6, 0), "畫面尺寸或張數不合理"});
  // 16384 × 16384 × 4 frames would be 4 GiB: refused by size before the (empty) body is used.
  cases.push_back({"4 GiB of frames", plugin_frames(16384, 16384, 4, 0, 0), "畫面尺寸或張數不合理"});
  cases.push_back({"JSON instead of frames", std::move(json_body), "效果外掛需要二進位畫面資料"});
  cases.push_back({"one byte short", plugin_frames(1920, 1080, 5, 0, hd * 5 - 1),
                   fmt::format("畫面資料長度不符：收到 {} 預期 {}", hd * 5 - 1, hd * 5)});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = decode_effect_plugin_frame_request(c.request);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), c.want);
  }
  // The frame index is the source frame number, passed on whatever its value.
  auto far_index = decode_effect_plugin_frame_request(plugin_frames(16, 16, 2, 4'000'000'000U));
  ASSERT_TRUE(far_index) << far_index.error();
  // The decoder does not bound the index by the frame count: two frames arrive here with index
  // 4000000000. The round trip can use its index as a position because 3 is below its five frames.
  EXPECT_EQ(far_index->frame_index, 4'000'000'000U);
  // The largest single frame still passes the size checks.
  auto largest = decode_effect_plugin_frame_request(plugin_frames(16384, 16384, 1, 0, 0));
  // The request must still fail, but on length: 16384 × 16384 × 4 is 1073741824 bytes and the body
  // is empty. Reaching that message proves the dimensions were accepted, so the refusal of four
  // such frames above comes from their total size.
  ASSERT_FALSE(largest);
  EXPECT_EQ(largest.error(), "畫面資料長度不符：收到 0 預期 1073741824");
}

// Builds a valid 16 × 16 request with a matching 1024-byte body. Unlike the plugin request it
// carries no frame count or frame index.
CommandRequest native_frame(std::map<std::string, std::string> extra, std::size_t body_size = 16 * 16 * 4) {
  CommandRequest request;
  request.name = "run_native_effect_frame";
  request.headers = {{"x-effect-id", "glow"}, {"x-width", "16"}, {"x-height", "16"}, {"x-params", "%7B%7D"}};
  // Assignment by key replaces a default of the same name, which is how a test swaps in a bad
  // x-width.
  for (auto& [name, value] : extra) request.headers[name] = value;
  request.payload = Bytes(body_size, 9);
  return request;
}

TEST(FrameRequestTest, ReadsNativeEffectFramesWithTimeDefaultingToZero) {
  struct Case {
    std::map<std::string, std::string> headers;
    double want_time;
  };
  // An absent or unreadable x-time falls back to 0 and does not refuse the request, unlike the
  // size headers.
  for (const Case& c :
       std::vector<Case>{{{}, 0}, {{{"x-time", "abc"}}, 0}, {{{"x-time", "2.5"}}, 2.5}, {{{"x-time", "-1e1"}}, -10}}) {
    auto frame = decode_native_effect_frame_request(native_frame(c.headers));
    ASSERT_TRUE(frame) << frame.error();
    EXPECT_EQ(frame->time, c.want_time);
    EXPECT_EQ(frame->params, "{}");
    // No header gives a count here, so the decoder itself must set one frame.
    EXPECT_EQ(frame->frames, 1u);
  }
  struct Bad {
    CommandRequest request;
    std::string want;
  };
  CommandRequest json_body = native_frame({});
  json_body.payload = nlohmann::json::object();
  std::vector<Bad> bad;
  bad.push_back({native_frame({{"x-width", "16385"}}), "畫面尺寸不合理"});
  bad.push_back({std::move(json_body), "畫面效果外掛需要二進位畫面資料"});
  // One byte too many is refused just as one too few is: the length must match exactly.
  bad.push_back({native_frame({}, 16 * 16 * 4 + 1), "畫面資料長度不符：收到 1025 預期 1024"});
  for (const Bad& b : bad) {
    auto got = decode_native_effect_frame_request(b.request);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), b.want);
  }
}

TEST(FrameRequestTest, FrameWorkFailuresAnswerThroughTheBridge) {
  CommandBridge bridge(nullptr, nullptr);
  // Returns the failure text by value, since the answer it points into ends with the call. Any
  // other answer gives a marker, so the comparison fails readably.
  auto message = [&](const CommandRequest& request) {
    CommandAnswer answer = bridge.answer(request);
    auto* failure = std::get_if<CommandFailure>(&answer);
    return failure ? failure->message : std::string("<not a failure>");
  };
  // Must run before the handler is installed below: a valid request for a command without one is
  // answered with a message that it is not provided yet.
  EXPECT_EQ(message(native_frame({})), "指令 run_native_effect_frame 尚未提供");
  // The handler behaves differently on each call, so the three expectations after it must stay in
  // this order.
  int calls = 0;
  ASSERT_TRUE(
      bridge.set_frame_handler("run_native_effect_frame",
                               [&](const CommandCall&, const FrameRequest&) -> std::expected<FrameResult, std::string> {
                                 switch (calls++) {
                                   case 0:
                                     throw std::runtime_error("shader crashed");
                                   case 1:
                                     return FrameResult{"", Bytes(10)};
                                   default:
                                     return std::unexpected(std::string("效果不存在：glow"));
                                 }
                               }));
  // The exception does not leave the bridge: its text comes back as a failure behind a prefix
  // saying that the plugin's work was interrupted.
  EXPECT_EQ(message(native_frame({})), "外掛工作中斷：shader crashed");
  // The handler's result is measured too: 10 bytes do not fill a 16 × 16 frame of 1024, so the
  // same length message as for a bad request comes back.
  EXPECT_EQ(message(native_frame({})), "畫面資料長度不符：收到 10 預期 1024");
  // An error the handler returns itself reaches the caller unchanged, without the prefix added to
  // exceptions.
  EXPECT_EQ(message(native_frame({})), "效果不存在：glow");
  // Header checks come first, even without a handler.
  EXPECT_EQ(message(native_frame({{"x-width", "15"}})), "畫面尺寸不合理");
}

}  // namespace
}  // namespace korvel::app
