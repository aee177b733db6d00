#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

// Freeze frames: one picture of a video at a source time, saved as an RGB PNG in the project's
// "media/freeze-frames" folder so that it can be imported like any image. The file is named after
// the asset and the time in milliseconds; asking again for the same millisecond replaces it.
// No shared state; any thread.
namespace korvel::project {

// Answers {fileName, outputPath} or a message ("找不到影片原始檔：…", "專案根目錄必須是絕對路徑。",
// "無法建立靜止畫格資料夾：…", "取出畫格失敗：…", …). Paths are used exactly as received.
[[nodiscard]] std::expected<nlohmann::json, std::string> extract_freeze_frame_blocking(const std::string& source_path,
                                                                                       const std::string& project_root,
                                                                                       std::string_view asset_id,
                                                                                       double source_seconds);

// The source time: negative and non-finite values become 0.
[[nodiscard]] double freeze_frame_seconds(double source_seconds) noexcept;
// "<safe asset id>_freeze_<milliseconds>ms.png", the milliseconds rounded half away from zero.
[[nodiscard]] std::string freeze_frame_file_name(std::string_view asset_id, double seconds);

}  // namespace korvel::project
