/*
 * Warps a canvas by the projective map that carries four source corners onto four destination
 * corners. apply_perspective turns both pins into points, solves for the eight coefficients,
 * checks that they reproduce the corners, inverts the matrix, and then asks for each output pixel
 * which canvas position it came from. The geometry has its origin at the bottom left while pixel
 * rows run from the top, so y is flipped in corner_points and again in the sampling loop. A step
 * that fails returns nothing, and apply_perspective then returns nothing as well.
 */
#include "tools/overlayforge/perspective_warp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace korvel::overlayforge {
namespace {

using Matrix3 = std::array<std::array<double, 3>, 3>;

// Cofactors over the determinant. A zero or non-finite determinant gives nothing, so the divisions
// below have a usable divisor.
std::optional<Matrix3> inverse(const Matrix3& m) {
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  if (!std::isfinite(det) || det == 0) return std::nullopt;
  Matrix3 r;
  r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
  r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
  r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
  r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
  r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
  r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
  r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
  r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
  r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
  return r;
}

}  // namespace

std::array<Point2D, 4> corner_points(const CornerPin& pin, double width, double height) {
  auto point = [&](const TrackingCoordinate& c) {
    // yPercent is measured from the top: on a canvas 200 high, 25 percent becomes y = 150.
    return Point2D{c.xPercent / 100 * width, height - c.yPercent / 100 * height};
  };
  return {point(pin.topLeft), point(pin.topRight), point(pin.bottomRight), point(pin.bottomLeft)};
}

std::optional<Homography> solve_homography(std::span<const Point2D> source, std::span<const Point2D> destination) {
  if (source.size() != 4 || destination.size() != 4) return std::nullopt;
  double rows[8][9];
  for (int k = 0; k < 4; ++k) {
    const double x = source[k].x, y = source[k].y, u = destination[k].x, v = destination[k].y;
    // From u = (h0·x + h1·y + h2) / (h6·x + h7·y + 1), multiplied out so that it is linear in h;
    // the last column is the right-hand side. The point (2, 3) with u = 5 gives 2, 3, 1, 0, 0, 0,
    // -10, -15 and 5.
    const double u_row[9] = {x, y, 1, 0, 0, 0, -u * x, -u * y, u};
    const double v_row[9] = {0, 0, 0, x, y, 1, -v * x, -v * y, v};
    std::copy(u_row, u_row + 9, rows[2 * k]);
    std::copy(v_row, v_row + 9, rows[2 * k + 1]);
  }
  // Gauss-Jordan elimination: column j is cleared above and below the pivot, so no
  // back-substitution follows.
  for (int j = 0; j < 8; ++j) {
    int pivot = j;
    // Row exchange is needed even for ordinary input: a top-left source corner at x = 0 puts a
    // zero in rows[0][0].
    for (int r = j + 1; r < 8; ++r)
      if (std::fabs(rows[r][j]) > std::fabs(rows[pivot][j])) pivot = r;
    const double magnitude = std::fabs(rows[pivot][j]);
    if (std::isnan(magnitude) || magnitude < 1e-10) return std::nullopt;
    std::swap(rows[pivot], rows[j]);
    const double divisor = rows[j][j];
    for (double& value : rows[j]) value /= divisor;
    for (int r = 0; r < 8; ++r) {
      if (r == j) continue;
      // Taken as a copy, because the loop below overwrites rows[r][j] while it still needs the old
      // value.
      const double factor = rows[r][j];
      for (int c = 0; c < 9; ++c) rows[r][c] -= factor * rows[j][c];
    }
  }
  Homography h;
  for (int i = 0; i < 8; ++i) {
    h[i] = rows[i][8];
    if (!std::isfinite(h[i])) return std::nullopt;
  }
  return h;
}

std::optional<Point2D> project(Point2D p, const Homography& h) {
  // The 1 is the ninth coefficient. Where d nears zero the point's image runs off to infinity, so
  // there is no result.
  const double d = h[6] * p.x + h[7] * p.y + 1;
  if (!std::isfinite(d) || std::fabs(d) <= 1e-10) return std::nullopt;
  const Point2D result{(h[0] * p.x + h[1] * p.y + h[2]) / d, (h[3] * p.x + h[4] * p.y + h[5]) / d};
  if (!std::isfinite(result.x) || !std::isfinite(result.y)) return std::nullopt;
  return result;
}

std::optional<Surface> apply_perspective(cairo_surface_t* canvas, const std::optional<PerspectiveTransform>& transform,
                                         int width, int height) {
  if (!transform) return std::nullopt;
  const double W = width, H = height;
  const auto source = corner_points(transform->source, W, H);
  const auto destination = corner_points(transform->destination, W, H);
  const auto h = solve_homography(source, destination);
  if (!h) return std::nullopt;
  for (Point2D corner : {Point2D{0, 0}, Point2D{W, 0}, Point2D{W, H}, Point2D{0, H}})
    if (!project(corner, *h)) return std::nullopt;
  // With three source corners on one line the equations still have a solution, but one that
  // folds the plane onto a line and sends a source corner nowhere: no warp then.
  for (std::size_t k = 0; k < 4; ++k) {
    const auto image = project(source[k], *h);
    // The tolerance grows with the coordinates: for the corner (0, 500) on a 1000 by 500 canvas it
    // is 1e-6 · 2000 = 0.002 pixels.
    const double tolerance = 1e-6 * (std::fabs(destination[k].x) + std::fabs(destination[k].y) + W + H);
    if (!image || std::fabs(image->x - destination[k].x) > tolerance ||
        std::fabs(image->y - destination[k].y) > tolerance)
      return std::nullopt;
  }
  const Matrix3 forward{{{(*h)[0], (*h)[1], (*h)[2]}, {(*h)[3], (*h)[4], (*h)[5]}, {(*h)[6], (*h)[7], 1}}};
  const auto back = inverse(forward);
  if (!back) return std::nullopt;
  auto output = make_surface(width, height);
  if (!output) return std::nullopt;

  // Cairo may hold back drawing; the bytes may be read directly after the flush.
  cairo_surface_flush(canvas);
  const unsigned char* in = cairo_image_surface_get_data(canvas);
  const int in_stride = cairo_image_surface_get_stride(canvas);
  unsigned char* out = cairo_image_surface_get_data(output->get());
  const int out_stride = cairo_image_surface_get_stride(output->get());
  auto texel = [&](int x, int y, int channel) -> double {
    // Positions beyond the canvas count as transparent, which fades the warped edge out. The
    // canvas must really measure width by height, since these bounds guard the read.
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    const auto pixel = reinterpret_cast<const std::uint32_t*>(in + static_cast<std::ptrdiff_t>(y) * in_stride)[x];
    return static_cast<double>((pixel >> (8 * channel)) & 0xff);
  };
  // Going backwards from output to canvas gives each output pixel one value at most and leaves no
  // holes where the map stretches.
  const Matrix3& m = *back;
  for (int row = 0; row < height; ++row) {
    auto* target = reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(row) * out_stride);
    const double py = H - (row + 0.5);  // pixel centre, origin at the bottom
    for (int column = 0; column < width; ++column) {
      const double px = column + 0.5;
      const double w = m[2][0] * px + m[2][1] * py + m[2][2];
      if (!std::isfinite(w) || std::fabs(w) <= 1e-12) continue;
      const double qx = (m[0][0] * px + m[0][1] * py + m[0][2]) / w;
      const double qy = (m[1][0] * px + m[1][1] * py + m[1][2]) / w;
      const double sx = qx - 0.5, sy = (H - qy) - 0.5;  // back to top-down pixel centres
      // Written as a negation so that NaN is skipped too, before the casts to int. The range
      // reaches one pixel past the edges, where a neighbour inside still contributes.
      if (!(sx > -1 && sy > -1 && sx < width && sy < height)) continue;
      // floor, not a plain cast: sx = -0.25 must give x0 = -1 and fx = 0.75, so column 0 gets
      // three quarters of the weight.
      const int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
      const double fx = sx - x0, fy = sy - y0;
      std::uint32_t pixel = 0;
      for (int channel = 0; channel < 4; ++channel) {
        // Blending the stored values directly is right because they are premultiplied. Along one
        // row, 100 and 200 with fx = 0.25 give 125.
        const double value = (texel(x0, y0, channel) * (1 - fx) + texel(x0 + 1, y0, channel) * fx) * (1 - fy) +
                             (texel(x0, y0 + 1, channel) * (1 - fx) + texel(x0 + 1, y0 + 1, channel) * fx) * fy;
        pixel |= static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 255.0))) << (8 * channel);
      }
      target[column] = pixel;
    }
  }
  cairo_surface_mark_dirty(output->get());
  return output;
}

}  // namespace korvel::overlayforge
