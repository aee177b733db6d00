/*
 * Gives a source video a small H.264 copy, taking an existing one when it still fits. A request
 * works out the file names, then probes the present proxy and checks its stamp; if both pass,
 * nothing is encoded. Otherwise FFmpeg writes a partial file, which is probed in turn and only
 * then takes the proxy's name. The source is stamped before the run and the stamp is written after
 * the rename, so that order must stay. All state lies in the cache folder, none in memory.
 */
#include "project/derived/video_proxy.h"

#include "platform/system/text.h"
#include "project/derived/source_stamp.h"
#include "project/derived/stall_watch.h"
#include "project/media_probe.h"
#include "project/media_tools.h"
#include "project/project_paths.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <system_error>

namespace korvel::project {
namespace fs = std::filesystem;
namespace {

using Json = nlohmann::json;

// Tested before the probe, so an empty or barely begun file is refused cheaply: 4095 bytes fail,
// 4096 go on to the probe.
constexpr std::uintmax_t kMinimumProxyBytes = 4096;
constexpr std::string_view kProxySuffix = "_1080p_h264.mp4";
// The name still ends in ".mp4" because the arguments give no container format and FFmpeg then
// chooses it by the output's extension.
constexpr std::string_view kPartialSuffix = "_1080p_h264.partial.mp4";
constexpr std::string_view kStampSuffix = "_1080p_h264.source.json";

struct ProxyFiles {
  fs::path folder;
  std::string file_name;
  fs::path proxy;
  fs::path partial;
  fs::path stamp;
};

// The three files share one folder and one stem. An id that sanitizes to "a1" gives
// "a1_1080p_h264.mp4", "a1_1080p_h264.partial.mp4" and "a1_1080p_h264.source.json".
ProxyFiles proxy_files(const fs::path& root, std::string_view asset_id) {
  ProxyFiles files;
  files.folder = cache_folder(root) / "video-proxies";
  const std::string stem = sanitize_file_name(asset_id);
  files.file_name = stem + std::string(kProxySuffix);
  files.proxy = files.folder / files.file_name;
  files.partial = files.folder / (stem + std::string(kPartialSuffix));
  files.stamp = files.folder / (stem + std::string(kStampSuffix));
  return files;
}

// The relative path is spelled out by hand, so it must change together with the folder set in
// proxy_files.
Json proxy_result(std::string_view asset_id, const ProxyFiles& files, bool reused) {
  return {{"assetId", asset_id},
          {"outputPath", path_to_string(files.proxy)},
          {"reused", reused},
          {"videoProxyPath", "cache/video-proxies/" + files.file_name}};
}

// Whether the proxy was made from the source as it is now: its stamp names the source's present
// path, size and modification time. A proxy from before stamps were kept counts as current while
// it is not older than its source.
bool made_from_current_source(const ProxyFiles& files, const fs::path& source) {
  // A source that cannot be stamped cannot be matched to anything, so the proxy counts as out of
  // date.
  const std::optional<SourceStamp> now = stamp_of_source(source);
  if (!now) return false;
  // A stamp that can be read decides alone; file times are not consulted then.
  if (auto stored = read_stamp_file(files.stamp)) return stamp_from_json(*stored) == now;
  std::error_code ec;
  // Only a stamp that is truly absent leads to the time comparison. One that exists but could not
  // be read, a dangling link, or a failed status query all count as out of date.
  if (fs::symlink_status(files.stamp, ec).type() != fs::file_type::not_found) return false;
  const auto proxy_time = modified_ns_of(files.proxy);
  // Equal times count as current; a proxy whose time cannot be read does not.
  return proxy_time && *proxy_time >= now->modified_ns;
}

void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
}

}  // namespace

// NaN must be caught before the clamp, whose comparisons would all be false and let it through.
// 240 becomes 120, 0 becomes 1, and an infinite rate becomes 30.
double bounded_proxy_fps(double fps) noexcept {
  if (!std::isfinite(fps)) return 30;
  return std::clamp(fps, 1.0, 120.0);
}

// llround takes halves away from zero: 25 fps gives 12.5 and so 13 frames, 29.97 gives 15, 1 gives
// 1.
long long proxy_group_size(double bounded_fps) noexcept { return std::max(1LL, std::llround(bounded_fps * 0.5)); }

// The picture is fitted inside the box with its shape kept: 1920×1080 becomes 1280×720, 1440×1080
// becomes 960×720. Both sides must be even because yuv420p stores colour at half the width and
// height.
std::string proxy_video_filter(double bounded_fps) {
  return fmt::format(
      "scale=1280:720:force_original_aspect_ratio=decrease:force_divisible_by=2:flags=fast_bilinear,fps={:.6f},"
      "format=yuv420p",
      bounded_fps);
}

// Expects a rate that already went through bounded_proxy_fps, since it goes unchecked into the
// filter and the group size.
std::vector<std::string> video_proxy_ffmpeg_arguments(const fs::path& source, const fs::path& output,
                                                      std::string_view encoder, double bounded_fps) {
  const std::string group = std::to_string(proxy_group_size(bounded_fps));
  // The "?" makes the audio track optional, so a silent video does not fail. The forced key frames
  // fall at 0, 0.5, 1.0 seconds and so on, which keeps them on the half second even where the
  // rounded group length does not hit it exactly. Options must stand before the output path to
  // apply to it.
  return {"-y",
          "-hide_banner",
          "-loglevel",
          "error",
          "-i",
          ffmpeg_file_argument(source),
          "-map",
          "0:v:0",
          "-map",
          "0:a:0?",
          "-vf",
          proxy_video_filter(bounded_fps),
          "-fps_mode",
          "cfr",
          "-c:v",
          std::string(encoder),
          "-preset",
          "veryfast",
          "-crf",
          "22",
          "-g",
          group,
          "-keyint_min",
          group,
          "-force_key_frames",
          "expr:gte(t,n_forced*0.5)",
          "-c:a",
          "aac",
          "-b:a",
          "160k",
          "-ar",
          "48000",
          "-movflags",
          "+faststart",
          kProgressArguments[0],
          kProgressArguments[1],
          ffmpeg_file_argument(output)};
}

std::expected<void, std::string> run_video_proxy_ffmpeg(const fs::path& source, const fs::path& output,
                                                        std::string_view encoder, double fps,
                                                        const VideoProxyOptions& options) {
  auto spec = media_tools::command(media_tools::MediaTool::ffmpeg);
  if (!spec) return std::unexpected(spec.error());
  // Bounding again changes nothing for a rate already bounded, and covers callers that pass a raw
  // one.
  spec->args = video_proxy_ffmpeg_arguments(source, output, encoder, bounded_proxy_fps(fps));
  // FFmpeg's error output waits beside the output while it runs ("….partial.log").
  fs::path error_log = output;
  error_log.replace_extension(".log");
  auto result = run_with_stall_limit(*spec, error_log, options.stall_limit);
  if (!result) return std::unexpected(fmt::format("無法啟動 ffmpeg：{}", result.error()));
  // Tested before the exit result, so a killed run reports the stall and not whatever FFmpeg had
  // written by then.
  if (result->timed_out) return std::unexpected(stalled_run_message(options.stall_limit));
  if (!result->succeeded())
    return std::unexpected(std::string(platform::trim(platform::utf8_lossy(result->stderr_text))));
  return {};
}

// Goes from the cheap test to the costly one. A missing file fails at the size query, so callers
// need not test for existence first.
bool is_usable_video_proxy(const fs::path& path, double fps) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec || size < kMinimumProxyBytes) return false;
  auto probe = probe_media(path, fps);
  if (!probe) return false;
  return probe->kind == "video" && probe->duration_seconds > 0 && probe->video_codec_name &&
         platform::ascii_lower(*probe->video_codec_name) == "h264";
}

std::expected<Json, std::string> create_video_proxy_blocking(std::string_view asset_id, const std::string& source_path,
                                                             const std::string& project_root, double project_fps,
                                                             const VideoProxyOptions& options) {
  const fs::path source(source_path);
  std::error_code ec;
  // Both input checks come before the cache folder is created, so a bad request leaves nothing on
  // disk. A failed query counts as not found.
  if (!fs::is_regular_file(source, ec)) return std::unexpected("找不到影片原始檔：" + source_path);
  const fs::path root(project_root);
  if (!root.is_absolute()) return std::unexpected(std::string("專案根目錄必須是絕對路徑。"));
  const ProxyFiles files = proxy_files(root, asset_id);
  fs::create_directories(files.folder, ec);
  if (ec) return std::unexpected("無法建立影片代理檔目錄：" + ec.message());

  if (is_usable_video_proxy(files.proxy, project_fps) && made_from_current_source(files, source))
    return proxy_result(asset_id, files, true);

  // The stamp is taken before the run: a source that changes while it is encoded no longer
  // matches it, so the next request makes the proxy again.
  const std::optional<SourceStamp> stamp = stamp_of_source(source);
  // Clears what an earlier failed or interrupted run left behind; the failure return just below
  // does not delete its partial file.
  remove_quietly(files.partial);
  const double fps = bounded_proxy_fps(project_fps);
  if (auto run = run_video_proxy_ffmpeg(source, files.partial, kProxyEncoder, fps, options); !run) {
    return std::unexpected(fmt::format("建立影片代理檔失敗。\n{}：{}", kProxyEncoder, run.error()));
  }
  // A zero exit code is not enough: the new file must pass the same test that a later request will
  // put to it before reuse.
  if (!is_usable_video_proxy(files.partial, fps)) {
    remove_quietly(files.partial);
    return std::unexpected(std::string("影片代理檔完成後驗證失敗。"));
  }
  // The old proxy survives every failure up to here. The link itself is examined, not its target,
  // so a dangling link is removed too.
  if (fs::symlink_status(files.proxy, ec).type() != fs::file_type::not_found) {
    fs::remove(files.proxy, ec);
    if (ec) return std::unexpected("無法更新既有影片代理檔：" + ec.message());
  }
  // Both names lie in one folder, so this is a plain rename, and no half-written file ever appears
  // under the proxy's name.
  fs::rename(files.partial, files.proxy, ec);
  if (ec) return std::unexpected("無法完成影片代理檔：" + ec.message());
  // Without a stamp the proxy still counts as current while it is not older than its source.
  if (stamp) {
    (void)write_stamp_file(files.stamp, stamp_json(*stamp));
  } else {
    // A stamp left from an earlier proxy would be compared with the new source and fail; without
    // it the file times decide.
    remove_quietly(files.stamp);
  }
  return proxy_result(asset_id, files, false);
}

}  // namespace korvel::project
