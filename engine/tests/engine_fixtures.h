#pragma once

#include "platform/media/tests/media_fixtures.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace korvel::engine::testing {

// A temporary folder (removed when the object goes) whose `/` gives path text, as the engine tests
// put paths into plan JSON and command lines.
class TempFolder : public platform::testing::TempFolder {
 public:
  [[nodiscard]] std::string operator/(const std::string& name) const { return (path() / name).string(); }
};

using platform::testing::run_ffmpeg;

// A small H.264 test clip: testsrc2 at the size, rate and length given.
std::string make_clip(const TempFolder& folder, const std::string& name, double seconds, int width = 64,
                      int height = 36, int fps = 10);

// The ffprobe tool's stream entries of the first video stream ("codec_name,profile,width", …), by
// name; empty when the file cannot be probed.
std::map<std::string, std::string> probe_video(const std::string& file, const std::string& entries);

}  // namespace korvel::engine::testing
