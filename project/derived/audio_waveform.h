#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

// Waveform pictures: one 960×140 PNG per asset of the whole source's real sound (a mono mix drawn
// by FFmpeg's showwavespic), kept in the project's "cache/waveforms" folder and answered again
// while it is not older than its source. FFmpeg draws into a temporary file that is renamed over
// the picture only when the drawing succeeded. No shared state; any thread.
namespace korvel::project {

inline constexpr std::uint32_t kWaveformWidth = 960;
inline constexpr std::uint32_t kWaveformHeight = 140;
// Part of every picture's name: pictures drawn another way are never answered.
inline constexpr std::string_view kWaveformCacheVersion = "v3";

// Answers {height, outputPath, reused, width} or a message ("音訊來源必須是存在的本機檔案。",
// "專案根目錄必須是存在的本機資料夾。", "無法從素材取出真實聲音資料：…", …). Both paths are
// trimmed of surrounding white space first.
[[nodiscard]] std::expected<nlohmann::json, std::string> ensure_audio_waveform_blocking(std::string_view asset_id,
                                                                                        std::string_view source_path,
                                                                                        std::string_view project_root);

// The answer for a picture.
[[nodiscard]] nlohmann::json waveform_result(const std::filesystem::path& path, bool reused);

// The first 96 characters of the asset id, each one other than an ASCII letter, digit or "-"
// written "_"; "asset" when empty.
[[nodiscard]] std::string sanitize_file_stem(std::string_view asset_id);

// The filter that draws the picture.
[[nodiscard]] std::string waveform_filter();

}  // namespace korvel::project
