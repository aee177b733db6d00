// Transition plug-ins: how long the built-in plug-ins take to compile, cold (the driver's shader
// cache switched off, in a fresh process) and warm (the same process compiling them again, and a
// fresh process whose driver cache is filled), and the time of one 1080p wipe frame through the
// GPU layer beside FFmpeg's xfade filter doing a wipe over the same number of frames.
//
//   transition_bench            runs every part and prints the table
//   transition_bench --compile  (internal) compiles every built-in twice and prints two figures
#include "../bench_support.h"
#include "engine/transition_plugins.h"
#include "engine/transition_render.h"
#include "platform/gpu/gpu.h"
#include "platform/system/process.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using korvel::bench::milliseconds_since;
using korvel::platform::Image;

// Compiles every built-in plug-in once; the total milliseconds, or a negative value on failure.
double compile_all() {
  const auto begin = std::chrono::steady_clock::now();
  for (const fs::path& folder : korvel::engine::transition_plugin_folders(KORVEL_TRANSITIONS_BUILTIN_DIR)) {
    std::vector<std::string> messages;
    const auto plugin = korvel::engine::loadPlugin(folder, "builtin", messages);
    if (!plugin || !plugin->pipeline) {
      fmt::print(stderr, "{}: {}\n", folder.filename().string(), messages.empty() ? "no plug-in" : messages.front());
      return -1;
    }
  }
  return milliseconds_since(begin);
}

int compile_child() {
  const auto begin = std::chrono::steady_clock::now();
  if (auto available = korvel::platform::gpu::available(); !available) {
    fmt::print(stderr, "{}\n", available.error());
    return 1;
  }
  const double context = milliseconds_since(begin);
  const double first = compile_all();
  const double second = compile_all();
  if (first < 0 || second < 0) return 1;
  fmt::print("{:.1f} {:.1f} {:.1f}\n", context, first, second);
  return 0;
}

// Runs this program with --compile in a fresh process; {context, first, second} milliseconds.
std::vector<double> compile_in_child(const std::string& self, bool cache) {
  std::map<std::string, std::string> environment;
  if (!cache) environment["MESA_SHADER_CACHE_DISABLE"] = "true";
  auto result = korvel::platform::run_process({.program = self, .args = {"--compile"}, .env = environment});
  if (!result || !result->succeeded()) {
    fmt::print(stderr, "compile run failed: {}\n", result ? result->stderr_text : result.error());
    return {};
  }
  std::vector<double> figures(3);
  if (std::sscanf(result->stdout_text.c_str(), "%lf %lf %lf", &figures[0], &figures[1], &figures[2]) != 3) return {};
  return figures;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--compile") return compile_child();
  const std::string self = fs::canonical("/proc/self/exe").string();
  fmt::print("load average {}\n", korvel::bench::load_average());

  const auto cold = compile_in_child(self, false);
  compile_in_child(self, true);  // fills the driver's disk cache
  const auto cached = compile_in_child(self, true);
  if (cold.empty() || cached.empty()) return 1;
  const std::size_t count = korvel::engine::transition_plugin_folders(KORVEL_TRANSITIONS_BUILTIN_DIR).size();
  fmt::print("compile all {} built-in transitions (ms)\n", count);
  fmt::print("  GL context made           {:8.1f}\n", cold[0]);
  fmt::print("  cold (no driver cache)    {:8.1f}\n", cold[1]);
  fmt::print("  warm (driver disk cache)  {:8.1f}\n", cached[1]);
  fmt::print("  again in the same process {:8.1f}\n", cold[2]);

  // One wipe frame at 1080p: the GPU layer (upload, pass, read back) against FFmpeg's xfade over
  // 60 frames of two generated 1080p sources, per frame.
  korvel::engine::KVTransitionsSetFolders(KORVEL_TRANSITIONS_BUILTIN_DIR, std::nullopt);
  const Image from = korvel::bench::test_card(1920, 1080, 0, 0.0F);
  const Image to = korvel::bench::test_card(1920, 1080, 1, 0.3F);
  const nlohmann::json params = {{"direction", "right"}};
  constexpr int kFrames = 30;
  std::vector<double> ours;
  for (int i = 0; i < kFrames; ++i) {
    const auto begin = std::chrono::steady_clock::now();
    const auto frame = korvel::engine::KVTransitionsRenderGuarded("wipe", {&from, &to}, &params, 1920, 1080,
                                                                  (i + 0.5) / kFrames, 1, 1);
    if (!frame) return 1;
    ours.push_back(milliseconds_since(begin));
  }
  const auto begin = std::chrono::steady_clock::now();
  if (!korvel::bench::run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30:d=2", "-f", "lavfi", "-i",
                                  "smptebars=s=1920x1080:r=30:d=2", "-filter_complex",
                                  "[0][1]xfade=transition=wiperight:duration=2:offset=0,format=rgba64le", "-f", "null",
                                  "-"}))
    return 1;
  const double reference = milliseconds_since(begin) / 60.0;
  fmt::print("one 1080p wipe frame (ms, median of {})\n", kFrames);
  fmt::print("  plug-in on the GPU layer  {:8.1f}\n", korvel::bench::median(ours));
  fmt::print("  ffmpeg xfade (reference)  {:8.1f}  (whole run incl. sources / 60 frames)\n", reference);
  return 0;
}
