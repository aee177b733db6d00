#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

// Mounted disks for the camera import: the mounted volumes (the desktop's mounts, never the system
// disk) and the resolved, vetted folder a scan starts at. Any thread unless said otherwise.
namespace korvel::luna_usb_media {

struct LunaUsbVolume {
  std::string name;  // the mount folder's own name
  std::string path;  // the mount folder as listed
};
[[nodiscard]] nlohmann::json to_json(const std::vector<LunaUsbVolume>& volumes);

// The given mount folders as volumes: existing folders that do not resolve to "/", sorted by name
// (byte order, stable).
[[nodiscard]] std::vector<LunaUsbVolume> volumes_from_mounts(const std::vector<std::filesystem::path>& mounts);
// The desktop's current mounts (GIO's volume monitor). Main thread.
[[nodiscard]] std::vector<LunaUsbVolume> list_luna_usb_volumes();

// Where the folder dialog starts when no usable folder is given: the user's removable-media folder
// (/media/$USER, else /run/media/$USER), else none.
[[nodiscard]] std::filesystem::path removable_media_folder();

// The resolved path of an existing folder, or a message.
[[nodiscard]] std::expected<std::filesystem::path, std::string> canonical_usb_directory(const std::string& text);

}  // namespace korvel::luna_usb_media
