#pragma once

#include "project/project_paths.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Narration recorded in the editor page becomes an asset: the page's compressed recording is stored
// in the project's media/voiceovers folder, converted with FFmpeg into a 48 kHz mono 24-bit WAV file
// with a loudness-normalised AAC preview beside it, probed and given a thumbnail card. The document
// is not changed; the page adds the asset and places the clip. Nothing is kept between calls.
namespace korvel::project {

// The largest recording accepted: 512 MiB.
inline constexpr std::uint64_t kMaxVoiceoverBytes = std::uint64_t{512} << 20;

// Why a recording of `size` bytes is refused ("voiceover recording is empty", "voiceover recording
// is larger than 512 MB"); nothing when it is accepted. Checked before the recording is read.
[[nodiscard]] std::optional<std::string> voiceover_size_refusal(std::uint64_t size);

// The stored upload's extension for the recorder's MIME type: "m4a" (mp4), "ogg", else "webm".
[[nodiscard]] std::string voiceover_upload_extension(std::string_view mime_type);

// A path as the command log writes it: in double quotes, with backslash, double quote and control
// characters escaped by a backslash (\n, \r, \t, else \xHH).
[[nodiscard]] std::string quoted_log_path(std::string_view path);

struct VoiceoverRecording {
  std::span<const std::uint8_t> data;
  std::string mime_type;
  std::string input_device_id;
  std::optional<std::string> input_device_label;
};

// Stores and converts the recording into the project of `document` and answers {asset,
// projectRootPath, mediaFolderPath, cacheFolderPath, outputPath, commandLogPath}, or one message.
// Runs both FFmpeg conversions, the probe and the level statistics on the caller's thread.
[[nodiscard]] std::expected<nlohmann::json, std::string> save_voiceover_recording(const ProjectFolders& folders,
                                                                                  const nlohmann::json& document,
                                                                                  const VoiceoverRecording& recording);

}  // namespace korvel::project
