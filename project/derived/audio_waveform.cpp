/*
 * Draws a sound file's waveform once and hands out the cached picture until the source changes.
 * `ensure_audio_waveform_blocking` checks both paths, derives the picture's name from the asset id
 * and the cache version, and asks `is_current_picture` whether that file will do. If not, FFmpeg
 * runs with `waveform_filter` and its output takes the picture's place by a rename. Both ways end
 * in `waveform_result`, whose `reused` flag tells them apart.
 */
#include "project/derived/audio_waveform.h"

#include "platform/system/process.h"
#include "platform/system/text.h"
#include "project/derived/source_stamp.h"
#include "project/media_probe.h"
#include "project/media_tools.h"
#include "project/project_paths.h"

#include <fmt/format.h>

#include <system_error>

namespace korvel::project {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kMaxStemCharacters = 96;
constexpr std::string_view kWaveColour = "64dac3";

bool is_kept(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

// Whether an existing picture may be answered: it holds something and is not older than the
// source (or the source's time cannot be read, so nothing says it changed).
bool is_current_picture(const fs::path& picture, const fs::path& source) {
  std::error_code ec;
  const auto size = fs::file_size(picture, ec);
  if (ec || size == 0) return false;
  const auto source_time = modified_ns_of(source);
  if (!source_time) return true;
  const auto picture_time = modified_ns_of(picture);
  // Equal times count as current; a picture whose own time cannot be read is drawn again.
  return picture_time && *picture_time >= *source_time;
}

}  // namespace

std::string sanitize_file_stem(std::string_view asset_id) {
  std::string stem;
  std::size_t characters = 0;
  for (std::size_t at = 0; at < asset_id.size() && characters < kMaxStemCharacters; ++characters) {
    const std::size_t length = platform::utf8_sequence_length(asset_id, at);
    const auto c = static_cast<unsigned char>(asset_id[at]);
    // Each character gives one output byte, however many bytes it had: `clip 01é` becomes
    // `clip_01_`.
    stem.push_back(length == 1 && is_kept(c) ? static_cast<char>(c) : '_');
    // A reported length of zero still moves on one byte, or the loop would stay on the same byte
    // until the character limit.
    at += length == 0 ? 1 : length;
  }
  return stem.empty() ? std::string("asset") : stem;
}

std::string waveform_filter() {
  return fmt::format("aformat=channel_layouts=mono,showwavespic=s={}x{}:colors={}:scale=lin:draw=full:filter=peak",
                     kWaveformWidth, kWaveformHeight, kWaveColour);
}

nlohmann::json waveform_result(const fs::path& path, bool reused) {
  return {
      {"outputPath", path_to_string(path)}, {"width", kWaveformWidth}, {"height", kWaveformHeight}, {"reused", reused}};
}

std::expected<nlohmann::json, std::string> ensure_audio_waveform_blocking(std::string_view asset_id,
                                                                          std::string_view source_path,
                                                                          std::string_view project_root) {
  std::error_code ec;
  const fs::path source(platform::trim(source_path));
  // A relative path is refused because it would depend on the folder the process runs in.
  if (!source.is_absolute() || !fs::is_regular_file(source, ec))
    return std::unexpected(std::string("音訊來源必須是存在的本機檔案。"));
  const fs::path root(platform::trim(project_root));
  if (!root.is_absolute() || !fs::is_directory(root, ec))
    return std::unexpected(std::string("專案根目錄必須是存在的本機資料夾。"));
  const fs::path folder = cache_folder(root) / "waveforms";
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected("無法建立音訊波形快取資料夾：" + ec.message());

  const std::string stem = sanitize_file_stem(asset_id);
  const fs::path picture = folder / fmt::format("{}.{}.png", stem, kWaveformCacheVersion);
  if (is_current_picture(picture, source)) return waveform_result(picture, true);

  // Lies beside the final picture so the rename stays within one folder, and ends in `.png`
  // because FFmpeg picks the format by extension. Any leftover is removed first, so that the
  // existence check after the run does not find an old file.
  const fs::path temporary = folder / (stem + ".tmp.png");
  fs::remove(temporary, ec);
  auto spec = media_tools::command(media_tools::MediaTool::ffmpeg);
  if (!spec) return std::unexpected(spec.error());
  spec->args = {"-y",
                "-hide_banner",
                "-loglevel",
                "error",
                "-i",
                ffmpeg_file_argument(source),
                "-filter_complex",
                waveform_filter(),
                "-frames:v",
                "1",
                temporary.string()};
  auto result = platform::run_process(*spec);
  if (!result) return std::unexpected("無法啟動 FFmpeg 產生真實音訊波形：" + result.error());
  if (result->succeeded() && fs::exists(temporary, ec)) {
    fs::rename(temporary, picture, ec);
    if (ec) return std::unexpected("無法完成音訊波形快取：" + ec.message());
    return waveform_result(picture, false);
  }
  // Drops a partly written file; the earlier picture, if there is one, has not been touched.
  fs::remove(temporary, ec);
  return std::unexpected("無法從素材取出真實聲音資料：" +
                         std::string(platform::trim(platform::utf8_lossy(result->stderr_text))));
}

}  // namespace korvel::project
