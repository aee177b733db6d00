/*
 * Works out the import folder and, for an actual import, creates it. The resolving function takes
 * a usable destination first and otherwise asks the default function, which prefers the project
 * root over the videos folder. Blank or relative texts count as not given and lead to the next
 * choice instead of an error.
 */
#include "camera/luna_import_destination.h"

#include "platform/system/paths.h"
#include "platform/system/text.h"

#include <system_error>

namespace korvel::luna_import_destination {

namespace fs = std::filesystem;

VideosFolder user_videos_folder() { return platform::user_dir("VIDEOS"); }

std::expected<fs::path, std::string> default_directory(const std::optional<std::string>& project_root,
                                                       const VideosFolder& videos) {
  if (project_root) {
    // A root of "/work/film" gives /work/film/media/luna-camera; "film" is skipped, since it would
    // depend on the process's current folder.
    const fs::path root(std::string(platform::trim(*project_root)));
    if (!root.empty() && root.is_absolute()) return root / "media" / "luna-camera";
  }
  if (!videos) return std::unexpected(std::string("無法取得預設 Luna 匯入位置：沒有設定使用者的影片資料夾"));
  return *videos / "柯維 AI 剪輯器" / "Luna Ultra 匯入";
}

std::expected<fs::path, std::string> resolve_directory(const std::optional<std::string>& project_root,
                                                       const std::optional<std::string>& destination,
                                                       const VideosFolder& videos) {
  fs::path folder;
  if (destination) folder = fs::path(std::string(platform::trim(*destination)));
  // An absent and a blank destination both leave the path empty, so one test covers them.
  if (folder.empty() || !folder.is_absolute()) {
    auto fallback = default_directory(project_root, videos);
    if (!fallback) return fallback;
    folder = std::move(*fallback);
  }
  std::error_code error;
  // A folder that already exists is no error here, so repeated imports into it go through.
  fs::create_directories(folder, error);
  if (error) return std::unexpected("無法建立 Luna 素材資料夾：" + error.message());
  if (!fs::is_directory(folder, error)) return std::unexpected(std::string("選擇的 Luna 匯入位置不是資料夾。"));
  return folder;
}

std::expected<std::string, std::string> path_to_string(const fs::path& path) {
  if (!platform::is_valid_utf8(path.native())) {
    return std::unexpected(std::string("選擇的 Luna 匯入位置不是有效的本機路徑。"));
  }
  return path.native();
}

}  // namespace korvel::luna_import_destination
