#pragma once

#include "platform/system/process.h"
#include "project/tests/media_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace korvel::project::testing {

// The streams of a medium as ffprobe reports them (codec_name, width, height, pix_fmt, codec_type).
inline nlohmann::json probe_streams(const std::filesystem::path& file) {
  platform::ProcessSpec spec;
  spec.program = "/usr/bin/ffprobe";
  spec.args = {"-v",  "error", "-show_entries",        "stream=codec_type,codec_name,width,height,pix_fmt",
               "-of", "json",  "file:" + file.string()};
  auto result = platform::run_process(spec);
  if (!result || !result->succeeded()) return nlohmann::json::array();
  return nlohmann::json::parse(result->stdout_text, nullptr, false).value("streams", nlohmann::json::array());
}

// An `ffmpeg` stand-in that notes each run in `log` (one line a run) and then runs the real one,
// put in place through KORVEL_FFMPEG_PATH.
inline void count_ffmpeg_runs(ScopedEnvironment& env, const std::filesystem::path& folder,
                              const std::filesystem::path& log) {
  write_script(folder / "ffmpeg-counting", "echo run >> '" + log.string() + "'\nexec /usr/bin/ffmpeg \"$@\"");
  env.set("KORVEL_FFMPEG_PATH", (folder / "ffmpeg-counting").string());
}

// Lines in a file (0 when it does not exist).
inline std::size_t line_count(const std::filesystem::path& file) {
  const std::string text = read_text(file);
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// Sets a file's modification time to now, as `touch` does.
inline void touch(const std::filesystem::path& file) {
  std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now());
}

// Moves a file's modification time by `shift` from what it is now.
inline void shift_modified_time(const std::filesystem::path& file, std::chrono::seconds shift) {
  std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + shift);
}

}  // namespace korvel::project::testing
