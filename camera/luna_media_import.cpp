/*
 * Copies one media file from a chosen USB folder into the import folder without replacing anything
 * there. The source is resolved and checked first, then copied under a temporary name in the
 * target folder, and only the finished copy gets its final name. Later failures remove the
 * temporary file, and a source already at its destination is reported as reused without a copy.
 */
#include "camera/luna_media_import.h"

#include "camera/luna_camera.h"
#include "camera/luna_import_destination.h"
#include "platform/system/text.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

namespace korvel::luna_media_import {
namespace {

namespace fs = std::filesystem;

// Compares whole path components, so /media/cam doesn't contain /media/camera/a.jpg, as a text
// prefix test would claim. Both paths must be canonical. A file equal to the folder isn't inside
// it.
bool inside(const fs::path& folder, const fs::path& file) {
  auto f = folder.begin();
  auto p = file.begin();
  for (; f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // a trailing separator
    if (p == file.end() || *f != *p) return false;
  }
  return p != file.end();
}

// Looks at the entry itself without following links, so a dangling symlink still counts as a taken
// name.
bool exists_at(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// Numbers go before the last dot: "a.b.mp4" with 2 gives "a.b (2).mp4". The name must contain a
// dot, which the caller's extension check ensures; without one, substr would throw.
fs::path numbered(const std::string& name, int k) {
  const std::size_t dot = name.rfind('.');
  return name.substr(0, dot) + " (" + std::to_string(k) + ")" + name.substr(dot);
}

// Keeps temporary names of separate imports apart. A clock set before 1970 gives 0 instead of a
// minus sign.
std::string nanos_now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto count = since.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return std::to_string(count);
}

}  // namespace

std::expected<nlohmann::json, std::string> copy_usb_media(const UsbImportRequest& request) {
  const std::string directory_text(platform::trim(request.source_directory));
  if (directory_text.empty()) return std::unexpected(std::string("請先選擇 USB 磁碟。"));
  std::error_code error;
  const fs::path folder = fs::canonical(fs::path(directory_text), error);
  if (error) return std::unexpected("找不到選擇的 USB 磁碟：" + error.message());
  if (!fs::is_directory(folder, error)) return std::unexpected(std::string("選擇的 USB 來源不是資料夾。"));
  // Canonical paths have links and ".." resolved, so a link on the disk that leads elsewhere fails
  // the containment test below.
  const fs::path source = fs::canonical(fs::path(request.source_path), error);
  if (error) return std::unexpected("找不到選取的 USB 素材：" + error.message());
  if (!fs::is_regular_file(source, error)) return std::unexpected(std::string("選取的 USB 素材不是檔案。"));
  if (!inside(folder, source)) return std::unexpected(std::string("選取的素材不在目前 USB 磁碟內。"));
  std::string ext = source.extension().native();
  // The extension includes its dot: ".MP4" is tested as "MP4", and a lone "." is too short.
  if (ext.size() < 2 || !platform::is_valid_utf8(ext) || !camera::is_luna_media_extension(ext.substr(1))) {
    return std::unexpected(std::string("選取的 USB 檔案不是支援的影音或圖片。"));
  }
  // This creates the folder, so it waits until the source has passed the checks above.
  auto target_folder = luna_import_destination::resolve_directory(request.project_root, request.destination);
  if (!target_folder) return std::unexpected(target_folder.error());
  const std::string name = source.filename().native();
  if (name.empty() || !platform::is_valid_utf8(name)) return std::unexpected(std::string("USB 素材檔名無法使用。"));

  // An error here usually just means the name is still free, and the copy goes ahead.
  const fs::path same = fs::canonical(*target_folder / name, error);
  if (!error && same == source) {
    const auto size = fs::file_size(source, error);
    if (error) return std::unexpected("無法讀取 USB 素材資訊：" + error.message());
    return nlohmann::json{{"path", platform::utf8_lossy(source.native())}, {"bytes", size}, {"reused", true}};
  }

  // Placed in the target folder because a rename can't cross file systems.
  const fs::path temporary = *target_folder / ("." + name + "." + nanos_now() + ".part");
  fs::copy_file(source, temporary, fs::copy_options::none, error);
  if (error) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return std::unexpected("無法複製 USB 素材「" + name + "」：" + error.message());
  }
  const auto bytes = fs::file_size(temporary, error);
  // The finished copy takes the first free name; the rename never replaces a file, so a name
  // taken by a parallel import in the meantime moves this one on to the next number.
  for (int k = 1; k <= 9999; ++k) {
    // With clip.mp4 and clip (2).mp4 present, the copy becomes clip (3).mp4.
    const fs::path target = k == 1 ? *target_folder / name : *target_folder / numbered(name, k);
    if (exists_at(target)) continue;
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      return nlohmann::json{{"path", platform::utf8_lossy(target.native())}, {"bytes", bytes}, {"reused", false}};
    }
    if (errno == EEXIST) continue;
    // A file system without the no-replace rename: a hard link refuses an existing name just the same.
    if (errno == EINVAL && ::link(temporary.c_str(), target.c_str()) == 0) {
      ::unlink(temporary.c_str());
      return nlohmann::json{{"path", platform::utf8_lossy(target.native())}, {"bytes", bytes}, {"reused", false}};
    }
    // After a failed link, errno is the link's own, so a name taken at that moment also moves on.
    if (errno == EEXIST) continue;
    // Read before the cleanup, which may overwrite errno.
    const std::string reason = std::strerror(errno);
    std::error_code ignored;
    fs::remove(temporary, ignored);
    return std::unexpected("無法完成 USB 素材「" + name + "」的匯入：" + reason);
  }
  // Reached only when every name up to number 9999 was taken.
  std::error_code ignored;
  fs::remove(temporary, ignored);
  return std::unexpected("無法完成 USB 素材「" + name + "」的匯入：匯入位置已沒有可用的檔名");
}

}  // namespace korvel::luna_media_import
