/*
 * Paints soft-edged weight maps over faces from their landmarks, for later retouching steps to
 * use. Each builder clears the planes it is asked for, skips faces that valid() rejects, and
 * places ellipses or line segments in the face's own axes, so the shapes tilt with the head. Sizes
 * follow the eye length or the face width. Once the last face is painted, each plane is blurred in
 * place by an amount taken from the mean width of the counted faces. T is overwritten along the
 * way, so a caller must not keep anything in it.
 */
#include "skin/zone_maps.h"

#include "skin/face_maps.h"
#include "skin/filters.h"
#include "skin/parallel.h"
#include "skin/skin_math.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace kvskin {

namespace {

// A face the zone builders use, with its measures.
struct ValidFace {
  // In pixels and at least 8, so sizes derived from it stay above zero.
  float width;
  // Points from the chin towards the brows; subtracting a multiple of it moves a point down the
  // face.
  FacePt up;
  FacePt across;
};

// Writing the width test as !(h >= 8) also turns away a NaN width, which h < 8 would let through.
std::optional<ValidFace> valid(const Face& f) {
  const float h = faceWidth(f);
  const auto up = upAxis(f);
  if (f.contour.size() < 5 || !(h >= 8) || !up) return std::nullopt;
  return ValidFace{h, *up, acrossAxis(*up)};
}

// The pixel box of a shape spanning [lo, hi] with the given reach: trunc(min - R)..trunc(max + R),
// clipped. Empty when it misses the plane.
struct PixelBox {
  // The defaults describe an empty box: both ends lie before their starts, so loops over it do
  // nothing.
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};
PixelBox reach_box(FacePt lo, FacePt hi, float reach, int W, int H) {
  // The clamp comes before the cast because converting a float outside the int range is undefined.
  // Its limits lie one step outside the plane, so a shape that misses it gives an empty box: with
  // W = 100 and a span of -60 to -40, x0 becomes 0 and x1 becomes -1.
  const auto to_int = [](float v, int limit) {
    return static_cast<int>(std::clamp(v, -1.0f, static_cast<float>(limit)));
  };
  PixelBox b;
  // std::clamp does not remove a NaN, so non-finite input has to leave with the empty box before
  // any cast.
  if (!std::isfinite(lo.x) || !std::isfinite(lo.y) || !std::isfinite(hi.x) || !std::isfinite(hi.y) ||
      !std::isfinite(reach))
    return b;
  b.x0 = std::max(to_int(std::min(lo.x, hi.x) - reach, W), 0);
  b.y0 = std::max(to_int(std::min(lo.y, hi.y) - reach, H), 0);
  b.x1 = std::min(to_int(std::max(lo.x, hi.x) + reach, W), W - 1);
  b.y1 = std::min(to_int(std::max(lo.y, hi.y) + reach, H), H - 1);
  return b;
}

// Raises pixels of the box to v(o) where o is the pixel centre; v may answer a negative value to
// leave a pixel alone.
template <class Value>
void raise_box(float* plane, int W, const PixelBox& b, Value&& v) {
  for (int y = b.y0; y <= b.y1; ++y) {
    float* row = plane + static_cast<std::ptrdiff_t>(y) * W;
    for (int x = b.x0; x <= b.x1; ++x) {
      const float value = v(FacePt{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
      // A NaN value fails this comparison and leaves the pixel as it was.
      if (value > row[x]) row[x] = value;
    }
  }
}

// Same, for a pair of planes raised to v and k * v.
template <class Value>
void raise_box2(float* P, float* Q, float k, int W, const PixelBox& b, Value&& v) {
  for (int y = b.y0; y <= b.y1; ++y) {
    const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(y) * W;
    for (int x = b.x0; x <= b.x1; ++x) {
      const float value = v(FacePt{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f});
      P[o + x] = std::max(P[o + x], value);
      Q[o + x] = std::max(Q[o + x], k * value);
    }
  }
}

// The point of `pts` with the largest score (the first on ties).
template <class Score>
FacePt best_point(const FacePts& pts, Score&& score) {
  // Needs a non-empty list; the callers check for at least three points first.
  FacePt best = pts.front();
  float top = score(best);
  for (const FacePt& p : pts) {
    const float s = score(p);
    if (s > top) {
      top = s;
      best = p;
    }
  }
  return best;
}

// The up value of the brow line at across coordinate e.
float brow_line_at(const std::vector<FacePt>& profile, float e) {
  // Past either end the line stays level at the outermost brow point. These exits also leave e
  // strictly between the first and last positions, so the search below stops at a valid index.
  if (profile.size() == 1 || e <= profile.front().x) return profile.front().y;
  if (e >= profile.back().x) return profile.back().y;
  std::size_t k = 1;
  while (k < profile.size() && profile[k].x < e) ++k;
  const FacePt& p1 = profile[k];
  const FacePt& p0 = profile[k - 1];
  // Between (10, 50) and (20, 60), e = 15 gives t = 0.5 and a height of 55. The floor bounds the
  // division when two brow points almost share a position.
  const float t = (e - p0.x) / std::max(p1.x - p0.x, 0.001f);
  return p0.y + (p1.y - p0.y) * t;
}

// Needs at least one brow point, which the caller checks. T holds a mask of the slightly widened
// face outline, and inside it the weight grows with the height above the brow line.
void paint_forehead(const Face& f, const ValidFace& v, float amount, float* Z, float* Zs, float* T, int W, int H) {
  std::vector<FacePt> profile;  // (across, up) of every brow point
  for (const FacePts* brow : {&f.leftBrow, &f.rightBrow}) {
    for (const FacePt& p : *brow) profile.push_back({dot(p, v.across), dot(p, v.up)});
  }
  // brow_line_at searches in ascending across order, so the points of both brows are merged into
  // one sorted line.
  std::sort(profile.begin(), profile.end(), [](FacePt a, FacePt b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  ClearPlane(T, W, H);
  FillPolygon(T, W, H, Expanded(FaceOutline(f), 0.02f * v.width));
  const float h = v.width;
  // Rows can run in parallel: each writes just its own pixels, and T and the profile are only
  // read.
  korvel_parallel::ForRows(H, [&](int y) {
    const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(y) * W;
    for (int x = 0; x < W; ++x) {
      if (!(T[o + x] > 0)) continue;
      const FacePt c{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
      const float line = brow_line_at(profile, dot(c, v.across));
      // For a face 200 pixels wide, the rise starts 10 pixels above the brow line and is spread
      // over 16.
      const float value = amount * sk_soft(dot(c, v.up) - line - 0.05f * h, 0.08f * h);
      Z[o + x] = std::max(Z[o + x], value);
      Zs[o + x] = std::max(Zs[o + x], 0.3f * value);
    }
  });
}

}  // namespace

// paint_forehead uses T as its mask while faces are painted, and the blurs use it as scratch only
// afterwards, so the two uses do not collide.
void BuildRetouchZones(const FaceData& faces, float forehead, float underEye, float folds, float* Z, float* Zs,
                       float* T, int W, int H) {
  ClearPlane(Z, W, H);
  ClearPlane(Zs, W, H);
  if (W <= 0 || H <= 0) return;
  int counted = 0;
  float sum = 0;
  for (const Face& f : faces) {
    const auto v = valid(f);
    if (!v) continue;
    const float h = v->width;
    if (forehead > 0 && f.leftBrow.size() + f.rightBrow.size() >= 1) paint_forehead(f, *v, forehead, Z, Zs, T, W, H);

    if (underEye > 0) {
      for (const FacePts* eye : {&f.leftEye, &f.rightEye}) {
        if (eye->size() < 3) continue;
        // The floor keeps the ellipse from collapsing when the measured eye is very short. With h
        // = 200 and an eye length of 20, A is 30, the centre lies 13.5 pixels below the eye's, and
        // the half-axes are 23.4 and 11.4.
        const float A = std::max(EyeLength(*eye), 0.15f * h);
        const FacePt o = Centroid(*eye) - 0.45f * A * v->up;
        const float M = 0.78f * A, N = 0.38f * A;
        // The larger half-axis is used in both directions because the ellipse may be tilted. The
        // factor 1.3 leaves room for the soft edge, which reaches 0.85 + 0.3 = 1.15 half-axes.
        const PixelBox b = reach_box(o, o, 1.3f * std::max(M, N), W, H);
        raise_box2(Z, Zs, 0.8f, W, b, [&](FacePt c) {
          const FacePt d = c - o;
          const float qa = dot(d, v->across) / M, qu = dot(d, v->up) / N;
          return underEye * (1.0f - sk_soft(std::sqrt(qa * qa + qu * qu) - 0.85f, 0.3f));
        });
      }
    }

    if (folds > 0 && f.outerLips.size() >= 4) {
      const FacePt m = Centroid(f.outerLips);
      for (const float j : {-1.0f, 1.0f}) {
        const FacePt side = j * v->across;
        const FacePt corner = best_point(f.outerLips, [&](FacePt p) { return dot(p - m, v->across) * j; });
        const FacePts* eye = nullptr;
        // The eye is matched to this side by its position relative to the mouth, not by its left
        // or right name. A side without a usable eye gets no fold.
        if (f.leftEye.size() >= 3 && dot(Centroid(f.leftEye) - m, v->across) * j > 0) eye = &f.leftEye;
        if (f.rightEye.size() >= 3 && dot(Centroid(f.rightEye) - m, v->across) * j > 0) eye = &f.rightEye;
        if (!eye) continue;
        const FacePt inner = best_point(*eye, [&](FacePt p) { return -(dot(p - m, v->across) * j); });
        const float E = 0.05f * h;
        // The fold runs from just over halfway between lip corner and inner eye corner to just
        // below the lip corner. With h = 200 its top is pushed 8 pixels outwards, and its lower
        // end lies 6.4 outwards and 12 down.
        const FacePt p0 = corner + 0.55f * (inner - corner) + 0.04f * h * side;
        const FacePt p1 = corner + 0.032f * h * side - 0.06f * h * v->up;
        const PixelBox b = reach_box(p0, p1, 2 * E, W, H);
        raise_box2(Z, Zs, 1.0f, W, b,
                   [&](FacePt c) { return folds * (1.0f - sk_soft(SegmentDistance(c, p0, p1) / E - 0.85f, 0.4f)); });
      }
    }
    // A valid face counts even if none of its features was painted, so it still affects the blur
    // radius.
    ++counted;
    sum += h;
  }
  if (counted == 0) return;
  const float mean = sum / static_cast<float>(counted);
  Gauss(Z, Z, T, W, H, 0.02f * mean);
  Gauss(Zs, Zs, T, W, H, 0.03f * mean);
}

// Both eyes are required because the outward direction of each is taken from the midpoint between
// them.
void BuildTearZones(const FaceData& faces, float amount, float* TR, float* T, int W, int H) {
  ClearPlane(TR, W, H);
  if (W <= 0 || H <= 0) return;
  int counted = 0;
  float sum = 0;
  for (const Face& f : faces) {
    const auto v = valid(f);
    if (!v || f.leftEye.size() < 3 || f.rightEye.size() < 3) continue;
    const float w = v->width;
    const FacePt eyeMid = (Centroid(f.leftEye) + Centroid(f.rightEye)) * 0.5f;
    for (const FacePts* eye : {&f.leftEye, &f.rightEye}) {
      const FacePt k = Centroid(*eye);
      const float side = dot(k - eyeMid, v->across) >= 0 ? 1.0f : -1.0f;
      const FacePt out = side * v->across;
      const float L = std::max(EyeLength(*eye), 0.15f * w);
      const FacePt inner = best_point(*eye, [&](FacePt p) { return -dot(p - k, out); });
      // The trough is two joined segments from the inner eye corner, under the eye, to its outer
      // part. With L = 30, p1 lies 15 pixels below the eye centre and 2.4 towards the nose, p2
      // lies 12.6 below and 15 outwards, and R is 4.2.
      const FacePt p0 = inner - 0.14f * L * v->up + 0.02f * L * out;
      const FacePt p1 = k - 0.5f * L * v->up - 0.08f * L * out;
      const FacePt p2 = k - 0.42f * L * v->up + 0.5f * L * out;
      const float R = 0.14f * L;
      for (const auto& [a, b] : {std::pair{p0, p1}, std::pair{p1, p2}}) {
        raise_box(TR, W, reach_box(a, b, 2 * R, W, H),
                  [&](FacePt c) { return amount * (1.0f - sk_soft(SegmentDistance(c, a, b) / R - 0.9f, 0.5f)); });
      }
    }
    ++counted;
    sum += w;
  }
  if (counted == 0) return;
  Gauss(TR, TR, T, W, H, 0.012f * sum / static_cast<float>(counted));
}

// L0 and L1 are touched only with darkCircles and L2 only with faceLight. A lightDir other than 0
// or 2 gives the front light.
void BuildLightMaps(const FaceData& faces, bool darkCircles, bool faceLight, int lightDir, float* L0, float* L1,
                    float* L2, float* T, int W, int H) {
  if (darkCircles) {
    ClearPlane(L0, W, H);
    ClearPlane(L1, W, H);
  }
  if (faceLight) ClearPlane(L2, W, H);
  if (W <= 0 || H <= 0) return;
  float lx = 0, ly = 0.3f, lz = 0.95f;
  if (lightDir == 0) {
    lx = -0.6f, ly = 0.25f, lz = 0.75f;
  } else if (lightDir == 2) {
    lx = 0.6f, ly = 0.25f, lz = 0.75f;
  }
  // The light vector gets unit length so that its dot product with a unit surface normal cannot
  // exceed 1.
  const float ln = std::sqrt(lx * lx + ly * ly + lz * lz);
  lx /= ln, ly /= ln, lz /= ln;

  int counted = 0;
  float sum = 0;
  for (const Face& f : faces) {
    const auto v = valid(f);
    if (!v) continue;
    const float w = v->width;
    if (darkCircles) {
      for (const FacePts* eye : {&f.leftEye, &f.rightEye}) {
        if (eye->size() < 3) continue;
        const FacePt k = Centroid(*eye);
        const float G = std::max(EyeLength(*eye), 0.15f * w);
        const auto paint = [&](float* plane, FacePt centre, float sa, float su, float start, float width) {
          const PixelBox b = reach_box(centre, centre, 1.4f * std::max(sa, su), W, H);
          raise_box(plane, W, b, [&](FacePt c) {
            const FacePt d = c - centre;
            const float qa = dot(d, v->across) / sa, qu = dot(d, v->up) / su;
            return 1.0f - sk_soft(std::sqrt(qa * qa + qu * qu) - start, width);
          });
        };
        paint(L0, k - 0.42f * G * v->up, 0.62f * G, 0.3f * G, 0.8f, 0.4f);
        paint(L1, k - 1.05f * G * v->up, 0.55f * G, 0.25f * G, 0.9f, 0.2f);
      }
    }
    ++counted;
    sum += w;
    if (faceLight) {
      const FacePts outline = FaceOutline(f);
      if (outline.size() > 4) {
        // The extent is measured along the face's axes rather than the image's, so the fitted
        // ellipse follows a tilted head.
        float amin = dot(outline[0], v->across), amax = amin, umin = dot(outline[0], v->up), umax = umin;
        for (const FacePt& p : outline) {
          const float a = dot(p, v->across), u = dot(p, v->up);
          amin = std::min(amin, a), amax = std::max(amax, a);
          umin = std::min(umin, u), umax = std::max(umax, u);
        }
        const float hx = std::max(0.5f * (amax - amin), 4.0f), hy = std::max(0.5f * (umax - umin), 4.0f);
        const float ca = 0.5f * (amin + amax), cu = 0.5f * (umin + umax);
        // Turns the centre back into image coordinates, which works only while the two axes are
        // perpendicular and of unit length.
        const FacePt P = ca * v->across + cu * v->up;
        const PixelBox b = reach_box(P, P, 1.3f * std::max(hx, hy), W, H);
        for (int y = b.y0; y <= b.y1; ++y) {
          float* row = L2 + static_cast<std::ptrdiff_t>(y) * W;
          for (int x = b.x0; x <= b.x1; ++x) {
            const FacePt d = FacePt{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f} - P;
            const float qx = dot(d, v->across) / hx, qy = dot(d, v->up) / hy;
            const float q = qx * qx + qy * qy;
            if (q > 1.44f) continue;
            const float k = sk_soft(std::sqrt(q) - 0.95f, 0.3f);
            // Treats the face as a half-sphere: z is the surface height at this point and (qx, qy,
            // z) its normal. At the centre q is 0 and z is 1, so the shade is simply lz. Past the
            // rim z stays 0, and the division below restores the normal to unit length.
            const float z = std::sqrt(std::max(1.0f - std::min(q, 1.0f), 0.0f));
            const float shade = std::max((qx * lx + qy * ly + z * lz) / std::max(std::sqrt(z * z + q), 0.001f), 0.0f);
            row[x] = std::max(row[x], (1.0f - k) * shade);
          }
        }
      }
    }
  }
  if (counted == 0) return;
  const float mean = sum / static_cast<float>(counted);
  if (darkCircles) {
    Gauss(L0, L0, T, W, H, 0.025f * mean);
    Gauss(L1, L1, T, W, H, 0.01f * mean);
  }
  if (faceLight) Gauss(L2, L2, T, W, H, 0.03f * mean);
}

}  // namespace kvskin
