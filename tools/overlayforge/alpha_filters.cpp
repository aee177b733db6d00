/*
 * Turns the alpha of a cairo surface into a plane of floats, blurs, grows or shrinks it, and
 * writes it back as bytes. A plane comes from alpha_of, is changed in place by gaussian_blur or
 * morphology, and goes out through write_alpha. Both filters slide a running window, so one pass
 * costs about the same for a small and a large radius.
 */
#include "tools/overlayforge/alpha_filters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>

namespace korvel::overlayforge {
namespace {

// Odd box widths whose three passes approximate a Gaussian of `sigma`.
std::vector<int> box_radii(double sigma) {
  // Three boxes of this width would together have the variance of the Gaussian. Widths must be
  // odd, so m passes take the odd width below and the rest the next one. For sigma 2 the ideal is
  // 4.12, the widths are 3 and 5, and m is 1.5 rounded to 2, giving radii 1, 1 and 2.
  const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const int upper = lower + 2;
  const double m_ideal = (12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0);
  const int m = static_cast<int>(std::lround(m_ideal));
  std::vector<int> radii;
  for (int i = 0; i < 3; ++i) radii.push_back(((i < m ? lower : upper) - 1) / 2);
  return radii;
}

// Box average of radius r along each row of `from` into `to` (both width × height).
void box_rows(const float* from, float* to, int width, int height, int r, Edges edges, std::vector<float>& padded) {
  padded.resize(static_cast<std::size_t>(width + 2 * r));
  const float scale = 1.0f / static_cast<float>(2 * r + 1);
  for (int y = 0; y < height; ++y) {
    const float* row = from + static_cast<std::size_t>(y) * width;
    float* out = to + static_cast<std::size_t>(y) * width;
    const float before = edges == Edges::extended ? row[0] : 0.0f;
    const float after = edges == Edges::extended ? row[width - 1] : 0.0f;
    std::fill(padded.begin(), padded.begin() + r, before);
    std::copy(row, row + width, padded.begin() + r);
    std::fill(padded.begin() + r + width, padded.end(), after);
    double sum = 0;
    // Starts one sample short of a full window; each step adds the entering sample, writes the
    // average and drops the leaving one. With r = 1, the row 0 1 0 and transparent edges, each
    // output is 1/3.
    for (int i = 0; i < 2 * r; ++i) sum += padded[static_cast<std::size_t>(i)];
    for (int x = 0; x < width; ++x) {
      sum += padded[static_cast<std::size_t>(x + 2 * r)];
      out[x] = static_cast<float>(sum) * scale;
      sum -= padded[static_cast<std::size_t>(x)];
    }
  }
}

// Box average of radius r down each column of `from` into `to`, row by row with one running sum
// per column.
void box_columns(const float* from, float* to, int width, int height, int r, Edges edges, std::vector<float>& sums,
                 const std::vector<float>& zeros) {
  auto row = [&](int y) -> const float* {
    if (y < 0 || y >= height) {
      if (edges == Edges::transparent) return zeros.data();
      y = std::clamp(y, 0, height - 1);
    }
    return from + static_cast<std::size_t>(y) * width;
  };
  sums.assign(static_cast<std::size_t>(width), 0.0f);
  // Sums the rows −r to r − 1, so that adding row y + r in the loop below completes the 2r + 1
  // rows of the first window.
  for (int y = -r; y < r; ++y) {
    const float* in = row(y);
    for (int x = 0; x < width; ++x) sums[static_cast<std::size_t>(x)] += in[x];
  }
  const float scale = 1.0f / static_cast<float>(2 * r + 1);
  for (int y = 0; y < height; ++y) {
    const float* entering = row(y + r);
    const float* leaving = row(y - r);
    float* out = to + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      const float sum = sums[static_cast<std::size_t>(x)] + entering[x];
      out[x] = sum * scale;
      sums[static_cast<std::size_t>(x)] = sum - leaving[x];
    }
  }
}

// Running maximum (or minimum) of each window [i − h, i + h] cut to the row.
void window_extreme(const float* row, int count, int h, bool maximum, float* out) {
  // Holds indexes whose values run from best to worst, so the front is the extreme. An index is
  // dropped once a later value is at least as good or the window has passed it. For 1 3 2 with h =
  // 1 and maximum, the 3 displaces the 1 and gives 3 three times.
  std::deque<int> window;
  auto better = [&](float a, float b) { return maximum ? a >= b : a <= b; };
  int next = 0;
  for (int i = 0; i < count; ++i) {
    const int last = std::min(count - 1, i + h);
    for (; next <= last; ++next) {
      while (!window.empty() && better(row[next], row[window.back()])) window.pop_back();
      window.push_back(next);
    }
    while (window.front() < i - h) window.pop_front();
    out[i] = row[window.front()];
  }
}

}  // namespace

AlphaPlane alpha_of(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  AlphaPlane plane;
  plane.width = cairo_image_surface_get_width(surface);
  plane.height = cairo_image_surface_get_height(surface);
  plane.values.resize(static_cast<std::size_t>(plane.width) * plane.height);
  const bool a8 = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_A8;
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  for (int y = 0; y < plane.height; ++y) {
    const unsigned char* row = data + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < plane.width; ++x) {
      // Reading the pixel as a native 32-bit word puts alpha in the top byte whatever the
      // machine's byte order.
      const unsigned value = a8 ? row[x] : reinterpret_cast<const std::uint32_t*>(row)[x] >> 24;
      plane.at(x, y) = static_cast<float>(value) / 255.0f;
    }
  }
  return plane;
}

void write_alpha(cairo_surface_t* a8_surface, const AlphaPlane& plane) {
  cairo_surface_flush(a8_surface);
  const int stride = cairo_image_surface_get_stride(a8_surface);
  unsigned char* data = cairo_image_surface_get_data(a8_surface);
  // Adding 0.5 before the cast rounds to the nearest byte: 0.5 becomes 127.5, then 128. The clamp
  // keeps values outside 0..1 from wrapping.
  for (int y = 0; y < plane.height; ++y)
    for (int x = 0; x < plane.width; ++x)
      data[static_cast<std::ptrdiff_t>(y) * stride + x] =
          static_cast<unsigned char>(std::clamp(plane.at(x, y), 0.0f, 1.0f) * 255.0f + 0.5f);
  cairo_surface_mark_dirty(a8_surface);
}

void gaussian_blur(AlphaPlane& plane, double sigma, Edges edges) {
  if (!(sigma > 0) || plane.values.empty()) return;
  std::vector<float> between(plane.values.size());
  std::vector<float> padded, sums;
  const std::vector<float> zeros(static_cast<std::size_t>(plane.width), 0.0f);
  for (int r : box_radii(sigma)) {
    // Radius 0 is a box of one pixel and changes nothing. For sigma 0.3 all three radii are 0, so
    // the plane stays as it is.
    if (r <= 0) continue;
    box_rows(plane.values.data(), between.data(), plane.width, plane.height, r, edges, padded);
    box_columns(between.data(), plane.values.data(), plane.width, plane.height, r, edges, sums, zeros);
  }
}

void morphology(AlphaPlane& plane, double radius, bool grow) {
  // The sign of the radius is ignored, since `grow` alone sets the direction, and a radius below 1
  // leaves the plane unchanged.
  const int r = static_cast<int>(std::floor(std::fabs(radius)));
  if (r < 1 || plane.values.empty()) return;
  const int width = plane.width;
  const int height = plane.height;
  AlphaPlane result = plane;
  std::vector<float> rows(plane.values.size());
  // For each half-width of the disc, the windowed extreme of every row, merged into the rows
  // above and below at the distances where the disc has that half-width.
  for (int dy = 0; dy <= r; ++dy) {
    // Half-width of the disc at vertical distance dy: for r = 2 it is 2, 1 and 0 at distances 0, 1
    // and 2.
    const int h = static_cast<int>(std::floor(std::sqrt(double(r) * r - double(dy) * dy)));
    for (int y = 0; y < height; ++y) window_extreme(&plane.at(0, y), width, h, grow, &rows[std::size_t(y) * width]);
    for (int y = 0; y < height; ++y) {
      for (int sign : {-1, 1}) {
        if (dy == 0 && sign == 1) continue;
        // Clamping repeats the first and last row beyond the plane. Along a row, cutting the
        // window has the same effect, because a window that passes the edge already holds the edge
        // pixel.
        const int source = std::clamp(y + sign * dy, 0, height - 1);
        const float* from = &rows[std::size_t(source) * width];
        float* to = &result.at(0, y);
        for (int x = 0; x < width; ++x) to[x] = grow ? std::max(to[x], from[x]) : std::min(to[x], from[x]);
      }
    }
  }
  plane = std::move(result);
}

}  // namespace korvel::overlayforge
