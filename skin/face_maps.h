#pragma once

// Maps painted from facial landmarks onto single-channel float planes (W x H, row stride W, values
// 0..1): where the face is, where eyes, brows and lips are (to protect), and where the lips and
// mouth corners are (to treat). Pixel (x, y) is sampled at its centre (x + 0.5, y + 0.5). Painters
// only set pixels to 1 or raise them (maximum), so the order of painting never matters; all
// painting is clipped to the plane.

#include "skin/face_data.h"

namespace kvskin {

// Sets every sample of a W x H plane to 0 (nothing for a null plane).
void ClearPlane(float* plane, int W, int H);

// Fills the inside of the closed polygon with 1 (even-odd rule on pixel centres).
void FillPolygon(float* plane, int W, int H, const FacePts& points);

// Sets to 1 every pixel whose centre lies within r of the polyline (closed adds the segment from
// the last point back to the first; a single point paints a disc). Hard edge.
void DrawStroke(float* plane, int W, int H, const FacePts& points, bool closed, float r);

// Raises pixels near the segment a-b to a soft profile: 1 up to 0.55r from it, 0 from 1.15r on.
void SoftSegment(float* plane, int W, int H, FacePt a, FacePt b, float r);

// Distance from point o to the segment p-q (clamped projection; p when p = q).
[[nodiscard]] float SegmentDistance(FacePt o, FacePt p, FacePt q) noexcept;

// FR: a soft face region slightly larger than each face; FF: a soft map of eyes, brows and lips.
// Both are cleared first; T is the blur scratch plane. With no usable face both stay 0.
void BuildFaceMaps(const FaceData& faces, float* FR, float* FF, float* T, int W, int H);

// Lp: the lips with the mouth opening cut out (built when Lp is given, using `inner` for the
// opening); UC: strokes from each mouth corner outwards and down (when UC is given). Either may be
// null. T is the blur scratch plane.
void BuildLipMaps(const FaceData& faces, float* Lp, float* UC, float* inner, float* T, int W, int H);

}  // namespace kvskin
