// Preview playback shown at 960×540 for 10 s, the screen taking frames at 60 Hz: frames shown and
// dropped, and the processor time the player uses meanwhile, for four items:
//   plan   the 1080p30 plan of the render benches: clip a for 6 s, clip b from 5 s with a one-second
//          cross dissolve between them, clip c at 0.3 scale over everything (picture in picture);
//   wipe   the same plan with the built-in wipe plug-in as its transition (the GL path);
//   match  the same plan with the colour-match effect plug-in on clips a and b;
//   4k     a single 3840×2160 30 fps H.264 clip.
// Beside each (where FFmpeg can do the same), FFmpeg doing it live in the same run: the clips read
// at their own rate, composed and scaled to the shown size, its processor time taken from the
// finished child. Both sides alternate; each figure is the median over the rounds (`--rounds N`,
// 3 unless told), printed with the load average; `--only NAME` plays one case, `--frames DIR`
// writes a few paused pictures of each case instead of timing.
#include "../bench_support.h"
#include "engine/compositor.h"
#include "engine/effect_registry.h"
#include "engine/effect_render.h"
#include "engine/player/preview_player.h"
#include "engine/transition_plugins.h"
#include "engine/transition_render.h"
#include "platform/system/process.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using korvel::bench::cpu_seconds;
using korvel::bench::median;
namespace fs = std::filesystem;
using nlohmann::json;

constexpr double kSeconds = 10;
constexpr int kShownWidth = 960;
constexpr int kShownHeight = 540;

struct PlaybackFigures {
  double shown = 0;
  double dropped = 0;
  double cpu_percent = 0;  // of one processor, over the played span
  double position = 0;
  bool ok = false;
};

struct Case {
  std::string name;
  std::string title;
  json plan;
  bool plugin_transitions = false;
  std::vector<std::string> ffmpeg;  // empty: FFmpeg has no same work
};

// A silent player showing at 960×540, with the case's transitions installed.
std::unique_ptr<korvel::engine::PreviewPlayer> case_player(const Case& item) {
  if (item.plugin_transitions) {
    korvel::engine::install_transition_plugins();
  } else {
    korvel::engine::set_transition_hook({});
  }
  korvel::engine::PreviewPlayerOptions options;
  options.sound = false;
  auto player = std::make_unique<korvel::engine::PreviewPlayer>(std::move(options));
  player->setPictureSize(kShownWidth, kShownHeight);
  return player;
}

// Plays `plan` for 10 s shown at 960×540 and counts what the screen got.
PlaybackFigures play(const Case& item) {
  PlaybackFigures figures;
  auto made = case_player(item);
  auto& player = *made;
  if (auto loaded = player.setTimeline(item.plan.dump()); !loaded) {
    fmt::print(stderr, "{}: plan refused: {}\n", item.name, loaded.error());
    return figures;
  }
  // Let the first frame come, as a paused monitor shows it, before timing playback.
  const auto ready_by = Clock::now() + std::chrono::seconds(30);
  while (player.state().status != korvel::engine::PreviewItemStatus::ready && Clock::now() < ready_by) {
    (void)player.frameToShow();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (player.state().status != korvel::engine::PreviewItemStatus::ready) {
    fmt::print(stderr, "{}: the first frame never came\n", item.name);
    return figures;
  }
  (void)player.frameToShow();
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
  figures.position = player.state().seconds;
  player.pause();
  const auto after = player.stats();
  figures.shown = static_cast<double>(after.shown - before.shown);
  figures.dropped = static_cast<double>(after.dropped - before.dropped);
  figures.cpu_percent = 100.0 * cpu / wall;
  figures.ok = true;
  return figures;
}

// FFmpeg doing the same live; the CPU of the finished child in percent of one processor.
std::optional<double> ffmpeg_live(const std::vector<std::string>& args) {
  const double child_before = cpu_seconds(RUSAGE_CHILDREN);
  const auto start = Clock::now();
  if (!korvel::bench::run_ffmpeg(args)) return std::nullopt;
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  return 100.0 * (cpu_seconds(RUSAGE_CHILDREN) - child_before) / wall;
}

// Clip a for 6 s, clip b from 5 s, a one-second transition between them (`plugin`: a transition
// plug-in id, or the built-in dissolve), and clip c at 0.3 scale placed 30 % right and 30 % up over
// everything; `effects` on the segments of clips a and b.
json crossfade_plan(const fs::path& folder, const std::string& plugin, const json& effects) {
  json a = {{"path", (folder / "a.mp4").string()}, {"duration", 6}};
  json b = {{"path", (folder / "b.mp4").string()}, {"duration", 5}, {"timelineStart", 5}};
  if (!effects.empty()) {
    a["effects"] = effects;
    b["effects"] = effects;
  }
  json c = {{"path", (folder / "c.mp4").string()}, {"duration", 10}, {"transforms", {{0.3, 30, -30, 0, 1}}}};
  json transition = {{"from", {0, 0}}, {"to", {1, 0}}, {"startFrame", 150}, {"frames", 30}};
  if (!plugin.empty()) {
    transition["plugin"] = plugin;
    transition["params"] = {{"direction", "left"}, {"softness", 0.15}};
  }
  return {{"duration", kSeconds},
          {"fps", 30},
          {"renderWidth", 1920},
          {"renderHeight", 1080},
          {"mediaKey", "bench-" + plugin + (effects.empty() ? "" : "-match")},
          {"lanes", {{{"segments", {a}}}, {{"segments", {b}}}, {{"segments", {c}}}}},
          {"transitions", {transition}},
          {"instructions",
           {{{"end", 5}, {"layers", {{0, 0}, {2, 0}}}},
            {{"end", 6}, {"layers", {{{"t", 0}}, {2, 0}}}},
            {{"end", kSeconds}, {"layers", {{1, 0}, {2, 0}}}}}}};
}

// The same composition as a live FFmpeg graph: each clip read at its own rate from when it shows.
std::vector<std::string> ffmpeg_crossfade_args(const fs::path& folder, const std::string& transition) {
  return {"-re",
          "-t",
          "6",
          "-i",
          (folder / "a.mp4").string(),
          "-re",
          "-t",
          "5",
          "-itsoffset",
          "5",
          "-i",
          (folder / "b.mp4").string(),
          "-re",
          "-i",
          (folder / "c.mp4").string(),
          "-filter_complex",
          fmt::format("[0:v]setpts=PTS-STARTPTS[a];[1:v]setpts=PTS-STARTPTS[b];"
                      "[a][b]xfade=transition={}:duration=1:offset=5[base];[2:v]scale=576:324[pip];"
                      "[base][pip]overlay=x=1248:y=54:shortest=1,scale={}:{}",
                      transition, kShownWidth, kShownHeight),
          "-t",
          fmt::format("{}", kSeconds),
          "-f",
          "null",
          "-"};
}

// The value after `flag` on the command line, or nothing.
std::optional<std::string> option(int argc, char** argv, std::string_view flag) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (argv[i] == flag) return std::string(argv[i + 1]);
  }
  return std::nullopt;
}

}  // namespace

// Writes the pictures the paused player shows at a few times of the case as raw B, G, R, A files
// (`<case>-<time>-<width>x<height>.bgra`), to compare builds with FFmpeg's psnr filter.
bool write_frames(const Case& item, const fs::path& out) {
  auto made = case_player(item);
  auto& player = *made;
  if (!player.setTimeline(item.plan.dump())) return false;
  for (const double time : {1.0, 5.5, 8.0}) {
    player.seek(true, time);
    const auto give_up = Clock::now() + std::chrono::seconds(30);
    std::optional<korvel::engine::PreviewFrame> frame;
    while (Clock::now() < give_up) {
      frame = player.frameToShow();
      if (frame && std::abs(frame->time - time) < 0.02) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!frame || !frame->picture) return false;
    const auto& picture = *frame->picture;
    std::ofstream file(out / fmt::format("{}-{:.1f}-{}x{}.bgra", item.name, time, picture.width, picture.height),
                       std::ios::binary);
    for (int y = 0; y < picture.height; ++y) {
      file.write(reinterpret_cast<const char*>(picture.pixels.data()) + static_cast<std::ptrdiff_t>(y) * picture.stride,
                 static_cast<std::streamsize>(picture.width) * 4);
    }
  }
  return true;
}

int main(int argc, char** argv) {
  const int rounds = std::max(1, std::atoi(option(argc, argv, "--rounds").value_or("3").c_str()));
  // `--only NAME` plays one case (for profiling).
  const std::optional<std::string> only = option(argc, argv, "--only");
  const fs::path folder = fs::temp_directory_path() / fmt::format("korvel-player-bench-{}", ::getpid());
  fs::create_directories(folder);
  const std::pair<const char*, std::string> sources[] = {
      {"a.mp4", "testsrc2=s=1920x1080:r=30"},
      {"b.mp4", "smptehdbars=s=1920x1080:r=30"},
      {"c.mp4", "mandelbrot=s=1920x1080:r=30"},
      {"4k.mp4", "testsrc2=s=3840x2160:r=30"},
  };
  for (const auto& [name, source] : sources) {
    if (only && (std::string_view(name) == "4k.mp4") != (*only == "4k")) continue;
    if (!korvel::bench::run_ffmpeg({"-f", "lavfi", "-i", source, "-t", fmt::format("{}", kSeconds), "-c:v", "libx264",
                                    "-preset", "veryfast", "-pix_fmt", "yuv420p", (folder / name).string()})) {
      return 1;
    }
  }
  korvel::engine::KVTransitionsSetFolders(KORVEL_TRANSITIONS_BUILTIN_DIR, std::nullopt);
  korvel::engine::KVEffectsSetFolders(KORVEL_EFFECTS_BUILTIN_DIR, std::nullopt);
  korvel::engine::install_effect_plugins();
  if (!korvel::engine::transition_renders_as_itself("wipe")) {
    fmt::print(stderr, "the wipe plug-in does not compile here (no OpenGL?)\n");
    return 1;
  }

  const json match = json::array({{{"plugin", "korvel.match"},
                                   {"params",
                                    {{"srcL", 0.55},
                                     {"srcA", 0.01},
                                     {"srcB", -0.02},
                                     {"srcSL", 0.25},
                                     {"srcSA", 0.06},
                                     {"srcSB", 0.07},
                                     {"refL", 0.48},
                                     {"refA", -0.01},
                                     {"refB", 0.03},
                                     {"refSL", 0.2},
                                     {"refSA", 0.05},
                                     {"refSB", 0.05}}}}});
  std::vector<Case> cases;
  cases.push_back({"plan", "1080p30 crossfade + picture-in-picture", crossfade_plan(folder, "", json::array()), false,
                   ffmpeg_crossfade_args(folder, "fade")});
  cases.push_back({"wipe", "the plan with the wipe plug-in transition (GL)",
                   crossfade_plan(folder, "wipe", json::array()), true, ffmpeg_crossfade_args(folder, "wipeleft")});
  cases.push_back({"match",
                   "the plan with the colour-match effect on clips a and b",
                   crossfade_plan(folder, "", match),
                   false,
                   {}});
  cases.push_back(
      {"4k",
       "a single 3840x2160 30 fps H.264 clip",
       {{"duration", kSeconds},
        {"fps", 30},
        {"renderWidth", 3840},
        {"renderHeight", 2160},
        {"mediaKey", "bench-4k"},
        {"lanes", {{{"segments", {{{"path", (folder / "4k.mp4").string()}, {"duration", kSeconds}}}}}}},
        {"instructions", {{{"end", kSeconds}, {"layers", {{0, 0}}}}}}},
       false,
       {"-re", "-i", (folder / "4k.mp4").string(), "-vf", fmt::format("scale={}:{}", kShownWidth, kShownHeight), "-t",
        fmt::format("{}", kSeconds), "-f", "null", "-"}});

  if (const auto out = option(argc, argv, "--frames")) {
    fs::create_directories(*out);
    for (const Case& item : cases) {
      if (only && item.name != *only) continue;
      if (!write_frames(item, *out)) {
        fmt::print(stderr, "{}: no frames\n", item.name);
        return 1;
      }
    }
    fs::remove_all(folder);
    return 0;
  }

  struct Samples {
    std::vector<double> shown, dropped, cpu, ffmpeg_cpu, position;
    std::vector<std::string> loads;
  };
  std::map<std::string, Samples> samples;
  for (int round = 0; round < rounds; ++round) {
    for (const Case& item : cases) {
      if (only && item.name != *only) continue;
      Samples& s = samples[item.name];
      const PlaybackFigures figures = play(item);
      if (!figures.ok) return 1;
      s.shown.push_back(figures.shown);
      s.dropped.push_back(figures.dropped);
      s.cpu.push_back(figures.cpu_percent);
      s.position.push_back(figures.position);
      if (!item.ffmpeg.empty()) {
        const auto reference = ffmpeg_live(item.ffmpeg);
        if (!reference) return 1;
        s.ffmpeg_cpu.push_back(*reference);
      }
      s.loads.push_back(korvel::bench::load_average());
      fmt::print(stderr, "round {} {}: {} shown, {} dropped, CPU {:.0f}%{}, load {}\n", round + 1, item.name,
                 figures.shown, figures.dropped, figures.cpu_percent,
                 s.ffmpeg_cpu.size() == s.shown.size() ? fmt::format(" (ffmpeg {:.0f}%)", s.ffmpeg_cpu.back()) : "",
                 s.loads.back());
    }
  }
  fs::remove_all(folder);

  fmt::print("preview playback shown at {}x{} for {:.0f} s, screen at 60 Hz, {} processors, median of {} rounds\n",
             kShownWidth, kShownHeight, kSeconds, std::thread::hardware_concurrency(), rounds);
  fmt::print("{:<6} {:>6} {:>8} {:>8} {:>9} {:>11} {:>6}  {}\n", "case", "shown", "dropped", "reached", "CPU %",
             "ffmpeg CPU %", "ratio", "what (load average after the last round)");
  for (const Case& item : cases) {
    if (!samples.contains(item.name)) continue;
    const Samples& s = samples[item.name];
    const double cpu = median(s.cpu);
    const std::string ffmpeg = s.ffmpeg_cpu.empty() ? "-" : fmt::format("{:.0f}", median(s.ffmpeg_cpu));
    const std::string ratio = s.ffmpeg_cpu.empty() ? "-" : fmt::format("{:.2f}", cpu / median(s.ffmpeg_cpu));
    fmt::print("{:<6} {:>6.0f} {:>8.0f} {:>7.2f}s {:>9.0f} {:>11} {:>6}  {} ({})\n", item.name, median(s.shown),
               median(s.dropped), median(s.position), cpu, ffmpeg, ratio, item.title, s.loads.back());
  }
  fmt::print("reached: the item's position when the 10 s were up (a start waits for its first frames)\n");
  fmt::print(
      "CPU: percent of one processor over the 10 s (player: its whole process; ffmpeg: the finished "
      "child); ratio = player / ffmpeg; load average now {}\n",
      korvel::bench::load_average());
  return 0;
}
