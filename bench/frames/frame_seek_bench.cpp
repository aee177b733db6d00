// `prepare_native_video_frame` on a warm session (the source's decoder already open) against
// `ffmpeg -ss T -i clip -frames:v 1` writing the same JPEG size, for the same list of times in the
// same run, interleaved so the figures share the machine's state. The clip is 10 s of 1080p30
// H.264 with the encoder's default key-frame spacing; every request names a new time, so nothing
// comes from the frame cache. Prints the median and best latency of each and their ratio.
#include "bench/bench_support.h"
#include "platform/system/process.h"
#include "preview/native_video_decoder.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace korvel::bench;

constexpr int kRequests = 30;
constexpr double kClipSeconds = 10;

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / fmt::format("frame-seek-bench-{}", ::getpid());
  fs::create_directories(folder);
  const fs::path clip = folder / "clip.mp4";
  if (!run_ffmpeg({"-f", "lavfi", "-i", fmt::format("testsrc2=size=1920x1080:rate=30:duration={}", kClipSeconds),
                   "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", clip.string()})) {
    return 1;
  }

  std::mt19937 random(20261217);
  std::uniform_real_distribution<double> anywhere(0.0, kClipSeconds - 0.2);
  std::vector<double> times(kRequests);
  for (double& time : times) time = anywhere(random);

  korvel::preview::NativeVideoFrameRequest request{
      .sourcePath = clip.string(), .projectRootPath = folder.string(), .assetId = "asset_bench", .maxEdge = 1280};
  // Warm the session: the decoder is open before the first timed request.
  request.sourceSeconds = kClipSeconds / 2;
  if (auto warm = korvel::preview::prepare_native_video_frame_blocking(request); !warm) {
    fmt::print(stderr, "warm-up failed: {}\n", warm.error());
    return 1;
  }

  std::vector<double> session;
  std::vector<double> tool;
  for (int i = 0; i < kRequests; ++i) {
    request.sourceSeconds = times[i];
    auto begin = std::chrono::steady_clock::now();
    auto frame = korvel::preview::prepare_native_video_frame_blocking(request);
    session.push_back(milliseconds_since(begin));
    if (!frame || frame->reused || frame->width != 1280) {
      fmt::print(stderr, "frame request failed: {}\n", frame ? "reused or wrong size" : frame.error());
      return 1;
    }
    begin = std::chrono::steady_clock::now();
    if (!run_ffmpeg({"-ss", fmt::format("{:.6f}", times[i]), "-i", clip.string(), "-frames:v", "1", "-vf",
                     "scale=1280:-2", "-q:v", "3", (folder / "tool.jpg").string()})) {
      return 1;
    }
    tool.push_back(milliseconds_since(begin));
  }
  korvel::preview::shutdown_all();
  fs::remove_all(folder);

  fmt::print("seek to a frame, 10 s 1920x1080 30 fps H.264, JPEG at 1280, {} random times, interleaved\n", kRequests);
  fmt::print("  ffmpeg -ss T -i clip -frames:v 1 (reference)  median {:7.1f} ms   best {:7.1f} ms\n", median(tool),
             *std::min_element(tool.begin(), tool.end()));
  fmt::print("  prepare_native_video_frame, warm session     median {:7.1f} ms   best {:7.1f} ms\n", median(session),
             *std::min_element(session.begin(), session.end()));
  fmt::print("  session / ffmpeg                              {:7.2f}x\n", median(session) / median(tool));
  return 0;
}
