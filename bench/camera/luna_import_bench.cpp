// Camera import beside its references, each measured in the same run, alternated, median of runs:
// the mounted-disk scan of 50,000 files beside `find` listing them, the copy of a 1 GB file into the
// import folder beside `cp`, and one card thumbnail beside the bare FFmpeg command it runs.

#include "bench/bench_support.h"
#include "camera/luna_media_import.h"
#include "camera/luna_mounted_media.h"
#include "camera/luna_states.h"
#include "camera/luna_thumbnail.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using namespace korvel;

namespace {

// The first element is the program and the rest become its arguments, so the list must not be
// empty. The result is false both when the process could not be run and when it ran without
// succeeding.
bool run_quietly(std::vector<std::string> args) {
  platform::ProcessSpec spec{.program = args.front(), .args = {args.begin() + 1, args.end()}};
  auto run = platform::run_process(spec);
  return run && run->succeeded();
}

// A ratio above 1 means ours took longer: 300 ms beside 200 ms prints 1.50. A zero reference
// prints 0 instead of dividing by it.
void print_ratio(const char* what, double ours, double reference, const char* reference_name) {
  fmt::print("{:<34} ours {:9.1f} ms   {} {:9.1f} ms   ratio {:.2f}\n", what, ours, reference_name, reference,
             reference > 0 ? ours / reference : 0);
}

}  // namespace

int main() {
  // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
  // literal.
  char pattern[] = "/tmp/luna-bench-XXXXXX";
  const fs::path root = ::mkdtemp(pattern);
  fmt::print("load average: {}\n", bench::load_average());

  // 50,000 files in 100 folders of a camera card: videos, their LRVs and photos.
  const fs::path card = root / "card";
  for (int folder = 0; folder < 100; ++folder) {
    const fs::path dir = card / "DCIM" / fmt::format("{:03}MEDIA", folder);
    fs::create_directories(dir);
    for (int i = 0; i < 500; ++i) {
      // Names come in groups of three with one number, because i / 3 * 3 rounds down to a multiple
      // of 3: i = 3, 4 and 5 all give 0003, as a video, its LRV and a photo. folder % 60 keeps the
      // seconds field within 00 to 59, so folder 75 writes 15.
      const char* kind = i % 3 == 0   ? "VID_20240131_1530{:02}_{:04}.MP4"
                         : i % 3 == 1 ? "LRV_20240131_1530{:02}_{:04}.LRV"
                                      : "IMG_{:02}{:04}.JPG";
      // The pattern is picked at run time, which fmt accepts only through fmt::runtime. The files
      // stay empty, since only their names and count matter to the listing.
      const int fd =
          ::open((dir / fmt::format(fmt::runtime(kind), folder % 60, i / 3 * 3)).c_str(), O_CREAT | O_WRONLY, 0644);
      if (fd >= 0) ::close(fd);
    }
  }
  std::vector<double> scan;
  std::vector<double> find;
  for (int k = 0; k < 5; ++k) {
    auto begin = std::chrono::steady_clock::now();
    auto items = luna_mounted_media::scan_mounted_media(card, {});
    scan.push_back(bench::milliseconds_since(begin));
    // Checked after the time is stored, so the check is not measured. An empty list counts as
    // failure, because a scan that found nothing would look fast.
    if (!items || items->empty()) return 1;
    begin = std::chrono::steady_clock::now();
    if (!run_quietly({"find", card.string(), "-type", "f"})) return 1;
    find.push_back(bench::milliseconds_since(begin));
  }
  print_ratio("scan of 50,000 files (5,000 kept)", bench::median(scan), bench::median(find), "find");

  // A 1 GB file copied into the import folder beside `cp` into another folder.
  const fs::path big = card / "DCIM" / "000MEDIA" / "VID_20240131_153000_9999.MP4";
  // 1024 blocks of 1 MiB make 1,073,741,824 bytes. Random data keeps a compressing file system
  // from storing less than that. The file is made only after the scans are timed.
  if (!run_quietly({"dd", "if=/dev/urandom", "of=" + big.string(), "bs=1M", "count=1024", "status=none"})) return 1;
  std::vector<double> copy;
  std::vector<double> cp;
  for (int k = 0; k < 3; ++k) {
    const fs::path ours = root / fmt::format("import{}", k);
    auto begin = std::chrono::steady_clock::now();
    auto copied = luna_media_import::copy_usb_media({card.string(), big.string(), std::nullopt, ours.string()});
    copy.push_back(bench::milliseconds_since(begin));
    if (!copied) {
      fmt::print("import failed: {}\n", copied.error());
      return 1;
    }
    // Removed outside both timed spans, so at most one copy lies beside the source at a time.
    fs::remove_all(ours);
    const fs::path theirs = root / fmt::format("cp{}", k);
    // cp does not create the target's folder, so it is made before the clock starts.
    fs::create_directories(theirs);
    begin = std::chrono::steady_clock::now();
    if (!run_quietly({"cp", big.string(), (theirs / big.filename()).string()})) return 1;
    cp.push_back(bench::milliseconds_since(begin));
    fs::remove_all(theirs);
  }
  print_ratio("import of a 1 GB file", bench::median(copy), bench::median(cp), "cp");

  // One thumbnail of a 10 s 1080p clip beside the same FFmpeg command run bare.
  const fs::path clip = root / "VID_20240131_153000_0001.MP4";
  if (!bench::run_ffmpeg(
          {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30:duration=10", "-pix_fmt", "yuv420p", clip.string()})) {
    return 1;
  }
  camera::LunaThumbnailState state;
  std::vector<double> thumbnail;
  std::vector<double> bare;
  for (int k = 0; k < 5; ++k) {
    // A new cache folder for each round means no picture stored there by an earlier round is
    // present. The state object is shared by all five.
    const fs::path cache = root / fmt::format("thumbs{}", k);
    auto begin = std::chrono::steady_clock::now();
    auto made = camera::create_usb_thumbnail(state, clip.string(), {cache, std::chrono::seconds(20)});
    thumbnail.push_back(bench::milliseconds_since(begin));
    if (!made) {
      fmt::print("thumbnail failed: {}\n", made.error());
      return 1;
    }
    begin = std::chrono::steady_clock::now();
    // With -ss after -i, FFmpeg decodes from the start and drops frames before 0.10 s, which is
    // three frames at 30 fps. The height -2 follows the aspect ratio and stays even: 1920x1080
    // becomes 480x270.
    if (!bench::run_ffmpeg({"-hide_banner", "-nostdin", "-i", clip.string(), "-ss", "0.10", "-frames:v", "1", "-vf",
                            "scale=480:-2:force_original_aspect_ratio=decrease:flags=lanczos", "-q:v", "4",
                            (root / fmt::format("bare{}.jpg", k)).string()})) {
      return 1;
    }
    bare.push_back(bench::milliseconds_since(begin));
  }
  print_ratio("thumbnail of a 1080p clip", bench::median(thumbnail), bench::median(bare), "ffmpeg");
  fs::remove_all(root);
  return 0;
}
