// `probe_media` on one 10 s 1080p30 clip with stereo sound, beside the bare
// `ffprobe -v error -print_format json -show_format -show_streams <file>` it runs, in the same run
// and interleaved, so the figures share the machine's state. Prints the median and best wall times
// and the probe's overhead over the bare tool.
#include "bench/bench_support.h"
#include "platform/system/process.h"
#include "project/media_probe.h"
#include "project/media_tools.h"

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
using namespace korvel::bench;
namespace media_tools = korvel::project::media_tools;

// Rounds of the loop below; each adds one sample per side. It must stay above zero, because the
// best figures dereference `std::min_element`, which gives the end iterator for an empty vector.
constexpr int kRuns = 15;

}  // namespace

int main() {
  // The process id in the name keeps benches running at the same time out of each other's folders.
  const fs::path folder = fs::temp_directory_path() / fmt::format("media-probe-bench-{}", ::getpid());
  fs::create_directories(folder);
  const fs::path clip = folder / "clip.mp4";
  // The test picture and the tone are two separate lavfi inputs. The sine source is mono, so `-ac
  // 2` is what makes the sound stereo. Rate 30 for 10 s gives 300 frames, the count the loop
  // checks, so change these together.
  auto made = korvel::platform::run_process({.program = "ffmpeg",
                                             .args = {"-v",
                                                      "error",
                                                      "-y",
                                                      "-f",
                                                      "lavfi",
                                                      "-i",
                                                      "testsrc2=size=1920x1080:rate=30:duration=10",
                                                      "-f",
                                                      "lavfi",
                                                      "-i",
                                                      "sine=frequency=440:duration=10",
                                                      "-ac",
                                                      "2",
                                                      "-c:v",
                                                      "libx264",
                                                      "-preset",
                                                      "ultrafast",
                                                      "-pix_fmt",
                                                      "yuv420p",
                                                      "-c:a",
                                                      "aac",
                                                      clip.string()}});
  // Two ways to fail: no result at all, with the reason in `error()`, or a finished run that did
  // not succeed, with the reason in its stderr text.
  if (!made || !made->succeeded()) {
    fmt::print(stderr, "could not make the clip: {}\n", made ? made->stderr_text : made.error());
    return 1;
  }
  auto ffprobe = media_tools::command(media_tools::MediaTool::ffprobe);
  if (!ffprobe) {
    fmt::print(stderr, "{}\n", ffprobe.error());
    return 1;
  }
  // Filled in once, before the loop, so neither finding the tool nor building its arguments counts
  // in the bare times.
  ffprobe->args = {"-v", "error", "-print_format", "json", "-show_format", "-show_streams", clip.string()};

  std::vector<double> bare;
  std::vector<double> probe;
  for (int run = 0; run < kRuns; ++run) {
    auto begin = std::chrono::steady_clock::now();
    auto result = korvel::platform::run_process(*ffprobe);
    // The sample is taken before the result is checked, which keeps the checks out of the timing;
    // the probe below does the same.
    bare.push_back(milliseconds_since(begin));
    if (!result || !result->succeeded()) {
      fmt::print(stderr, "ffprobe failed\n");
      return 1;
    }
    begin = std::chrono::steady_clock::now();
    auto metadata = korvel::project::probe_media(clip, 30);
    probe.push_back(milliseconds_since(begin));
    // A wrong answer ends the bench, so a fast but incorrect probe never yields figures: 10 s at
    // 30 frames per second must come out as 300 frames of video.
    if (!metadata || metadata->kind != "video" || metadata->duration_frames != 300) {
      fmt::print(stderr, "probe failed: {}\n", metadata ? metadata->kind : metadata.error());
      return 1;
    }
  }
  // Only after the last round, as both sides read the clip in every round.
  fs::remove_all(folder);

  fmt::print("media probe, 10 s 1920x1080 30 fps H.264 + AAC stereo, {} runs each, interleaved\n", kRuns);
  fmt::print("  bare ffprobe (reference)  median {:7.1f} ms   best {:7.1f} ms\n", median(bare),
             *std::min_element(bare.begin(), bare.end()));
  fmt::print("  probe_media               median {:7.1f} ms   best {:7.1f} ms\n", median(probe),
             *std::min_element(probe.begin(), probe.end()));
  // Compares the two medians, not the rounds pair by pair: 40 ms bare and 42 ms probed would print
  // 1.05x and +2.0 ms. The `+` in the format shows the sign even when the probe is slower.
  fmt::print("  probe_media / ffprobe     {:7.2f}x  (overhead {:+.1f} ms)\n", median(probe) / median(bare),
             median(probe) - median(bare));
  return 0;
}
