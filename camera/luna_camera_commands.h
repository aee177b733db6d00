#pragma once

#include "platform/shell/command_call.h"

#include <expected>
#include <string>

namespace korvel::camera {

// Sets the handlers of the fifteen camera commands (connection check, Wi-Fi settings, camera list
// and download, preview streams, thumbnails, import folder, disk volumes, scan and copy). Fails
// when a handler is already set.
[[nodiscard]] std::expected<void, std::string> register_luna_camera_commands(platform::CallHandlerTable& table);

}  // namespace korvel::camera
