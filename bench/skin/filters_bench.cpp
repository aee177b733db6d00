// The skin engine's plane filters on one 1920x1080 float plane, beside OpenCV doing the same work
// in the same run: Gauss against cv::GaussianBlur, Box against cv::boxFilter, Guided against
// cv::ximgproc::guidedFilter. Radii and sigmas are those of default settings at 1080p (unit 1.92,
// radius 8). Prints the median of several runs in milliseconds and the ratio to the reference.
// Usage: skin_filters_bench [runs]

#include "bench/bench_support.h"
#include "skin/filters.h"

#include <fmt/format.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/ximgproc.hpp>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The median of the runs after one untimed call that warms caches and the worker pool.
template <typename Work>
double median_ms(int runs, const Work& work) {
  work();
  return korvel::bench::median_ms(runs, work);
}

void row(const char* name, double ours, double reference) {
  fmt::print("  {:<34} {:8.2f} ms   reference {:8.2f} ms   ratio {:5.2f}\n", name, ours, reference, ours / reference);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const std::size_t n = static_cast<std::size_t>(kWidth) * kHeight;
  std::vector<float> src(n), dst(n), tmp(n), a(n), b(n), c(n);
  std::mt19937 rng(1);
  std::uniform_real_distribution<float> dist(0.0f, 1.0f);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) src[y * kWidth + x] = 0.5f * (x < kWidth / 2) + 0.1f * dist(rng);
  }
  const cv::Mat in(kHeight, kWidth, CV_32F, src.data());
  cv::Mat out;
  cv::setNumThreads(static_cast<int>(std::thread::hardware_concurrency()));

  fmt::print("skin filters, one {}x{} float plane, median of {} runs, load {}\n", kWidth, kHeight, runs,
             korvel::bench::load_average());
  const float unit = 1.92f;
  for (const float sigma : {unit, 6 * unit, 12 * unit}) {
    const double ours =
        median_ms(runs, [&] { kvskin::Gauss(src.data(), dst.data(), tmp.data(), kWidth, kHeight, sigma); });
    const double ref =
        median_ms(runs, [&] { cv::GaussianBlur(in, out, cv::Size(0, 0), sigma, sigma, cv::BORDER_REPLICATE); });
    row(fmt::format("Gauss sigma {:.2f}", sigma).c_str(), ours, ref);
  }
  const int r = static_cast<int>(std::lround(unit * 8));
  {
    const double ours = median_ms(runs, [&] { kvskin::Box(src.data(), dst.data(), tmp.data(), kWidth, kHeight, r); });
    const double ref = median_ms(runs, [&] {
      cv::boxFilter(in, out, CV_32F, cv::Size(2 * r + 1, 2 * r + 1), cv::Point(-1, -1), true, cv::BORDER_REPLICATE);
    });
    row(fmt::format("Box r {}", r).c_str(), ours, ref);
  }
  {
    const float e1 = 0.06f * 0.5f + 0.01f;
    const double ours = median_ms(runs, [&] {
      kvskin::Guided(src.data(), dst.data(), a.data(), b.data(), c.data(), tmp.data(), kWidth, kHeight, r, e1 * e1);
    });
    const double ref = median_ms(runs, [&] { cv::ximgproc::guidedFilter(in, in, out, r, e1 * e1); });
    row(fmt::format("Guided r {} (guide = input)", r).c_str(), ours, ref);
  }
  return 0;
}
