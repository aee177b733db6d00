// One 1080p frame through the skin engine's entry with default settings, printed beside OpenCV's
// bilateral filter on the same frame as a reference of cost. Run it on all cores and again under
// `taskset -c 0,1` (pipeline_bench.sh does both). The goal: one frame within a frame time at 30 fps
// on 8 cores. After the figures comes where the time of a default-settings frame goes, stage by
// stage (means over the timed runs).

#include "bench/bench_support.h"
#include "platform/system/process.h"
#include "skin/skin_entry.h"
#include "skin/stage_clock.h"
#include "skin/tests/synthetic_face.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

using korvel::bench::median_ms;
using korvel::platform::Image;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr double kFrameMs = 1000.0 / 30.0;

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const auto face = kvskin::testing::MakeSyntheticFace(kWidth, kHeight, 960, 560, 420);
  const nlohmann::json defaults = nlohmann::json::object();
  const nlohmann::json no_faces = {{"faceMode", 1}};

  // The first call loads the landmark model and fills the detection cache; it is not timed.
  if (auto first = KVSkinApplyImage(face.image, defaults, 0, 0); !first) {
    fmt::print(stderr, "skin retouch failed: {}\n", first.error());
    return 1;
  }
  int frame = 1;
  kvskin::CollectStageTimes(true);
  (void)kvskin::TakeStageTimes();
  const double skin_ms = median_ms(runs, [&] { (void)KVSkinApplyImage(face.image, defaults, frame++, 0); });
  kvskin::CollectStageTimes(false);
  const std::vector<kvskin::StageTotal> stages = kvskin::TakeStageTimes();
  const double skin_no_faces_ms = median_ms(runs, [&] { (void)KVSkinApplyImage(face.image, no_faces, frame++, 0); });

  // The reference: OpenCV's bilateral filter on the same frame, 8-bit and float.
  cv::Mat rgb8(kHeight, kWidth, CV_8UC3);
  cv::Mat rgbf(kHeight, kWidth, CV_32FC3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const auto& p = face.image.at(x, y);
      rgbf.at<cv::Vec3f>(y, x) = cv::Vec3f(p.r, p.g, p.b);
      rgb8.at<cv::Vec3b>(y, x) =
          cv::Vec3b(cv::saturate_cast<unsigned char>(p.r * 255.0f), cv::saturate_cast<unsigned char>(p.g * 255.0f),
                    cv::saturate_cast<unsigned char>(p.b * 255.0f));
    }
  }
  cv::Mat out8;
  cv::Mat outf;
  cv::bilateralFilter(rgb8, out8, 9, 75, 75);
  const double bilateral8_ms = median_ms(runs, [&] { cv::bilateralFilter(rgb8, out8, 9, 75, 75); });
  const double bilateralf_ms = median_ms(runs, [&] { cv::bilateralFilter(rgbf, outf, 9, 0.1, 5); });

  fmt::print("skin pipeline, one {}x{} frame, {} usable cores, {} runs, load {}\n", kWidth, kHeight,
             static_cast<int>(korvel::platform::usable_cpu_count()), runs, korvel::bench::load_average());
  fmt::print("  skin entry, default settings (face detection on, cached): {:8.1f} ms\n", skin_ms);
  fmt::print("  skin entry, face detection off:                           {:8.1f} ms\n", skin_no_faces_ms);
  fmt::print("  reference: OpenCV bilateral filter d=9, 8-bit RGB:       {:8.1f} ms\n", bilateral8_ms);
  fmt::print("  reference: OpenCV bilateral filter d=9, float RGB:       {:8.1f} ms\n", bilateralf_ms);
  fmt::print("  skin / bilateral 8-bit: {:.2f}x   goal {:.1f} ms (30 fps): {}\n", skin_ms / bilateral8_ms, kFrameMs,
             skin_ms <= kFrameMs ? "met" : "not met");
  fmt::print("  stages of a default-settings frame (mean ms per frame):\n");
  for (const auto& stage : stages) fmt::print("    {:<24} {:6.2f}\n", stage.stage, stage.ms / runs);
  return 0;
}
