#pragma once

// Maps of the targeted retouches, painted from landmarks onto W x H float planes (0..1): forehead,
// under-eye and smile-line zones (Z, and the second zone map Zs), the tear trough (TR), and the
// dark-circle and fill-light maps. Values combine by maximum; with no valid face (5+ contour points,
// width 8+ and a chin at least a pixel from the contour midpoint) the maps stay cleared. T is the
// blur scratch plane.

#include "skin/face_data.h"

namespace kvskin {

// Z and Zs from the three amounts (0..1; callers clamp them).
void BuildRetouchZones(const FaceData& faces, float forehead, float underEye, float folds, float* Z, float* Zs,
                       float* T, int W, int H);

// TR, the tear-trough map, at `amount` (0..1).
void BuildTearZones(const FaceData& faces, float amount, float* TR, float* T, int W, int H);

// Dark circles (L0: the area to lighten, L1: the reference skin below it) when darkCircles; the
// fill-light shading L2 when faceLight, lit from `lightDir` (0 left, 1 front, 2 right).
void BuildLightMaps(const FaceData& faces, bool darkCircles, bool faceLight, int lightDir, float* L0, float* L1,
                    float* L2, float* T, int W, int H);

}  // namespace kvskin
