#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>

// Copying one medium from a mounted disk into the import folder under a name that overwrites
// nothing. Blocking; any thread; concurrent copies of one name each get their own file.
namespace korvel::luna_media_import {

struct UsbImportRequest {
  std::string source_directory;
  std::string source_path;
  std::optional<std::string> project_root;
  std::optional<std::string> destination;
};

// {path, bytes, reused} or a message.
[[nodiscard]] std::expected<nlohmann::json, std::string> copy_usb_media(const UsbImportRequest& request);

}  // namespace korvel::luna_media_import
