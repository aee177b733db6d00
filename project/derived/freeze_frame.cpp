/*
 * Turns a source time into a cleaned number of seconds, derives the output name from it, and runs
 * FFmpeg once to write that single picture. The same cleaned value feeds both the file name and
 * the seek, so the name matches the time that was asked for. Inputs are checked and the folder is
 * created before FFmpeg is looked up, and each failure returns a message at once.
 */
#include "project/derived/freeze_frame.h"

#include "platform/system/process.h"
#include "platform/system/text.h"
#include "project/media_probe.h"
#include "project/media_tools.h"
#include "project/project_paths.h"

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <system_error>

namespace korvel::project {
namespace fs = std::filesystem;

double freeze_frame_seconds(double source_seconds) noexcept {
  if (!std::isfinite(source_seconds) || source_seconds < 0) return 0;
  return source_seconds;
}

// Expects seconds already passed through freeze_frame_seconds, since a negative value cannot be
// cast to an unsigned integer. For asset "a" at 12.3456 s, 12345.6 rounds to 12346 and gives
// "a_freeze_12346ms.png".
std::string freeze_frame_file_name(std::string_view asset_id, double seconds) {
  const double milliseconds = std::round(seconds * 1000);
  // Casting a double of 2^64 (about 1.845e19) or more to uint64_t is undefined, so larger values
  // are printed from the double itself.
  const std::string stamp = milliseconds < 1.8e19 ? std::to_string(static_cast<std::uint64_t>(milliseconds))
                                                  : fmt::format("{:.0f}", milliseconds);
  return fmt::format("{}_freeze_{}ms.png", sanitize_file_name(asset_id), stamp);
}

std::expected<nlohmann::json, std::string> extract_freeze_frame_blocking(const std::string& source_path,
                                                                         const std::string& project_root,
                                                                         std::string_view asset_id,
                                                                         double source_seconds) {
  const fs::path source(source_path);
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) return std::unexpected("找不到影片原始檔：" + source_path);
  const fs::path root(project_root);
  // A relative root would resolve against the process's working directory.
  if (!root.is_absolute()) return std::unexpected(std::string("專案根目錄必須是絕對路徑。"));
  const fs::path folder = media_folder(root) / "freeze-frames";
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected("無法建立靜止畫格資料夾：" + ec.message());

  const double seconds = freeze_frame_seconds(source_seconds);
  const std::string file_name = freeze_frame_file_name(asset_id, seconds);
  const fs::path output = folder / file_name;
  auto spec = media_tools::command(media_tools::MediaTool::ffmpeg);
  if (!spec) return std::unexpected(spec.error());
  // "-update 1" writes the one picture to the name as it is: a "%" in it is no picture number.
  spec->args = {"-y",           "-hide_banner",
                "-loglevel",    "error",
                "-ss",          fmt::format("{:.4f}", seconds),
                "-i",           ffmpeg_file_argument(source),
                "-map",         "0:v:0",
                "-frames:v",    "1",
                "-update",      "1",
                "-pix_fmt",     "rgb24",
                output.string()};
  auto result = platform::run_process(*spec);
  if (!result) return std::unexpected("無法啟動 ffmpeg 取出畫格：" + result.error());
  // A zero exit code is not enough: FFmpeg can end normally without writing a picture, for example
  // when the seek lies past the last frame.
  if (!result->succeeded() || !fs::is_regular_file(output, ec)) {
    return std::unexpected("取出畫格失敗：" + std::string(platform::trim(platform::utf8_lossy(result->stderr_text))));
  }
  return nlohmann::json{{"fileName", file_name}, {"outputPath", path_to_string(output)}};
}

}  // namespace korvel::project
