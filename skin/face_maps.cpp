/*
 * Turns facial landmarks into soft masks by painting hard or soft shapes into float planes and
 * then blurring them. `BuildFaceMaps` and `BuildLipMaps` follow the same path: clear the planes,
 * skip faces with too few points or less than 8 pixels wide, paint the rest at sizes proportional
 * to their own width, then blur. The blur runs once per plane with a radius taken from the mean
 * width of the counted faces, so a small face beside a large one gets the same softness. Clearing
 * comes first because the painters only set or raise samples.
 */
#include "skin/face_maps.h"

#include "skin/filters.h"
#include "skin/parallel.h"
#include "skin/skin_math.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace kvskin {

namespace {

struct PixelBox {
  int x0, y0, x1, y1;  // inclusive
  [[nodiscard]] bool empty() const noexcept { return x1 < x0 || y1 < y0; }
};

// Box of pixels from round(min - reach) to round(max + reach), clipped to the plane; `to_int`
// decides the rounding (floor/ceil or truncation).
template <class Lo, class Hi>
PixelBox box_around(FacePt a, FacePt b, float reach, int W, int H, Lo lo, Hi hi) {
  // The clamp limits lie just outside the plane, so a shape wholly off it gives an inverted box
  // and the loops over it do nothing: with W = 100, a shape spanning x 150 to 160 gives x0 = 100
  // and x1 = 99.
  PixelBox box;
  const float mx = std::min(a.x, b.x) - reach, my = std::min(a.y, b.y) - reach;
  const float Mx = std::max(a.x, b.x) + reach, My = std::max(a.y, b.y) + reach;
  // Clamp in float first so huge coordinates cannot overflow the conversion.
  box.x0 = std::max(lo(std::clamp(mx, -1.0f, static_cast<float>(W))), 0);
  box.y0 = std::max(lo(std::clamp(my, -1.0f, static_cast<float>(H))), 0);
  box.x1 = std::min(hi(std::clamp(Mx, -1.0f, static_cast<float>(W))), W - 1);
  box.y1 = std::min(hi(std::clamp(My, -1.0f, static_cast<float>(H))), H - 1);
  return box;
}

// Painters check this before converting to int, because a NaN passes through `std::clamp`
// unchanged and its conversion is undefined.
bool finite(FacePt p) noexcept { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

void ClearPlane(float* plane, int W, int H) {
  if (!plane || W <= 0 || H <= 0) return;
  korvel_parallel::ForRange(H, 8, [&](int y0, int y1) {
    std::fill(plane + static_cast<std::ptrdiff_t>(y0) * W, plane + static_cast<std::ptrdiff_t>(y1) * W, 0.0f);
  });
}

float SegmentDistance(FacePt o, FacePt p, FacePt q) noexcept {
  const FacePt d = q - p;
  const float len2 = dot(d, d);
  float t = 0;
  // A zero-length segment leaves t at 0, which avoids the division. For p = (0, 0), q = (10, 0)
  // and o = (13, 4), t is 1.3 clamped to 1, so the distance is measured to q: 5.
  if (len2 > 0) t = std::clamp(dot(o - p, d) / len2, 0.0f, 1.0f);
  return length(o - (p + d * t));
}

void FillPolygon(float* plane, int W, int H, const FacePts& points) {
  const std::size_t n = points.size();
  if (n < 3 || W <= 0 || H <= 0) return;
  float minY = points[0].y, maxY = points[0].y;
  for (const FacePt& p : points) {
    // One bad point drops the whole polygon before a pixel is written.
    if (!finite(p)) return;
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  const int y0 = std::max(static_cast<int>(std::floor(std::max(minY, -1.0f))), 0);
  const int y1 = std::min(static_cast<int>(std::ceil(std::min(maxY, static_cast<float>(H)))), H - 1);
  std::vector<float> crossings;
  for (int y = y0; y <= y1; ++y) {
    const float yc = static_cast<float>(y) + 0.5f;
    crossings.clear();
    for (std::size_t j = 0; j < n; ++j) {
      const FacePt& pj = points[j];
      const FacePt& pi = points[j == 0 ? n - 1 : j - 1];
      // The test is half-open: a vertex exactly on the scan line is not counted twice where the
      // outline passes through it, and a horizontal edge never crosses, so the divisor is not
      // zero. A closed outline therefore gives an even number of crossings, which pair up below.
      if ((yc >= pi.y) != (yc >= pj.y)) crossings.push_back(pj.x + (yc - pj.y) / (pi.y - pj.y) * (pi.x - pj.x));
    }
    std::sort(crossings.begin(), crossings.end());
    float* row = plane + static_cast<std::ptrdiff_t>(y) * W;
    for (std::size_t k = 0; k + 1 < crossings.size(); k += 2) {
      // Subtracting 0.5 turns positions into pixel indices by their centres: crossings at 2.3 and
      // 5.6 become 1.8 and 5.1, which fills pixels 2 to 5.
      const float a = std::clamp(crossings[k] - 0.5f, -1.0f, static_cast<float>(W));
      const float b = std::clamp(crossings[k + 1] - 0.5f, -1.0f, static_cast<float>(W));
      const int x0 = std::max(static_cast<int>(std::ceil(a)), 0);
      const int x1 = std::min(static_cast<int>(std::floor(b)), W - 1);
      for (int x = x0; x <= x1; ++x) row[x] = 1.0f;
    }
  }
}

void DrawStroke(float* plane, int W, int H, const FacePts& points, bool closed, float r) {
  if (!(r > 0) || points.empty() || W <= 0 || H <= 0) return;
  for (const FacePt& p : points) {
    if (!finite(p)) return;
  }
  const auto paint = [&](FacePt p, FacePt q) {
    const PixelBox box = box_around(
        p, q, r, W, H, [](float v) { return static_cast<int>(std::floor(v)); },
        [](float v) { return static_cast<int>(std::ceil(v)); });
    const float r2 = r * r;
    const FacePt d = q - p;
    const float len2 = dot(d, d);
    for (int y = box.y0; y <= box.y1; ++y) {
      float* row = plane + static_cast<std::ptrdiff_t>(y) * W;
      for (int x = box.x0; x <= box.x1; ++x) {
        const FacePt o{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
        float t = 0;
        if (len2 > 0) t = std::clamp(dot(o - p, d) / len2, 0.0f, 1.0f);
        const FacePt e = o - (p + d * t);
        if (dot(e, e) <= r2) row[x] = 1.0f;
      }
    }
  };
  const std::size_t n = points.size();
  // A lone point has no segment for the loop below, so it is painted as one of zero length, which
  // is a disc.
  if (n == 1) {
    paint(points[0], points[0]);
    return;
  }
  for (std::size_t i = 1; i < n; ++i) paint(points[i - 1], points[i]);
  if (closed) paint(points[n - 1], points[0]);
}

void SoftSegment(float* plane, int W, int H, FacePt a, FacePt b, float r) {
  if (!(r > 0) || W <= 0 || H <= 0 || !finite(a) || !finite(b)) return;
  // The reach of 2r exceeds the 1.15r where the profile ends, so truncating the bounds loses no
  // painted pixel.
  const PixelBox box = box_around(
      a, b, 2 * r, W, H, [](float v) { return static_cast<int>(v); }, [](float v) { return static_cast<int>(v); });
  for (int y = box.y0; y <= box.y1; ++y) {
    float* row = plane + static_cast<std::ptrdiff_t>(y) * W;
    for (int x = box.x0; x <= box.x1; ++x) {
      const FacePt o{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
      // The fall-off is centred on 0.85r and 0.6r wide, hence the limits 0.55r and 1.15r.
      const float v = 1.0f - sk_soft(SegmentDistance(o, a, b) / r - 0.85f, 0.6f);
      row[x] = std::max(row[x], v);
    }
  }
}

void BuildFaceMaps(const FaceData& faces, float* FR, float* FF, float* T, int W, int H) {
  ClearPlane(FR, W, H);
  ClearPlane(FF, W, H);
  if (W <= 0 || H <= 0) return;
  int counted = 0;
  float sum = 0;
  for (const Face& f : faces) {
    const float w = faceWidth(f);
    // Written as `!(w >= 8)` so that a NaN width is skipped too.
    if (f.contour.size() < 2 || !(w >= 8)) continue;
    FillPolygon(FR, W, H, Expanded(FaceOutline(f), 0.03f * w));
    for (const FacePts* eye : {&f.leftEye, &f.rightEye}) {
      FillPolygon(FF, W, H, Expanded(*eye, 0.035f * w));
      DrawStroke(FF, W, H, *eye, true, 0.025f * w);
    }
    DrawStroke(FF, W, H, f.leftBrow, false, 0.03f * w);
    DrawStroke(FF, W, H, f.rightBrow, false, 0.03f * w);
    FillPolygon(FF, W, H, Expanded(f.outerLips, 0.015f * w));
    DrawStroke(FF, W, H, f.outerLips, true, 0.01f * w);
    ++counted;
    sum += w;
  }
  // Leaves the cleared planes as they are and avoids dividing by zero.
  if (counted == 0) return;
  const float mean = sum / static_cast<float>(counted);
  // Both maps blurred in place in one sweep.
  (void)T;
  // Faces 100 and 300 pixels wide have a mean of 200, giving 7 for FR and 2.4 for FF. The callback
  // gets blurred blocks with their own row stride and copies them to `offset` in planes whose rows
  // are W apart.
  GaussPair(FR, 0.035f * mean, FF, 0.012f * mean, FR, FF, W, H,
            [&](const float* a, const float* b, std::ptrdiff_t stride, std::ptrdiff_t offset, int rows, int cols) {
              for (int y = 0; y < rows; ++y) {
                const std::ptrdiff_t o = offset + static_cast<std::ptrdiff_t>(y) * W;
                std::copy(a + y * stride, a + y * stride + cols, FR + o);
                std::copy(b + y * stride, b + y * stride + cols, FF + o);
              }
            });
}

void BuildLipMaps(const FaceData& faces, float* Lp, float* UC, float* inner, float* T, int W, int H) {
  // `inner` is needed only together with Lp; a call for UC alone never touches it.
  if (Lp) {
    ClearPlane(Lp, W, H);
    ClearPlane(inner, W, H);
  }
  if (UC) ClearPlane(UC, W, H);
  if (W <= 0 || H <= 0) return;
  int counted = 0;
  float sum = 0;
  for (const Face& f : faces) {
    const float l = faceWidth(f);
    const auto up = upAxis(f);
    if (f.contour.size() < 5 || !(l >= 8) || f.outerLips.size() < 4 || !up) continue;
    // A face without a usable mouth opening paints no lips, yet still counts towards the mean and
    // gets its corner strokes.
    if (Lp && f.innerLips.size() >= 3) {
      FillPolygon(Lp, W, H, f.outerLips);
      FillPolygon(inner, W, H, Expanded(f.innerLips, 0.006f * l));
    }
    ++counted;
    sum += l;
    if (UC) {
      const FacePt m = Centroid(f.outerLips);
      const FacePt u = *up;
      const FacePt a = acrossAxis(u);
      // The mouth corners: the outer-lip points farthest along -a and +a (the first on ties).
      const auto corner = [&](float side) {
        FacePt best = f.outerLips.front();
        float far = dot(best - m, a) * side;
        for (const FacePt& p : f.outerLips) {
          const float v = dot(p - m, a) * side;
          if (v > far) {
            far = v;
            best = p;
          }
        }
        return best;
      };
      const FacePt c1 = corner(-1.0f);
      // With l = 200 the stroke runs from 6 outwards and 2 down to 10 outwards and 22 down, with r
      // = 8.
      SoftSegment(UC, W, H, c1 - 0.03f * l * a - 0.01f * l * u, c1 - 0.05f * l * a - 0.11f * l * u, 0.04f * l);
      const FacePt c2 = corner(1.0f);
      SoftSegment(UC, W, H, c2 + 0.03f * l * a - 0.01f * l * u, c2 + 0.05f * l * a - 0.11f * l * u, 0.04f * l);
    }
  }
  if (counted == 0) return;
  const float mean = sum / static_cast<float>(counted);
  if (Lp) {
    // The openings are cut after all faces are painted and before the blur, so face order does not
    // matter and the cut edge is softened along with the outer one.
    korvel_parallel::ForRows(H, [&](int y) {
      const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(y) * W;
      for (std::ptrdiff_t i = o; i < o + W; ++i) Lp[i] *= 1.0f - inner[i];
    });
    Gauss(Lp, Lp, T, W, H, 0.005f * mean);
  }
  if (UC) Gauss(UC, UC, T, W, H, 0.015f * mean);
}

}  // namespace kvskin
