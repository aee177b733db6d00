/*
 * Learns what a media file holds by running ffprobe or ffmpeg as a child process and reading its
 * text output. Each probe looks up the tool, refuses an unsuitable path, runs the command and
 * hands the output to a separate reader that starts no process. The readers treat absent or
 * malformed values as null, zero or a default, so most gaps in a reply do not fail a probe. A last
 * check on the metadata turns an excessive frame rate or a zero picture size into an error.
 * Nothing is remembered between calls.
 */
#include "project/media_probe.h"

#include "platform/system/process.h"
#include "platform/system/regular_file.h"
#include "platform/system/text.h"
#include "project/media_tools.h"
#include "project/project_paths.h"

#include <fmt/format.h>
#include <glib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace korvel::project {
namespace fs = std::filesystem;
namespace {

using Json = nlohmann::json;

// A file with one of these endings is an image whatever streams it has. "gif" is not among them,
// so a GIF is classed by its streams and becomes a video when ffprobe reports a video stream.
constexpr std::array<std::string_view, 8> kImageExtensions = {"png",  "jpg", "jpeg", "webp",
                                                              "heic", "tif", "tiff", "bmp"};
constexpr double kImageSeconds = 5;
// The highest frame rate a movie may claim; a file that says more cannot be placed on a timeline.
constexpr double kMaxFrameRate = 1000;

// A JSON non-negative integer, or a text of decimal digits with at most one leading "+".
std::optional<std::uint64_t> read_unsigned(const Json& value) {
  // Tested first because values above the signed 64-bit maximum fit only the unsigned type; the
  // signed branch below then has to refuse negatives.
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    const auto signed_value = value.get<std::int64_t>();
    if (signed_value >= 0) return static_cast<std::uint64_t>(signed_value);
    return std::nullopt;
  }
  if (!value.is_string()) return std::nullopt;
  std::string_view text = value.get_ref<const std::string&>();
  // `from_chars` does not take a leading "+", so one is removed here. The digit test then refuses
  // "++5", "-5", "1.5" and a lone "+".
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::uint64_t parsed = 0;
  // Digits alone can still overflow: 18446744073709551616 is one above the maximum and gives
  // nothing.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return parsed;
}

// Null stands for a missing key and for a value that is no object, so lookups can be chained
// without checks between them. The pointer refers into `object` and is valid only while that lives
// unchanged.
const Json* member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::optional<std::string> text_member(const Json& object, std::string_view key) {
  const Json* value = member(object, key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// Reads both forms because ffprobe writes some numbers as text, such as a `sample_rate` of
// "48000".
Json unsigned_or_null(const Json& stream, std::string_view key) {
  const Json* value = member(stream, key);
  if (!value) return nullptr;
  if (auto parsed = read_unsigned(*value)) return *parsed;
  return nullptr;
}

Json text_or_null(const Json& stream, std::string_view key) {
  if (auto text = text_member(stream, key)) return *text;
  return nullptr;
}

// A JSON number, or a text holding a finite decimal float; nothing otherwise.
std::optional<double> read_seconds(const Json* value) {
  if (!value) return std::nullopt;
  if (value->is_number()) return value->get<double>();
  if (!value->is_string()) return std::nullopt;
  auto parsed = platform::parse_decimal(value->get_ref<const std::string&>());
  if (parsed && !std::isfinite(*parsed)) return std::nullopt;
  return parsed;
}

// max(round(fps × seconds), 1), rounding half away from zero, within the range of the type.
std::uint64_t frames_at(double fps, double seconds) {
  // 29.97 fps over 10 seconds is 299.7 and gives 300 frames; 0.01 seconds at 30 fps rounds to 0
  // and is raised to 1. The negated test below also catches NaN, which fails each comparison.
  const double frames = std::round(fps * seconds);
  if (!(frames >= 1)) return 1;
  // The literal rounds to 2^64 as a double, the first value that no longer fits; casting it would
  // be undefined.
  if (frames >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(frames);
}

// The first tag among the capture-time keys whose text is not blank, taken as it is.
std::optional<std::string> capture_time_in(const Json* tags) {
  if (!tags || !tags->is_object()) return std::nullopt;
  // The order is the priority: a blank or non-text value passes the turn to the next key.
  for (const std::string_view key : {"com.apple.quicktime.creationdate", "creation_time", "date"}) {
    if (auto text = text_member(*tags, key); text && !is_blank(*text)) return text;
  }
  return std::nullopt;
}

// "a/b" with both parts decimal floats, b not 0 and a / b above 0.
std::optional<double> parse_rate(const std::string& text) {
  // "30000/1001" gives about 29.97. "0/0" gives nothing because of its zero denominator, and so
  // does "25", which has no slash.
  const auto slash = text.find('/');
  if (slash == std::string::npos) return std::nullopt;
  const auto numerator = platform::parse_decimal(std::string_view(text).substr(0, slash));
  const auto denominator = platform::parse_decimal(std::string_view(text).substr(slash + 1));
  if (!numerator || !denominator || *denominator == 0) return std::nullopt;
  const double rate = *numerator / *denominator;
  if (!(rate > 0) || !std::isfinite(rate)) return std::nullopt;
  return rate;
}

std::string trimmed_text(const std::string& bytes) { return std::string(platform::trim(platform::utf8_lossy(bytes))); }

// Splits text into lines without their line ends (a trailing carriage return is dropped).
template <typename Visit>
void for_each_line(std::string_view text, Visit&& visit) {
  std::size_t start = 0;
  // The bound is inclusive, so "a\n" visits "a" and then an empty line, and empty text visits one
  // empty line. Visitors must tolerate these.
  while (start <= text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    visit(line);
    start = end + 1;
  }
}

}  // namespace

// Nothing means the file may be probed. The callers ask before running a tool, so a refused path
// never reaches the command.
std::optional<std::string> media_file_refusal(const fs::path& path) {
  auto file = platform::check_regular_file(path, std::numeric_limits<std::uintmax_t>::max());
  if (file) return std::nullopt;
  return fmt::format("{}：{}", file.error(), path_to_string(path));
}

// `extension()` includes the dot, which is cut off: "Clip.MP4" gives "mp4". A name such as ".mp4"
// has no extension and gives an empty text.
std::string lower_extension(const fs::path& path) {
  const std::string extension = path.extension().string();
  return platform::ascii_lower(std::string_view(extension).substr(extension.empty() ? 0 : 1));
}

// The "file:" prefix makes the tools take the rest as a local path, so a name containing a colon
// is not read as a protocol and one starting with "-" is not read as an option.
std::string ffmpeg_file_argument(const fs::path& path) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(path, ec);
  return "file:" + (ec ? path : absolute).string();
}

Json audio_stream_info(const Json& stream) {
  Json info = Json::object();
  const Json* index = member(stream, "index");
  info["index"] = index ? read_unsigned(*index).value_or(0) : 0;
  info["codecName"] = text_or_null(stream, "codec_name");
  info["sampleRate"] = unsigned_or_null(stream, "sample_rate");
  info["channels"] = unsigned_or_null(stream, "channels");
  info["channelLayout"] = text_or_null(stream, "channel_layout");
  info["bitRate"] = unsigned_or_null(stream, "bit_rate");
  return info;
}

ProbeMetadata probe_metadata_from_ffprobe(const fs::path& path, const Json& reply, double project_fps) {
  static const Json kNoStreams = Json::array();
  static const Json kNoFormat = nullptr;
  const Json* streams_member = member(reply, "streams");
  const Json& streams = streams_member && streams_member->is_array() ? *streams_member : kNoStreams;
  const Json* format_member = member(reply, "format");
  const Json& format = format_member ? *format_member : kNoFormat;

  ProbeMetadata metadata;
  metadata.duration_seconds = read_seconds(member(format, "duration")).value_or(0);
  metadata.container_format_name = text_member(format, "format_name");

  const Json* video = nullptr;
  // The first video stream describes the picture, while the audio streams are kept in reply order.
  // Their first entry is therefore the stream that "0:a:0" selects when levels are measured.
  for (const auto& stream : streams) {
    const auto type = text_member(stream, "codec_type");
    if (type == "video" && !video) video = &stream;
    if (type == "audio") metadata.audio_streams.push_back(audio_stream_info(stream));
  }

  metadata.capture_time = capture_time_in(member(format, "tags"));
  if (!metadata.capture_time && video) metadata.capture_time = capture_time_in(member(*video, "tags"));

  const std::string extension = lower_extension(path);
  const bool image_extension =
      std::find(kImageExtensions.begin(), kImageExtensions.end(), extension) != kImageExtensions.end();
  // The extension is asked before the streams because ffprobe reports a still picture as a video
  // stream; without this a PNG would become a video. A file with neither kind of stream falls to
  // "image" as well.
  if (image_extension) {
    metadata.kind = "image";
  } else if (video) {
    metadata.kind = "video";
  } else if (!metadata.audio_streams.empty()) {
    metadata.kind = "audio";
  } else {
    metadata.kind = "image";
  }

  if (video) {
    // The video stream's own length replaces the container's, which can differ when the audio runs
    // longer. For an image both are overwritten below.
    if (auto seconds = read_seconds(member(*video, "duration"))) metadata.duration_seconds = *seconds;
  }

  if (metadata.kind == "image") {
    metadata.duration_seconds = kImageSeconds;
    metadata.duration_frames = frames_at(project_fps, kImageSeconds);
  } else {
    // An unknown length stays at 0 frames; `frames_at` would raise it to 1.
    metadata.duration_frames = metadata.duration_seconds > 0 ? frames_at(project_fps, metadata.duration_seconds) : 0;
  }

  // The file's own rate is reported only for video and does not affect the frame count, which is
  // in project frames: 10 seconds of a 60 fps clip in a 30 fps project is 300 frames.
  // `r_frame_rate` is read when the average is absent, not when it is unreadable; the project rate
  // then remains.
  metadata.frame_rate = project_fps;
  if (metadata.kind != "image" && video) {
    const Json* rate = member(*video, "avg_frame_rate");
    if (!rate) rate = member(*video, "r_frame_rate");
    if (rate && rate->is_string()) {
      if (auto parsed = parse_rate(rate->get_ref<const std::string&>())) metadata.frame_rate = *parsed;
    }
  }

  if (video) {
    if (const Json* width = member(*video, "width")) metadata.width = read_unsigned(*width);
    if (const Json* height = member(*video, "height")) metadata.height = read_unsigned(*height);
    metadata.video_codec_name = text_member(*video, "codec_name");
    metadata.color_transfer = text_member(*video, "color_transfer");
  }
  return metadata;
}

std::expected<ProbeMetadata, std::string> usable_probe_metadata(ProbeMetadata metadata,
                                                                std::string_view ffprobe_errors) {
  if (metadata.kind == "video" && metadata.frame_rate > kMaxFrameRate) {
    return std::unexpected(
        fmt::format("素材的影格率不合理：{} fps（最多 {} fps）", metadata.frame_rate, kMaxFrameRate));
  }
  // An empty optional does not equal 0, so audio without a size passes and only a stated zero is
  // refused. ffprobe can exit successfully in that case, so its error output is preferred as the
  // reason.
  if (metadata.width == 0u || metadata.height == 0u) {
    std::string reason(platform::trim(platform::utf8_lossy(ffprobe_errors)));
    if (reason.empty())
      reason = fmt::format("ffprobe 回報 {} × {}", metadata.width.value_or(0), metadata.height.value_or(0));
    return std::unexpected("讀不出素材的畫面大小：" + reason);
  }
  return metadata;
}

std::expected<ProbeMetadata, std::string> probe_media(const fs::path& path, double project_fps) {
  auto spec = media_tools::command(media_tools::MediaTool::ffprobe);
  if (!spec) return std::unexpected(spec.error());
  if (auto refusal = media_file_refusal(path)) return std::unexpected("ffprobe 無法分析素材：" + *refusal);
  // "-v error" limits the log to errors, which lets stderr serve as the reason in a failure
  // message.
  spec->args = {"-v", "error", "-print_format", "json", "-show_format", "-show_streams", ffmpeg_file_argument(path)};
  auto result = platform::run_process(*spec);
  if (!result) return std::unexpected(fmt::format("無法啟動 ffprobe 分析素材：{}", result.error()));
  if (!result->succeeded())
    return std::unexpected(fmt::format("ffprobe 無法分析素材：{}", trimmed_text(result->stderr_text)));
  Json reply;
  try {
    // Invalid bytes are replaced first, because the parser rejects text that is not UTF-8 and one
    // odd tag would lose the whole reply.
    reply = Json::parse(platform::utf8_lossy(result->stdout_text));
  } catch (const Json::exception& error) {
    return std::unexpected(fmt::format("failed to parse ffprobe output: {}", error.what()));
  }
  return usable_probe_metadata(probe_metadata_from_ffprobe(path, reply, project_fps), result->stderr_text);
}

// 0 dB gives 1, -20 dB gives 0.1, and +3 dB is capped at 1. Silence, printed as "-inf", gives 0;
// text that is not a number gives nothing.
std::optional<double> parse_db_to_linear(std::string_view text) {
  text = platform::trim(text);
  if (platform::ascii_lower(text.substr(0, 4)) == "-inf") return 0.0;
  const auto end = text.find_first_of(" \t\r\n\f\v");
  const auto decibels = platform::parse_decimal(text.substr(0, end));
  if (!decibels || std::isnan(*decibels)) return std::nullopt;
  return std::min(std::pow(10.0, *decibels / 20.0), 1.0);
}

Json audio_channel_stats_from_astats(std::string_view astats_output, const Json* stream) {
  std::uint64_t channels = 1;
  // The count is held to 1 or 2: six channels are reported as 2 with the levels of the first two,
  // and a missing or zero count as 1.
  if (const Json* count = stream ? member(*stream, "channels") : nullptr) {
    if (auto parsed = read_unsigned(*count); parsed && *parsed > 0) channels = std::min<std::uint64_t>(*parsed, 2);
  }
  std::array<std::optional<double>, 2> peak;
  std::array<std::optional<double>, 2> rms;
  std::optional<std::uint64_t> channel;
  // The first readable level of a channel wins. astats prints an overall section after the
  // channels with the same labels, and `channel` still holds the last channel then, so overwriting
  // would replace that channel's levels. Lines before the first channel heading are ignored.
  auto keep_first = [&](std::array<std::optional<double>, 2>& levels, std::string_view rest) {
    if (!channel || *channel < 1 || *channel > 2) return;
    auto& slot = levels[*channel - 1];
    if (slot) return;
    slot = parse_db_to_linear(rest);
  };
  for_each_line(astats_output, [&](std::string_view line) {
    constexpr std::string_view kChannel = "Channel:";
    constexpr std::string_view kPeak = "Peak level dB:";
    constexpr std::string_view kRms = "RMS level dB:";
    if (const auto at = line.find(kChannel); at != std::string_view::npos) {
      std::string_view rest = line.substr(at + kChannel.size());
      rest = rest.substr(0, rest.find(kChannel));
      channel = read_unsigned(Json(std::string(platform::trim(rest))));
    } else if (const auto peak_at = line.find(kPeak); peak_at != std::string_view::npos) {
      keep_first(peak, line.substr(peak_at + kPeak.size()));
    } else if (const auto rms_at = line.find(kRms); rms_at != std::string_view::npos) {
      keep_first(rms, line.substr(rms_at + kRms.size()));
    }
  });
  auto level = [](const std::optional<double>& value) -> Json { return value ? Json(*value) : Json(nullptr); };
  // With one channel the right side repeats the left.
  const std::size_t right = channels == 1 ? 0 : 1;
  return Json{{"channels", channels},
              {"leftPeak", level(peak[0])},
              {"rightPeak", level(peak[right])},
              {"leftRms", level(rms[0])},
              {"rightRms", level(rms[right])}};
}

std::expected<Json, std::string> probe_audio_channel_stats(const fs::path& path, const Json* stream) {
  auto spec = media_tools::command(media_tools::MediaTool::ffmpeg);
  if (!spec) return std::unexpected(spec.error());
  if (auto refusal = media_file_refusal(path)) return std::unexpected("failed to run ffmpeg astats: " + *refusal);
  // Decodes at most 12 seconds of the first audio stream and discards the samples; the log with
  // the levels is the wanted result.
  spec->args = {"-hide_banner", "-nostdin", "-i",  ffmpeg_file_argument(path),  "-map", "0:a:0", "-vn", "-sn", "-dn",
                "-t",           "12",       "-af", "astats=metadata=1:reset=0", "-f",   "null",  "-"};
  auto result = platform::run_process(*spec);
  if (!result) return std::unexpected(fmt::format("failed to run ffmpeg astats: {}", result.error()));
  // ffmpeg logs to stderr, but both outputs are searched. The exit status is not consulted: levels
  // that were printed are used, and absent ones become null.
  const std::string text = platform::utf8_lossy(result->stdout_text) + "\n" + platform::utf8_lossy(result->stderr_text);
  return audio_channel_stats_from_astats(text, stream);
}

// Expects lines like "frame,I" and "format,10.0". Five such frames over 10 seconds enclose four
// gaps, so the answer is 10 / 4 = 2.5 seconds.
double keyframe_interval_from_csv(std::string_view csv) {
  std::uint64_t keyframes = 0;
  double duration = 0;
  for_each_line(csv, [&](std::string_view line) {
    const auto comma = line.find(',');
    if (comma == std::string_view::npos) return;
    const std::string_view first = line.substr(0, comma);
    std::string_view second = line.substr(comma + 1);
    second = second.substr(0, second.find(','));
    if (first == "frame" && platform::trim(second) == "I") ++keyframes;
    if (first == "format") {
      auto parsed = platform::parse_decimal(platform::trim(second));
      duration = parsed && std::isfinite(*parsed) ? *parsed : 0;
    }
  });
  // One keyframe encloses no gap and would divide by zero, so 0 stands for an unknown interval.
  if (keyframes < 2 || !(duration > 0)) return 0;
  return duration / static_cast<double>(keyframes - 1);
}

std::expected<double, std::string> probe_keyframe_interval(const fs::path& path) {
  auto spec = media_tools::command(media_tools::MediaTool::ffprobe);
  if (!spec) return std::unexpected(spec.error());
  if (auto refusal = media_file_refusal(path)) return std::unexpected("ffprobe 偵測 keyframe 失敗：" + *refusal);
  // Skipping non-key frames spares decoding the rest of the video. The entries asked for, frame
  // type and container duration, are the two that the CSV reader looks for.
  spec->args = {"-v",
                "error",
                "-skip_frame",
                "nokey",
                "-select_streams",
                "v:0",
                "-show_entries",
                "frame=pict_type:format=duration",
                "-of",
                "csv",
                ffmpeg_file_argument(path)};
  auto result = platform::run_process(*spec);
  if (!result) return std::unexpected(fmt::format("無法啟動 ffprobe 偵測 keyframe：{}", result.error()));
  if (!result->succeeded()) {
    return std::unexpected(fmt::format("ffprobe 偵測 keyframe 失敗：{}", trimmed_text(result->stderr_text)));
  }
  return keyframe_interval_from_csv(result->stdout_text);
}

}  // namespace korvel::project
