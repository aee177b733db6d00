// Text pack media: checking a 12 MB portable clip (canonical Base64 decode and SHA-256) beside
// `base64 -d` and `sha256sum` on the same bytes, and a poster from a short clip beside the same
// ffmpeg run by hand, measured in the same run.
#include "bench/bench_support.h"
#include "platform/system/base64.h"
#include "platform/system/process.h"
#include "platform/system/signature.h"
#include "titles/text_pack_io.h"

#include <fmt/format.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace fs = std::filesystem;
using namespace korvel;

namespace {

void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

double tool_ms(const std::string& program, std::vector<std::string> args) {
  return bench::median_ms(3, [&] {
    platform::ProcessSpec spec{program, args};
    (void)platform::run_process(spec);
  });
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / fmt::format("korvel-text-pack-bench-{}", getpid());
  fs::create_directories(dir / "cache" / "pack");
  std::mt19937_64 random(7);
  std::string bytes(12'000'000, '\0');
  for (auto& byte : bytes) byte = static_cast<char>(random());
  const std::string text = platform::base64_encode(bytes);
  write(dir / "clip.b64", text);
  write(dir / "clip.bin", bytes);

  std::size_t sink = 0;
  const double decode = bench::median_ms(5, [&] { sink += platform::base64_decode_canonical(text)->size(); });
  const double digest = bench::median_ms(5, [&] { sink += platform::sha256_hex(bytes).size(); });
  const double decode_ref = tool_ms("base64", {"-d", (dir / "clip.b64").string()});
  const double digest_ref = tool_ms("sha256sum", {(dir / "clip.bin").string()});
  fmt::print(
      "text pack media check, 12 MB: Base64 decode {:.1f} ms (base64 -d {:.1f} ms, ratio {:.2f}); SHA-256 {:.1f} ms "
      "(sha256sum {:.1f} ms, ratio {:.2f}) [{}]\n",
      decode, decode_ref, decode / decode_ref, digest, digest_ref, digest / digest_ref, sink);

  const fs::path clip = dir / "cache" / "pack" / "motion.webm";
  if (!bench::run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=3", "-c:v", "libvpx", "-b:v",
                          "1M", clip.string()}))
    return 1;
  const double poster =
      bench::median_ms(3, [&] { (void)titles::generate_poster_from_motion(dir / "cache", "pack/motion.webm", 0.5); });
  const double by_hand = bench::median_ms(3, [&] {
    (void)bench::run_ffmpeg({"-i", clip.string(), "-ss", "1.500000", "-frames:v", "1", "-an", "-vf",
                             "scale='min(1280,iw)':-2", "-f", "image2", "-vcodec", "png", (dir / "hand.png").string()});
  });
  fmt::print(
      "text pack poster from a 3 s 720p clip: {:.1f} ms (probe + extract), ffmpeg by hand {:.1f} ms, ratio {:.2f} | "
      "load {}\n",
      poster, by_hand, poster / by_hand, bench::load_average());
  fs::remove_all(dir);
  return 0;
}
