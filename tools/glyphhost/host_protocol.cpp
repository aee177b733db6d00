/*
 * Turns input bytes into requests and reply values into output lines, leaving the reading and
 * writing to its callers. Bytes go through LineReader::push, which keeps an unfinished line
 * between calls, and each finished line through parse_request. The field readers then take what
 * they need from the object, with a default for a missing or mistyped field.
 */
#include "tools/glyphhost/host_protocol.h"

#include <algorithm>

namespace korvel::glyphhost {

std::vector<std::string> LineReader::push(std::string_view bytes) {
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const auto feed = bytes.find('\n');
    const auto piece = bytes.substr(0, feed);
    if (!skipping_) {
      // Checked before appending, so pending_ never grows past the limit. With a limit of 4, "ab"
      // is held and a following "cde" makes 5, so the line is dropped.
      if (pending_.size() + piece.size() > limit_) {
        pending_.clear();
        skipping_ = true;
      } else {
        pending_.append(piece);
      }
    }
    if (feed == std::string_view::npos) break;
    if (!skipping_ && !pending_.empty()) lines.push_back(std::move(pending_));
    // A moved-from string has no promised content, so it is cleared before the next line.
    pending_.clear();
    skipping_ = false;
    bytes.remove_prefix(feed + 1);
  }
  return lines;
}

std::optional<nlohmann::json> parse_request(std::string_view line) {
  auto value = nlohmann::json::parse(line, nullptr, false);
  if (value.is_discarded() || !value.is_object()) return std::nullopt;
  return value;
}

namespace {

int side_of(const nlohmann::json& request, const char* key, int fallback) {
  const auto found = request.find(key);
  if (found == request.end() || !found->is_number_integer()) return fallback;
  const auto value = found->get<long long>();
  // Clamped before narrowing to int: 100000 gives 8192, and 0 or -5 gives 1.
  return static_cast<int>(std::clamp<long long>(value, 1, max_frame_side));
}

}  // namespace

FrameRequest frame_request(const nlohmann::json& request) {
  FrameRequest frame;
  frame.width = side_of(request, "width", 1920);
  frame.height = side_of(request, "height", 1080);
  if (const auto path = request.find("outputPath"); path != request.end() && path->is_string())
    frame.output_path = path->get<std::string>();
  frame.raw = raw_of(request);
  return frame;
}

std::string raw_of(const nlohmann::json& request) {
  const auto raw = request.find("raw");
  return raw != request.end() && raw->is_string() ? raw->get<std::string>() : "{}";
}

std::string type_of(const nlohmann::json& request) {
  const auto type = request.find("type");
  return type != request.end() && type->is_string() ? type->get<std::string>() : "";
}

std::string reply_line(const nlohmann::json& reply) {
  try {
    return reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict) + "\n";
  } catch (const nlohmann::json::exception&) {
    return "";
  }
}

}  // namespace korvel::glyphhost
