// The loudness analysis of 10 minutes of stereo sound (`analyze`: the FFmpeg decode to 48 kHz
// stereo floats read through one 0.1 s buffer, the windows and the levels) beside the same FFmpeg
// decode written to /dev/null, alternated so both share the machine's state. Prints the median
// and best wall times and our overhead over the bare decode.
#include "bench/bench_support.h"
#include "platform/system/process.h"
#include "preview/audio_plugins.h"
#include "project/media_probe.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace korvel::bench;

constexpr int kRuns = 5;
constexpr double kSeconds = 600;

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / fmt::format("korvel-audio-bench-{}", ::getpid());
  fs::create_directories(folder);
  const fs::path source = folder / "ten-minutes.wav";
  korvel::platform::ProcessSpec make{
      "ffmpeg",
      {"-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=600", "-ac", "2",
       source.string()}};
  auto made = korvel::platform::run_process(make);
  if (!made || !made->succeeded()) {
    fmt::print(stderr, "cannot make the test sound\n");
    return 1;
  }
  korvel::platform::ProcessSpec bare{
      "ffmpeg",
      {"-v",       "error", "-nostdin", "-ss",   "0",   "-i",    korvel::project::ffmpeg_file_argument(source),
       "-t",       "600",   "-map",     "0:a:0", "-vn", "-sn",   "-dn",
       "-ac",      "2",     "-ar",      "48000", "-f",  "f32le", "-y",
       "/dev/null"}};
  std::vector<double> ours;
  std::vector<double> reference;
  for (int run = 0; run < kRuns; ++run) {
    auto begin = std::chrono::steady_clock::now();
    auto done = korvel::platform::run_process(bare);
    if (!done || !done->succeeded()) return 1;
    reference.push_back(seconds_since(begin));
    begin = std::chrono::steady_clock::now();
    auto analysis = korvel::preview::analyze(source.string(), 0, kSeconds);
    if (!analysis) {
      fmt::print(stderr, "failed: {}\n", analysis.error());
      return 1;
    }
    ours.push_back(seconds_since(begin));
  }
  fs::remove_all(folder);
  const double ours_median = median(ours);
  const double bare_median = median(reference);
  fmt::print("analysis of 10 min of stereo sound\n  ours:  median {:.3f} s, best {:.3f} s\n", ours_median,
             *std::min_element(ours.begin(), ours.end()));
  fmt::print("  bare ffmpeg decode to /dev/null: median {:.3f} s, best {:.3f} s\n", bare_median,
             *std::min_element(reference.begin(), reference.end()));
  fmt::print("  overhead: {:+.1f} % ({} runs each)\n", (ours_median / bare_median - 1) * 100, kRuns);
  return 0;
}
