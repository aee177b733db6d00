#pragma once

#include "camera/luna_camera.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace korvel::camera::testing {

// A fresh folder under the system's temporary folder, removed at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "luna-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void write_file(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// A resource folder whose bridge script is the given Node source.
inline BridgeLocation fixture_bridge(const std::filesystem::path& folder, const std::string& script) {
  write_file(folder / "runtime" / "scripts" / "luna-camera" / "luna-camera-bridge.cjs", script);
  return {folder, std::nullopt};
}

// The real bridge script of the source tree.
inline BridgeLocation real_bridge() {
  const char* source = std::getenv("KORVEL_SOURCE_DIR");
  return {source ? std::filesystem::path(source) : std::filesystem::path(KORVEL_CAMERA_TEST_SOURCE_DIR), std::nullopt};
}

}  // namespace korvel::camera::testing
