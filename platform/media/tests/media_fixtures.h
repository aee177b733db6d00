#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvel::platform::testing {

// A fresh folder under the system's temporary folder, removed when the object goes.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
  [[nodiscard]] std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Runs the ffmpeg command-line tool with these arguments (quiet, overwriting); fails the test on error.
void run_ffmpeg(const std::vector<std::string>& args);

// Decodes the first video frame of a file with the ffmpeg tool as raw pixels of the given format
// ("rgb24", "gray", …), applying the file's rotation as the tool does.
std::vector<unsigned char> ffmpeg_first_frame(const std::filesystem::path& file, const std::string& pix_fmt);

}  // namespace korvel::platform::testing
