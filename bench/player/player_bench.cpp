// Preview playback of a 1080p30 plan with three layers (a full-frame clip, a picture-in-picture and
// a smaller semi-transparent inset) for 10 s: frames shown per second and frames dropped, with the
// screen taking frames at 60 Hz, and the CPU the player uses meanwhile. Beside it, FFmpeg composing
// the same three clips live (read at their own rate, overlaid, scaled to the shown size) in the
// same run, as the reference for CPU use.
#include "../bench_support.h"
#include "engine/player/preview_player.h"
#include "platform/system/process.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using korvel::bench::cpu_seconds;
namespace fs = std::filesystem;

constexpr double kSeconds = 10;
constexpr int kShownWidth = 960;
constexpr int kShownHeight = 540;

bool run(const std::vector<std::string>& args) {
  korvel::platform::ProcessSpec spec;
  spec.program = "ffmpeg";
  spec.args = args;
  auto result = korvel::platform::run_process(spec);
  if (!result || !result->succeeded()) {
    fmt::print(stderr, "ffmpeg failed: {}\n", result ? result->stderr_text : result.error());
    return false;
  }
  return true;
}

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / fmt::format("korvel-player-bench-{}", ::getpid());
  fs::create_directories(folder);
  const std::vector<std::string> sources = {"testsrc2", "mandelbrot", "smptehdbars"};
  std::vector<std::string> clips;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const std::string clip = (folder / fmt::format("clip{}.mp4", i)).string();
    if (!run({"-v", "error", "-y", "-f", "lavfi", "-i", fmt::format("{}=s=1920x1080:r=30", sources[i]), "-t",
              fmt::format("{}", kSeconds + 1), "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
              clip})) {
      return 1;
    }
    clips.push_back(clip);
  }

  nlohmann::json lanes = nlohmann::json::array();
  const std::vector<std::vector<double>> placements = {{1, 0, 0}, {0.5, 22, 22}, {0.3, -30, -30}};
  for (std::size_t i = 0; i < clips.size(); ++i) {
    nlohmann::json row = {placements[i][0], placements[i][1], placements[i][2], 0, i == 2 ? 0.8 : 1.0};
    lanes.push_back(
        {{"segments",
          {{{"path", clips[i]}, {"duration", kSeconds + 1}, {"transforms", nlohmann::json::array({row})}}}}});
  }
  const nlohmann::json plan = {{"fps", 30},
                               {"renderWidth", 1920},
                               {"renderHeight", 1080},
                               {"duration", kSeconds + 1},
                               {"mediaKey", "bench"},
                               {"lanes", lanes},
                               {"instructions", {{{"end", kSeconds + 1}, {"layers", {{0, 0}, {1, 0}, {2, 0}}}}}}};

  korvel::engine::PreviewPlayerOptions options;
  options.sound = false;
  korvel::engine::PreviewPlayer player(std::move(options));
  player.setPictureSize(kShownWidth, kShownHeight);
  if (auto loaded = player.setTimeline(plan.dump()); !loaded) {
    fmt::print(stderr, "plan refused: {}\n", loaded.error());
    return 1;
  }
  // Let the first frame come, as a paused monitor shows it, before timing playback.
  const auto ready_by = Clock::now() + std::chrono::seconds(20);
  while (player.state().status != korvel::engine::PreviewItemStatus::ready && Clock::now() < ready_by) {
    (void)player.frameToShow();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const auto before = player.stats();
  const double cpu_before = cpu_seconds(RUSAGE_SELF);
  const auto start = Clock::now();
  player.play(0, 1);
  // The screen: takes the frame due at every 60 Hz refresh.
  auto next = start;
  while (Clock::now() - start < std::chrono::duration<double>(kSeconds)) {
    next += std::chrono::microseconds(16667);
    std::this_thread::sleep_until(next);
    (void)player.frameToShow();
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = cpu_seconds(RUSAGE_SELF) - cpu_before;
  const double reached = player.state().seconds;
  player.pause();
  const auto after = player.stats();

  // FFmpeg doing the same live: each clip read at its own rate, overlaid and scaled to the shown size.
  const double child_before = cpu_seconds(RUSAGE_CHILDREN);
  const auto ffmpeg_start = Clock::now();
  const bool reference =
      run({"-v", "error", "-re", "-i", clips[0], "-re", "-i", clips[1], "-re", "-i", clips[2], "-filter_complex",
           "[1:v]scale=960:540[pip];[2:v]scale=576:324,format=rgba,colorchannelmixer=aa=0.8[inset];"
           "[0:v][pip]overlay=(W-w)/2+211:(H-h)/2+119[a];[a][inset]overlay=(W-w)/2-403:(H-h)/2-227,"
           "scale=960:540",
           "-t", fmt::format("{}", kSeconds), "-f", "null", "-"});
  const double ffmpeg_wall = std::chrono::duration<double>(Clock::now() - ffmpeg_start).count();
  const double ffmpeg_cpu = cpu_seconds(RUSAGE_CHILDREN) - child_before;

  fs::remove_all(folder);
  const auto shown = after.shown - before.shown;
  const auto dropped = after.dropped - before.dropped;
  fmt::print("preview playback, 1080p30, three layers, shown at {}x{}, {:.1f} s on {} processors\n", kShownWidth,
             kShownHeight, wall, std::thread::hardware_concurrency());
  fmt::print("  player: {:.1f} frames shown per second ({} shown, {} dropped, {} composed), position {:.2f} s\n",
             shown / wall, shown, dropped, after.composed - before.composed, reached);
  fmt::print("  player CPU: {:.0f}% of one processor\n", 100.0 * cpu / wall);
  if (reference) {
    fmt::print("  ffmpeg live overlay (reference): CPU {:.0f}% of one processor over {:.1f} s\n",
               100.0 * ffmpeg_cpu / ffmpeg_wall, ffmpeg_wall);
  }
  return reference ? 0 : 1;
}
