// The paused native preview after a plan change of one clip's transform (a step of a transform drag
// on the monitor): from handing the player the changed plan to the new picture being ready for the
// screen, for a 640×360 clip in a 1080p render and at its own size, both shown at 640×360, and a
// 1080p clip shown at 960×540, paused at 0 s and at 4 s, beside FFmpeg seeking and decoding one
// frame of the same clip as the reference. Two sides take turns in the same run: the player keeping
// its open decoders across the change (as it ships) and the player making a new frame source for
// each plan. Medians over several changes, their ratio, with the load average.
#include "../bench_support.h"
#include "engine/player/preview_player.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;
namespace fs = std::filesystem;

json plan_of(const std::string& path, int width, int height, double x_percent) {
  json segment = {
      {"clipId", "c"},      {"path", path}, {"sourceStart", 0},         {"duration", 10},
      {"timelineStart", 0}, {"speed", 1},   {"transformStartFrame", 0}, {"transforms", {{1, x_percent, 0, 0, 1}}}};
  return {{"duration", 10},
          {"fps", 30},
          {"renderWidth", width},
          {"renderHeight", height},
          {"mediaKey", "paused-bench-" + path},
          {"lanes", {{{"trackId", "v1"}, {"segments", {segment}}}}},
          {"instructions", {{{"start", 0}, {"end", 10}, {"layers", {{0, 0}}}}}},
          {"transitions", json::array()},
          {"audio", json::array()}};
}

struct Figures {
  double firstMs = 0;
  std::vector<double> changeMs;
};

// Loads the plan, waits for the first picture, then changes the clip's x offset `changes` times
// and times each new picture.
Figures time_changes(const std::string& clip, int width, int height, int shownWidth, int shownHeight, double atSeconds,
                     int changes, bool keepDecoders) {
  korvel::engine::PreviewPlayerOptions options;
  options.sound = false;
  options.keepDecoders = keepDecoders;
  korvel::engine::PreviewPlayer player(std::move(options));
  std::mutex mutex;
  std::condition_variable ready;
  int frames = 0;
  player.onFrameReady([&] {
    std::lock_guard lock(mutex);
    ++frames;
    ready.notify_all();
  });
  player.setPictureSize(shownWidth, shownHeight);
  auto wait_frame = [&](int seen) {
    std::unique_lock lock(mutex);
    ready.wait_for(lock, std::chrono::seconds(20), [&] { return frames > seen; });
    return frames;
  };
  Figures figures;
  const auto first = Clock::now();
  int seen = 0;
  (void)player.setTimeline(plan_of(clip, width, height, 0).dump());
  player.seek(true, atSeconds);
  seen = wait_frame(seen);
  figures.firstMs = std::chrono::duration<double, std::milli>(Clock::now() - first).count();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  {
    std::lock_guard lock(mutex);
    seen = frames;
  }
  (void)player.frameToShow();
  std::vector<double>& times = figures.changeMs;
  for (int i = 1; i <= changes; ++i) {
    const auto start = Clock::now();
    (void)player.setTimeline(plan_of(clip, width, height, i * 2.0).dump());
    seen = wait_frame(seen);
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    (void)player.frameToShow();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::lock_guard lock(mutex);
    seen = frames;
  }
  return figures;
}

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / fmt::format("korvel-paused-plan-bench-{}", ::getpid());
  fs::create_directories(folder);
  struct Clip {
    std::string name;
    int width;
    int height;
    int renderWidth;
    int renderHeight;
    int shownWidth;
    int shownHeight;
  };
  // The monitor benchmark's clip in its project (a 1080p canvas) as the monitor shows it, the same
  // clip rendered at its own size, and a 1080p clip.
  const std::vector<Clip> clips = {{"small", 640, 360, 1920, 1080, 640, 360},
                                   {"small", 640, 360, 640, 360, 640, 360},
                                   {"hd", 1920, 1080, 1920, 1080, 960, 540}};
  fmt::print("load average before: {}\n", korvel::bench::load_average());
  for (const Clip& c : clips) {
    const std::string path = (folder / (c.name + ".mp4")).string();
    if (!korvel::bench::run_ffmpeg({"-v", "error", "-y", "-f", "lavfi", "-i",
                                    fmt::format("testsrc2=size={}x{}:rate=30:duration=10", c.width, c.height),
                                    "-pix_fmt", "yuv420p", path})) {
      return 1;
    }
    for (double at : {0.0, 4.0}) {
      // Turns: new source, kept decoders, new source, kept decoders.
      std::vector<double> fresh;
      std::vector<double> kept;
      double firstMs = 0;
      for (int round = 0; round < 2; ++round) {
        for (const bool keep : {false, true}) {
          const Figures f = time_changes(path, c.renderWidth, c.renderHeight, c.shownWidth, c.shownHeight, at, 9, keep);
          std::vector<double>& side = keep ? kept : fresh;
          side.insert(side.end(), f.changeMs.begin(), f.changeMs.end());
          if (round == 0 && !keep) firstMs = f.firstMs;
        }
      }
      std::vector<double> refs;
      for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        (void)korvel::bench::run_ffmpeg({"-v", "error", "-ss", fmt::format("{}", at), "-i", path, "-frames:v", "1",
                                         "-vf", fmt::format("scale={}:{}", c.shownWidth, c.shownHeight), "-f",
                                         "rawvideo", "-pix_fmt", "bgra", "-y", "/dev/null"});
        refs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      }
      fmt::print(
          "{}x{} clip rendered at {}x{}, shown at {}x{}, paused at {} s: first picture {:.0f} ms; changed plan → new "
          "picture, median of {}: decoders kept {:.0f} ms, new frame source {:.0f} ms (ratio {:.2f}); ffmpeg seek + "
          "decode of one frame: {:.0f} ms\n",
          c.width, c.height, c.renderWidth, c.renderHeight, c.shownWidth, c.shownHeight, at, firstMs, kept.size(),
          korvel::bench::median(kept), korvel::bench::median(fresh),
          korvel::bench::median(kept) / korvel::bench::median(fresh), korvel::bench::median(refs));
    }
  }
  fmt::print("load average after: {}\n", korvel::bench::load_average());
  fs::remove_all(folder);
  return 0;
}
