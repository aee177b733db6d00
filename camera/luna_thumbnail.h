#pragma once

#include "camera/luna_camera.h"
#include "camera/luna_states.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

// Card thumbnails: one 480-pixel-wide JPEG per medium, decoded by FFmpeg at 0.10 s and kept in
// the cache folder under a key of the medium's identity. Jobs run one at a time under
// `LunaThumbnailState`. Blocking; worker-pool threads.
namespace korvel::camera {

struct LunaThumbnailResult {
  std::string path;
  bool reused = false;
};
[[nodiscard]] nlohmann::json to_json(const LunaThumbnailResult& result);

// 16 lowercase hexadecimal digits: SipHash-1-3 (zero key) of the text's bytes and one 0xFF byte.
[[nodiscard]] std::string thumbnail_key(std::string_view key_text);

// "<cache>/luna-thumbnails" (not created here).
[[nodiscard]] std::filesystem::path thumbnail_directory();

// An FFmpeg run that reports no progress for this long is stopped.
inline constexpr std::chrono::seconds kThumbnailStallLimit{20};

// Where the thumbnails go and how long a decode may stall; tests pass their own.
struct ThumbnailSettings {
  std::filesystem::path cache_dir = thumbnail_directory();
  std::chrono::milliseconds stall_limit = kThumbnailStallLimit;
};

// Whether a source (a path or URL) names a photo by its extension: it is read at its only frame.
[[nodiscard]] bool is_still_picture(std::string_view source);

// Runs FFmpeg on the input into "<key>.partial.jpg" and moves it to the final path. A video is
// read from 0.10 s on, a photo at its one frame.
[[nodiscard]] std::expected<void, std::string> render_thumbnail(const std::string& input,
                                                                const std::filesystem::path& final_path,
                                                                std::chrono::milliseconds stall_limit,
                                                                bool still_picture = false);

// The camera case (through a preview child that lives for the one decode) and the disk case.
[[nodiscard]] std::expected<LunaThumbnailResult, std::string> create_thumbnail(LunaThumbnailState& state,
                                                                               const BridgeLocation& location,
                                                                               const std::string& host,
                                                                               const std::string& source_url,
                                                                               const ThumbnailSettings& settings = {});
[[nodiscard]] std::expected<LunaThumbnailResult, std::string> create_usb_thumbnail(
    LunaThumbnailState& state, const std::string& source_path, const ThumbnailSettings& settings = {});

}  // namespace korvel::camera
