// Opening and saving a generated project of 5,000 clips (500 assets, thumbnails already cached),
// median milliseconds over repeated runs, printed beside the floor measured in the same run: a bare
// JSON parse of the same file, and a bare crash-safe write (temporary sibling, flush, rename) of
// the same bytes. Usage: project_file_bench [runs]
#include "platform/system/atomic_file.h"
#include "project/asset_thumbnails.h"
#include "project/project_lock.h"
#include "project/project_open.h"
#include "project/project_save.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// Clips pick their asset by index modulo kAssets, so with 5000 and 500 each asset is shared by ten
// clips.
constexpr int kClips = 5000;
constexpr int kAssets = 500;

// Everything but the root path comes from loop indices, so two runs build the same document apart
// from that path and file sizes stay comparable between runs.
json generated_project(const fs::path& root) {
  json assets = json::array();
  for (int i = 0; i < kAssets; ++i) {
    const std::string id = fmt::format("asset_1765900000_{}", i + 1);
    // One asset in five is audio, and its thumbnail extension follows the same test: i = 4 gives
    // id asset_1765900000_5, type audio and an .svg thumbnail, while i = 5 is a video with a .jpg.
    // The two conditions have to change together.
    assets.push_back({{"id", id},
                      {"type", i % 5 == 4 ? "audio" : "video"},
                      {"name", fmt::format("素材 {:03}.mp4", i)},
                      {"path", fmt::format("media/original/clip_{:03}.mp4", i)},
                      {"storage", "copied"},
                      {"projectRelativePath", fmt::format("media/original/clip_{:03}.mp4", i)},
                      {"sourcePath", fmt::format("/home/editor/Movies/clip_{:03}.mp4", i)},
                      {"thumbnailPath", fmt::format("cache/thumbnails/{}.{}", id, i % 5 == 4 ? "svg" : "jpg")},
                      {"durationFrames", 900 + i},
                      {"durationSeconds", (900.0 + i) / 30.0},
                      {"fps", 29.97002997},
                      {"width", 1920},
                      {"height", 1080},
                      {"audioStreams", json::array({{{"index", 1}, {"codec", "aac"}, {"channels", 2}}})}});
  }
  json clips = json::array();
  for (int i = 0; i < kClips; ++i) {
    // Each clip spans 57 - 12 = 45 frames and starts at i * 45, so clip 2 starts at 90, just where
    // clip 1 ends. The asset id is read back from the array, which is why the assets are built
    // first and moved away only in the return.
    clips.push_back({{"id", fmt::format("clip_{}", i)},
                     {"assetId", assets[static_cast<std::size_t>(i % kAssets)]["id"]},
                     {"trackId", i % 3 == 0 ? "a1" : "v1"},
                     {"startFrame", i * 45},
                     {"inFrame", 12},
                     {"outFrame", 57},
                     {"label", fmt::format("第 {} 段", i)},
                     {"transform", {{"x", 0}, {"y", 0}, {"scale", 1}, {"rotation", 0}, {"opacity", 1}}},
                     {"motionKeyframes", json::array({{{"frame", 0}, {"scale", 1}, {"easing", "linear"}},
                                                      {{"frame", 30}, {"scale", 1.2}, {"easing", "ease_in_out"}}})},
                     {"videoEffects", json::array({{{"type", "colorGrade"}, {"enabled", true}, {"exposure", 0.1}}})},
                     {"audio", {{"volume", 1}, {"fadeInFrames", 0}, {"fadeOutFrames", 6}}}});
  }
  return json{{"id", "bench_project"},
              {"name", "Bench"},
              {"fps", 30},
              {"projectRootPath", root.string()},
              {"tracks", json::array({{{"id", "v1"}, {"type", "video"}}, {{"id", "a1"}, {"type", "audio"}}})},
              {"assets", std::move(assets)},
              {"clips", std::move(clips)},
              {"markers", json::array()}};
}

// Needs at least one run, since an empty list has no middle element; main clamps the count. An
// even count takes the upper of the two middle values: with 4 runs, index 2, the third smallest.
// There is no warm-up call, so the first run counts too.
double median_ms(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Ends the whole process, even when called inside a timed lambda, where a return would leave only
// the lambda.
[[noreturn]] void fail(const std::string& message) {
  fmt::print(stderr, "project_file_bench: {}\n", message);
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  // atoi gives 0 for text that is not a number, and the clamp turns that into one run.
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  // The process id keeps benches running at the same time in separate folders; the removal below
  // clears what an earlier process with the same id may have left.
  const fs::path root = fs::temp_directory_path() / fmt::format("korvel-project-bench-{}", ::getpid());
  fs::remove_all(root);
  fs::create_directories(root / "cache/thumbnails");
  const korvel::project::ProjectFolders folders{root / "data", root / "config"};
  const fs::path file = root / "Bench.kvcut";

  json document = generated_project(root);
  // A one-byte file stands at every thumbnail path before anything is timed, so the paths named in
  // the document exist when the project is opened.
  for (const auto& asset : document["assets"])
    korvel::platform::write_file_atomically(root / asset["thumbnailPath"].get<std::string>(), "x").value();
  // The save call takes no path of its own, so the target is put into the document first. The
  // copies made for the timed saves carry it too.
  document["projectFilePath"] = file.string();
  // This untimed save creates the file that the open and the bare parse both read.
  if (auto saved = korvel::project::save_project_file(document, folders); !saved) fail(saved.error());
  const auto bytes = korvel::project::read_file_bytes(file);
  if (!bytes) fail(bytes.error());

  // The opened project lives only inside the if statement, so releasing it is part of the open
  // time, just as the temporary of the bare parse is released inside its own time.
  const double open_ms = median_ms(runs, [&] {
    if (auto opened = korvel::project::read_project_file(file, &korvel::project::write_thumbnail); !opened)
      fail(opened.error());
  });
  // Adding up the top-level key counts makes use of every parse result, and a total of zero is
  // reported as a failure further down.
  std::size_t parsed_keys = 0;
  const double parse_ms = median_ms(runs, [&] { parsed_keys += json::parse(*bytes).size(); });
  // Saving and the floor take turns run by run. The editor hands the save its document by value (the
  // page's request, moved in) and sends the stamped document back as the answer, so the copy made for
  // each save happens before its clock starts and the answer is let go after it stops.
  const fs::path plain = root / "plain.json";
  std::vector<double> save_times, answered_times, write_times;
  for (int i = 0; i < runs; ++i) {
    json copy = document;
    auto start = std::chrono::steady_clock::now();
    auto saved = korvel::project::save_project_file(std::move(copy), folders);
    // The clock is read before the result is checked, so the check stays out of the figure.
    save_times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (!saved) fail(saved.error());
    saved = json();  // the answer goes back to the page; letting it go is the bridge's work, timed apart
    // Measured from the same start as the save, so this is save plus release, not the release
    // alone.
    answered_times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    start = std::chrono::steady_clock::now();
    // Serialising belongs to the floor because the save has to turn its document into text as
    // well. The same path is written each time, so from the second run on the rename replaces an
    // existing file.
    const std::string text = document.dump(2);
    korvel::platform::write_file_atomically(plain, text).value();
    write_times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  // Each list is sorted on its own, so the three medians may come from different runs.
  std::sort(save_times.begin(), save_times.end());
  std::sort(write_times.begin(), write_times.end());
  std::sort(answered_times.begin(), answered_times.end());
  const double save_ms = save_times[save_times.size() / 2];
  const double answered_ms = answered_times[answered_times.size() / 2];
  const double write_ms = write_times[write_times.size() / 2];

  if (parsed_keys == 0) fail("the generated project parsed empty");
  fmt::print("project of {} clips, {} assets, {:.1f} MB, median of {} runs\n", kClips, kAssets,
             static_cast<double>(bytes->size()) / 1e6, runs);
  fmt::print("open  {:8.2f} ms   (bare JSON parse of the file        {:8.2f} ms)\n", open_ms, parse_ms);
  // A ratio of 1.50 would mean that a save takes half as long again as the bare serialise and
  // write.
  fmt::print("save  {:8.2f} ms   (bare serialise + crash-safe write  {:8.2f} ms, alternated)   save / floor {:.2f}\n",
             save_ms, write_ms, save_ms / write_ms);
  fmt::print("      {:8.2f} ms   with the stamped document it answers let go as well\n", answered_ms);
  // If this file cannot be read, the three strings stay empty and the line prints without figures.
  std::ifstream load("/proc/loadavg");
  std::string one, five, fifteen;
  load >> one >> five >> fifteen;
  fmt::print("load average {} {} {}\n", one, five, fifteen);
  // The process-wide lock is cleared before the folder goes; the other way round, it could still
  // name a project whose folder is already removed.
  korvel::project::ProjectLock::process().set_current(std::nullopt);
  fs::remove_all(root);
  return 0;
}
