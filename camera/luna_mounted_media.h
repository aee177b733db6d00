#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

// The scan of a mounted camera disk or folder: photos and videos, each camera video paired with
// its low-resolution preview (LRV), capture times read from camera file names. Blocking; any thread.
namespace korvel::luna_mounted_media {

struct MountedScanOptions {
  std::string source_kind = "usb";
  std::string storage_id = "usb_disk";
  unsigned max_depth = 8;
  bool recursive = true;
};

inline constexpr std::size_t kMaxGatheredFiles = 50'000;
inline constexpr std::size_t kMaxRecords = 5'000;

// The records (twelve keys each), newest camera names first, or "無法讀取素材來源：…".
[[nodiscard]] std::expected<nlohmann::json, std::string> scan_mounted_media(const std::filesystem::path& root,
                                                                            const MountedScanOptions& options);

// The path's extension in ASCII lower case; empty when it has none or it is not UTF-8.
[[nodiscard]] std::string extension(const std::filesystem::path& path);

// `list_luna_usb_media`: {directory, items} for the folder text.
[[nodiscard]] std::expected<nlohmann::json, std::string> list_usb_media(const std::string& directory);

}  // namespace korvel::luna_mounted_media
