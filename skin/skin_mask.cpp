// The skin mask: how much of the retouch each pixel receives. A colour test in the JPEG chroma
// plane around a reference skin colour (fixed, picked by the user, or the median colour of clean
// skin inside the detected faces), times a darkness cut-off and the pixel's coverage; then
// feathered and, on request, kept inside the faces.

#include "skin/filters.h"
#include "skin/pipeline_frame.h"
#include "skin/skin_math.h"
#include "skin/skin_reference.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kvskin {
namespace {

// JPEG chroma of an RGB triple on the 0..255 scale.
inline float JpegCb(float r, float g, float b) noexcept { return 128.0f - 0.168736f * r - 0.331264f * g + 0.5f * b; }
inline float JpegCr(float r, float g, float b) noexcept { return 128.0f + 0.5f * r - 0.418688f * g - 0.081312f * b; }

// Weight of a straight colour (each channel at most 1) as skin around the reference.
inline float SkinTone(float R, float G, float B, const SkinReference& ref, float range) noexcept {
  const float cb = JpegCb(255.0f * R, 255.0f * G, 255.0f * B);
  const float cr = JpegCr(255.0f * R, 255.0f * G, 255.0f * B);
  const float t = std::max(0.25f, range);
  const float dcb = (cb - ref.refCb) / (ref.width * t);
  const float dcr = (cr - ref.refCr) / (ref.width * t);
  const float d = std::sqrt(dcb * dcb + dcr * dcr);
  const float m = 1.0f - sk_soft(d - 1.0f, 0.8f);
  return m * sk_soft(sk_luma(R, G, B) - 0.08f, 0.08f);
}

// The element of rank n/2 of a copy of `values` (a selection, not a full sort).
float MiddleValue(std::vector<float> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace

SkinReference FaceReference(const float* in, const float* Y, const float* Cb, const float* Cr, const float* FR,
                            const float* FF, int W, int H) {
  SkinReference ref;
  int step = static_cast<int>(std::sqrt(static_cast<double>(W) * static_cast<double>(H) / 60000.0));
  if (step < 2) step = 1;
  std::vector<float> cbs;
  std::vector<float> crs;
  for (int y = 0; y < H; y += step) {
    for (int x = 0; x < W; x += step) {
      const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + static_cast<std::size_t>(x);
      const float a = in[4 * i + 3];
      if (!(FR[i] >= 0.9f && FF[i] <= 0.02f && a >= 0.5f && Y[i] / a >= 0.12f)) continue;
      const float R = std::min(1.0f, (Y[i] + Cr[i]) / a);
      const float G = std::min(1.0f, (Y[i] - (0.299f * Cr[i] + 0.114f * Cb[i]) / 0.587f) / a);
      const float B = std::min(1.0f, (Y[i] + Cb[i]) / a);
      cbs.push_back(JpegCb(255.0f * R, 255.0f * G, 255.0f * B));
      crs.push_back(JpegCr(255.0f * R, 255.0f * G, 255.0f * B));
    }
  }
  if (cbs.size() < 50) return ref;
  ref.refCb = MiddleValue(cbs);
  ref.refCr = MiddleValue(crs);
  for (float& v : cbs) v = std::abs(v - ref.refCb);
  for (float& v : crs) v = std::abs(v - ref.refCr);
  const float mad = std::max(MiddleValue(std::move(cbs)), MiddleValue(std::move(crs)));
  ref.width = std::min(std::max(mad * 1.4826f * 2.5f + 4.0f, 9.0f), 20.0f);
  return ref;
}

SkinReference PickedReference(const Settings& s) {
  const float r = 255.0f * s.pickColor[0];
  const float g = 255.0f * s.pickColor[1];
  const float b = 255.0f * s.pickColor[2];
  return SkinReference{JpegCb(r, g, b), JpegCr(r, g, b), 12.0f};
}

void SkinMask(PipelineFrame& f) {
  const Settings& s = f.s();
  if (s.maskMode == 2) {
    std::fill(f.M, f.M + f.N, 1.0f);
  } else {
    SkinReference ref;
    if (s.maskMode == 1) {
      ref = PickedReference(s);
    } else if (s.maskMode == 0 && f.faceActive) {
      ref = FaceReference(f.in, f.Y, f.Cb, f.Cr, f.FR, f.FF, f.W, f.H);
    }
    const float range = s.range;
    // Written without an early exit, leaving the row loop free of branches: the value computed for a clear
    // pixel is thrown away by the final choice.
    EachPixel(f, [&](std::size_t i) {
      const float a = f.alpha(i);
      const float inv = 1.0f / a;
      const float R = std::min(1.0f, (f.Y[i] + f.Cr[i]) * inv);
      const float G = std::min(1.0f, (f.Y[i] - (0.299f * f.Cr[i] + 0.114f * f.Cb[i]) / 0.587f) * inv);
      const float B = std::min(1.0f, (f.Y[i] + f.Cb[i]) * inv);
      const float m = SkinTone(R, G, B, ref, range) * std::min(1.0f, a);
      f.M[i] = a <= 0.0001f ? 0.0f : m;
    });
    // The feather blur, with the face-only product applied as the blurred rows come out.
    const bool faceOnly = f.faceActive && s.faceOnly;
    const int W = f.W;
    GaussPair(f.M, f.unit * s.feather, nullptr, 0.0f, f.T, nullptr, W, f.H,
              [&](const float* a, const float*, std::ptrdiff_t stride, std::ptrdiff_t offset, int rows, int cols) {
                EachBlurred(W, a, nullptr, stride, offset, rows, cols, [&](std::size_t i, float m, float) {
                  if (faceOnly) m *= f.FR[i];
                  f.M[i] = m;
                });
              });
    return;
  }
  if (f.faceActive && s.faceOnly) EachPixel(f, [&](std::size_t i) { f.M[i] *= f.FR[i]; });
}

}  // namespace kvskin
