/*
 * Makes small JPEG thumbnails with ffmpeg and keeps them in a cache folder under hashed names. A
 * camera medium is first served by a temporary preview child whose URL ffmpeg reads, while a local
 * file is read directly. Both entry points hold the same mutex across cache check and decode, so
 * one job runs at a time for a given state. The picture is written under a partial name and
 * renamed when complete, so a non-empty file under the final name counts as finished.
 */
#include "camera/luna_thumbnail.h"

#include "camera/luna_preview_stream.h"
#include "platform/system/paths.h"
#include "platform/system/siphash.h"
#include "platform/system/text.h"
#include "project/derived/stall_watch.h"
#include "project/media_tools.h"

#include <sys/stat.h>

#include <cstdio>
#include <mutex>
#include <system_error>
#include <vector>

namespace korvel::camera {
namespace {

namespace fs = std::filesystem;

// An empty or unreadable file counts as missing and is made again.
bool usable_cache_file(const fs::path& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  return !error && size > 0;
}

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

// The flag in the result tells whether the picture came from the cache (true) or was decoded now
// (false). The caller must hold the thumbnail mutex, because the partial file's name depends only
// on the final path.
std::expected<LunaThumbnailResult, std::string> cached_or_made(const fs::path& final_path, const std::string& input,
                                                               const ThumbnailSettings& settings, bool still_picture) {
  const std::string path_text = platform::utf8_lossy(final_path.native());
  if (usable_cache_file(final_path)) return LunaThumbnailResult{path_text, true};
  auto made = render_thumbnail(input, final_path, settings.stall_limit, still_picture);
  if (!made) return std::unexpected(made.error());
  return LunaThumbnailResult{path_text, false};
}

}  // namespace

nlohmann::json to_json(const LunaThumbnailResult& result) {
  nlohmann::json out = nlohmann::json::object();
  out["path"] = result.path;
  out["reused"] = result.reused;
  return out;
}

std::string thumbnail_key(std::string_view key_text) {
  std::vector<std::uint8_t> bytes(key_text.begin(), key_text.end());
  // The extra byte is part of the hashed input. Changing it, or the hash, renames every thumbnail,
  // and files already cached would no longer be found.
  bytes.push_back(0xFF);
  // Sixteen zero-padded hex digits and the terminating zero.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(platform::siphash13(bytes)));
  return text;
}

fs::path thumbnail_directory() { return platform::app_cache_dir() / "luna-thumbnails"; }

// Judges by the name alone: "/DCIM/IMG_1.JPG?size=2" is cut at the '?' and its "jpg" counts as a
// picture. Names without a known picture extension are treated as video.
bool is_still_picture(std::string_view source) {
  source = source.substr(0, source.find_first_of("?#"));
  const std::size_t dot = source.rfind('.');
  // A slash after the last dot means the dot belongs to a folder or host, as in "/a.b/file".
  if (dot == std::string_view::npos || source.find('/', dot) != std::string_view::npos) return false;
  const std::string extension = platform::ascii_lower(source.substr(dot + 1));
  for (const char* picture : {"jpg", "jpeg", "png", "webp", "heic", "tif", "tiff", "bmp", "gif"}) {
    if (extension == picture) return true;
  }
  return false;
}

std::expected<void, std::string> render_thumbnail(const std::string& input, const fs::path& final_path,
                                                  std::chrono::milliseconds stall_limit, bool still_picture) {
  if (!final_path.has_parent_path()) return std::unexpected(std::string("Luna 縮圖沒有可用的快取資料夾。"));
  const fs::path folder = final_path.parent_path();
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return std::unexpected("無法建立 Luna 縮圖快取：" + error.message());
  // In the same folder as the final file, so the rename stays within one file system and replaces
  // the target in one step. The ".jpg" ending tells ffmpeg which format to write.
  const fs::path partial = folder / (final_path.stem().string() + ".partial.jpg");
  // A leftover from an interrupted run must not pass the size check below as this run's output.
  remove_quietly(partial);
  auto spec = project::media_tools::command(project::media_tools::MediaTool::ffmpeg);
  if (!spec) return std::unexpected(spec.error());
  // One frame, 480 wide, with an even height that follows the aspect ratio: 3840x2160 becomes
  // 480x270. The seek option is inserted by position, right after the input, so adding or removing
  // arguments before that point means changing the index too.
  spec->args = {"-hide_banner",
                "-loglevel",
                "error",
                "-nostdin",
                "-y",
                "-i",
                input,
                "-frames:v",
                "1",
                "-vf",
                "scale=480:-2:force_original_aspect_ratio=decrease:flags=lanczos",
                "-q:v",
                "4"};
  // A video is read from 0.10 s on; a photo has only its one frame at 0.
  if (!still_picture) spec->args.insert(spec->args.begin() + 7, {"-ss", "0.10"});
  spec->args.insert(spec->args.end(), std::begin(project::kProgressArguments), std::end(project::kProgressArguments));
  // The output goes last, since ffmpeg applies options to the file named after them.
  spec->args.push_back(platform::utf8_lossy(partial.native()));
  const fs::path error_log = folder / (final_path.stem().string() + ".ffmpeg.log");
  auto run = project::run_with_stall_limit(*spec, error_log, stall_limit);
  if (!run) return std::unexpected("無法啟動 Luna 縮圖解碼：" + run.error());
  if (run->timed_out) {
    remove_quietly(partial);
    return std::unexpected(project::stalled_run_message(stall_limit));
  }
  if (!run->succeeded()) {
    remove_quietly(partial);
    return std::unexpected("Luna 縮圖解碼失敗（" + exit_status_text(*run) + "）。");
  }
  // ffmpeg can exit successfully without writing a frame, for instance when a video ends before
  // the seek point.
  if (!usable_cache_file(partial)) {
    remove_quietly(partial);
    return std::unexpected(std::string("Luna 縮圖解碼沒有產生畫面。"));
  }
  fs::rename(partial, final_path, error);
  if (error) return std::unexpected("無法保存 Luna 縮圖：" + error.message());
  return {};
}

std::expected<LunaThumbnailResult, std::string> create_thumbnail(LunaThumbnailState& state,
                                                                 const BridgeLocation& location,
                                                                 const std::string& host, const std::string& source_url,
                                                                 const ThumbnailSettings& settings) {
  // Checked before locking, so a bad request doesn't wait behind a running decode.
  auto source = camera_source(host, source_url);
  if (!source) return std::unexpected(source.error());
  std::lock_guard lock(state.mutex);
  const fs::path final_path = settings.cache_dir / (thumbnail_key(source_url) + ".jpg");
  // A hit returns before any child is started, so the camera isn't needed for it.
  if (usable_cache_file(final_path)) {
    return LunaThumbnailResult{platform::utf8_lossy(final_path.native()), true};
  }
  // This child is never put into the preview state, so the stream held for the page keeps running.
  auto spawned = spawn_preview_process(location, *source);
  if (!spawned) return std::unexpected(spawned.error());
  // The child is stopped when `spawned` goes out of scope, whatever the decode's outcome.
  return cached_or_made(final_path, spawned->result.url, settings, is_still_picture(source_url));
}

std::expected<LunaThumbnailResult, std::string> create_usb_thumbnail(LunaThumbnailState& state,
                                                                     const std::string& source_path,
                                                                     const ThumbnailSettings& settings) {
  std::lock_guard lock(state.mutex);
  std::error_code error;
  // Resolving links gives one file one thumbnail, whichever path led to it.
  const fs::path resolved = fs::canonical(fs::path(std::string(platform::trim(source_path))), error);
  if (error) return std::unexpected("找不到 USB 縮圖來源：" + error.message());
  struct stat info {};
  if (::stat(resolved.c_str(), &info) != 0) {
    return std::unexpected("無法讀取 USB 縮圖來源：" + std::error_code(errno, std::generic_category()).message());
  }
  if (!S_ISREG(info.st_mode)) return std::unexpected(std::string("USB 縮圖來源不是檔案。"));
  // Size and modification time are part of the key, so a changed file gets a new thumbnail. A
  // 1024-byte "/m/a.mp4" modified 5 ns after second 1700000000 gives
  // "local:/m/a.mp4:1024:1700000000.5".
  const std::string key_text = "local:" + platform::utf8_lossy(resolved.native()) + ":" + std::to_string(info.st_size) +
                               ":" + std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
  const fs::path final_path = settings.cache_dir / (thumbnail_key(key_text) + ".jpg");
  return cached_or_made(final_path, platform::utf8_lossy(resolved.native()), settings,
                        is_still_picture(resolved.native()));
}

}  // namespace korvel::camera
