#pragma once

// The two statistics the skin pipelines take from a frame on the processor: the reference skin
// colour of the skin mask and the face-light level. Shared by the CPU pipeline and the GPU
// pipeline, which reads them from its heap after a wait.

#include "skin/skin_settings.h"

#include <optional>

namespace kvskin {

// The centre and width of the skin colour in the JPEG chroma plane (0..255 scale).
struct SkinReference {
  float refCb = 108.0f;
  float refCr = 150.0f;
  float width = 14.0f;
};

// The colour picked in the settings (`pickColor`), width 12.
[[nodiscard]] SkinReference PickedReference(const Settings& settings);

// The median chroma of clean skin inside the faces (face region FR ≥ 0.9, features FF ≤ 0.02,
// alpha ≥ 0.5, luma/alpha ≥ 0.12), sampled on a sub-grid; the defaults when fewer than 50 pixels
// qualify. `in` is the W × H premultiplied RGBA frame; the planes are W × H. The sample lists may
// throw the allocation exception.
[[nodiscard]] SkinReference FaceReference(const float* in, const float* Y, const float* Cb, const float* Cr,
                                          const float* FR, const float* FF, int W, int H);

// The bright level of lit skin for the face fill light: the 90th-percentile of base/alpha over
// sub-grid pixels with fill map L2 > 0.05 and mask M > 0.5; none with fewer than 30 of them. The
// sample list may throw the allocation exception.
[[nodiscard]] std::optional<float> FaceLightLevel(const float* in, const float* base, const float* M, const float* L2,
                                                  int W, int H);

}  // namespace kvskin
