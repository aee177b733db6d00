// Face detection of the skin engine on a 720-pixel frame (an example photo of the landmark library
// scaled so that its longer side is 720): a miss (new content each run: detector plus landmarks)
// and a cache hit (reduction and hash only), beside OpenCV's Haar frontal-face cascade on the same
// frame as a reference of cost. The first call, which loads the landmark model, is timed apart.
// Usage: skin_face_bench [runs] [photo]

#include "bench/bench_support.h"
#include "skin/face_detect.h"

#include <fmt/format.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

using korvel::bench::median;
using korvel::bench::milliseconds_since;

constexpr const char* kPhoto = "/usr/share/doc/libdlib19.1/examples/faces/2008_002506.jpg";
constexpr const char* kCascade = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml";

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const char* path = argc > 2 ? argv[2] : kPhoto;
  const cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR);
  if (photo.empty()) {
    fmt::print(stderr, "cannot read {}\n", path);
    return 1;
  }
  const double scale = 720.0 / std::max(photo.cols, photo.rows);
  cv::Mat bgr;
  cv::resize(photo, bgr, cv::Size(), scale, scale, cv::INTER_AREA);
  const int W = bgr.cols, H = bgr.rows;
  std::vector<float> frame(static_cast<std::size_t>(W) * H * 4);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const auto c = bgr.at<cv::Vec3b>(y, x);
      float* p = &frame[(static_cast<std::size_t>(y) * W + x) * 4];
      p[0] = c[2] / 255.0f, p[1] = c[1] / 255.0f, p[2] = c[0] / 255.0f, p[3] = 1;
    }
  }

  kvskin::FaceCache cache(kvskin::FindFacesWithLandmarks);
  kvskin::FaceData faces;
  auto begin = std::chrono::steady_clock::now();
  cache.detect(frame.data(), W, H, faces);
  const double first = milliseconds_since(begin);
  const std::size_t found = faces.size();

  std::vector<double> misses, hits;
  for (int k = 0; k < runs; ++k) {
    frame[0] = static_cast<float>(k + 1) / (runs + 1);  // one changed pixel: a new picture
    begin = std::chrono::steady_clock::now();
    cache.detect(frame.data(), W, H, faces);
    misses.push_back(milliseconds_since(begin));
    begin = std::chrono::steady_clock::now();
    cache.detect(frame.data(), W, H, faces);
    hits.push_back(milliseconds_since(begin));
  }

  cv::CascadeClassifier cascade;
  double haar = 0;
  std::size_t haarFound = 0;
  if (cascade.load(kCascade)) {
    cv::Mat grey;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    std::vector<cv::Rect> rects;
    std::vector<double> times;
    for (int k = 0; k < runs; ++k) {
      begin = std::chrono::steady_clock::now();
      cascade.detectMultiScale(grey, rects);
      times.push_back(milliseconds_since(begin));
    }
    haar = median(times);
    haarFound = rects.size();
  }

  fmt::print("skin face detection, {}x{} frame, median of {} runs, load {}\n", W, H, runs,
             korvel::bench::load_average());
  fmt::print("  first call (loads the landmark model)  {:8.1f} ms   {} faces\n", first, found);
  fmt::print("  miss (detector + 68 landmarks)         {:8.2f} ms\n", median(misses));
  fmt::print("  cache hit (reduce + hash)              {:8.2f} ms\n", median(hits));
  if (haar > 0) {
    fmt::print("  reference: OpenCV Haar cascade         {:8.2f} ms   {} faces (no landmarks)\n", haar, haarFound);
  }
  return 0;
}
