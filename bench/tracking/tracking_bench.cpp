// Pixel tracking figures, each beside its reference measured in the same run on the same frames:
// - the template tracker's time per frame at search radius 28 and 72, beside cv::matchTemplate
//   (squared differences) over the same search window, and beside OpenCV's CSRT and KCF trackers;
// - a 30 s tracking run at 8 analysed frames a second, beside the bare FFmpeg decode of that range
//   into the same small gray frames.
// The clip is 30 s of FFmpeg's moving test card at 640 × 360, 30 fps, H.264.
#include "bench/bench_support.h"
#include "platform/system/process.h"
#include "preview/pixel_tracking.h"
#include "preview/template_tracker.h"

#include <fmt/format.h>
#include <opencv2/imgproc.hpp>
#include <opencv2/tracking.hpp>
#include <opencv2/video/tracking.hpp>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace korvel;
using namespace korvel::bench;

// Size of the gray frames that the trackers are given; the scale=320:180 filter in
// gray_decode_args has to agree with it, because the raw decode is cut into frames by byte count
// alone.
constexpr std::uint32_t kW = preview::kAnalysisWidth;
constexpr std::uint32_t kH = preview::kAnalysisHeight;
// The tracked box in analysis pixels, centred in a 320 × 180 frame: 128 + 64 / 2 = 160 and 66 + 48
// / 2 = 90. The template tracker, cv::matchTemplate, CSRT and KCF all start from it, so their
// times are for the same patch.
const preview::TrackingRect kBox{128, 66, 64, 48};

// Writes headerless gray frames to standard output, one byte per pixel. 30 s at 8 fps is the 240
// frames of the cap, and each frame is 320 × 180 = 57,600 bytes.
std::vector<std::string> gray_decode_args(const fs::path& clip) {
  return {"-v",
          "error",
          "-nostdin",
          "-ss",
          "0.000000",
          "-t",
          "30.000000",
          "-i",
          clip.string(),
          "-an",
          "-sn",
          "-vf",
          "fps=8.000000,scale=320:180:flags=bilinear,format=gray",
          "-frames:v",
          "240",
          "-f",
          "rawvideo",
          "-pix_fmt",
          "gray",
          "pipe:1"};
}

// Milliseconds per frame of `step` over every frame after the first.
template <typename Step>
double per_frame_ms(const std::vector<cv::Mat>& frames, Step&& step) {
  // The first frame only sets a tracker up, so the loop starts at 1 and the divisor is size - 1.
  // The caller must pass at least two frames, or the division is by zero.
  const auto begin = std::chrono::steady_clock::now();
  for (std::size_t i = 1; i < frames.size(); ++i) step(frames[i]);
  return milliseconds_since(begin) / static_cast<double>(frames.size() - 1);
}

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / fmt::format("tracking-bench-{}", ::getpid());
  fs::create_directories(folder);
  const fs::path clip = folder / "clip.mp4";
  if (!run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=30", "-c:v", "libx264", "-preset",
                   "veryfast", "-pix_fmt", "yuv420p", clip.string()})) {
    return 1;
  }

  // The bare decode of the run's range, which also gives the frames for the tracker figures.
  platform::ProcessSpec decode{.program = "ffmpeg", .args = gray_decode_args(clip)};
  std::string bytes;
  // The time includes starting the process and collecting its output through the pipe. A failed
  // run leaves the bytes of an earlier good one; if none succeeds, bytes stays empty and the frame
  // check below ends the program.
  const double decode_ms = median_ms(3, [&] {
    auto run = platform::run_process(decode);
    if (run && run->succeeded()) bytes = std::move(run->stdout_text);
  });
  std::vector<cv::Mat> frames;
  // An incomplete frame at the end is dropped by the bound. A cv::Mat built on a pointer does not
  // own its pixels, so clone gives each frame storage of its own.
  for (std::size_t at = 0; at + preview::kAnalysisFrameBytes <= bytes.size(); at += preview::kAnalysisFrameBytes)
    frames.push_back(cv::Mat(kH, kW, CV_8UC1, bytes.data() + at).clone());
  if (frames.size() < 2) {
    fmt::print(stderr, "the gray decode gave no frames\n");
    return 1;
  }

  preview::PixelTrackingRequest request;
  request.requestId = "bench";
  request.sourcePath = clip.string();
  request.sourceInFrame = 0;
  // 30 s at 30 fps is 900 source frames, so the last offset is 899. The region below matches kBox
  // when read as percentages around a centre: 20 % of 320 is 64 and 26.6667 % of 180 is 48.
  request.sourceOutFrame = 900;
  request.sourceFps = 30;
  request.timelineDurationFrames = 900;
  request.timelineEndFrameOffset = 899;
  request.trackPosition = true;
  request.region = {50, 50, 20, 26.6667};
  std::size_t points = 0;
  const double run_ms = median_ms(3, [&] {
    auto answer =
        preview::analyze_pixel_tracking_blocking_with_cancel(request, preview::register_cancellation("bench"));
    if (answer) points = answer->points.size();
  });
  fmt::print(
      "30 s run at 8 fps ({} points): {:.1f} ms; bare ffmpeg gray decode of the range: {:.1f} ms; ratio {:.2f}\n",
      points, run_ms, decode_ms, run_ms / decode_ms);

  const std::span<const std::uint8_t> first(frames[0].data, preview::kAnalysisFrameBytes);
  // Each radius gets a new tracker built from frame 0, so no state from radius 28 carries over to
  // 72.
  for (const std::uint32_t radius : {28U, 72U}) {
    preview::TemplateTracker tracker(first, kW, kBox, radius, false, false);
    const double mine = per_frame_ms(frames, [&](const cv::Mat& frame) {
      static_cast<void>(tracker.track({frame.data, preview::kAnalysisFrameBytes}, kW, kH));
    });
    const auto window = preview::search_window(kBox, radius, kW, kH);
    // The window's limits are positions of the box's top left corner, so the box size is added to
    // cover the pixels of the last position. With x_min 100 and x_max 156 the area is 56 + 64 =
    // 120 wide, and matchTemplate scores 120 - 64 + 1 = 57 columns.
    const cv::Rect area(window.x_min, window.y_min, window.x_max - window.x_min + kBox.width,
                        window.y_max - window.y_min + kBox.height);
    const cv::Mat patch = frames[0](cv::Rect(kBox.x, kBox.y, kBox.width, kBox.height)).clone();
    cv::Mat scores;
    const double exhaustive = per_frame_ms(frames, [&](const cv::Mat& frame) {
      cv::matchTemplate(frame(area), patch, scores, cv::TM_SQDIFF);
      cv::minMaxLoc(scores, nullptr, nullptr, nullptr, nullptr);
    });
    fmt::print(
        "template tracker, radius {}: {:.3f} ms/frame; cv::matchTemplate on the same window: {:.3f} ms/frame; "
        "ratio {:.2f}\n",
        radius, mine, exhaustive, mine / exhaustive);
  }

  const cv::Rect start(kBox.x, kBox.y, kBox.width, kBox.height);
  preview::TemplateTracker tracker(first, kW, kBox, 28, false, false);
  const double mine = per_frame_ms(frames, [&](const cv::Mat& frame) {
    static_cast<void>(tracker.track({frame.data, preview::kAnalysisFrameBytes}, kW, kH));
  });
  // Starts the given OpenCV tracker on frame 0 outside the timing, then times its updates. The
  // gray frames are expanded to three channels first, and that conversion is part of the reported
  // time.
  auto contrib = [&](cv::Ptr<cv::Tracker> reference) {
    cv::Mat colour;
    cv::cvtColor(frames[0], colour, cv::COLOR_GRAY2BGR);
    reference->init(colour, start);
    cv::Rect found;
    return per_frame_ms(frames, [&](const cv::Mat& frame) {
      cv::cvtColor(frame, colour, cv::COLOR_GRAY2BGR);
      reference->update(colour, found);
    });
  };
  const double csrt = contrib(cv::TrackerCSRT::create());
  const double kcf = contrib(cv::TrackerKCF::create());
  fmt::print(
      "template tracker, radius 28: {:.3f} ms/frame; CSRT {:.3f} ms/frame (ratio {:.2f}); KCF {:.3f} ms/frame "
      "(ratio {:.2f}), {} frames\n",
      mine, csrt, mine / csrt, kcf, mine / kcf, frames.size());
  fs::remove_all(folder);
  return 0;
}
