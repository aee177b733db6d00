#pragma once

#include "platform/image/image.h"
#include "platform/media/tests/media_fixtures.h"
#include "platform/system/process.h"

#include <chrono>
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

// A two-second lossless movie (64 x 36, 10 frames per second, 4:4:4) of an FFmpeg test source such
// as "smptebars" or "rgbtestsrc", for frames compared with a reference worked out on the CPU.
std::string make_lossless_clip(const TempFolder& folder, const std::string& name, const std::string& source);

// The ffprobe tool's stream entries of the first video stream ("codec_name,profile,width", …), by
// name; empty when the file cannot be probed.
std::map<std::string, std::string> probe_video(const std::string& file, const std::string& entries);

// The render tool of this build: KORVEL_BUILD_DIR's, else the one under the working folder.
std::string render_tool_path();

// Runs the render tool as its callers do, with `env` set on top of the inherited environment; a tool
// that cannot be started fails the test and answers an empty result.
platform::ProcessResult run_render_tool(const std::vector<std::string>& args,
                                        std::map<std::string, std::string> env = {},
                                        std::chrono::seconds timeout = std::chrono::seconds(300));

// Frame `n` of a movie as a picture (straight 8-bit values scaled to 0..1), by way of a PNG in the
// folder; an empty picture (and a failed test) when it cannot be read.
platform::Image frame_of(const TempFolder& folder, const std::string& movie, int n);

}  // namespace korvel::engine::testing
