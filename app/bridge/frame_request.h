#pragma once

#include "platform/shell/command_registry.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvel::platform {
class CommandCall;
}

namespace korvel::app {

using CommandCall = platform::CommandCall;

// The largest frame payload a raw-frame call may carry, all frames together (one 16384 × 16384
// RGBA frame, or five 8K frames). Larger requests are refused before the body is used.
inline constexpr std::uint64_t kMaxFramePayloadBytes = std::uint64_t{1} << 30;

// A raw-frame request after its headers and sizes were checked: `frames` frames of width ×
// height RGBA (or BGRA) pixels, one after another, in `pixels`. Points into the request body.
struct FrameRequest {
  std::string command;    // "run_effect_plugin_frame" or "run_native_effect_frame"
  std::string effect_id;  // "x-plugin-id" or "x-effect-id"
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t frames = 1;
  std::uint32_t frame_index = 0;  // the source frame number of the first frame, any value
  double time = 0;                // "x-time" (native effects)
  std::string params;             // "x-params", percent-decoded
  std::span<const std::uint8_t> pixels;

  [[nodiscard]] std::uint64_t frame_bytes() const noexcept { return std::uint64_t{width} * height * 4; }
  [[nodiscard]] std::span<const std::uint8_t> frame(std::uint32_t index) const noexcept {
    return pixels.subspan(static_cast<std::size_t>(index * frame_bytes()), static_cast<std::size_t>(frame_bytes()));
  }
};

// What the frame work hands back: a remark (empty for native effects) and one processed frame of
// width × height × 4 bytes in the request's byte order.
struct FrameResult {
  std::string info;
  platform::Bytes frame;
  // The whole reply already laid out (info length, info, frame), as a plug-in exchange reads it;
  // when set, `info` and `frame` are unused and the reply is answered without another copy.
  platform::Bytes reply;
};

// The frame work behind a raw-frame command; runs on the blocking pool. A thrown exception is
// answered "外掛工作中斷：<description>".
using FrameHandler = std::function<std::expected<FrameResult, std::string>(const CommandCall&, const FrameRequest&)>;

// Header readers. A text header is looked up ignoring letter case and holds only tab and visible
// ASCII, else "缺少標頭 <name>"; a number header is a text header with surrounding white space
// removed, an optional "+" and decimal digits up to 4294967295, else "標頭 <name> 不是數字".
[[nodiscard]] std::expected<std::string, std::string> text_header(const platform::CommandRequest& request,
                                                                  std::string_view name);
[[nodiscard]] std::expected<std::uint32_t, std::string> number_header(const platform::CommandRequest& request,
                                                                      std::string_view name);
// A decimal floating-point text (optional sign, digits with optional point and exponent, or
// inf / infinity / nan in any letter case); nullopt for anything else.
[[nodiscard]] std::optional<double> parse_float_text(std::string_view text);

// The header and size checks of the two raw-frame commands, which need no body: what the shell
// runs before it reads a frame body, so an absurd request is refused without reading it.
[[nodiscard]] std::expected<FrameRequest, std::string> check_effect_plugin_frame_headers(
    const platform::CommandRequest& request);
[[nodiscard]] std::expected<FrameRequest, std::string> check_native_effect_frame_headers(
    const platform::CommandRequest& request);

// The checks of the two raw-frame commands, in their order; the first failure is the answer.
[[nodiscard]] std::expected<FrameRequest, std::string> decode_effect_plugin_frame_request(
    const platform::CommandRequest& request);
[[nodiscard]] std::expected<FrameRequest, std::string> decode_native_effect_frame_request(
    const platform::CommandRequest& request);

// The `PluginFrameReply` layout: info length (u32 little-endian), info bytes, the frame.
[[nodiscard]] platform::Bytes plugin_frame_reply(std::string_view info, std::span<const std::uint8_t> frame);

}  // namespace korvel::app
