// Compositor throughput on 1080p frames, printed beside FFmpeg's filter graph doing the same work in
// the same run: a cross dissolve between two full-frame clips with a picture-in-picture overlay, and
// the compositor's time per frame with 1, 3 and 6 transformed layers.
#include "../bench_support.h"
#include "engine/compositor.h"
#include "platform/image/row_pool.h"
#include "platform/system/process.h"

#include <fmt/format.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using korvel::bench::cpu_seconds;
using korvel::engine::KVInstruction;
using korvel::engine::KVLayerSpec;
using korvel::engine::KVTransitionSpec;
using korvel::engine::SourceFrame;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Five seconds at 30 frames per second. The dissolve length, the FFmpeg source duration and every
// per-frame division follow from this value, so both sides keep doing equal work if it changes.
constexpr int kFrames = 150;

// Serves compose_frame from pictures already in memory, so no decoding enters the measured time.
// The request owns the instruction and the frames; the pointers it hands out last only while it
// lives and its entries stay in place. A track without a frame gives null.
class BenchRequest : public korvel::engine::FrameRequest {
 public:
  double time = 0;
  KVInstruction instruction_;
  std::map<std::int32_t, std::unique_ptr<SourceFrame>> sources;
  double composition_time() const override { return time; }
  const KVInstruction* instruction() const override { return &instruction_; }
  const SourceFrame* source_frame(std::int32_t track) const override {
    const auto found = sources.find(track);
    return found == sources.end() ? nullptr : found->second.get();
  }
};

// Builds a layer with a single transform row. Without a row argument the row's own defaults apply,
// as for the two clips of the dissolve.
KVLayerSpec layer(std::int32_t track, korvel::engine::PlanTransformRow row = {}) {
  KVLayerSpec spec;
  spec.trackID = track;
  spec.transforms = {row};
  return spec;
}

// What one run cost: wall-clock frames per second and processor milliseconds per frame. The machine
// may be shared; processor time is the steadier figure then.
struct Speed {
  double fps = 0;
  double cpu_ms_per_frame = 0;
};

// Frames per second of composing kFrames frames (after two warm-up frames).
Speed frames_per_second(BenchRequest& request) {
  const korvel::engine::OutputColorState colour;
  for (int i = 0; i < 2; ++i) (void)korvel::engine::compose_frame(request, colour, kWidth, kHeight);
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = cpu_seconds(RUSAGE_SELF);
  for (int i = 0; i < kFrames; ++i) {
    request.time = i / 30.0;
    auto frame = korvel::engine::compose_frame(request, colour, kWidth, kHeight);
    if (!frame) {
      fmt::print(stderr, "compose failed: {}\n", frame.error());
      // Ends the whole program, so a returned Speed always stands for kFrames composed frames.
      std::exit(1);
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Processor time adds up all threads and can exceed wall time: 150 frames in 3 s with 12 s of
  // processor time give 50 fps, or 20 ms a frame, but 80 processor ms a frame.
  return Speed{kFrames / seconds, (cpu_seconds(RUSAGE_SELF) - cpu_start) * 1000.0 / kFrames};
}

// Wall-clock frames per second of one ffmpeg run with the given inputs and filter graph; 0 when
// ffmpeg is missing or fails.
Speed ffmpeg_fps(const std::vector<std::string>& args) {
  const char* path = std::getenv("PATH");
  // An unset PATH is searched as an empty string, since a null pointer cannot become a string. A
  // missing tool yields zeros without a message.
  const auto ffmpeg = korvel::platform::find_in_search_path("ffmpeg", path != nullptr ? path : "");
  if (!ffmpeg) return {};
  korvel::platform::ProcessSpec spec;
  spec.program = *ffmpeg;
  spec.args = {"-v", "error", "-nostdin"};
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  const auto start = std::chrono::steady_clock::now();
  // RUSAGE_CHILDREN counts only children that have ended and been waited for, and it accumulates
  // over the program. The difference around run_process therefore belongs to this one run.
  const double cpu_start = cpu_seconds(RUSAGE_CHILDREN);
  const auto result = korvel::platform::run_process(spec);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!result || !result->succeeded()) {
    fmt::print(stderr, "ffmpeg failed: {}\n", result ? result->stderr_text : result.error());
    return {};
  }
  // The frame count is assumed, not read from FFmpeg, so the arguments must describe exactly
  // kFrames frames.
  return Speed{kFrames / seconds, (cpu_seconds(RUSAGE_CHILDREN) - cpu_start) * 1000.0 / kFrames};
}

}  // namespace

int main() {
  BenchRequest request;
  // Six tracks cover the largest layer count measured below. The pictures are built once and
  // reused by every run.
  for (int track = 1; track <= 6; ++track) {
    korvel::platform::ColorTags tags;
    tags.primaries = 1;
    tags.transfer = 1;
    tags.matrix = 1;
    request.sources[track] = std::make_unique<SourceFrame>(
        korvel::bench::test_card(kWidth, kHeight, track, 0.2F * static_cast<float>(track)), tags, false);
  }

  // Cross dissolve over the whole run plus a picture-in-picture overlay at a third of the size.
  KVTransitionSpec dissolve;
  dissolve.from = layer(1);
  dissolve.to = layer(2);
  dissolve.frames = kFrames;
  // The dissolve comes first and the overlay second, matching the order of xfade and overlay in
  // the FFmpeg graph.
  request.instruction_.layers = {dissolve, layer(3, {1.0 / 3.0, 30, -30, 0, 1, 1, 1})};
  const Speed ours = frames_per_second(request);

  const std::string size = fmt::format("s={}x{}:r=30:d={}", kWidth, kHeight, kFrames / 30.0);
  const std::vector<std::string> inputs = {"-f", "lavfi", "-i", "testsrc2=" + size,
                                           "-f", "lavfi", "-i", "testsrc2=" + size,
                                           "-f", "lavfi", "-i", "testsrc2=" + size};
  std::vector<std::string> graph = inputs;
  // The fade lasts 4.99 s, just inside the 5 s inputs. The overlay is scaled to 640x360 and lands
  // at x = 640 + 192 = 832, y = 360 - 108 = 252.
  graph.insert(graph.end(), {"-filter_complex",
                             fmt::format("[0][1]xfade=transition=fade:duration={}:offset=0[x];[2]scale=iw/3:-1[p];"
                                         "[x][p]overlay=x=(W-w)/2+W*0.1:y=(H-h)/2-H*0.1",
                                         kFrames / 30.0 - 0.01),
                             "-f", "null", "-"});
  std::vector<std::string> sources_only = inputs;
  // Without the three -map options FFmpeg would choose a single video stream. Mapping all of them
  // shows how much of the graph's time goes into generating its inputs.
  sources_only.insert(sources_only.end(), {"-map", "0", "-map", "1", "-map", "2", "-f", "null", "-"});
  const Speed reference = ffmpeg_fps(graph);
  const Speed reference_sources = ffmpeg_fps(sources_only);

  fmt::print("compositing 1080p, cross dissolve + picture-in-picture, {} frames, {} threads\n", kFrames,
             korvel::platform::parallel_rows_width());
  fmt::print("  korvel compositor (float RGBA, linear light): {:8.1f} fps, {:6.1f} cpu ms/frame\n", ours.fps,
             ours.cpu_ms_per_frame);
  fmt::print("  ffmpeg xfade + scale + overlay (yuv420p):     {:8.1f} fps, {:6.1f} cpu ms/frame\n", reference.fps,
             reference.cpu_ms_per_frame);
  fmt::print("  ffmpeg sources alone (testsrc2 x3):           {:8.1f} fps, {:6.1f} cpu ms/frame\n",
             reference_sources.fps, reference_sources.cpu_ms_per_frame);
  // Left out when the FFmpeg run gave no figure, which also avoids dividing by zero.
  if (reference.fps > 0) fmt::print("  ratio korvel / ffmpeg (frames per second): {:.2f}\n", ours.fps / reference.fps);

  fmt::print("compositor time per 1080p frame by layer count (each layer scaled, moved, 80% opaque)\n");
  for (int count : {1, 3, 6}) {
    request.instruction_.layers.clear();
    for (int i = 0; i < count; ++i) {
      // Layer i reads track i + 1, so a count may not exceed the six tracks filled above. Each
      // layer is shifted a little further than the last: the sixth has offsets 10 and -7.5.
      request.instruction_.layers.push_back(layer(i + 1, {0.9, 2.0 * i, -1.5 * i, 0, 0.8, 1, 1}));
    }
    const Speed speed = frames_per_second(request);
    fmt::print("  {} layer{}: {:6.2f} ms/frame ({:.1f} fps), {:6.1f} cpu ms/frame\n", count, count == 1 ? " " : "s",
               1000.0 / speed.fps, speed.fps, speed.cpu_ms_per_frame);
  }
  return 0;
}
