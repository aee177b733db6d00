#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::glyphhost {

// The longest request line kept (a project travels whole in one line); longer lines are dropped
// like lines that are not JSON, so a runaway writer cannot make the host hold unbounded input.
inline constexpr std::size_t max_line_bytes = 256u * 1024u * 1024u;
// The largest frame side drawn; larger requests are drawn at this size.
inline constexpr int max_frame_side = 8192;

// Splits standard-input bytes into lines ended by a line feed. Bytes of a line over the limit are
// thrown away up to its line feed. One reader per input; not shared between threads.
class LineReader {
 public:
  explicit LineReader(std::size_t limit = max_line_bytes) : limit_(limit) {}
  // The complete lines in `bytes` and the bytes held from earlier reads, in order, without their
  // line feeds; empty and over-long lines are left out.
  [[nodiscard]] std::vector<std::string> push(std::string_view bytes);

 private:
  std::string pending_;
  std::size_t limit_;
  bool skipping_ = false;
};

// A request line as a JSON object, or nothing for text that is not a JSON object.
[[nodiscard]] std::optional<nlohmann::json> parse_request(std::string_view line);

// The parts of a "frame" request the host reads.
struct FrameRequest {
  int width = 1920;
  int height = 1080;
  std::optional<std::string> output_path;
  std::string raw = "{}";
};
[[nodiscard]] FrameRequest frame_request(const nlohmann::json& request);

// `raw` of a request, "{}" when missing or not a string.
[[nodiscard]] std::string raw_of(const nlohmann::json& request);
// `type` of a request, empty when missing or not a string.
[[nodiscard]] std::string type_of(const nlohmann::json& request);

// One reply line: compact JSON and a line feed; empty when the value cannot be written.
[[nodiscard]] std::string reply_line(const nlohmann::json& reply);

}  // namespace korvel::glyphhost
