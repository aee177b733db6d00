// The CPU skin pipeline: the face-rectangle crop, the reduced run with its upsampled difference and
// full-resolution grain, and the full pipeline that runs the stages in order.

#include "skin/cpu_pipeline.h"

#include "skin/colour_planes.h"
#include "skin/face_data.h"
#include "skin/face_maps.h"
#include "skin/filters.h"
#include "skin/final_composite.h"
#include "skin/local_means.h"
#include "skin/pipeline_frame.h"
#include "skin/skin_math.h"
#include "skin/stage_clock.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace kvskin {
namespace {

// Scratch slots the wrappers keep their frames in (the full pipeline never touches them).
constexpr int kReducedIn = 16;
constexpr int kReducedOut = 17;
// The four slots must differ: a cropped run can go on into the reduced run, which takes its two
// slots while both crop frames are still in use.
constexpr int kCropIn = 26;
constexpr int kCropOut = 27;

// Widens each side before multiplying, so a large frame does not overflow `int`.
std::size_t PixelCount(int W, int H) { return static_cast<std::size_t>(W) * static_cast<std::size_t>(H); }

// One axis of a bilinear sample: the two source indices (clamped to the reduced frame) and the
// weight of the second.
struct AxisTap {
  int lo;
  int hi;
  float t;
};

// Maps pixel centres, not corners. With f = 2, x = 1 gives u = 0.25, so indices 0 and 1 with
// weight 0.25. x = 0 gives u = -0.25, so indices -1 and 0, both clamped to 0: the edge pixel
// repeats and the weight no longer matters.
AxisTap Tap(int x, int f, int n) noexcept {
  const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(f) - 0.5f;
  const float fu = std::floor(u);
  const int x0 = static_cast<int>(fu);
  return AxisTap{std::clamp(x0, 0, n - 1), std::clamp(x0 + 1, 0, n - 1), u - fu};
}

// Bilinear sampling of a reduced frame (sw × sh, factor f) at full-size pixels: the taps along each
// axis depend on that axis alone, so the column taps are worked out once per call (kept per thread
// between calls) and the row taps once per row.
const std::vector<AxisTap>& ColumnTaps(int W, int f, int sw) {
  // The next call on the same thread overwrites these taps. Take the reference once before a
  // parallel loop, as `ProcessScaled` does; a call inside the loop would fill a separate vector on
  // each worker.
  thread_local std::vector<AxisTap> taps;
  taps.resize(static_cast<std::size_t>(W));
  for (int x = 0; x < W; ++x) taps[static_cast<std::size_t>(x)] = Tap(x, f, sw);
  return taps;
}

// Channel c of the reduced frame at the column and row taps given.
inline float Sample(const float* frame, int sw, const AxisTap& col, const AxisTap& row, int c) noexcept {
  const float* r0 = frame + 4 * static_cast<std::size_t>(row.lo) * static_cast<std::size_t>(sw);
  const float* r1 = frame + 4 * static_cast<std::size_t>(row.hi) * static_cast<std::size_t>(sw);
  const float p00 = r0[4 * static_cast<std::size_t>(col.lo) + c];
  const float p10 = r0[4 * static_cast<std::size_t>(col.hi) + c];
  const float p01 = r1[4 * static_cast<std::size_t>(col.lo) + c];
  const float p11 = r1[4 * static_cast<std::size_t>(col.hi) + c];
  // Blends along the row first, then between the two rows. The weights sum to 1, so a flat area
  // keeps its value.
  return (p00 * (1 - col.t) + p10 * col.t) * (1 - row.t) + (p01 * (1 - col.t) + p11 * col.t) * row.t;
}

// The guided smoothing of the luma on which every later luma correction acts.
void SmoothLuma(PipelineFrame& f) {
  Guided(f.Y, f.base, f.A, f.B, f.C, f.T, f.W, f.H, f.guidedRadius, f.guidedE1 * f.guidedE1);
}

}  // namespace

// This and the two wrappers below lend planes A, B and T to the filter, so a stage should not
// expect its own values there to survive the call.
void SkinMean(PipelineFrame& f, float sigma, float* out) {
  SkinWeightedMean(MeanPlanes{f.A, f.B, f.T, f.W, f.H}, f.base, f.M, f.FF, sigma, out);
}

// `faceActive` goes along with FF because `ProcessFull` builds the face maps only when that flag
// is set.
void LightMean(PipelineFrame& f, const float* src, const float* extra, float sigma, float* out) {
  LightWeightedMean(MeanPlanes{f.A, f.B, f.T, f.W, f.H}, src, f.M, f.FF, f.faceActive, extra, sigma, out);
}

void LipMean(PipelineFrame& f, const float* Lp, const float* src, float sigma, float* out) {
  LipWeightedMean(MeanPlanes{f.A, f.B, f.T, f.W, f.H}, src, Lp, sigma, out);
}

// Averages blocks of f × f pixels, alpha included. Blocks at the right and bottom edges may be
// smaller and are divided by their real pixel count: with W = 5 and f = 2, the third column
// averages just x = 4, so edges do not darken.
void DownRGBA(const float* src, int W, int H, int f, float* dst, int sw, int sh) {
  if (W <= 0 || H <= 0 || f <= 0 || sw <= 0 || sh <= 0) return;
  korvel_parallel::ForRows(
      sh,
      [&](int i) {
        const int y0 = f * i;
        const int y1 = std::min(y0 + f, H);
        for (int j = 0; j < sw; ++j) {
          const int x0 = f * j;
          const int x1 = std::min(x0 + f, W);
          float sum[4] = {0, 0, 0, 0};
          for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
              const float* p = src + 4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + x);
              for (int c = 0; c < 4; ++c) sum[c] += p[c];
            }
          }
          const float count = static_cast<float>((y1 - y0) * (x1 - x0));
          float* q = dst + 4 * (static_cast<std::size_t>(i) * static_cast<std::size_t>(sw) + j);
          // A block lying wholly outside the source has nothing to average and becomes 0 instead
          // of dividing by zero.
          for (int c = 0; c < 4; ++c) q[c] = count > 0 ? sum[c] / count : 0.0f;
        }
      },
      8);
}

// Limits the work to the face rectangle when `FaceROI` finds one and otherwise runs the whole
// frame. `faces` is dereferenced after a true answer, so `FaceROI` must answer false for null.
// `in` and `out` may be the same buffer.
void Process(const float* in, float* out, int W, int H, const Settings& settings, Scratch& scratch,
             const FaceData* faces) {
  if (W <= 0 || H <= 0) return;
  int x0 = 0;
  int y0 = 0;
  int x1 = 0;
  int y1 = 0;
  if (!FaceROI(settings, faces, W, H, x0, y0, x1, y1)) {
    ProcessScaled(in, out, W, H, settings, scratch, faces);
    return;
  }
  StageTimer clock;
  const int rw = x1 - x0;
  const int rh = y1 - y0;
  float* cropIn = scratch.grow(kCropIn, PixelCount(rw, rh) * 4);
  // Relies on pointers from earlier `grow` calls staying valid while other slots grow, here and
  // again in the reduced run.
  float* cropOut = scratch.grow(kCropOut, PixelCount(rw, rh) * 4);
  const std::size_t rowBytes = static_cast<std::size_t>(rw) * 4 * sizeof(float);
  korvel_parallel::ForRows(
      rh,
      [&](int y) {
        std::memcpy(cropIn + 4 * static_cast<std::size_t>(y) * rw,
                    in + 4 * (static_cast<std::size_t>(y + y0) * static_cast<std::size_t>(W) + x0), rowBytes);
      },
      8);
  clock.Mark("crop copy");
  ProcessCrop(cropIn, cropOut, x0, y0, rw, rh, settings, scratch, *faces);
  // The stages time themselves, so the clock restarts to keep their time out of "crop paste".
  clock.Restart();
  // One pass over the frame: rows and row parts outside the rectangle come from `in` (nothing to do
  // when working in place), the rectangle from the processed crop.
  const std::size_t rowFloats = static_cast<std::size_t>(W) * 4;
  korvel_parallel::ForRows(
      H,
      [&](int y) {
        float* row = out + rowFloats * static_cast<std::size_t>(y);
        const float* source = in + rowFloats * static_cast<std::size_t>(y);
        if (y < y0 || y >= y1) {
          if (out != in) std::memcpy(row, source, rowFloats * sizeof(float));
          return;
        }
        // Skipped in place, where the pixels are already right and `memcpy` onto itself would be
        // undefined. For W = 100 and a rectangle from 20 to 60, 20 pixels are copied on the left
        // and 40 on the right; x1 is exclusive.
        if (out != in) {
          std::memcpy(row, source, 4 * static_cast<std::size_t>(x0) * sizeof(float));
          std::memcpy(row + 4 * static_cast<std::size_t>(x1), source + 4 * static_cast<std::size_t>(x1),
                      4 * static_cast<std::size_t>(W - x1) * sizeof(float));
        }
        std::memcpy(row + 4 * static_cast<std::size_t>(x0), cropOut + 4 * static_cast<std::size_t>(y - y0) * rw,
                    rowBytes);
      },
      8);
  clock.Mark("crop paste");
}

// Faces move by minus the corner into crop coordinates while the origin moves by plus the corner.
// The origin goes into `GrainNoise` with the pixel position, so the noise is told where the crop
// lies in the frame.
void ProcessCrop(const float* cropIn, float* cropOut, int x0, int y0, int rw, int rh, const Settings& settings,
                 Scratch& scratch, const FaceData& faces) {
  const FaceData moved = MovedFaces(faces, static_cast<float>(-x0), static_cast<float>(-y0));
  Settings cropSettings = settings;
  cropSettings.originX += x0;
  cropSettings.originY += y0;
  ProcessScaled(cropIn, cropOut, rw, rh, cropSettings, scratch, &moved);
}

void ProcessScaled(const float* in, float* out, int W, int H, const Settings& settings, Scratch& scratch,
                   const FaceData* faces) {
  if (W <= 0 || H <= 0) return;
  const float s = WorkScale(settings, faces);
  // The work scale picks the reduction: s = 1.7 gives e = 1 and runs at full size, s = 2 gives a
  // factor of 2, and s = 9 gives e = 10, held to 4. Reduction begins at s = 1.8.
  const int e = static_cast<int>(std::floor(s / 0.9f));
  const int f = std::min(std::max(e, 1), 4);
  if (e <= 1) {
    ProcessFull(in, out, W, H, settings, scratch, faces);
    return;
  }
  // Rounded up so the last partial block gets its own pixel: W = 1921 with f = 4 gives 481.
  const int sw = (W + f - 1) / f;
  const int sh = (H + f - 1) / f;
  float* small = scratch.grow(kReducedIn, PixelCount(sw, sh) * 4);
  float* smallOut = scratch.grow(kReducedOut, PixelCount(sw, sh) * 4);
  StageTimer clock;
  DownRGBA(in, W, H, f, small, sw, sh);
  clock.Mark("reduction");
  FaceData reducedFaces;
  const FaceData* reduced = nullptr;
  if (faces != nullptr && !faces->empty()) {
    reducedFaces = ScaledFaces(*faces, 1.0f / static_cast<float>(f));
    reduced = &reducedFaces;
  }
  Settings low = settings;
  // Scale and faces shrink with the frame, so the retouch covers the same part of the picture.
  // Grain is off here because upsampling would blur it into blotches; it is added at full size
  // below.
  low.scale = settings.scale / static_cast<float>(f);
  low.grain = 0;
  ProcessFull(small, smallOut, sw, sh, low, scratch, reduced);
  clock.Restart();

  const std::vector<AxisTap>& columns = ColumnTaps(W, f, sw);
  // A view is a picture of its own, not a change to the input, so it is upsampled directly and the
  // difference and grain steps are skipped.
  if (settings.view != 0) {
    korvel_parallel::ForRows(
        H,
        [&](int y) {
          const AxisTap row = Tap(y, f, sh);
          for (int x = 0; x < W; ++x) {
            const AxisTap& col = columns[static_cast<std::size_t>(x)];
            float* o = out + 4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + x);
            const float a = in[4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + x) + 3];
            o[0] = Sample(smallOut, sw, col, row, 0);
            o[1] = Sample(smallOut, sw, col, row, 1);
            o[2] = Sample(smallOut, sw, col, row, 2);
            o[3] = a;
          }
        },
        8);
    return;
  }
  // Only the change the retouch made is upsampled; the input keeps its own full-resolution detail.
  korvel_parallel::ForRows(
      sh,
      [&](int i) {
        for (int j = 0; j < sw; ++j) {
          const std::size_t k = 4 * (static_cast<std::size_t>(i) * static_cast<std::size_t>(sw) + j);
          // The difference overwrites `smallOut` and leaves `small` intact, because the mask run
          // for the grain reads `small` again.
          for (int c = 0; c < 3; ++c) smallOut[k + c] -= small[k + c];
        }
      },
      8);
  korvel_parallel::ForRows(
      H,
      [&](int y) {
        const AxisTap row = Tap(y, f, sh);
        for (int x = 0; x < W; ++x) {
          const AxisTap& col = columns[static_cast<std::size_t>(x)];
          const std::size_t k = 4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + x);
          const float a = in[k + 3];
          for (int c = 0; c < 3; ++c) {
            const float before = in[k + c];
            // A negative change can exceed the pixel: 0.05 with a change of -0.08 would fall below
            // zero and is held at 0 before `WithinAlpha` sees it.
            out[k + c] = WithinAlpha(std::max(before + Sample(smallOut, sw, col, row, c), 0.0f), before, a);
          }
          out[k + 3] = a;
        }
      },
      8);

  clock.Mark("upsampling");
  // Grain follows the smoothing that texture has not given back: smoothing 0.8 with texture 0.25
  // gives 0.6. At zero smoothing or full texture the extra mask run is skipped too.
  const float g0 = clamp01(settings.smoothing) * (1.0f - clamp01(settings.texture));
  if (settings.grain > 0 && g0 > 0) {
    // The skin mask of the reduced frame (view 1 writes it into channel 0).
    Settings maskOnly = low;
    maskOnly.view = 1;
    // Overwrites the difference in `smallOut`, so it must come after the upsampling loop. With
    // view 1 the run ends right after the skin mask, which spares the later stages.
    ProcessFull(small, smallOut, sw, sh, maskOnly, scratch, reduced);
    clock.Restart();
    // For s = 2, k is 1.2 × 3.5449078, about 4.25; with g0 = 0.6 and grain 1, amp is about 0.204.
    // Grain above 1 counts as 1.
    const float k = 0.6f * s >= 0.3f ? 0.6f * s * 3.5449078f : 1.0f;
    const float amp = g0 * k * std::min(settings.grain, 1.0f) * 0.08f;
    korvel_parallel::ForRows(
        H,
        [&](int y) {
          const AxisTap row = Tap(y, f, sh);
          for (int x = 0; x < W; ++x) {
            const float m = Sample(smallOut, sw, columns[static_cast<std::size_t>(x)], row, 0);
            // One noise value serves all three channels, so the grain changes brightness rather
            // than adding coloured specks, and it fades out with the skin mask.
            const float g = m * amp * 0.25f * GrainNoise(x, y, settings.originX, settings.originY, settings.frameIndex);
            float* o = out + 4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(W) + x);
            for (int c = 0; c < 3; ++c) o[c] = WithinAlpha(std::max(o[c] + g, 0.0f), o[c], o[3]);
          }
        },
        8);
    clock.Mark("full-size grain");
  }
}

// Runs the stages one after another on one `PipelineFrame`, whose planes they share, so their
// order is part of the result. Views 1 to 3 leave early, as soon as the masks they show exist.
void ProcessFull(const float* in, float* out, int W, int H, const Settings& settings, Scratch& scratch,
                 const FaceData* faces) {
  if (W < 1 || H < 1) return;
  PipelineFrame f;
  f.in = in;
  f.out = out;
  f.W = W;
  f.H = H;
  f.N = PixelCount(W, H);
  f.settings = &settings;
  f.scratch = &scratch;
  // Sizes the planes before any pointer is taken, since growing them afterwards could leave the
  // pointers dangling.
  scratch.ensure(f.N);
  f.M = scratch.data(0);
  f.Y = scratch.data(1);
  f.Cb = scratch.data(2);
  f.Cr = scratch.data(3);
  f.P = scratch.data(4);
  f.base = scratch.data(5);
  f.A = scratch.data(6);
  f.B = scratch.data(7);
  f.C = scratch.data(8);
  f.T = scratch.data(9);
  f.FR = scratch.data(10);
  f.FF = scratch.data(11);
  f.faceActive = faces != nullptr && !faces->empty() && settings.faceDetect != 0;
  // Null whenever face handling is off, whether through missing faces, an empty set or the
  // setting, so the pointer and `faceActive` agree.
  f.faces = f.faceActive ? faces : nullptr;
  f.unit = WorkScale(settings, faces);
  // A radius setting below 1 counts as 1, and the result is at least one pixel: unit 1.5 with
  // radius 4 gives 6.
  f.guidedRadius = std::max(1, static_cast<int>(std::lround(f.unit * std::max(settings.radius, 1.0f))));
  // Runs from 0.01 without smoothing to 0.07 at full smoothing. It stays above zero, so the square
  // passed to `Guided` does too.
  f.guidedE1 = 0.06f * clamp01(settings.smoothing) + 0.01f;

  StageTimer clock;
  SplitColour(in, f.Y, f.Cb, f.Cr, W, H);
  clock.Mark("colour split");
  // Borrows T, which is free at this point; the guided smoothing uses it again later.
  if (f.faceActive) BuildFaceMaps(*f.faces, f.FR, f.FF, f.T, W, H);
  clock.Mark("face maps");
  SkinMask(f);
  clock.Mark("skin mask");
  if (settings.view == 1) {
    WriteView(f, 1);
    return;
  }
  ProtectionAndZones(f);
  clock.Mark("protection and zones");
  if (settings.view == 2 || settings.view == 3) {
    WriteView(f, settings.view);
    return;
  }
  SmoothLuma(f);
  clock.Mark("guided smoothing");
  FlattenZones(f);
  clock.Mark("zone flattening");
  LumaReference(f);
  clock.Mark("luma reference");
  SoftenLines(f);
  clock.Mark("lines");
  RemoveSpots(f);
  clock.Mark("spots");
  RestoreTexture(f);
  clock.Mark("texture restore");
  FoldLines(f);
  clock.Mark("fold lines");
  EvenTone(f);
  clock.Mark("tone evening");
  Lighting(f);
  clock.Mark("lighting");
  Composite(f);
  clock.Mark("composite");
  RetouchLips(f);
  clock.Mark("lips");
  AddGrain(f);
  clock.Mark("grain");
  CopyAlpha(f);
  clock.Mark("alpha copy");
}

}  // namespace kvskin
