/*
 * Turns a frame command, whose arguments travel in request headers and whose pixels are the body,
 * into a FrameRequest, and packs the binary answer. Each decode function first runs its matching
 * header check, which reads the headers through text_header and number_header and refuses bad
 * sizes without touching the body. Only then does it compare the body's length with the size those
 * headers imply and fill in the pixels. The first failure ends the work and comes back as the
 * message text, and nothing is kept between calls.
 */
#include "app/bridge/frame_request.h"

#include "platform/system/text.h"

#include <fmt/format.h>
#include <glib.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace korvel::app {
namespace {

// Both side limits are inclusive, and the lower one also refuses a zero width or height.
constexpr std::uint32_t kMinFrameSide = 16;
constexpr std::uint32_t kMaxFrameSide = 16384;
constexpr std::uint32_t kMaxFrames = 5;

// Compares directly instead of calling std::isdigit, which depends on the locale and is undefined
// for negative char values.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string size_message() { return "畫面尺寸或張數不合理"; }

std::string length_message(std::uint64_t received, std::uint64_t expected) {
  return fmt::format("畫面資料長度不符：收到 {} 預期 {}", received, expected);
}

bool side_in_range(std::uint32_t side) { return side >= kMinFrameSide && side <= kMaxFrameSide; }

}  // namespace

// Accepts only tab and printable ASCII (32 to 126). A value with any other byte gets the same
// answer as an absent header, so text outside that range has to arrive percent-encoded, as
// x-params does.
std::expected<std::string, std::string> text_header(const platform::CommandRequest& request, std::string_view name) {
  std::optional<std::string> found = request.header(name);
  auto missing = [&] { return std::unexpected(fmt::format("缺少標頭 {}", name)); };
  if (!found) return missing();
  for (char c : *found) {
    auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 32 || byte > 126)) return missing();
  }
  return *found;
}

// Takes decimal digits with surrounding blanks and one leading plus: " +42 " gives 42, while "-1",
// "+" and "4.0" are refused.
std::expected<std::uint32_t, std::string> number_header(const platform::CommandRequest& request,
                                                        std::string_view name) {
  auto text = text_header(request, name);
  if (!text) return std::unexpected(text.error());
  std::string_view value = platform::trim_ascii(*text);
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  auto not_a_number = [&] { return std::unexpected(fmt::format("標頭 {} 不是數字", name)); };
  if (value.empty()) return not_a_number();
  std::uint64_t number = 0;
  for (char c : value) {
    if (!is_digit(c)) return not_a_number();
    number = number * 10 + static_cast<std::uint64_t>(c - '0');
    // Checking after every digit keeps the running value within 32 bits before the next
    // multiplication, so the 64-bit sum cannot wrap however long the text is. "4294967295" passes;
    // "4294967296" fails on its last digit.
    if (number > std::numeric_limits<std::uint32_t>::max()) return not_a_number();
  }
  return static_cast<std::uint32_t>(number);
}

// Reads the whole text or answers nullopt; blanks are not trimmed. The result can be infinite or
// NaN, since those words are accepted in any case.
std::optional<double> parse_float_text(std::string_view text) {
  std::string_view rest = text;
  bool negative = false;
  // The sign is taken off here and applied at the end because std::from_chars refuses a leading
  // plus. A second sign, as in "+-1", then fails the digit scan.
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  const double sign = negative ? -1.0 : 1.0;
  if (platform::ascii_equals_ignoring_case(rest, "inf") || platform::ascii_equals_ignoring_case(rest, "infinity"))
    return sign * std::numeric_limits<double>::infinity();
  // copysign is used because multiplying a NaN by -1 does not reliably set its sign.
  if (platform::ascii_equals_ignoring_case(rest, "nan"))
    return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);

  // digits [. digits] | . digits, then an optional exponent.
  std::size_t i = 0, integer_digits = 0, fraction_digits = 0;
  while (i < rest.size() && is_digit(rest[i])) ++i, ++integer_digits;
  if (i < rest.size() && rest[i] == '.') {
    ++i;
    while (i < rest.size() && is_digit(rest[i])) ++i, ++fraction_digits;
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, "." and "e3" do not.
  if (integer_digits + fraction_digits == 0) return std::nullopt;
  if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
    ++i;
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) ++i;
    std::size_t exponent_digits = 0;
    while (i < rest.size() && is_digit(rest[i])) ++i, ++exponent_digits;
    if (exponent_digits == 0) return std::nullopt;
  }
  if (i != rest.size()) return std::nullopt;

  double value = 0;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
  // from_chars leaves `value` untouched on this error, so it would still be 0 even for "1e999".
  if (error == std::errc::result_out_of_range) {
    // Too large or too small for a double. Whether it is infinity or zero depends on the digits
    // as well as the exponent ("0.000…1" is tiny, "1000…e-10" huge); GLib's C-locale reader
    // answers the nearest value for the already checked text.
    value = g_ascii_strtod(std::string(rest).c_str(), nullptr);
  } else if (error != std::errc() || end != rest.data() + rest.size()) {
    return std::nullopt;
  }
  return sign * value;
}

std::expected<FrameRequest, std::string> check_effect_plugin_frame_headers(const platform::CommandRequest& request) {
  FrameRequest frame;
  frame.command = request.name;
  auto plugin = text_header(request, "x-plugin-id");
  if (!plugin) return std::unexpected(plugin.error());
  frame.effect_id = std::move(*plugin);
  // The headers are read in this order, so with several bad ones the message names the first.
  for (auto [name, target] : {std::pair{"x-width", &frame.width}, std::pair{"x-height", &frame.height},
                              std::pair{"x-frames", &frame.frames}, std::pair{"x-frame-index", &frame.frame_index}}) {
    auto number = number_header(request, name);
    if (!number) return std::unexpected(number.error());
    *target = *number;
  }
  auto params = text_header(request, "x-params");
  if (!params) return std::unexpected(params.error());
  frame.params = platform::percent_decode_lossy(*params);

  // All sizes in 64 bits, and the total capped, before the body is looked at.
  if (!side_in_range(frame.width) || !side_in_range(frame.height) || frame.frames < 1 || frame.frames > kMaxFrames ||
      frame.frame_bytes() * frame.frames > kMaxFramePayloadBytes)
    return std::unexpected(size_message());
  return frame;
}

std::expected<FrameRequest, std::string> decode_effect_plugin_frame_request(const platform::CommandRequest& request) {
  auto frame = check_effect_plugin_frame_headers(request);
  if (!frame) return frame;
  const platform::Bytes* body = request.bytes();
  if (!body) return std::unexpected(std::string("效果外掛需要二進位畫面資料"));
  // The body holds all frames together, so three frames need exactly three times frame_bytes();
  // shorter and longer bodies are both refused.
  const std::uint64_t expected = frame->frame_bytes() * frame->frames;
  if (body->size() != expected) return std::unexpected(length_message(body->size(), expected));
  frame->pixels = *body;
  return frame;
}

std::expected<FrameRequest, std::string> check_native_effect_frame_headers(const platform::CommandRequest& request) {
  FrameRequest frame;
  frame.command = request.name;
  auto effect = text_header(request, "x-effect-id");
  if (!effect) return std::unexpected(effect.error());
  frame.effect_id = std::move(*effect);
  for (auto [name, target] : {std::pair{"x-width", &frame.width}, std::pair{"x-height", &frame.height}}) {
    auto number = number_header(request, name);
    if (!number) return std::unexpected(number.error());
    *target = *number;
  }
  // The time is optional: an absent, unreadable or malformed x-time becomes 0 instead of failing
  // the request.
  if (auto time = text_header(request, "x-time")) frame.time = parse_float_text(*time).value_or(0.0);
  auto params = text_header(request, "x-params");
  if (!params) return std::unexpected(params.error());
  frame.params = platform::percent_decode_lossy(*params);

  if (!side_in_range(frame.width) || !side_in_range(frame.height))
    return std::unexpected(std::string("畫面尺寸不合理"));
  return frame;
}

std::expected<FrameRequest, std::string> decode_native_effect_frame_request(const platform::CommandRequest& request) {
  auto frame = check_native_effect_frame_headers(request);
  if (!frame) return frame;
  const platform::Bytes* body = request.bytes();
  if (!body) return std::unexpected(std::string("畫面效果外掛需要二進位畫面資料"));
  // This command carries a single frame, so no frame count enters the expected length.
  if (body->size() != frame->frame_bytes()) return std::unexpected(length_message(body->size(), frame->frame_bytes()));
  frame->pixels = *body;
  return frame;
}

// Lays out a four-byte length of `info`, then `info`, then the frame. The frame's own length is
// not stored, so a reader takes everything after `info` as pixels. `info` must be shorter than 4
// GiB to fit the length field.
platform::Bytes plugin_frame_reply(std::string_view info, std::span<const std::uint8_t> frame) {
  platform::Bytes reply;
  reply.reserve(4 + info.size() + frame.size());
  const auto length = static_cast<std::uint32_t>(info.size());
  // Writes the lowest byte first whatever the machine's byte order: a length of 300 becomes 44, 1,
  // 0, 0.
  for (int shift = 0; shift < 32; shift += 8) reply.push_back(static_cast<std::uint8_t>(length >> shift));
  reply.insert(reply.end(), info.begin(), info.end());
  reply.insert(reply.end(), frame.begin(), frame.end());
  return reply;
}

}  // namespace korvel::app
