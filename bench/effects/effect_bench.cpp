// Per-frame time of effect plug-ins on 1080p frames (upload, one pass, read back), beside FFmpeg's
// `-vf` filters doing the same work on the same frames in the same run:
//   identity  (getColor(uv))            vs  -vf null
//   9-tap blur (3 × 3 box)              vs  -vf convolution (3 × 3 ones / 9)
//   LUT (a 33-point .cube, trilinear)   vs  -vf lut3d
#include "../bench_support.h"
#include "engine/colour_cube.h"
#include "engine/effect_plugin.h"
#include "engine/effect_registry.h"
#include "engine/effect_render.h"
#include "platform/image/image.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using korvel::bench::cpu_seconds;
using korvel::bench::median;
using korvel::bench::milliseconds_since;
using korvel::platform::Image;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Must stay above 1, because the FFmpeg figures are divided by kFrames - 1.
constexpr int kFrames = 20;

// Parent folders are made first, since ofstream does not create them. The stream is a temporary
// that closes at the end of its statement, so the file is complete on return.
void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Writes the pair of files that make up one effect. The id also serves as the name, and an effect
// without parameters gets an empty array.
void write_effect(const fs::path& folder, const std::string& id, const std::string& source,
                  nlohmann::json params = nlohmann::json::array()) {
  write_text(folder / "effect.json",
             nlohmann::json{{"id", id}, {"name", id}, {"version", 1}, {"params", params}}.dump());
  write_text(folder / "effect.metal", source);
}

// A 33-point cube that warms the picture: a smooth, non-trivial mapping.
std::string warm_cube() {
  // Red changes fastest, then green, then blue, the order a .cube file requires, giving 33 × 33 ×
  // 33 = 35,937 rows. Dividing by 32 puts the last point at exactly 1. Red index 16 is 0.5 and is
  // written as 0.535887; full blue becomes 0.9.
  std::string text = "LUT_3D_SIZE 33\n";
  for (int b = 0; b < 33; ++b) {
    for (int g = 0; g < 33; ++g) {
      for (int r = 0; r < 33; ++r) {
        const double R = r / 32.0;
        const double G = g / 32.0;
        const double B = b / 32.0;
        text += fmt::format("{:.6f} {:.6f} {:.6f}\n", std::pow(R, 0.9), G, B * 0.9);
      }
    }
  }
  return text;
}

}  // namespace

int main() {
  using namespace korvel::engine;
  if (auto gl = korvel::platform::gpu::available(); !gl) {
    fmt::print(stderr, "{}\n", gl.error());
    return 1;
  }
  const fs::path root = fs::temp_directory_path() / fmt::format("korvel-effect-bench-{}", ::getpid());
  const fs::path user = root / "user";
  write_text(user / "_luts" / "warm.cube", warm_cube());
  write_effect(user / "identity", "identity", "EFFECT(uv) { return getColor(uv); }\n");
  // Nine samples one pixel apart, each row and column from -1 to 1. Dividing by 9 leaves a flat
  // area at its own value.
  write_effect(user / "blur9", "blur9", R"(
EFFECT(uv) {
  float4 sum = float4(0.0);
  for (int j = -1; j <= 1; j++) {
    for (int i = -1; i <= 1; i++) {
      sum += getColor(uv + float2(i, j) * pixelSize);
    }
  }
  return sum / 9.0;
}
)");
  // The cube maps straight colour, so alpha is divided out before the lookup and multiplied back
  // after it. The passes below send an empty parameter object, which leaves the cube to the
  // default given here.
  write_effect(user / "lut", "lut", R"(
EFFECT(uv) {
  float4 c = getColor(uv);
  return premultiply(lutColor(unpremultiply(c)), c.a);
}
)",
               nlohmann::json::array({{{"key", "look"}, {"label", "LUT"}, {"type", "lut"}, {"default", "warm.cube"}}}));
  // Set only after the effects and the cube are on disk, so they are there whenever the folder is
  // read.
  KVEffectsSetFolders(std::nullopt, user.string());

  std::vector<Image> frames;
  // Four different pictures serve all frames by index modulo 4, so frame 5 is picture 1. The raw
  // file below uses the same rule, which gives both sides the same sequence.
  for (int i = 0; i < 4; ++i) frames.push_back(korvel::bench::test_card(kWidth, kHeight, i, 0.2F));

  // The same frames for FFmpeg: 16-bit RGBA, the precision our passes keep.
  const fs::path raw = root / "frames.rgba64";
  {
    std::ofstream out(raw, std::ios::binary);
    std::vector<std::uint16_t> samples(static_cast<std::size_t>(kWidth) * kHeight * 4);
    for (int f = 0; f < kFrames; ++f) {
      korvel::platform::export_rgba16(frames[f % frames.size()], samples.data());
      // The count is in bytes, two per sample: 1920 × 1080 × 4 × 2 = 16,588,800 for each frame.
      // Samples go out in the machine's byte order and FFmpeg reads them as rgba64le, so this
      // relies on a little-endian host.
      out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
    }
  }
  const std::string cube_path = (user / "_luts" / "warm.cube").string();
  struct Case {
    const char* id;
    std::string filter;
  };
  // Each id must match an effect written above. The blur gives a matrix for all four planes, so
  // alpha is averaged as well, as the shader does.
  const Case cases[] = {
      {"identity", "null"},
      {"blur9",
       "convolution=0m='1 1 1 1 1 1 1 1 1':0rdiv=1/9:1m='1 1 1 1 1 1 1 1 1':1rdiv=1/9:2m='1 1 1 1 1 1 1 1 1':"
       "2rdiv=1/9:3m='1 1 1 1 1 1 1 1 1':3rdiv=1/9"},
      {"lut", "lut3d=file=" + cube_path + ":interp=trilinear"},
  };
  fmt::print("effect plug-ins, {}x{}, {} frames each; load {}\n", kWidth, kHeight, kFrames,
             korvel::bench::load_average());
  fmt::print("{:<10} {:>14} {:>16} {:>18} {:>20}\n", "effect", "ours ms/frame", "ffmpeg ms/frame", "ours cpu ms/frame",
             "ffmpeg cpu ms/frame");
  for (const auto& c : cases) {
    auto plugin = KVEffectsFind(c.id);
    if (!plugin || !plugin->pipeline) {
      fmt::print(stderr, "{}: {}\n", c.id, plugin && plugin->error ? *plugin->error : "missing");
      return 1;
    }
    (void)render_effect_pass(*plugin, frames[0], nlohmann::json::object(), 0);  // warm-up
    std::vector<double> ours;
    // Read after the warm-up pass, so first-use work stays out of the processor time.
    const double cpu_before = cpu_seconds(RUSAGE_SELF);
    for (int f = 0; f < kFrames; ++f) {
      const auto begin = std::chrono::steady_clock::now();
      auto out = render_effect_pass(*plugin, frames[f % frames.size()], nlohmann::json::object(), f / 30.0);
      ours.push_back(milliseconds_since(begin));
      if (!out) {
        fmt::print(stderr, "{}: {}\n", c.id, out.error());
        return 1;
      }
    }
    const double ours_cpu = (cpu_seconds(RUSAGE_SELF) - cpu_before) * 1000 / kFrames;
    // FFmpeg reads the frames, filters them in 16-bit RGBA and drops them; its start-up is measured
    // apart (with the null filter on one frame) and taken off.
    auto ffmpeg_ms = [&](const std::string& filter, int frames_to_read) {
      const auto begin = std::chrono::steady_clock::now();
      const bool ok = korvel::bench::run_ffmpeg(
          {"-f", "rawvideo", "-pix_fmt", "rgba64le", "-s", fmt::format("{}x{}", kWidth, kHeight), "-i", raw.string(),
           "-frames:v", std::to_string(frames_to_read), "-vf", filter + ",format=rgba64le", "-f", "null", "-"});
      return ok ? milliseconds_since(begin) : -1.0;
    };
    const double children_before = cpu_seconds(RUSAGE_CHILDREN);
    const double whole = ffmpeg_ms(c.filter, kFrames);
    const double children_whole = cpu_seconds(RUSAGE_CHILDREN);
    // This run uses the case's own filter, so its set-up, such as loading the cube, is subtracted
    // together with the process start.
    const double one = ffmpeg_ms(c.filter, 1);
    const double children_one = cpu_seconds(RUSAGE_CHILDREN) - children_whole;
    // The one-frame run also paid for one frame, so the difference covers kFrames - 1 = 19. If the
    // long run takes 400 ms and the short one 20 ms, a frame costs 380 / 19 = 20 ms. Wall time
    // below is worked out the same way.
    const double ffmpeg_cpu = ((children_whole - children_before) - children_one) * 1000 / (kFrames - 1);
    fmt::print("{:<10} {:>14.1f} {:>16.1f} {:>18.1f} {:>20.1f}\n", c.id, median(ours), (whole - one) / (kFrames - 1),
               ours_cpu, ffmpeg_cpu);
  }
  std::error_code ec;
  // The error_code overload keeps a failed clean-up from throwing after the figures are printed.
  fs::remove_all(root, ec);
  return 0;
}
