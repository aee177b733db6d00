#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// What the core knows about a media file, read with the FFmpeg tools (`ffprobe`, `ffmpeg`'s astats
// filter) run as child processes. Nothing is kept between calls and nothing is written; each call
// runs one child on the caller's thread, so any number may run at once.
namespace korvel::project {

// One `probe_media` result.
struct ProbeMetadata {
  std::optional<std::uint64_t> width;                      // pixels
  std::optional<std::uint64_t> height;                     // pixels
  std::string kind;                                        // "video", "audio" or "image"
  nlohmann::json audio_streams = nlohmann::json::array();  // `audio_stream_info` of each audio stream
  std::optional<std::string> container_format_name;
  std::optional<std::string> video_codec_name;
  std::optional<std::string> capture_time;  // exactly as the file's tags hold it
  std::optional<std::string> color_transfer;
  double duration_seconds = 0;
  std::uint64_t duration_frames = 0;  // whole frames at the project frame rate given to the probe
  double frame_rate = 0;              // frames per second
};

// Runs `ffprobe -show_format -show_streams` on the file and reduces its answer. Fails with the tool
// locator's message, "無法啟動 ffprobe 分析素材：…", "ffprobe 無法分析素材：<stderr>" (also for a
// path that is not a regular file, which no FFmpeg tool is ever run on), "failed to parse ffprobe
// output: …", or the refusals of `usable_probe_metadata`.
[[nodiscard]] std::expected<ProbeMetadata, std::string> probe_media(const std::filesystem::path& path,
                                                                    double project_fps);

// The reduction of `probe_media` alone, from ffprobe's JSON answer (tests feed it directly).
[[nodiscard]] ProbeMetadata probe_metadata_from_ffprobe(const std::filesystem::path& path, const nlohmann::json& reply,
                                                        double project_fps);

// The reduced answer when a timeline can use it. Refuses a movie that claims more than 1000 frames a
// second ("素材的影格率不合理：<rate> fps（最多 1000 fps）") and a picture whose size ffprobe answers
// as 0 (it does so for a picture too large to decode): "讀不出素材的畫面大小：" and ffprobe's error
// output, or "ffprobe 回報 W × H" when it gave none.
[[nodiscard]] std::expected<ProbeMetadata, std::string> usable_probe_metadata(ProbeMetadata metadata,
                                                                              std::string_view ffprobe_errors);

// The small object an asset keeps for one ffprobe audio stream: index, codecName, sampleRate,
// channels, channelLayout, bitRate. Never fails.
[[nodiscard]] nlohmann::json audio_stream_info(const nlohmann::json& stream);

// Peak and RMS levels of the first one or two channels over the first 12 seconds of the first audio
// stream: {channels, leftPeak, rightPeak, leftRms, rightRms}. Fails with the tool locator's message or
// "failed to run ffmpeg astats: …".
[[nodiscard]] nlohmann::json audio_channel_stats_from_astats(std::string_view astats_output,
                                                             const nlohmann::json* stream);
[[nodiscard]] std::expected<nlohmann::json, std::string> probe_audio_channel_stats(const std::filesystem::path& path,
                                                                                   const nlohmann::json* stream);

// A level in dB ("-6.02", "-inf") as a linear level 0..1; nothing when the text holds no number.
[[nodiscard]] std::optional<double> parse_db_to_linear(std::string_view text);

// The average distance in seconds between the keyframes of the first video stream (0 with fewer
// than two keyframes). Fails with the tool locator's message, "無法啟動 ffprobe 偵測 keyframe：…" or
// "ffprobe 偵測 keyframe 失敗：<stderr>".
[[nodiscard]] double keyframe_interval_from_csv(std::string_view csv);
[[nodiscard]] std::expected<double, std::string> probe_keyframe_interval(const std::filesystem::path& path);

// Why no FFmpeg tool may be run on the path, when it is not an existing regular file: a named pipe
// would keep the tool waiting for a writer for ever, a device would never end. "<reason>：<path>",
// the reason as `platform::check_regular_file` words it ("not a regular file (a named pipe)").
[[nodiscard]] std::optional<std::string> media_file_refusal(const std::filesystem::path& path);

// The path's extension without its dot, ASCII letters in lower case ("" when it has none).
[[nodiscard]] std::string lower_extension(const std::filesystem::path& path);

// The argument that names a local file to the FFmpeg tools: "file:" and the absolute path, so a name
// that starts with "-" or looks like a protocol ("http:", "concat:") is only ever read as a file.
[[nodiscard]] std::string ffmpeg_file_argument(const std::filesystem::path& path);

}  // namespace korvel::project
