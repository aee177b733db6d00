/*
 * Makes small test movies with FFmpeg, reads back what a movie holds through ffprobe or a decoded
 * PNG, and runs the render tool as a child process. File names joined to a TempFolder come out as
 * plain text, so they go straight into argument lists. A process that fails here yields an empty
 * value instead of a throw, so callers must check what they got.
 */
#include "engine_fixtures.h"

#include "platform/image/image_file.h"
#include "platform/system/process.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace korvel::engine::testing {

std::string make_clip(const TempFolder& folder, const std::string& name, double seconds, int width, int height,
                      int fps) {
  const std::string path = folder / name;
  run_ffmpeg({"-f", "lavfi", "-i",
              "testsrc2=s=" + std::to_string(width) + "x" + std::to_string(height) + ":r=" + std::to_string(fps) +
                  ":d=" + std::to_string(seconds),
              "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path});
  return path;
}

std::string make_lossless_clip(const TempFolder& folder, const std::string& name, const std::string& source) {
  const std::string path = folder / name;
  run_ffmpeg(
      {"-f", "lavfi", "-i", source + "=s=64x36:r=10:d=2", "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv444p", path});
  return path;
}

std::map<std::string, std::string> probe_video(const std::string& file, const std::string& entries) {
  platform::ProcessSpec spec;
  spec.program = "ffprobe";
  spec.args = {"-v",
               "error",
               "-select_streams",
               "v:0",
               "-show_entries",
               "stream=" + entries,
               "-of",
               "default=noprint_wrappers=1",
               file};
  std::map<std::string, std::string> values;
  auto result = platform::run_process(spec);
  // A tool that did not start and one that exited with an error both give the empty map, so a
  // caller indexing it reads empty strings.
  if (!result || !result->succeeded()) return values;
  std::istringstream lines(result->stdout_text);
  for (std::string line; std::getline(lines, line);) {
    if (auto equals = line.find('='); equals != std::string::npos)
      values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

std::string render_tool_path() {
  const char* build = std::getenv("KORVEL_BUILD_DIR");
  return std::string(build != nullptr ? build : ".") + "/engine/korvel-native-render";
}

platform::ProcessResult run_render_tool(const std::vector<std::string>& args, std::map<std::string, std::string> env,
                                        std::chrono::seconds timeout) {
  auto result =
      platform::run_process({.program = render_tool_path(), .args = args, .env = std::move(env), .timeout = timeout});
  EXPECT_TRUE(result.has_value()) << (result ? "" : result.error());
  // EXPECT is used above because ASSERT cannot return from a function that has a result; the test
  // therefore goes on with this empty result.
  return result ? *result : platform::ProcessResult{};
}

platform::Image frame_of(const TempFolder& folder, const std::string& movie, int n) {
  const std::string png = folder / fmt::format("frame-{}.png", n);
  // The backslash keeps the comma inside eq(); bare, it would end the select filter. Frames count
  // from 0, so n = 10 at 10 fps is the picture at 1 second.
  run_ffmpeg({"-i", movie, "-vf", fmt::format("select=eq(n\\,{})", n), "-frames:v", "1", png});
  auto image = platform::read_image_file(png);
  EXPECT_TRUE(image) << (image ? "" : image.error());
  return image ? std::move(*image) : platform::Image{};
}

}  // namespace korvel::engine::testing
