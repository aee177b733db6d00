#pragma once

// The state one run of the full CPU pipeline hands from stage to stage: the frame, the settings, the
// faces, the per-call values every stage reads, and the work planes taken from the scratch store.
// Internal to the pipeline's sources.

#include "skin/face_data.h"
#include "skin/parallel.h"
#include "skin/scratch.h"
#include "skin/skin_settings.h"

#include <cstddef>

namespace kvskin {

struct PipelineFrame {
  const float* in = nullptr;  // W × H premultiplied RGBA
  float* out = nullptr;       // may be `in`
  int W = 0;
  int H = 0;
  std::size_t N = 0;
  const Settings* settings = nullptr;
  Scratch* scratch = nullptr;
  const FaceData* faces = nullptr;  // null when no face is used

  bool faceActive = false;   // faces present and face detection on
  float unit = 1.0f;         // length unit: every sigma and radius is a multiple of it
  bool zonesActive = false;  // decided by the protection step
  int guidedRadius = 1;      // radius of the luma guided filter, reused by tone evening
  float guidedE1 = 0.01f;    // its regularisation before squaring

  // Planes (scratch slots 0..11); FR holds the face region, later the zone map Z, later the lip map.
  float* M = nullptr;
  float* Y = nullptr;
  float* Cb = nullptr;
  float* Cr = nullptr;
  float* P = nullptr;
  float* base = nullptr;
  float* A = nullptr;
  float* B = nullptr;
  float* C = nullptr;
  float* T = nullptr;
  float* FR = nullptr;
  float* FF = nullptr;
  float* Zs = nullptr;          // slot 15, only when zones are active
  float* L[4] = {};             // slots 22..25, only when the lighting stage runs
  const float* gain = nullptr;  // face fill light gain plane, when the lighting stage made one

  [[nodiscard]] const Settings& s() const noexcept { return *settings; }
  [[nodiscard]] float alpha(std::size_t i) const noexcept { return in[4 * i + 3]; }
  // The zone map Z lives in the face-region plane once zones are built.
  [[nodiscard]] float* Z() const noexcept { return FR; }
};

// Runs `body(y)` for every row 0..rows−1 through the engine's row-parallel loop (grain 8 rows).
template <typename Body>
inline void EachRow(int rows, const Body& body) {
  korvel_parallel::ForRows(rows, body, 8);
}

// Runs `body(i)` for every pixel index of the frame, rows in parallel.
template <typename Body>
inline void EachPixel(const PipelineFrame& f, const Body& body) {
  const int W = f.W;
  EachRow(f.H, [&](int y) {
    const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(W);
    for (int x = 0; x < W; ++x) body(row + static_cast<std::size_t>(x));
  });
}

// Runs body(i, a, b) for every pixel of a rectangle handed over by `GaussPair` (i the pixel's plane
// index, a and b its blurred samples; pass b only when the call made a second blur, else b is 0).
template <typename Body>
inline void EachBlurred(int W, const float* a, const float* b, std::ptrdiff_t stride, std::ptrdiff_t offset, int rows,
                        int cols, const Body& body) {
  for (int y = 0; y < rows; ++y) {
    const std::size_t row = static_cast<std::size_t>(offset + static_cast<std::ptrdiff_t>(y) * W);
    const float* ar = a + static_cast<std::ptrdiff_t>(y) * stride;
    if (b != nullptr) {
      const float* br = b + static_cast<std::ptrdiff_t>(y) * stride;
      for (int c = 0; c < cols; ++c) body(row + static_cast<std::size_t>(c), ar[c], br[c]);
    } else {
      for (int c = 0; c < cols; ++c) body(row + static_cast<std::size_t>(c), ar[c], 0.0f);
    }
  }
}

// The weighted local means over the frame's planes (work planes A and B and the scratch T are
// destroyed; `out` is written last and may be A).
void SkinMean(PipelineFrame& f, float sigma, float* out);  // base over clean skin
void LightMean(PipelineFrame& f, const float* src, const float* extra, float sigma, float* out);  // src over skin
void LipMean(PipelineFrame& f, const float* Lp, const float* src, float sigma, float* out);       // src over the lips

// The stages of the full pipeline, in the order it runs them. Each reads and writes the planes
// named in its source file.
void SkinMask(PipelineFrame& f);             // M
void ProtectionAndZones(PipelineFrame& f);   // P, zone maps, zonesActive
void WriteView(PipelineFrame& f, int view);  // out for views 1..3
void FlattenZones(PipelineFrame& f);         // base, when zones are active
void LumaReference(PipelineFrame& f);        // C
void SoftenLines(PipelineFrame& f);          // base
void RemoveSpots(PipelineFrame& f);          // base
void RestoreTexture(PipelineFrame& f);       // base
void FoldLines(PipelineFrame& f);            // base, when zones are active
void EvenTone(PipelineFrame& f);             // Cb, Cr
void Lighting(PipelineFrame& f);             // base, Cb, Cr, gain
void Composite(PipelineFrame& f);            // out RGB
void RetouchLips(PipelineFrame& f);          // out RGB
void AddGrain(PipelineFrame& f);             // out RGB
void CopyAlpha(PipelineFrame& f);            // out A when out is not in

// Keeps a retouched channel value from giving colour to transparency: it never ends above the
// pixel's alpha unless the value before the step already was (extended-range values pass), and a
// fully transparent pixel keeps the value it had.
[[nodiscard]] inline float WithinAlpha(float value, float before, float alpha) noexcept {
  if (!(alpha > 0.0f)) return before;
  const float most = before > alpha ? before : alpha;
  return value < most ? value : most;
}

}  // namespace kvskin
