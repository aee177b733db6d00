/*
 * Turns the desktop's mounts into named volumes and vets the folder text a user picks. The GIO
 * listing only gathers local mount paths and hands them to volumes_from_mounts, which filters and
 * sorts plain paths and so works without a desktop. Nothing is kept between calls, and a
 * filesystem error ends as a skipped mount or a message.
 */
#include "camera/luna_usb_media.h"

#include "platform/system/text.h"

#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <system_error>

namespace korvel::luna_usb_media {

namespace fs = std::filesystem;

nlohmann::json to_json(const std::vector<LunaUsbVolume>& volumes) {
  // Starting from array() makes an empty list serialize as [], where a default json value would
  // give null.
  nlohmann::json out = nlohmann::json::array();
  for (const auto& volume : volumes) out.push_back({{"name", volume.name}, {"path", volume.path}});
  return out;
}

std::vector<LunaUsbVolume> volumes_from_mounts(const std::vector<fs::path>& mounts) {
  std::error_code error;
  fs::path root = fs::canonical("/", error);
  if (error) root = "/";
  std::vector<LunaUsbVolume> volumes;
  for (const fs::path& mount : mounts) {
    if (!fs::is_directory(mount, error)) continue;
    const fs::path resolved = fs::canonical(mount, error);
    // Compared after resolving, so a link to "/" is dropped too; the entry itself keeps the mount
    // path as given.
    if (error || resolved == root) continue;
    volumes.push_back({platform::utf8_lossy(mount.filename().native()), platform::utf8_lossy(mount.native())});
  }
  std::stable_sort(volumes.begin(), volumes.end(),
                   [](const LunaUsbVolume& a, const LunaUsbVolume& b) { return a.name < b.name; });
  return volumes;
}

std::vector<LunaUsbVolume> list_luna_usb_volumes() {
  std::vector<fs::path> mounts;
  GVolumeMonitor* monitor = g_volume_monitor_get();
  GList* list = g_volume_monitor_get_mounts(monitor);
  for (GList* item = list; item; item = item->next) {
    auto* mount = G_MOUNT(item->data);
    GFile* root = g_mount_get_root(mount);
    // Null for a mount without a local path, which is skipped; otherwise the string is ours to
    // free.
    if (char* path = g_file_get_path(root)) {
      mounts.emplace_back(path);
      g_free(path);
    }
    g_object_unref(root);
  }
  // The caller owns both the list and a reference to each mount in it.
  g_list_free_full(list, g_object_unref);
  g_object_unref(monitor);
  return volumes_from_mounts(mounts);
}

fs::path removable_media_folder() {
  const char* user = std::getenv("USER");
  std::string name = user && *user ? user : "";
  if (name.empty()) {
    if (const char* login = ::getlogin()) name = login;
  }
  std::error_code error;
  for (const fs::path& candidate : {fs::path("/media") / name, fs::path("/run/media") / name}) {
    // With an empty name the first candidate would be "/media/" itself, hence the name check.
    if (!name.empty() && fs::is_directory(candidate, error)) return candidate;
  }
  return {};
}

std::expected<fs::path, std::string> canonical_usb_directory(const std::string& text) {
  const std::string trimmed(platform::trim(text));
  if (trimmed.empty()) return std::unexpected(std::string("請先選擇 USB 磁碟或素材資料夾。"));
  std::error_code error;
  const fs::path resolved = fs::canonical(fs::path(trimmed), error);
  if (error) return std::unexpected("找不到選擇的 USB 磁碟：" + error.message());
  if (!fs::is_directory(resolved, error)) {
    return std::unexpected("選擇的 USB 來源不是資料夾：" + platform::utf8_lossy(resolved.native()));
  }
  return resolved;
}

}  // namespace korvel::luna_usb_media
