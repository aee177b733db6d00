#pragma once

// What the side-by-side benchmarks share: wall-clock spans, medians, processor time, the machine's
// load average, a test card to work on and a quiet run of the FFmpeg tool for the reference side.

#include "platform/image/image.h"
#include "platform/system/process.h"

#include <fmt/format.h>
#include <sys/resource.h>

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

// The median wall-clock milliseconds of `runs` calls of `work`.
template <typename Work>
double median_ms(int runs, const Work& work) {
  std::vector<double> times;
  for (int k = 0; k < runs; ++k) {
    const auto begin = std::chrono::steady_clock::now();
    work();
    times.push_back(milliseconds_since(begin));
  }
  return median(times);
}

// Processor time (user + system, all threads) of this process (RUSAGE_SELF) or of its finished
// children (RUSAGE_CHILDREN): the steadier figure when the machine is shared.
inline double cpu_seconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A busy test card: red and green gradients across it under a 64-pixel checker whose light squares
// have blue 0.8 and whose dark squares `dark_blue`; the seed shifts the checker.
inline platform::Image test_card(int width, int height, int seed, float dark_blue) {
  auto image = platform::Image::create_unset(width, height);
  for (int y = 0; y < height; ++y) {
    platform::Rgba* row = image->row(y);
    for (int x = 0; x < width; ++x) {
      const bool checker = ((x / 64) + (y / 64) + seed) % 2 == 0;
      row[x] = platform::Rgba{static_cast<float>(x) / static_cast<float>(width),
                              static_cast<float>(y) / static_cast<float>(height), checker ? 0.8F : dark_blue, 1.0F};
    }
  }
  return std::move(*image);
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
