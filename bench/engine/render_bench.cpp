// Offline render speed: a 10 s 1080p30 plan of two clips crossfading with one scaled overlay,
// rendered to ProRes 422 by the engine and by an FFmpeg filter graph doing the same composition
// with the same encoder settings, measured in the same run. Also: the same work without encoding,
// decoding alone, and the latency of single 1080p frame requests.

#include "engine/offline_render.h"
#include "platform/media/frame_convert.h"
#include "platform/media/media_reader.h"
#include "platform/media/movie_writer.h"
#include "platform/system/process.h"

#include <fmt/format.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using korvel::platform::ProcessSpec;
using korvel::platform::run_process;

constexpr int kFrames = 300;

// Processor time (user + system) used so far by this process, or by its finished children.
double cpu_seconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

bool ffmpeg(const std::vector<std::string>& args) {
  ProcessSpec spec{.program = "ffmpeg", .args = {"-hide_banner", "-loglevel", "error", "-y"}};
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  auto result = run_process(spec);
  if (!result || !result->succeeded()) {
    std::fprintf(stderr, "ffmpeg failed: %s\n", result ? result->stderr_text.c_str() : result.error().c_str());
    return false;
  }
  return true;
}

// Two 10 s 1080p30 sources, made once and kept beside the build.
bool make_sources(const fs::path& folder) {
  fs::create_directories(folder);
  const fs::path a = folder / "a.mp4";
  const fs::path b = folder / "b.mp4";
  if (!fs::exists(a) && !ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30:d=10", "-c:v", "libx264", "-preset",
                                 "ultrafast", "-pix_fmt", "yuv420p", a.string()})) {
    return false;
  }
  if (!fs::exists(b) && !ffmpeg({"-f", "lavfi", "-i", "smptehdbars=s=1920x1080:r=30:d=10", "-c:v", "libx264", "-preset",
                                 "ultrafast", "-pix_fmt", "yuv420p", b.string()})) {
    return false;
  }
  return true;
}

// Clip a for 6 s, clip b from 5 s, a one-second dissolve between them, and clip a again at 0.3 scale
// placed 30 % right and 30 % up over everything.
std::string plan_text(const fs::path& folder) {
  return fmt::format(R"({{"duration":10,"fps":30,"renderWidth":1920,"renderHeight":1080,
    "lanes":[{{"segments":[{{"path":"{0}","duration":6}}]}},
             {{"segments":[{{"path":"{1}","duration":5,"timelineStart":5}}]}},
             {{"segments":[{{"path":"{0}","duration":10,"transforms":[[0.3,30,-30,0,1]]}}]}}],
    "transitions":[{{"from":[0,0],"to":[1,0],"startFrame":150,"frames":30}}],
    "instructions":[{{"end":5,"layers":[[0,0],[2,0]]}},{{"end":6,"layers":[{{"t":0}},[2,0]]}},
                    {{"end":10,"layers":[[1,0],[2,0]]}}]}})",
                     (folder / "a.mp4").string(), (folder / "b.mp4").string());
}

// The same composition as an FFmpeg filter graph: the overlay is 576×324 with its centre at
// (1536, 216), so its top-left corner is at (1248, 54).
std::vector<std::string> ffmpeg_graph_args(const fs::path& folder) {
  return {"-i",
          (folder / "a.mp4").string(),
          "-i",
          (folder / "b.mp4").string(),
          "-i",
          (folder / "a.mp4").string(),
          "-filter_complex",
          "[0:v]trim=duration=6,setpts=PTS-STARTPTS[a];[1:v]trim=duration=5,setpts=PTS-STARTPTS[b];"
          "[a][b]xfade=transition=fade:duration=1:offset=5[base];[2:v]scale=576:324[pip];"
          "[base][pip]overlay=x=1248:y=54:shortest=1[out]",
          "-map",
          "[out]",
          "-frames:v",
          std::to_string(kFrames)};
}

}  // namespace

int main() {
  const char* build = std::getenv("KORVEL_BUILD_DIR");
  const fs::path folder =
      fs::path(build != nullptr ? build : fs::temp_directory_path().string()) / "bench-media" / "engine-render";
  if (!make_sources(folder)) return 1;
  const std::string plan = plan_text(folder);
  const fs::path ours_out = folder / "ours.mov";
  const fs::path theirs_out = folder / "theirs.mov";

  // Decoding alone: both sources' frames converted to float pictures as the engine uses them.
  auto decode_start = Clock::now();
  {
    auto reader = korvel::platform::VideoReader::open(folder / "a.mp4");
    if (!reader) return 1;
    for (int k = 0; k < kFrames; ++k) {
      auto frame = reader->frame_at(k / 30.0);
      if (!frame) return 1;
      auto picture = korvel::platform::convert_frame_to_image(*frame, false);
      if (!picture) return 1;
    }
  }
  const double decode_seconds = seconds_since(decode_start);

  // Composition without encoding.
  double compose_seconds = 0;
  {
    auto start = Clock::now();
    std::string error;
    // A frame source over the plan, as the movie render uses it.
    auto parsed = korvel::engine::parse_composition_plan(plan);
    korvel::engine::CompositionBuilder builder;
    auto composition = builder.buildComposition(*parsed);
    auto video = builder.buildVideoComposition(*parsed, &*composition);
    if (!video) return 1;
    korvel::engine::CompositionFrameSource source(*composition, *video);
    for (int k = 0; k < kFrames; ++k) {
      auto frame = source.frameAt(k / 30.0);
      if (!frame) {
        std::fprintf(stderr, "frame %d: %s\n", k, frame.error().c_str());
        return 1;
      }
    }
    compose_seconds = seconds_since(start);
  }

  // Encoding alone: one composed frame written 300 times.
  double encode_seconds = 0;
  {
    auto frame = korvel::engine::render_frame(plan, 5.5);
    if (!frame) return 1;
    korvel::platform::MovieSettings settings{.width = 1920, .height = 1080, .fps_num = 30, .fps_den = 1};
    auto writer = korvel::platform::MovieWriter::create(folder / "encode-only.mov", settings);
    if (!writer) return 1;
    auto start = Clock::now();
    for (int k = 0; k < kFrames; ++k) {
      if (!writer->write_frame(*frame, true)) return 1;
    }
    if (!writer->finish()) return 1;
    encode_seconds = seconds_since(start);
  }

  // The two renders take turns, three times each, and the fastest of each counts: the machine
  // may be busy with other work, which should not decide the comparison.
  auto args = ffmpeg_graph_args(folder);
  auto prores = args;
  prores.insert(prores.end(), {"-c:v", "prores_ks", "-profile:v", "2", "-vendor", "apl0", "-pix_fmt", "yuv422p10le",
                               "-f", "mov", theirs_out.string()});
  double ours_seconds = 1e9;
  double theirs_seconds = 1e9;
  double ours_cpu = 1e9;
  double theirs_cpu = 1e9;
  for (int round = 0; round < 3; ++round) {
    auto ours_start = Clock::now();
    const double ours_cpu_start = cpu_seconds(RUSAGE_SELF);
    auto rendered = korvel::engine::render_plan_to_file(plan, ours_out);
    ours_seconds = std::min(ours_seconds, seconds_since(ours_start));
    ours_cpu = std::min(ours_cpu, cpu_seconds(RUSAGE_SELF) - ours_cpu_start);
    if (!rendered) {
      std::fprintf(stderr, "render failed: %s\n", rendered.error().c_str());
      return 1;
    }
    auto theirs_start = Clock::now();
    const double theirs_cpu_start = cpu_seconds(RUSAGE_CHILDREN);
    if (!ffmpeg(prores)) return 1;
    theirs_seconds = std::min(theirs_seconds, seconds_since(theirs_start));
    theirs_cpu = std::min(theirs_cpu, cpu_seconds(RUSAGE_CHILDREN) - theirs_cpu_start);
  }

  auto null_start = Clock::now();
  auto null_args = args;
  null_args.insert(null_args.end(), {"-f", "null", "-"});
  if (!ffmpeg(null_args)) return 1;
  const double theirs_null_seconds = seconds_since(null_start);

  // Single frame requests at scattered times, each a fresh build and read as the frame command does.
  std::vector<double> latencies;
  for (int i = 0; i < 9; ++i) {
    const double at = 0.37 + i * 1.07;
    auto start = Clock::now();
    auto frame = korvel::engine::render_frame(plan, at);
    if (!frame) return 1;
    latencies.push_back(seconds_since(start) * 1000.0);
  }
  std::sort(latencies.begin(), latencies.end());

  auto fps = [](double seconds) { return kFrames / seconds; };
  std::printf("render 10 s 1080p30 crossfade + overlay -> ProRes 422 (prores_ks), %d frames, best of 3\n", kFrames);
  std::printf("  %-34s %8.2f s %8.1f fps %8.1f cpu s\n", "engine (korvel)", ours_seconds, fps(ours_seconds), ours_cpu);
  std::printf("  %-34s %8.2f s %8.1f fps %8.1f cpu s\n", "ffmpeg -filter_complex", theirs_seconds, fps(theirs_seconds),
              theirs_cpu);
  std::printf("  %-34s %8.2f (cpu time ratio ffmpeg / engine %.2f)\n", "ratio engine / ffmpeg (fps)",
              fps(ours_seconds) / fps(theirs_seconds), theirs_cpu / ours_cpu);
  std::printf("compositing only (no encoder)\n");
  std::printf("  %-34s %8.2f s %8.1f fps\n", "engine (korvel)", compose_seconds, fps(compose_seconds));
  std::printf("  %-34s %8.2f s %8.1f fps\n", "ffmpeg -filter_complex -f null", theirs_null_seconds,
              fps(theirs_null_seconds));
  std::printf("encode only (engine's ProRes writer)   %8.2f s %8.1f fps\n", encode_seconds, fps(encode_seconds));
  std::printf("decode + convert one 1080p source   %8.2f s %8.1f fps\n", decode_seconds, fps(decode_seconds));
  std::printf("1080p frame request latency         median %.1f ms (min %.1f, max %.1f)\n",
              latencies[latencies.size() / 2], latencies.front(), latencies.back());
  std::printf("MLT melt: not measured (not part of this machine's toolset)\n");
  // The sources stay for the next run; the rendered movies go.
  std::error_code ignored;
  for (const fs::path& movie : {ours_out, theirs_out, folder / "encode-only.mov"}) fs::remove(movie, ignored);
  return 0;
}
