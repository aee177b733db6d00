/*
 * Turns the bytes of a recorded narration into audio files in the project's folders and a JSON
 * record of the new asset. The work runs in a fixed order: size check, folders, raw upload,
 * command log, WAV conversion, preview, probe, level statistics and thumbnail, and only then the
 * JSON. Each conversion reads a file that an earlier step wrote, so the steps cannot be swapped.
 * The first step that reports an error ends the run with its message, and files already written
 * stay on disk.
 */
#include "project/voiceover_recording.h"

#include "platform/system/process.h"
#include "project/asset_thumbnails.h"
#include "project/media_import.h"
#include "project/media_probe.h"
#include "project/media_tools.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace korvel::project {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The command log text in `save_voiceover_recording` spells out 48000 itself, so a new rate has to
// be changed in both places.
constexpr int kSampleRate = 48000;

// A clock set before the epoch gives 0 instead of wrapping to a huge unsigned number.
std::uint64_t milliseconds_since_epoch() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

// Text of nothing but blanks and line ends gives an empty string. The cut keeps FFmpeg's trailing
// newline out of error messages.
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// Replaces an existing file. The stream is tested again after `close`, because buffered bytes may
// reach the disk only then, and a full disk would otherwise go unnoticed.
std::expected<void, std::string> write_file(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return std::unexpected(fmt::format("cannot open {}", path_to_string(path)));
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return std::unexpected(fmt::format("cannot write {}", path_to_string(path)));
  return {};
}

// Runs ffmpeg with `args`; the two messages name a child that cannot start and one that fails.
std::expected<void, std::string> run_ffmpeg(std::vector<std::string> args, std::string_view cannot_start,
                                            std::string_view failed) {
  auto spec = media_tools::command(media_tools::MediaTool::ffmpeg);
  if (!spec) return std::unexpected(spec.error());
  spec->args = std::move(args);
  auto result = platform::run_process(*spec);
  // Both messages are fmt patterns with one placeholder. They arrive as parameters, so they need
  // `fmt::runtime` in place of the compile-time format check. The first is filled with the launch
  // error, the second with what the child wrote to stderr.
  if (!result) return std::unexpected(fmt::format(fmt::runtime(cannot_start), result.error()));
  if (!result->succeeded()) return std::unexpected(fmt::format(fmt::runtime(failed), trimmed(result->stderr_text)));
  return {};
}

// Joined as text rather than through `fs::path`, so the stored path has forward slashes on every
// platform.
std::string relative_text(std::string_view folder, const std::string& name) {
  return fmt::format("{}/{}", folder, name);
}

}  // namespace

// The limit itself is accepted: 536870912 bytes pass, one byte more is refused.
std::optional<std::string> voiceover_size_refusal(std::uint64_t size) {
  if (size == 0) return "voiceover recording is empty";
  if (size > kMaxVoiceoverBytes) return "voiceover recording is larger than 512 MB";
  return std::nullopt;
}

// Searches within the type, so parameters do no harm: "audio/ogg;codecs=opus" gives "ogg". An
// empty or unknown type gives "webm".
std::string voiceover_upload_extension(std::string_view mime_type) {
  std::string lower(mime_type);
  // The lambda takes `unsigned char` because `std::tolower` is undefined for negative values,
  // which a plain `char` above 0x7f can be.
  std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.find("mp4") != std::string::npos) return "m4a";
  if (lower.find("ogg") != std::string::npos) return "ogg";
  return "webm";
}

std::string quoted_log_path(std::string_view path) {
  std::string out = "\"";
  for (const char c : path) {
    // Compared as unsigned, since a signed `char` of 0x80 or more would be negative and count as a
    // control character. UTF-8 names thus pass through unchanged, while byte 0x01 becomes \x01.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      out += fmt::format("\\x{:02x}", byte);
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

std::expected<Json, std::string> save_voiceover_recording(const ProjectFolders& folders, const Json& document,
                                                          const VoiceoverRecording& recording) {
  // Refused before any folder or file is created.
  if (auto refused = voiceover_size_refusal(recording.data.size())) return std::unexpected(*refused);
  const double fps = import_frame_rate(document);
  auto decided = import_project_root(folders, document);
  if (!decided) return std::unexpected(decided.error());
  const fs::path root = *decided;
  const fs::path voiceovers = media_folder(root) / "voiceovers";
  const fs::path thumbnails = thumbnail_folder(root);
  std::error_code ec;
  // A folder that already exists is no error here, so later recordings go through the same path.
  fs::create_directories(voiceovers, ec);
  if (ec) return std::unexpected(fmt::format("failed to create voiceover folder: {}", ec.message()));
  fs::create_directories(thumbnails, ec);
  if (ec) return std::unexpected(fmt::format("failed to create thumbnail folder: {}", ec.message()));

  // One stamp names everything belonging to this recording: 1700000000000 gives
  // voiceover_1700000000000.wav, its _preview.m4a and the asset id asset_voiceover_1700000000000.
  const std::string stamp = std::to_string(milliseconds_since_epoch());
  const std::string base = "voiceover_" + stamp;
  const std::string wav_name = base + ".wav";
  const std::string preview_name = base + "_preview.m4a";
  const std::string asset_id = "asset_voiceover_" + stamp;
  const fs::path upload = voiceovers / (base + ".source." + voiceover_upload_extension(recording.mime_type));
  const fs::path wav = voiceovers / wav_name;
  const fs::path preview = voiceovers / preview_name;
  const fs::path log = voiceovers / (base + ".ffmpeg-command.txt");
  const fs::path thumbnail = thumbnails / (asset_id + ".svg");

  if (auto written = write_file(upload, recording.data); !written)
    return std::unexpected(fmt::format("failed to write voiceover source recording: {}", written.error()));
  const std::string rate = std::to_string(kSampleRate);
  // Written before FFmpeg runs, so the commands can be read even when a conversion fails. The text
  // is separate from the argument lists below, and a changed option must be changed in both.
  const std::string log_text = fmt::format(
      "ffmpeg -y -i {} -vn -ar 48000 -ac 1 -c:a pcm_s24le {}\n"
      "ffmpeg -y -i {} -vn -af loudnorm=I=-16:TP=-1.5:LRA=11 -ar 48000 -ac 1 -c:a aac -b:a 192k {}\n",
      quoted_log_path(path_to_string(upload)), quoted_log_path(path_to_string(wav)),
      quoted_log_path(path_to_string(wav)), quoted_log_path(path_to_string(preview)));
  if (auto written =
          write_file(log, std::span(reinterpret_cast<const std::uint8_t*>(log_text.data()), log_text.size()));
      !written)
    return std::unexpected(fmt::format("failed to write voiceover command log: {}", written.error()));

  // The paths reach FFmpeg as "file:" arguments, so a project folder is only ever read as a file.
  if (auto converted =
          run_ffmpeg({"-y", "-i", ffmpeg_file_argument(upload), "-vn", "-ar", rate, "-ac", "1", "-c:a", "pcm_s24le",
                      ffmpeg_file_argument(wav)},
                     "failed to run ffmpeg for voiceover recording: {}", "failed to convert voiceover recording: {}");
      !converted)
    return std::unexpected(converted.error());
  // Made from the WAV, so it depends on the conversion above. Loudness is normalised in the
  // preview alone; the WAV keeps the recorded level.
  if (auto previewed =
          run_ffmpeg({"-y", "-i", ffmpeg_file_argument(wav), "-vn", "-af", "loudnorm=I=-16:TP=-1.5:LRA=11", "-ar", rate,
                      "-ac", "1", "-c:a", "aac", "-b:a", "192k", ffmpeg_file_argument(preview)},
                     "failed to run ffmpeg for voiceover preview: {}", "failed to create voiceover preview: {}");
      !previewed)
    return std::unexpected(previewed.error());
  // Removed only once both conversions have succeeded; after a failed one the source recording is
  // still there. An error in removing it is ignored.
  fs::remove(upload, ec);

  // The stored WAV is probed, not the upload, so duration and streams describe the file the asset
  // points to.
  auto probe = probe_media(wav, fps);
  if (!probe) return std::unexpected(probe.error());
  if (probe->kind != "audio") return std::unexpected("voiceover conversion did not produce an audio asset");
  const Json* first_stream = probe->audio_streams.empty() ? nullptr : &probe->audio_streams.front();
  // Missing statistics do not fail the call; they become null in the asset. A failed thumbnail
  // does end it.
  auto stats = probe_audio_channel_stats(wav, first_stream);
  if (auto card = write_thumbnail(thumbnail, wav, "audio", wav_name); !card) return std::unexpected(card.error());

  const std::string relative = relative_text("media/voiceovers", wav_name);
  const std::string created = timestamp_string();
  // `file_size` sets `ec` afresh, so a failed removal above does not show here. If the size cannot
  // be read, `fileSizeBytes` is null.
  const auto size = fs::file_size(wav, ec);
  Json asset = {
      {"id", asset_id},
      {"type", "audio"},
      {"name", "旁白 " + stamp},
      {"path", relative},
      {"audioProxyPath", relative_text("media/voiceovers", preview_name)},
      {"durationFrames", probe->duration_frames},
      {"durationSeconds", probe->duration_seconds},
      {"fps", probe->frame_rate},
      {"storage", "copied"},
      {"sourcePath", path_to_string(wav)},
      {"projectRelativePath", relative},
      {"thumbnailPath", relative_text("cache/thumbnails", asset_id + ".svg")},
      {"importedAt", created},
      {"createdAt", created},
      {"fileSizeBytes", ec ? Json(nullptr) : Json(size)},
      {"containerFormat", probe->container_format_name ? Json(*probe->container_format_name) : Json(nullptr)},
      {"audioStreams", probe->audio_streams},
      {"audioChannelStats", stats ? *stats : Json(nullptr)},
      {"provider", "user_voiceover"},
      {"recordingInputDeviceId", recording.input_device_id},
      {"recordingInputDeviceLabel", recording.input_device_label ? Json(*recording.input_device_label) : Json(nullptr)},
      {"recordingSampleRate", kSampleRate},
      {"recordingChannels", 1},
  };
  // Nested braces whose pairs each start with a string make nlohmann::json build an object rather
  // than an array.
  return Json{{"asset", std::move(asset)},
              {"projectRootPath", path_to_string(root)},
              {"mediaFolderPath", path_to_string(media_folder(root))},
              {"cacheFolderPath", path_to_string(cache_folder(root))},
              {"outputPath", path_to_string(wav)},
              {"commandLogPath", path_to_string(log)}};
}

}  // namespace korvel::project
