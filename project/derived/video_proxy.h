#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Video proxies: a light H.264 copy (at most 1280×720, constant frame rate, a key frame every half
// second, index at the front) of a heavy source video, kept in the project's cache folder
// "cache/video-proxies" for the preview. The encoder writes a partial file that becomes the proxy
// by a rename only after it passed the usability test. Beside each proxy a stamp records the
// source it was made from; a proxy whose source has changed since is made again. No shared state:
// requests for different assets may run at once on any threads; two requests for one asset at
// once would share the partial file (the pages run one proxy job at a time).
namespace korvel::project {

// The encoder the proxies are made with.
inline constexpr std::string_view kProxyEncoder = "libx264";
// How long an FFmpeg run may go without any progress before it is stopped as hung. Long enough
// for the index move of a long proxy, which reports no progress.
inline constexpr std::chrono::milliseconds kProxyStallLimit = std::chrono::minutes(3);

struct VideoProxyOptions {
  std::chrono::milliseconds stall_limit = kProxyStallLimit;
};

// The whole job: reuses a usable proxy made from the source as it is now, or encodes a new one.
// Answers {assetId, outputPath, reused, videoProxyPath} or a message ("找不到影片原始檔：…",
// "專案根目錄必須是絕對路徑。", "建立影片代理檔失敗。\nlibx264：…", "影片代理檔完成後驗證失敗。", …).
// Paths are used exactly as received.
[[nodiscard]] std::expected<nlohmann::json, std::string> create_video_proxy_blocking(
    std::string_view asset_id, const std::string& source_path, const std::string& project_root, double project_fps,
    const VideoProxyOptions& options = {});

// One FFmpeg run with the given encoder into `output`; its failure message is FFmpeg's trimmed
// error output, "無法啟動 ffmpeg：…", the tool locator's message, or, for a run stopped after going
// without progress for the stall limit, "ffmpeg 超過 N 秒沒有進度，已停止。".
[[nodiscard]] std::expected<void, std::string> run_video_proxy_ffmpeg(const std::filesystem::path& source,
                                                                      const std::filesystem::path& output,
                                                                      std::string_view encoder, double fps,
                                                                      const VideoProxyOptions& options = {});

// True when the file is at least 4096 bytes and probes as a video with a positive duration and
// the H.264 codec.
[[nodiscard]] bool is_usable_video_proxy(const std::filesystem::path& path, double fps);

// Pieces of the FFmpeg run, exposed for tests: the frame rate bounded to 1..120 (30 when not
// finite), the key-frame interval (half a second of frames, at least 1), the video filter and the
// arguments up to the output path (progress arguments included).
[[nodiscard]] double bounded_proxy_fps(double fps) noexcept;
[[nodiscard]] long long proxy_group_size(double bounded_fps) noexcept;
[[nodiscard]] std::string proxy_video_filter(double bounded_fps);
[[nodiscard]] std::vector<std::string> video_proxy_ffmpeg_arguments(const std::filesystem::path& source,
                                                                    const std::filesystem::path& output,
                                                                    std::string_view encoder, double bounded_fps);

}  // namespace korvel::project
