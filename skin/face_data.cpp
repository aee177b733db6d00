/*
 * Derives measures from face landmarks: axes, outlines, a length unit, and the rectangle worth
 * processing. The midpoint of the contour's ends and the contour point farthest from it are the
 * base for the up axis and the forehead arc. The contour's end-to-end width sets the length unit,
 * which scales the margin, and both feed the rectangle. The functions keep no state between calls,
 * and those that move or scale points work on copies.
 */
#include "skin/face_data.h"

#include <algorithm>
#include <limits>
#include <numbers>

namespace kvskin {

// Casting const away is sound here because this overload is only called on a non-const Face.
FacePts& Face::list(int i) noexcept { return const_cast<FacePts&>(static_cast<const Face&>(*this).list(i)); }

const FacePts& Face::list(int i) const noexcept {
  switch (i) {
    case 0:
      return contour;
    case 1:
      return leftEye;
    case 2:
      return rightEye;
    case 3:
      return leftBrow;
    case 4:
      return rightBrow;
    case 5:
      return outerLips;
    // Index 6 lands here, and so does any index outside 0..5.
    default:
      return innerLips;
  }
}

float faceWidth(const Face& face) noexcept {
  if (face.contour.size() < 2) return 0;
  return length(face.contour.back() - face.contour.front());
}

FacePt contourMid(const Face& face) noexcept {
  if (face.contour.empty()) return {};
  return (face.contour.front() + face.contour.back()) * 0.5f;
}

FacePt chin(const Face& face) noexcept {
  const FacePt m = contourMid(face);
  FacePt best{};
  // Starting below zero lets the first point win even at distance 0, so a one-point contour
  // returns that point.
  float farthest = -1;
  for (const FacePt& p : face.contour) {
    const float d = length(p - m);
    if (d > farthest) {
      farthest = d;
      best = p;
    }
  }
  return best;
}

std::optional<FacePt> upAxis(const Face& face) noexcept {
  if (face.contour.empty()) return std::nullopt;
  const FacePt e = contourMid(face) - chin(face);
  const float d = length(e);
  // Written as a negated test so that a NaN length is rejected too.
  if (!(d >= 1.0f)) return std::nullopt;
  return e * (1.0f / d);
}

FacePt Centroid(const FacePts& pts) noexcept {
  if (pts.empty()) return {};
  FacePt sum{};
  for (const FacePt& p : pts) sum = sum + p;
  return sum * (1.0f / static_cast<float>(pts.size()));
}

FacePts Expanded(const FacePts& pts, float delta) {
  const FacePt c = Centroid(pts);
  FacePts out = pts;
  for (FacePt& p : out) {
    const FacePt d = p - c;
    const float len = length(d);
    // The threshold avoids dividing by a near-zero length; a negative delta pulls points inwards.
    if (len > 0.001f) p = p + d * (delta / len);
  }
  return out;
}

float EyeLength(const FacePts& pts) noexcept {
  float best = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    for (std::size_t j = i + 1; j < pts.size(); ++j) best = std::max(best, length(pts[j] - pts[i]));
  }
  return best;
}

FacePts FaceOutline(const Face& face) {
  const FacePts& c = face.contour;
  if (c.size() < 5) return {};
  const FacePt m = contourMid(face);
  const FacePt a = c.back();
  const FacePt e = m - chin(face);
  if (length(e) < 1.0f) return {};
  FacePts out = c;
  out.reserve(c.size() + 15);
  for (int i = 1; i <= 15; ++i) {
    const float theta = static_cast<float>(i) * std::numbers::pi_v<float> / 16.0f;
    // Half an ellipse about m: angle 0 would give the last contour point and pi the first, so both
    // are skipped as already present. At i = 8 the point is m + e, as far above the midpoint as
    // the chin is below it.
    out.push_back(m + (a - m) * std::cos(theta) + e * std::sin(theta));
  }
  return out;
}

FaceData MovedFaces(const FaceData& faces, float dx, float dy) {
  FaceData out = faces;
  for (Face& f : out) {
    for (int l = 0; l < Face::kLists; ++l) {
      for (FacePt& p : f.list(l)) p = {p.x + dx, p.y + dy};
    }
  }
  return out;
}

FaceData ScaledFaces(const FaceData& faces, float k) {
  FaceData out = faces;
  for (Face& f : out) {
    for (int l = 0; l < Face::kLists; ++l) {
      for (FacePt& p : f.list(l)) p = p * k;
    }
  }
  return out;
}

float WorkScale(const Settings& settings, const FaceData* faces) noexcept {
  float s = std::max(settings.scale, 0.01f);
  if (faces && !faces->empty() && settings.faceDetect != 0) {
    float w = 0;
    for (const Face& f : *faces) w = std::max(w, faceWidth(f));
    // The widest face decides. With scale 1, a width of 280 gives 0.8, 100 stops at 0.5, and 700
    // leaves 1.
    if (w > 8) s = std::min(s, std::max(0.5f * s, w / 350.0f));
  }
  return s;
}

int Margin(const Settings& settings) noexcept {
  // In length units until the last line: radius 10 and feather 4 give 36 + 12 = 48, or 66 with one
  // of the zone settings on; at scale 2 the 48 becomes 98 pixels.
  float x = std::max(2.0f * std::max(settings.radius, 1.0f) + 6.0f, 36.0f) + 3.0f * settings.feather;
  if (x < 66 && (settings.forehead > 0 || settings.underEye > 0 || settings.folds > 0 || settings.tear > 0)) x = 66;
  return static_cast<int>(std::ceil(std::max(settings.scale, 0.01f) * x)) + 2;
}

bool FaceROI(const Settings& settings, const FaceData* faces, int W, int H, int& x0, int& y0, int& x1, int& y1) {
  if (settings.view != 0 || !settings.faceOnly || !faces || faces->empty() || settings.faceDetect == 0) return false;
  constexpr float inf = std::numeric_limits<float>::infinity();
  float minX = inf, minY = inf, maxX = -inf, maxY = -inf;
  float e = 0;
  const auto extend = [&](const FacePts& pts) {
    for (const FacePt& p : pts) {
      minX = std::min(minX, p.x);
      minY = std::min(minY, p.y);
      maxX = std::max(maxX, p.x);
      maxY = std::max(maxY, p.y);
    }
  };
  for (const Face& f : *faces) {
    const float w = faceWidth(f);
    if (f.contour.size() < 2 || w < 8) continue;
    extend(FaceOutline(f));
    for (int l = 0; l < 6; ++l) extend(f.list(l));
    e = std::max(e, w);
  }
  // With no usable face e stays 0, which returns before the infinite bounds could be converted to
  // int.
  if (!(e >= 8) || !(maxX > minX) || !(maxY > minY)) return false;
  Settings scaled = settings;
  // Margin reads only the scale in the settings, so it is given the one lowered for small faces.
  scaled.scale = WorkScale(settings, faces);
  const int m = Margin(scaled) + static_cast<int>(0.3f * e) + 8;
  // The outputs are written before the final size tests, so they mean something only when the
  // result is true.
  x0 = std::max(static_cast<int>(std::floor(minX)) - m, 0);
  y0 = std::max(static_cast<int>(std::floor(minY)) - m, 0);
  x1 = std::min(static_cast<int>(std::ceil(maxX)) + m, W);
  y1 = std::min(static_cast<int>(std::ceil(maxY)) + m, H);
  if (x1 - x0 <= 16 || y1 - y0 <= 16) return false;
  // Computed in double, so the areas of large frames cannot overflow int.
  return static_cast<double>(x1 - x0) * (y1 - y0) < 0.7 * W * H;
}

}  // namespace kvskin
