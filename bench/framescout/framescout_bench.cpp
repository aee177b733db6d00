// Analysis speed of framescout on a 10 s 1080p30 clip at the default sample rate, with and without
// shot cuts, beside `ffmpeg -ss S -t D -i clip -f null -` decoding the same range in the same run.
// Prints wall times, samples per second and the ratio to real time (above 1 is faster than real time).
#include "platform/system/process.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using korvel::platform::run_process;

constexpr double kStart = 0;
constexpr double kDuration = 10;
constexpr int kRepeats = 3;

struct Timed {
  double seconds = 0;
  std::string output;
};

// The best of a few runs of a program, which must succeed.
Timed best_of(const fs::path& program, const std::vector<std::string>& args) {
  Timed best{1e30, {}};
  for (int k = 0; k < kRepeats; ++k) {
    const auto begin = std::chrono::steady_clock::now();
    auto run = run_process({.program = program, .args = args});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    if (!run || !run->succeeded()) {
      fmt::print(stderr, "{} failed: {}\n", program.string(), run ? run->stderr_text : run.error());
      std::exit(1);
    }
    if (seconds < best.seconds) best = {seconds, run->stdout_text};
  }
  return best;
}

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / fmt::format("framescout-bench-{}", ::getpid());
  fs::create_directories(folder);
  const fs::path clip = folder / "clip.mp4";
  auto made =
      run_process({.program = "ffmpeg",
                   .args = {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=10",
                            "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", clip.string()}});
  if (!made || !made->succeeded()) {
    fmt::print(stderr, "could not make the clip: {}\n", made ? made->stderr_text : made.error());
    return 1;
  }

  const std::string start = fmt::format("{:.6f}", kStart), duration = fmt::format("{:.6f}", kDuration);
  const Timed decode =
      best_of("ffmpeg", {"-v", "error", "-ss", start, "-t", duration, "-i", clip.string(), "-f", "null", "-"});
  const Timed plain = best_of(FRAMESCOUT_PATH, {"--input", clip.string(), "--start", start, "--duration", duration});
  const Timed cuts =
      best_of(FRAMESCOUT_PATH, {"--cuts", "--input", clip.string(), "--start", start, "--duration", duration});
  fs::remove_all(folder);

  const auto samples = std::count(plain.output.begin(), plain.output.end(), '\n') - 2;  // less info and done
  fmt::print("framescout, 10 s of 1920x1080 30 fps H.264, 5 samples/s, best of {}\n", kRepeats);
  fmt::print("  ffmpeg decode only (reference)  {:7.2f} s   {:6.1f}x real time\n", decode.seconds,
             kDuration / decode.seconds);
  fmt::print("  framescout                      {:7.2f} s   {:6.1f}x real time   {:5.1f} samples/s ({} samples)\n",
             plain.seconds, kDuration / plain.seconds, samples / plain.seconds, samples);
  fmt::print("  framescout --cuts               {:7.2f} s   {:6.1f}x real time\n", cuts.seconds,
             kDuration / cuts.seconds);
  fmt::print("  framescout / decode             {:7.2f}x\n", plain.seconds / decode.seconds);
  return 0;
}
