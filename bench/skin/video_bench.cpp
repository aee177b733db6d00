// Skin retouch on video: a 10 s 1080p30 clip of a moving face exported with the skin effect (default
// settings) the way the render service has the render tool do it (decode, compose, skin, H.264
// medium CRF 18 in the engine, in this process), with faces detected on every frame (as before
// faces were followed between detections) and with faces followed. The two sides take turns run by
// run; their medians are printed with the ratio to real time (10 s), how the faces of each run were
// found, and the load average, since other work on the machine moves absolute times. A second
// section times the same frames without the encoder. Prints figures only.
//
// The clip is made once beside the build from an example photo of the landmark library (moving
// about four pixels a frame across a plain background, with a cut to a second photo at 5 s).
// A third section shows where the time of the skin pass goes, stage by stage (means per frame over one
// run of the frames with faces followed).
// Usage: skin_video_bench [rounds] [export|frames|stages ...], or [rounds] clip to make the clip only.

#include "bench/bench_support.h"
#include "engine/composition_builder.h"
#include "engine/offline_render.h"
#include "engine/skin_step.h"
#include "platform/system/process.h"
#include "skin/face_track.h"
#include "skin/stage_clock.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using korvel::bench::median;
using korvel::bench::seconds_since;

constexpr int kFrames = 300;
constexpr double kClipSeconds = 10.0;
constexpr const char* kPortrait = "/usr/share/doc/libdlib19.1/examples/faces/Tom_Cruise_avp_2014_4.jpg";
constexpr const char* kSecond = "/usr/share/doc/libdlib19.1/examples/faces/2009_004587.jpg";

bool make_clip(const fs::path& clip) {
  if (fs::exists(clip)) return true;
  fs::create_directories(clip.parent_path());
  // First 5 s: the portrait drifting right and bobbing; then a cut to the second photo, drifting left.
  const std::string graph =
      "[1:v]scale=565:800[a];[2:v]scale=640:800[b];"
      "[0:v][a]overlay=x='300+70*t':y='140+30*sin(t)':enable='lt(t,5)'[s];"
      "[s][b]overlay=x='1100-60*(t-5)':y='140':enable='gte(t,5)',format=yuv420p[out]";
  return korvel::bench::run_ffmpeg({"-f",
                                    "lavfi",
                                    "-i",
                                    "color=c=0x5a6e80:s=1920x1080:r=30:d=10",
                                    "-loop",
                                    "1",
                                    "-i",
                                    kPortrait,
                                    "-loop",
                                    "1",
                                    "-i",
                                    kSecond,
                                    "-filter_complex",
                                    graph,
                                    "-map",
                                    "[out]",
                                    "-t",
                                    "10",
                                    "-c:v",
                                    "libx264",
                                    "-preset",
                                    "ultrafast",
                                    clip.string()});
}

std::string plan_text(const fs::path& clip) {
  return fmt::format(R"({{"duration":10,"fps":30,"renderWidth":1920,"renderHeight":1080,
    "lanes":[{{"segments":[{{"path":"{}","duration":10,"effects":[{{"skin":true,"params":{{}}}}]}}]}}],
    "instructions":[{{"end":10,"layers":[[0,0]]}}]}})",
                     clip.string());
}

struct Side {
  const char* name;
  int detectEvery;
  std::vector<double> seconds;
  kvskin::VideoFaceCounts counts;
};

// Runs `work` once per side and round, sides in turn, with the side's detection interval set.
bool alternate(std::vector<Side>& sides, int rounds, const std::function<bool()>& work) {
  for (int round = 0; round < rounds; ++round) {
    for (Side& side : sides) {
      kvskin::SetVideoFaceOptions({.detectEvery = side.detectEvery});
      const kvskin::VideoFaceCounts before = kvskin::FrameFaceCounts();
      const auto begin = std::chrono::steady_clock::now();
      if (!work()) return false;
      side.seconds.push_back(seconds_since(begin));
      const kvskin::VideoFaceCounts after = kvskin::FrameFaceCounts();
      side.counts = {after.detected - before.detected, after.followed - before.followed, after.reused - before.reused,
                     after.beside - before.beside};
    }
  }
  const double first = median(sides.front().seconds);
  for (const Side& side : sides) {
    const double wall = median(side.seconds);
    fmt::print("  {:<34} {:7.2f} s  {:6.1f} fps  {:5.2f}x real time  {:6.1f} ms/frame", side.name, wall, kFrames / wall,
               wall / kClipSeconds, 1000.0 * wall / kFrames);
    if (&side != &sides.front()) fmt::print("  {:.2f}x as fast", first / wall);
    fmt::print("\n    faces per run: detected {} ({} beside a followed frame), followed {}, from the cache {}\n",
               side.counts.detected, side.counts.beside, side.counts.followed, side.counts.reused);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::vector<std::string> asked(argv + std::min(argc, 2), argv + argc);
  auto wanted = [&](const char* section) {
    return asked.empty() || std::find(asked.begin(), asked.end(), section) != asked.end();
  };
  const char* build = std::getenv("KORVEL_BUILD_DIR");
  const fs::path folder =
      fs::path(build != nullptr ? build : fs::temp_directory_path().string()) / "bench-media" / "skin-video";
  const fs::path clip = folder / "moving-faces.mp4";
  if (!make_clip(clip)) return 1;
  if (asked.size() == 1 && asked.front() == "clip") return 0;  // only the clip, for the export bench
  const std::string plan = plan_text(clip);
  korvel::engine::install_skin_step();
  fmt::print("skin retouch on a 10 s 1080p30 clip of moving faces, {} usable cores, median of {} alternated runs\n",
             static_cast<int>(korvel::platform::usable_cpu_count()), rounds);
  fmt::print("load average at start: {}\n", korvel::bench::load_average());

  // The landmark model and the detector's tables load on the first frame; not timed.
  if (auto first = korvel::engine::render_frame(plan, 0.5); !first) {
    fmt::print(stderr, "frame failed: {}\n", first.error());
    return 1;
  }

  if (wanted("export")) {
    const fs::path out = folder / "export.mp4";
    korvel::engine::DeliveryEncoding encoding{.codec = korvel::platform::VideoCodec::h264,
                                              .crf = 18,
                                              .preset = "medium",
                                              .container = "mp4",
                                              .width = 1920,
                                              .height = 1080,
                                              .frames = kFrames};
    std::vector<Side> sides = {{"detector on every frame (before)", 1, {}, {}},
                               {"faces followed (now)", kvskin::VideoFaceOptions{}.detectEvery, {}, {}}};
    fmt::print("export: decode + compose + skin + H.264 medium CRF 18, {} frames\n", kFrames);
    const bool ok = alternate(sides, rounds, [&] {
      auto rendered = korvel::engine::render_plan_to_file(plan, out, encoding);
      if (!rendered) fmt::print(stderr, "render failed: {}\n", rendered.error());
      return rendered.has_value();
    });
    std::error_code ignored;
    fs::remove(out, ignored);
    if (!ok) return 1;
  }

  // The plan's composition, built once for the sections that read its frames without an encoder.
  std::optional<korvel::engine::Composition> composition;
  std::optional<korvel::engine::VideoComposition> video;
  if (wanted("frames") || wanted("stages")) {
    auto parsed = korvel::engine::parse_composition_plan(plan);
    korvel::engine::CompositionBuilder builder;
    auto built = builder.buildComposition(*parsed);
    if (!built) return 1;
    composition = std::move(*built);
    video = builder.buildVideoComposition(*parsed, &*composition);
    if (!video) return 1;
  }
  // Decodes, composes and retouches every frame of the clip through a fresh frame source.
  const auto read_every_frame = [&] {
    korvel::engine::CompositionFrameSource source(*composition, *video);
    for (int k = 0; k < kFrames; ++k) {
      if (auto frame = source.frameAt(k / 30.0); !frame) {
        fmt::print(stderr, "frame {}: {}\n", k, frame.error());
        return false;
      }
    }
    return true;
  };

  if (wanted("frames")) {
    std::vector<Side> sides = {{"detector on every frame (before)", 1, {}, {}},
                               {"faces followed (now)", kvskin::VideoFaceOptions{}.detectEvery, {}, {}}};
    fmt::print("frames only: decode + compose + skin, no encoder, {} frames\n", kFrames);
    if (!alternate(sides, rounds, read_every_frame)) return 1;
  }
  if (wanted("stages")) {
    kvskin::SetVideoFaceOptions({});
    kvskin::CollectStageTimes(true);
    (void)kvskin::TakeStageTimes();
    const auto begin = std::chrono::steady_clock::now();
    if (!read_every_frame()) return 1;
    const double wall = seconds_since(begin);
    kvskin::CollectStageTimes(false);
    const std::vector<kvskin::StageTotal> stages = kvskin::TakeStageTimes();
    double sum = 0;
    for (const auto& stage : stages) sum += stage.ms;
    fmt::print("stages of the skin pass, faces followed (mean ms per frame; frames {:.1f} ms each in all):\n",
               1000.0 * wall / kFrames);
    for (const auto& stage : stages) fmt::print("  {:<24} {:7.2f}\n", stage.stage, stage.ms / kFrames);
    fmt::print("  {:<24} {:7.2f}\n", "sum of the stages", sum / kFrames);
  }
  kvskin::SetVideoFaceOptions({});
  fmt::print("load average at end: {}\n", korvel::bench::load_average());
  return 0;
}
