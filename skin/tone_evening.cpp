// Skin tone evening: each chroma plane is smoothed with the edge-preserving guided filter that
// smoothed the luma, and the chroma is pulled toward it outside protected features.

#include "skin/filters.h"
#include "skin/pipeline_frame.h"
#include "skin/skin_math.h"

#include <algorithm>

namespace kvskin {

void EvenTone(PipelineFrame& f) {
  const Settings& s = f.s();
  if (!(s.even > 0)) return;
  const float ev = std::min(s.even, 1.0f);
  const float e1 = 0.01f + 0.06f * clamp01(s.smoothing);
  const float eps = (0.5f * e1) * (0.5f * e1);
  // Y and C serve as scratch from here on: nothing later needs the luma or the luma reference.
  // Each chroma plane is pulled toward its smoothed self block by block as the smoothing finishes.
  const int W = f.W;
  for (float* c : {f.Cb, f.Cr}) {
    GuidedBlocks(c, f.B, f.C, f.Y, f.T, W, f.H, f.guidedRadius, eps,
                 [&](const float* g, const float*, std::ptrdiff_t stride, std::ptrdiff_t offset, int rows, int cols) {
                   EachBlurred(W, g, nullptr, stride, offset, rows, cols, [&](std::size_t i, float smooth, float) {
                     c[i] += (smooth - c[i]) * ev * (1.0f - f.P[i]);
                   });
                 });
  }
}

}  // namespace kvskin
