#pragma once

// Faces as the skin engine uses them: seven ordered landmark lists per face, in pixels of the frame
// the faces belong to (origin top-left, y down), and the measures every map builder derives from
// them. Plain values, owned by whoever holds them.

#include "skin/skin_settings.h"

#include <cmath>
#include <optional>
#include <vector>

namespace kvskin {

struct FacePt {
  float x = 0;
  float y = 0;
};

[[nodiscard]] constexpr FacePt operator+(FacePt a, FacePt b) noexcept { return {a.x + b.x, a.y + b.y}; }
[[nodiscard]] constexpr FacePt operator-(FacePt a, FacePt b) noexcept { return {a.x - b.x, a.y - b.y}; }
[[nodiscard]] constexpr FacePt operator*(FacePt a, float k) noexcept { return {a.x * k, a.y * k}; }
[[nodiscard]] constexpr FacePt operator*(float k, FacePt a) noexcept { return {a.x * k, a.y * k}; }
[[nodiscard]] constexpr float dot(FacePt a, FacePt b) noexcept { return a.x * b.x + a.y * b.y; }
[[nodiscard]] inline float length(FacePt a) noexcept { return std::sqrt(a.x * a.x + a.y * a.y); }

using FacePts = std::vector<FacePt>;

// One face. The contour runs from one side of the face round the chin to the other. "Left" and
// "right" are the person's own: the left eye is on the image's right. Any list may be empty.
struct Face {
  FacePts contour;
  FacePts leftEye;
  FacePts rightEye;
  FacePts leftBrow;
  FacePts rightBrow;
  FacePts outerLips;
  FacePts innerLips;

  static constexpr int kLists = 7;
  // The lists in their fixed order: contour, left eye, right eye, left brow, right brow, outer lips,
  // inner lips.
  [[nodiscard]] FacePts& list(int i) noexcept;
  [[nodiscard]] const FacePts& list(int i) const noexcept;
};

// The faces of one frame, in detection order.
using FaceData = std::vector<Face>;

// Distance between the first and the last contour point; 0 with fewer than 2 points.
[[nodiscard]] float faceWidth(const Face& face) noexcept;
// Midpoint of the first and last contour points (the origin for an empty contour).
[[nodiscard]] FacePt contourMid(const Face& face) noexcept;
// The contour point farthest from the contour midpoint (the first on ties).
[[nodiscard]] FacePt chin(const Face& face) noexcept;
// Unit vector from the chin to the contour midpoint (towards the forehead); none when the chin is
// less than a pixel from the midpoint.
[[nodiscard]] std::optional<FacePt> upAxis(const Face& face) noexcept;
// Perpendicular to `up`: (-up.y, up.x); points to the image's right on an upright face.
[[nodiscard]] constexpr FacePt acrossAxis(FacePt up) noexcept { return {-up.y, up.x}; }

// Mean of the points (the origin for an empty list).
[[nodiscard]] FacePt Centroid(const FacePts& pts) noexcept;
// Every point more than 0.001 from the centroid moved `delta` further away from it.
[[nodiscard]] FacePts Expanded(const FacePts& pts, float delta);
// Largest distance between any two points of the list.
[[nodiscard]] float EyeLength(const FacePts& pts) noexcept;

// The closed face outline: the contour followed by 15 arc points over the forehead, from beside
// the last contour point to beside the first. Empty for a contour of fewer than 5 points, or when
// the chin lies less than a pixel from the contour midpoint.
[[nodiscard]] FacePts FaceOutline(const Face& face);

// Copies of faces with every point moved by (dx, dy), or multiplied by k.
[[nodiscard]] FaceData MovedFaces(const FaceData& faces, float dx, float dy);
[[nodiscard]] FaceData ScaledFaces(const FaceData& faces, float k);

// The length unit in pixels: max(scale, 0.01), lowered for small faces (never below half of it)
// when face detection is on and faces are given.
[[nodiscard]] float WorkScale(const Settings& settings, const FaceData* faces) noexcept;

// The pixel margin the retouch needs around a face.
[[nodiscard]] int Margin(const Settings& settings) noexcept;

// The face-bounded rectangle [x0, x1) x [y0, y1) to process when only faces are retouched: false
// when not applicable (another view, faceOnly off, no faces, detection off), when the rectangle is
// 16 pixels or less across, or when it covers 70 % of the frame or more.
[[nodiscard]] bool FaceROI(const Settings& settings, const FaceData* faces, int W, int H, int& x0, int& y0, int& x1,
                           int& y1);

}  // namespace kvskin
