/*
 * Splits an interleaved RGBA frame into luma and colour-difference planes, handing bands of rows
 * to parallel workers.
 */
#include "skin/colour_planes.h"

#include "skin/parallel.h"

#include <cstddef>

namespace kvskin {

namespace {

#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
void split_run(const float* __restrict in, float* __restrict Y, float* __restrict Cb, float* __restrict Cr,
               std::ptrdiff_t n) noexcept {
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    const float r = in[4 * i], g = in[4 * i + 1], b = in[4 * i + 2];
    // Must keep the same nesting of fused operations as `SplitLuma`, or the two would round
    // differently.
    const float y = __builtin_fmaf(b, 0.114f, __builtin_fmaf(r, 0.299f, g * 0.587f));
    Y[i] = y;
    Cb[i] = b - y;
    Cr[i] = r - y;
  }
}

}  // namespace

void SplitColour(const float* in, float* Y, float* Cb, float* Cr, int W, int H) {
  if (W <= 0 || H <= 0) return;
  korvel_parallel::ForRange(H, 8, [&](int y0, int y1) {
    // Widened before multiplying; bands write separate plane ranges, so they need no locking.
    const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(y0) * W;
    split_run(in + 4 * o, Y + o, Cb + o, Cr + o, static_cast<std::ptrdiff_t>(y1 - y0) * W);
  });
}

}  // namespace kvskin
