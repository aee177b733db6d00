#pragma once

// The skin engine's colour split: a frame of premultiplied RGBA floats becomes one luma plane and
// two plain colour-difference planes (Cb = B - Y, Cr = R - Y; grey has 0, 0), and back.

namespace kvskin {

// Y, Cb and Cr of the W x H frame `in` (4 floats per pixel R, G, B, A, row-major, no padding).
// Alpha is not read; nothing is clamped. Rows run in parallel.
void SplitColour(const float* in, float* Y, float* Cb, float* Cr, int W, int H);

// Luma of one pixel exactly as `SplitColour` forms it.
[[nodiscard]] inline float SplitLuma(float r, float g, float b) noexcept {
  return __builtin_fmaf(b, 0.114f, __builtin_fmaf(r, 0.299f, g * 0.587f));
}

// The inverse: red, green and blue from luma and the two differences.
struct Rgb {
  float r, g, b;
};
[[nodiscard]] inline Rgb MergeColour(float y, float cb, float cr) noexcept {
  return {y + cr, y - (0.299f * cr + 0.114f * cb) / 0.587f, y + cb};
}

}  // namespace kvskin
