#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace korvel::engine::testing {

// A fresh folder under the system's temporary folder, removed when the object goes.
class TempFolder {
public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
  [[nodiscard]] std::string operator/(const std::string& name) const { return (path_ / name).string(); }

private:
  std::filesystem::path path_;
};

// Runs the ffmpeg tool (quiet, overwriting); fails the test on error.
void run_ffmpeg(const std::vector<std::string>& args);

// A small H.264 test clip: testsrc2 at the size, rate and length given.
std::string make_clip(const TempFolder& folder, const std::string& name, double seconds, int width = 64,
                      int height = 36, int fps = 10);

// The ffprobe tool's stream entries of the first video stream ("codec_name,profile,width", …), by
// name; empty when the file cannot be probed.
std::map<std::string, std::string> probe_video(const std::string& file, const std::string& entries);

}  // namespace korvel::engine::testing
