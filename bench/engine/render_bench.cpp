// Offline render speed: a 10 s 1080p30 plan of two clips crossfading with a third clip scaled into a
// corner, rendered to ProRes 422 by the engine and by an FFmpeg filter graph doing the same
// composition of the same three sources (each decodes the same frames of each) at the same size. The sides take turns
// run by run in this one process; medians and ratios are printed with the machine's load average, since other work on
// the machine moves absolute times. Also: the same composition without encoding (decode + compose), and single 1080p
// frame requests beside the FFmpeg tool seeking to the same time. Prints figures only: it never fails on a figure.

#include "../bench_support.h"
#include "engine/composition_builder.h"
#include "engine/layer_render.h"
#include "engine/offline_render.h"
#include "platform/media/movie_writer.h"
#include "platform/system/process.h"

#include <fmt/format.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using korvel::bench::cpu_seconds;
namespace fs = std::filesystem;
using korvel::platform::ProcessSpec;
using korvel::platform::run_process;

constexpr int kFrames = 300;
constexpr int kRounds = 3;

std::string load_average() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return fmt::format("{} {} {}", one, five, fifteen);
}

bool tool(const std::string& program, const std::vector<std::string>& args) {
  ProcessSpec spec{.program = program, .args = args};
  auto result = run_process(spec);
  if (!result || !result->succeeded()) {
    std::fprintf(stderr, "%s failed: %s\n", program.c_str(),
                 result ? result->stderr_text.substr(0, 2000).c_str() : result.error().c_str());
    return false;
  }
  return true;
}

bool ffmpeg(std::vector<std::string> args) {
  args.insert(args.begin(), {"-hide_banner", "-loglevel", "error", "-y"});
  return tool("ffmpeg", args);
}

// Three 10 s 1080p30 sources, made once and kept beside the build.
bool make_sources(const fs::path& folder) {
  fs::create_directories(folder);
  const std::pair<const char*, const char*> sources[] = {{"a.mp4", "testsrc2=s=1920x1080:r=30:d=10"},
                                                         {"b.mp4", "smptehdbars=s=1920x1080:r=30:d=10"},
                                                         {"c.mp4", "mandelbrot=s=1920x1080:r=30,trim=duration=10"}};
  for (const auto& [name, filter] : sources) {
    if (fs::exists(folder / name)) continue;
    if (!ffmpeg({"-f", "lavfi", "-i", filter, "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                 (folder / name).string()})) {
      return false;
    }
  }
  return true;
}

// Clip a for 6 s, clip b from 5 s, a one-second dissolve between them, and clip c at 0.3 scale placed
// 30 % right and 30 % up over everything: 576×324 with its top-left corner at (1248, 54).
std::string plan_text(const fs::path& folder) {
  return fmt::format(R"({{"duration":10,"fps":30,"renderWidth":1920,"renderHeight":1080,
    "lanes":[{{"segments":[{{"path":"{0}","duration":6}}]}},
             {{"segments":[{{"path":"{1}","duration":5,"timelineStart":5}}]}},
             {{"segments":[{{"path":"{2}","duration":10,"transforms":[[0.3,30,-30,0,1]]}}]}}],
    "transitions":[{{"from":[0,0],"to":[1,0],"startFrame":150,"frames":30}}],
    "instructions":[{{"end":5,"layers":[[0,0],[2,0]]}},{{"end":6,"layers":[{{"t":0}},[2,0]]}},
                    {{"end":10,"layers":[[1,0],[2,0]]}}]}})",
                     (folder / "a.mp4").string(), (folder / "b.mp4").string(), (folder / "c.mp4").string());
}

// The same composition as an FFmpeg filter graph; each input is read only as far as it is shown.
std::vector<std::string> ffmpeg_graph_args(const fs::path& folder) {
  return {"-t",
          "6",
          "-i",
          (folder / "a.mp4").string(),
          "-t",
          "5",
          "-i",
          (folder / "b.mp4").string(),
          "-i",
          (folder / "c.mp4").string(),
          "-filter_complex",
          "[0:v]setpts=PTS-STARTPTS[a];[1:v]setpts=PTS-STARTPTS[b];"
          "[a][b]xfade=transition=fade:duration=1:offset=5[base];[2:v]scale=576:324[pip];"
          "[base][pip]overlay=x=1248:y=54:shortest=1[out]",
          "-map",
          "[out]",
          "-frames:v",
          std::to_string(kFrames)};
}

struct Run {
  double seconds = 0;
  double cpu = 0;
};

// Times one run of `work`, counting this process's processor time or its children's.
std::optional<Run> timed(bool child, const std::function<bool()>& work) {
  const int who = child ? RUSAGE_CHILDREN : RUSAGE_SELF;
  const double cpu_start = cpu_seconds(who);
  const auto start = Clock::now();
  if (!work()) return std::nullopt;
  return Run{std::chrono::duration<double>(Clock::now() - start).count(), cpu_seconds(who) - cpu_start};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

struct Side {
  std::string name;
  bool child;
  std::function<bool()> work;
  std::vector<double> seconds;
  std::vector<double> cpu;
};

// Runs the sides in turn, `rounds` times, and prints each one's median wall and processor time and
// its ratios to the first side.
bool alternate(std::vector<Side>& sides, int rounds, int frames) {
  for (int round = 0; round < rounds; ++round) {
    for (Side& side : sides) {
      auto run = timed(side.child, side.work);
      if (!run) return false;
      side.seconds.push_back(run->seconds);
      side.cpu.push_back(run->cpu);
    }
  }
  const double ours = median(sides.front().seconds);
  const double ours_cpu = median(sides.front().cpu);
  for (const Side& side : sides) {
    const double wall = median(side.seconds);
    const double cpu = median(side.cpu);
    std::printf("  %-30s %7.2f s %7.1f fps %7.1f cpu s", side.name.c_str(), wall, frames / wall, cpu);
    if (&side != &sides.front()) {
      std::printf("   engine is %.2fx as fast, uses %.2fx its cpu", wall / ours, ours_cpu / cpu);
    }
    std::printf("\n");
  }
  return true;
}

// One frame of the composition at `seconds` from the FFmpeg tool: the sources shown then, each
// seeked to its time, composed as the render graph does, decoded to raw RGB.
std::vector<std::string> ffmpeg_frame_args(const fs::path& folder, double seconds) {
  const std::string at = fmt::format("{:.3f}", seconds);
  const std::string base = seconds < 6 ? "a.mp4" : "b.mp4";
  const std::string base_at = seconds < 6 ? at : fmt::format("{:.3f}", seconds - 5);
  return {"-ss",
          base_at,
          "-i",
          (folder / base).string(),
          "-ss",
          at,
          "-i",
          (folder / "c.mp4").string(),
          "-filter_complex",
          "[1:v]scale=576:324[pip];[0:v][pip]overlay=x=1248:y=54",
          "-frames:v",
          "1",
          "-f",
          "rawvideo",
          "-pix_fmt",
          "rgb24",
          "-y",
          "/dev/null"};
}

}  // namespace

int main(int argc, char** argv) {
  // Sections to run: "render", "compose", "encode", "frame"; all without arguments.
  const std::vector<std::string> asked(argv + 1, argv + argc);
  auto wanted = [&](const char* section) {
    return asked.empty() || std::find(asked.begin(), asked.end(), section) != asked.end();
  };
  const char* build = std::getenv("KORVEL_BUILD_DIR");
  const fs::path folder =
      fs::path(build != nullptr ? build : fs::temp_directory_path().string()) / "bench-media" / "engine-render";
  if (!make_sources(folder)) return 1;
  const std::string plan = plan_text(folder);
  const fs::path ours_out = folder / "ours.mov";
  const fs::path theirs_out = folder / "theirs.mov";
  std::printf("load average at start: %s (%u hardware threads)\n", load_average().c_str(),
              std::thread::hardware_concurrency());

  // Movie render: the engine and ffmpeg in turn.
  if (wanted("render")) {
    auto render_args = ffmpeg_graph_args(folder);
    render_args.insert(render_args.end(), {"-c:v", "prores_ks", "-profile:v", "2", "-vendor", "apl0", "-pix_fmt",
                                           "yuv422p10le", "-f", "mov", theirs_out.string()});
    std::vector<Side> render_sides;
    render_sides.push_back({"engine (korvel)", false, [&] {
                              auto rendered = korvel::engine::render_plan_to_file(plan, ours_out);
                              if (!rendered) std::fprintf(stderr, "render failed: %s\n", rendered.error().c_str());
                              return rendered.has_value();
                            }});
    render_sides.push_back({"ffmpeg -filter_complex prores_ks", true, [&] { return ffmpeg(render_args); }});
    // The engine as it drew before reading whole-frame layers from their decoded frames (same output).
    render_sides.push_back({"engine, from working pictures", false, [&] {
                              korvel::engine::set_stored_frame_reading(false);
                              auto rendered = korvel::engine::render_plan_to_file(plan, ours_out);
                              korvel::engine::set_stored_frame_reading(true);
                              return rendered.has_value();
                            }});
    std::printf(
        "render 10 s 1080p30 crossfade + picture-in-picture -> ProRes 422, %d frames, median of %d alternated runs\n",
        kFrames, kRounds);
    if (!alternate(render_sides, kRounds, kFrames)) return 1;
  }

  // Decode + compose without encoding, beside ffmpeg's graph into the null muxer.
  auto parsed = korvel::engine::parse_composition_plan(plan);
  korvel::engine::CompositionBuilder builder;
  auto composition = builder.buildComposition(*parsed);
  if (!composition) return 1;
  auto video = builder.buildVideoComposition(*parsed, &*composition);
  if (!video) return 1;
  auto null_args = ffmpeg_graph_args(folder);
  null_args.insert(null_args.end(), {"-f", "null", "-"});
  if (wanted("compose")) {
    std::vector<Side> compose_sides;
    compose_sides.push_back({"engine frame source", false, [&] {
                               korvel::engine::CompositionFrameSource source(*composition, *video);
                               for (int k = 0; k < kFrames; ++k) {
                                 auto frame = source.frameAt(k / 30.0);
                                 if (!frame) {
                                   std::fprintf(stderr, "frame %d: %s\n", k, frame.error().c_str());
                                   return false;
                                 }
                               }
                               return true;
                             }});
    compose_sides.push_back({"ffmpeg -filter_complex -f null", true, [&] { return ffmpeg(null_args); }});
    compose_sides.push_back({"engine frame source, from working pictures", false, [&] {
                               korvel::engine::set_stored_frame_reading(false);
                               korvel::engine::CompositionFrameSource source(*composition, *video);
                               bool ok = true;
                               for (int k = 0; k < kFrames && ok; ++k) ok = source.frameAt(k / 30.0).has_value();
                               korvel::engine::set_stored_frame_reading(true);
                               return ok;
                             }});
    std::printf("compositing only (3 sources decoded + composed, no encoder), median of %d alternated runs\n", kRounds);
    if (!alternate(compose_sides, kRounds, kFrames)) return 1;
  }

  // Encoding alone: one composed frame written 300 times.
  if (wanted("encode")) {
    auto frame = korvel::engine::render_frame(plan, 5.5);
    if (!frame) return 1;
    korvel::platform::MovieSettings settings{.width = 1920, .height = 1080, .fps_num = 30, .fps_den = 1};
    auto writer = korvel::platform::MovieWriter::create(folder / "encode-only.mov", settings);
    if (!writer) return 1;
    auto run = timed(false, [&] {
      for (int k = 0; k < kFrames; ++k) {
        if (!writer->write_frame(*frame, true)) return false;
      }
      return writer->finish().has_value();
    });
    if (!run) return 1;
    std::printf("encode only (engine's ProRes writer)   %7.2f s %7.1f fps %7.1f cpu s\n", run->seconds,
                kFrames / run->seconds, run->cpu);
  }

  // Single 1080p frames at scattered times: the first request of a plan (composition built, decoders
  // opened) and warm requests of the same plan, each beside the FFmpeg tool making that frame.
  if (wanted("frame")) {
    std::vector<double> ours_ms, theirs_ms;
    double cold_ms = 0;
    {
      // Another plan text ends the session the render above left, so the first request is cold.
      auto first = timed(false, [&] { return korvel::engine::render_frame(plan + " ", 0.37).has_value(); });
      if (!first) return 1;
      cold_ms = first->seconds * 1000.0;
    }
    for (int i = 0; i < 9; ++i) {
      const double at = 1.44 + i * 0.97;
      auto ours = timed(false, [&] { return korvel::engine::render_frame(plan + " ", at).has_value(); });
      auto theirs = timed(true, [&] { return ffmpeg(ffmpeg_frame_args(folder, at)); });
      if (!ours || !theirs) return 1;
      ours_ms.push_back(ours->seconds * 1000.0);
      theirs_ms.push_back(theirs->seconds * 1000.0);
    }
    std::printf("1080p frame of the plan at 9 scattered times, alternated with ffmpeg -ss T -i … -frames:v 1\n");
    std::printf("  %-30s %7.1f ms\n", "engine, first request (cold)", cold_ms);
    std::printf("  %-30s %7.1f ms (min %.1f, max %.1f)\n", "engine, warm requests", median(ours_ms),
                *std::min_element(ours_ms.begin(), ours_ms.end()), *std::max_element(ours_ms.begin(), ours_ms.end()));
    std::printf("  %-30s %7.1f ms   warm engine / ffmpeg %.2f\n", "ffmpeg -ss (same sources)", median(theirs_ms),
                median(ours_ms) / median(theirs_ms));
  }
  std::printf("load average at end: %s\n", load_average().c_str());
  // The sources stay for the next run; the rendered movies go.
  std::error_code ignored;
  for (const fs::path& movie : {ours_out, theirs_out, folder / "encode-only.mov"}) fs::remove(movie, ignored);
  return 0;
}
