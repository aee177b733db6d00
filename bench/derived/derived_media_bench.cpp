// Derived media beside the bare FFmpeg commands they run, measured in the same run and
// alternated so both share the machine's state:
//   - a video proxy of a 10 s 1080p30 clip with sound (`create_video_proxy_blocking`: source and
//     proxy checks, the encode, the probe of the result) beside the same `ffmpeg` encode alone;
//   - a 12-picture filmstrip of a 60 s 720p clip (`generate_filmstrip_blocking`, duration probe
//     included) beside the bare `ffmpeg` strip command;
//   - the waveform picture of a 10 min stereo WAV (`ensure_audio_waveform_blocking`) beside the
//     bare `ffmpeg` showwavespic command.
// Prints the median and best wall times of each and our overhead over the bare tool.
#include "bench/bench_support.h"
#include "platform/system/process.h"
#include "project/derived/audio_waveform.h"
#include "project/derived/filmstrip.h"
#include "project/derived/video_proxy.h"
#include "project/media_probe.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace korvel::bench;
namespace project = korvel::project;

// Runs ours and the bare command alternately; false when either fails.
bool compare(const std::string& title, int runs, const std::function<bool()>& ours, const std::function<bool()>& bare) {
  std::vector<double> our_times;
  std::vector<double> bare_times;
  for (int run = 0; run < runs; ++run) {
    auto begin = std::chrono::steady_clock::now();
    if (!bare()) return false;
    bare_times.push_back(seconds_since(begin));
    begin = std::chrono::steady_clock::now();
    if (!ours()) return false;
    our_times.push_back(seconds_since(begin));
  }
  const double ours_median = median(our_times);
  const double bare_median = median(bare_times);
  fmt::print("{}\n  ours:  median {:.3f} s, best {:.3f} s\n  bare ffmpeg: median {:.3f} s, best {:.3f} s\n", title,
             ours_median, *std::min_element(our_times.begin(), our_times.end()), bare_median,
             *std::min_element(bare_times.begin(), bare_times.end()));
  fmt::print("  overhead: {:+.1f} % ({} runs each)\n", (ours_median / bare_median - 1) * 100, runs);
  return true;
}

template <typename Result>
bool succeeded(const Result& result) {
  if (!result) fmt::print(stderr, "failed: {}\n", result.error());
  return static_cast<bool>(result);
}

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / fmt::format("derived-media-bench-{}", ::getpid());
  const fs::path root = folder / "project";
  fs::create_directories(root);
  const fs::path proxy_source = folder / "clip-1080p.mp4";
  const fs::path strip_source = folder / "clip-60s.mp4";
  const fs::path wav = folder / "ten-minutes.wav";
  fmt::print("making the sources…\n");
  if (!run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=10", "-f", "lavfi", "-i",
                   "sine=frequency=440:duration=10", "-ac", "2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                   "yuv420p", "-c:a", "aac", proxy_source.string()}) ||
      !run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=60", "-c:v", "libx264", "-preset",
                   "ultrafast", "-g", "60", "-pix_fmt", "yuv420p", strip_source.string()}) ||
      !run_ffmpeg(
          {"-f", "lavfi", "-i", "sine=frequency=220:duration=600:sample_rate=48000", "-ac", "2", wav.string()})) {
    fs::remove_all(folder);
    return 1;
  }

  const fs::path proxy = root / "cache/video-proxies/bench_1080p_h264.mp4";
  const fs::path bare_proxy = folder / "bare-proxy.mp4";
  auto proxy_args = project::video_proxy_ffmpeg_arguments(proxy_source, bare_proxy, project::kProxyEncoder, 30);
  proxy_args.erase(std::find(proxy_args.begin(), proxy_args.end(), "-progress"), proxy_args.end() - 1);
  bool ok = compare(
      "video proxy of a 10 s 1080p30 clip (libx264 veryfast, 1280x720)", 3,
      [&] {
        fs::remove(proxy);
        return succeeded(project::create_video_proxy_blocking("bench", proxy_source.string(), root.string(), 30));
      },
      [&] { return run_ffmpeg(proxy_args); });

  project::FilmstripRequest strip;
  strip.project = {{"projectRootPath", root.string()}, {"fps", 30}};
  strip.source_path = strip_source.string();
  strip.asset_id = "bench";
  strip.frame_count = 12;
  const fs::path strip_folder = root / "cache/filmstrips/bench/full_12";
  const fs::path bare_strip = folder / "bare-strip";
  fs::create_directories(bare_strip);
  auto strip_args = project::filmstrip_ffmpeg_arguments(strip, bare_strip, 60, 30);
  strip_args.erase(strip_args.begin());  // "-y" is added by run_ffmpeg
  ok = ok && compare(
                 "filmstrip of a 60 s 720p clip (12 pictures, key frames only)", 5,
                 [&] {
                   fs::remove_all(strip_folder);
                   return succeeded(project::generate_filmstrip_blocking({folder / "data", folder / "config"}, strip));
                 },
                 [&] { return run_ffmpeg(strip_args); });

  const fs::path picture = root / "cache/waveforms/bench.v3.png";
  ok = ok && compare(
                 "waveform picture of a 10 min 48 kHz stereo WAV (960x140)", 5,
                 [&] {
                   fs::remove(picture);
                   return succeeded(project::ensure_audio_waveform_blocking("bench", wav.string(), root.string()));
                 },
                 [&] {
                   return run_ffmpeg({"-i", wav.string(), "-filter_complex", project::waveform_filter(), "-frames:v",
                                      "1", (folder / "bare-wave.png").string()});
                 });
  fs::remove_all(folder);
  return ok ? 0 : 1;
}
