#pragma once

// What the side-by-side benchmarks share: wall-clock spans, medians, the machine's load average and
// a quiet run of the FFmpeg tool for the reference side.

#include "platform/system/process.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace korvel::bench {

inline double milliseconds_since(std::chrono::steady_clock::time_point begin) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

inline double seconds_since(std::chrono::steady_clock::time_point begin) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

// The middle value (the mean of the two middle values for an even count); 0 for none.
inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The 1, 5 and 15 minute load averages as the kernel reports them.
inline std::string load_average() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return fmt::format("{} {} {}", one, five, fifteen);
}

// Runs `ffmpeg -v error -y <args>`; prints FFmpeg's message and answers false when it fails.
inline bool run_ffmpeg(std::vector<std::string> args) {
  args.insert(args.begin(), {"-v", "error", "-y"});
  auto result = korvel::platform::run_process({.program = "ffmpeg", .args = std::move(args)});
  if (!result || !result->succeeded()) {
    fmt::print(stderr, "ffmpeg failed: {}\n", result ? result->stderr_text : result.error());
    return false;
  }
  return true;
}

}  // namespace korvel::bench
