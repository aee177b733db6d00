#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

// Small gray frames for the tracker tests: a smooth texture that bilinear sampling reproduces closely
// and that never repeats nearby (waves of unrelated lengths and directions over a chirp), placed
// where a test wants it.
namespace korvel::preview::testing {

inline double texture_at(double u, double v) {
  u /= 1.8;
  v /= 1.8;
  return 128.0 + 35.0 * std::sin(u / 2.3) * std::cos(v / 3.1) + 30.0 * std::sin((0.7 * u + 1.3 * v) / 2.9) +
         30.0 * std::sin((1.1 * u - 0.6 * v) / 4.7) + 25.0 * std::sin((u * u + 0.6 * v * v) / 173.0);
}

// A width × height frame whose every pixel takes the value `at(x, y)`, rounded and clamped.
inline std::vector<std::uint8_t> frame_of(std::uint32_t width, std::uint32_t height,
                                          const std::function<double(double, double)>& at) {
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(width) * height);
  for (std::uint32_t y = 0; y < height; ++y)
    for (std::uint32_t x = 0; x < width; ++x) {
      const double value = std::round(at(x, y));
      frame[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint8_t>(value < 0     ? 0
                                                                                 : value > 255 ? 255
                                                                                               : value);
    }
  return frame;
}

// The texture everywhere, seen with its origin at (cx, cy), scaled by `scale` and turned by
// `degrees` clockwise on screen about that origin.
inline std::vector<std::uint8_t> textured_frame(std::uint32_t width, std::uint32_t height, double cx, double cy,
                                                double scale = 1.0, double degrees = 0.0) {
  const double r = degrees * 3.14159265358979323846 / 180.0;
  return frame_of(width, height, [&](double x, double y) {
    const double dx = x - cx;
    const double dy = y - cy;
    const double u = (std::cos(r) * dx + std::sin(r) * dy) / scale;
    const double v = (-std::sin(r) * dx + std::cos(r) * dy) / scale;
    return texture_at(u, v);
  });
}

}  // namespace korvel::preview::testing
