/*
 * Gives tests a scratch folder and two ways to run ffmpeg: one for making files, one that returns
 * raw pixels through standard output.
 */
#include "media_fixtures.h"

#include "platform/system/process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace korvel::platform::testing {

TempFolder::TempFolder() {
  std::random_device random;
  path_ = std::filesystem::temp_directory_path() / ("korvel-media-test-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  // With an error code passed in, a failed removal is not thrown out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void run_ffmpeg(const std::vector<std::string>& args) {
  ProcessSpec spec;
  spec.program = "ffmpeg";
  spec.args = {"-hide_banner", "-loglevel", "error", "-y"};
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  auto result = run_process(spec);
  // A fatal assertion leaves only this function; the calling test carries on with the failure
  // recorded.
  ASSERT_TRUE(result.has_value()) << result.error();
  ASSERT_TRUE(result->succeeded()) << result->stderr_text;
}

std::vector<unsigned char> ffmpeg_first_frame(const std::filesystem::path& file, const std::string& pix_fmt) {
  ProcessSpec spec;
  spec.program = "ffmpeg";
  // Raw video has no header, so a 64×36 rgb24 frame is 64 × 36 × 3 = 6912 bytes.
  spec.args = {"-hide_banner",
               "-loglevel",
               "error",
               "-i",
               file.string(),
               "-frames:v",
               "1",
               "-sws_flags",
               "bicubic+accurate_rnd+full_chroma_int+full_chroma_inp",
               "-f",
               "rawvideo",
               "-pix_fmt",
               pix_fmt,
               "-"};
  auto result = run_process(spec);
  EXPECT_TRUE(result.has_value() && result->succeeded());
  // The check above does not return, so this keeps an error result from being dereferenced; a
  // failed exit still yields whatever was output.
  if (!result) return {};
  return {result->stdout_text.begin(), result->stdout_text.end()};
}

}  // namespace korvel::platform::testing
