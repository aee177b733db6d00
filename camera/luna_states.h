#pragma once

#include "platform/system/process.h"

#include <mutex>
#include <optional>
#include <string>

namespace korvel::camera {

// The one running camera preview stream (a child process of the camera bridge), if any. A new
// stream replaces it. Any thread may lock it.
struct LunaPreviewStreamState {
  std::mutex mutex;
  std::optional<platform::ChildProcess> child;
  std::string stream_id;  // the held child's token
};

// Serialises camera thumbnail jobs. Holds no data. Any thread may lock it.
struct LunaThumbnailState {
  std::mutex mutex;
};

}  // namespace korvel::camera
