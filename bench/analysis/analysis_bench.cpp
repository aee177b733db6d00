// Analysis figures, each beside its reference measured in the same run on the same clip:
// - a 60 s reframe analysis (5 samples a second, with cuts) through the editor's job (child process,
//   both pipes read, lines parsed) beside `framescout` run alone with the same arguments;
// - one 60 s shot-boundary piece through the editor's job beside the bare `ffmpeg … scdet` run with
//   the same arguments.
// The clip is 60 s of FFmpeg's moving test card at 1920 × 1080, 30 fps, H.264.
#include "bench/bench_support.h"
#include "platform/system/process.h"
#include "preview/reframe_analysis.h"
#include "preview/shot_boundary_analysis.h"

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace korvel;
using namespace korvel::bench;

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / fmt::format("analysis-bench-{}", ::getpid());
  fs::create_directories(folder);
  const fs::path clip = folder / "clip.mp4";
  if (!run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=60", "-c:v", "libx264", "-preset",
                   "veryfast", "-pix_fmt", "yuv420p", clip.string()})) {
    return 1;
  }
  fmt::print("load average: {}\n", load_average());

  namespace reframe = preview::reframe_analysis;
  const reframe::ReframeAnalysisRequest request{.requestId = "bench",
                                                .sourcePath = clip.string(),
                                                .startSeconds = 0,
                                                .durationSeconds = 60,
                                                .detectShotChanges = true};
  const auto plan = reframe::plan_analysis(request);
  std::size_t samples = 0;
  const double job_ms = median_ms(1, [&] {
    reframe::RunningJob job;
    auto result = reframe::analyze_blocking(request, job, {});
    if (result)
      samples = result->samples.size();
    else
      fmt::print(stderr, "reframe job failed: {}\n", result.error());
  });
  platform::ProcessSpec alone{.program = FRAMESCOUT_PATH,
                              .args = reframe::helper_arguments(request, plan, fs::canonical(clip))};
  const double alone_ms = median_ms(1, [&] { (void)platform::run_process(alone); });
  fmt::print(
      "reframe analysis, 60 s 1080p at {:.0f} samples/s ({} samples): job {:.0f} ms, framescout alone {:.0f} ms, ratio "
      "{:.3f}\n",
      plan.sampleFps, samples, job_ms, alone_ms, job_ms / alone_ms);

  namespace shots = preview::shot_boundary_analysis;
  const shots::ShotBoundaryAnalysisRequest piece{.sourcePath = clip.string(), .startSeconds = 0, .durationSeconds = 60};
  const double piece_ms = median_ms(3, [&] {
    auto result = shots::analyze_shot_boundaries_blocking(piece);
    if (!result) fmt::print(stderr, "shot piece failed: {}\n", result.error());
  });
  platform::ProcessSpec bare{
      .program = "ffmpeg",
      .args = shots::ffmpeg_arguments(piece, shots::plan_analysis(piece), fs::canonical(clip).string())};
  const double bare_ms = median_ms(3, [&] { (void)platform::run_process(bare); });
  fmt::print("shot piece, 60 s 1080p: job {:.0f} ms, bare ffmpeg scdet {:.0f} ms, ratio {:.3f}\n", piece_ms, bare_ms,
             piece_ms / bare_ms);
  fmt::print("load average: {}\n", load_average());
  fs::remove_all(folder);
  return 0;
}
