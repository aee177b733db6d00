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

void run_tool(const std::string& program, std::vector<std::string> args) {
  platform::ProcessSpec spec{program, std::move(args)};
  (void)platform::run_process(spec);
}

// Medians of `runs` rounds, each timing `ours` and then `reference`, so both see the same load.
template <typename Ours, typename Reference>
std::pair<double, double> alternating_ms(int runs, const Ours& ours, const Reference& reference) {
  std::vector<double> mine, theirs;
  for (int k = 0; k < runs; ++k) {
    mine.push_back(bench::median_ms(1, ours));
    theirs.push_back(bench::median_ms(1, reference));
  }
  return {bench::median(mine), bench::median(theirs)};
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
  const auto [decode, decode_ref] = alternating_ms(
      7, [&] { sink += platform::base64_decode_canonical(text)->size(); },
      [&] {
        run_tool("base64", {"-d", (dir / "clip.b64").string()});
      });
  const auto [digest, digest_ref] = alternating_ms(
      7, [&] { sink += platform::sha256_hex(bytes).size(); },
      [&] { run_tool("sha256sum", {(dir / "clip.bin").string()}); });
  fmt::print(
      "text pack media check, 12 MB: Base64 decode {:.1f} ms (base64 -d {:.1f} ms, ratio {:.2f}); SHA-256 {:.1f} ms "
      "(sha256sum {:.1f} ms, ratio {:.2f}) [{}]\n",
      decode, decode_ref, decode / decode_ref, digest, digest_ref, digest / digest_ref, sink);

  const fs::path clip = dir / "cache" / "pack" / "motion.webm";
  if (!bench::run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=30:duration=3", "-c:v", "libvpx", "-b:v",
                          "1M", clip.string()}))
    return 1;
  const auto extract_by_hand = [&] {
    (void)bench::run_ffmpeg({"-i", clip.string(), "-ss", "1.500000", "-frames:v", "1", "-an", "-vf",
                             "scale='min(1280,iw)':-2", "-f", "image2", "-vcodec", "png", (dir / "hand.png").string()});
  };
  const auto [poster, by_hand] = alternating_ms(
      5, [&] { (void)titles::generate_poster_from_motion(dir / "cache", "pack/motion.webm", 0.5); }, extract_by_hand);
  // The poster first asks ffprobe for the clip's length: the same two runs by hand.
  const auto [poster_again, probe_and_extract] = alternating_ms(
      5, [&] { (void)titles::generate_poster_from_motion(dir / "cache", "pack/motion.webm", 0.5); },
      [&] {
        run_tool("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                             "default=noprint_wrappers=1:nokey=1", clip.string()});
        extract_by_hand();
      });
  fmt::print(
      "text pack poster from a 3 s 720p clip: {:.1f} ms (probe + extract), ffmpeg by hand {:.1f} ms, ratio {:.2f}; "
      "{:.1f} ms beside ffprobe + ffmpeg by hand {:.1f} ms, ratio {:.2f} | load {}\n",
      poster, by_hand, poster / by_hand, poster_again, probe_and_extract, poster_again / probe_and_extract,
      bench::load_average());
  fs::remove_all(dir);
  return 0;
}
