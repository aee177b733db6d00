#include "engine_fixtures.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/system/process.h"

namespace korvel::engine::testing {

TempFolder::TempFolder() {
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() / ("korvel-engine-test-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void run_ffmpeg(const std::vector<std::string>& args) {
  platform::ProcessSpec spec;
  spec.program = "ffmpeg";
  spec.args = {"-hide_banner", "-loglevel", "error", "-y"};
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  auto result = platform::run_process(spec);
  ASSERT_TRUE(result.has_value()) << result.error();
  ASSERT_TRUE(result->succeeded()) << result->stderr_text;
}

std::string make_clip(const TempFolder& folder, const std::string& name, double seconds, int width, int height,
                      int fps) {
  const std::string path = folder / name;
  run_ffmpeg({"-f", "lavfi", "-i",
              "testsrc2=s=" + std::to_string(width) + "x" + std::to_string(height) + ":r=" + std::to_string(fps) +
                  ":d=" + std::to_string(seconds),
              "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", path});
  return path;
}

std::string probe_entry(const std::string& file, const std::string& entry, bool format) {
  platform::ProcessSpec spec;
  spec.program = "ffprobe";
  spec.args = {"-v", "error"};
  if (!format) spec.args.insert(spec.args.end(), {"-select_streams", "v:0"});
  spec.args.insert(spec.args.end(), {"-show_entries", (format ? "format=" : "stream=") + entry, "-of",
                                     "default=noprint_wrappers=1:nokey=1", file});
  auto result = platform::run_process(spec);
  if (!result || !result->succeeded()) return {};
  std::string text = result->stdout_text;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace korvel::engine::testing
