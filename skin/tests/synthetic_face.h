#pragma once

// A painted face for tests and benches: a skin-coloured oval with fine texture, spots and forehead
// lines, eyes, brows, lips and hair on a blue-grey background, with the landmark lists of the face
// laid out as a detector would give them. Deterministic.

#include "platform/image/image.h"
#include "skin/face_data.h"

namespace kvskin::testing {

struct SyntheticFace {
  korvel::platform::Image image;  // sRGB-encoded values, premultiplied (opaque unless asked)
  FaceData faces;                 // one face
  // The face oval's centre and jaw width in pixels.
  float cx = 0;
  float cy = 0;
  float width = 0;
};

// A W × H picture with one face of jaw width `faceWidth` centred at (cx, cy).
[[nodiscard]] SyntheticFace MakeSyntheticFace(int W, int H, float cx, float cy, float faceWidth);

}  // namespace kvskin::testing
