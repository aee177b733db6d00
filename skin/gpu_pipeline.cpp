// The GPU skin pipeline: heap layout, the filter building blocks made of kernel runs, and the
// stages in the CPU pipeline's order.
#include "skin/gpu_pipeline.h"

#include "skin/face_maps.h"
#include "skin/filters.h"
#include "skin/skin_math.h"
#include "skin/skin_reference.h"
#include "skin/zone_maps.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <optional>

namespace kvskin::gpu {
namespace {

using gk::SKP;

std::atomic<bool> gFailSamples{false};

void MaybeFailSamples() {
  // The exchange clears the flag as it reads it, so one request makes exactly one sample list
  // fail.
  if (gFailSamples.exchange(false)) throw std::bad_alloc();
}

constexpr std::int64_t kNone = -1;

// Plane offsets in floats (kNone: not placed).
struct Layout {
  std::int64_t in = kNone, out = kNone, Y = kNone, Cb = kNone, Cr = kNone, M = kNone, P = kNone, base = kNone,
               A = kNone, B = kNone, C = kNone, T1 = kNone, T2 = kNone, FR = kNone, FF = kNone, Z = kNone, Zs = kNone,
               TR = kNone, L3 = kNone, L0 = kNone, L1 = kNone, Lm = kNone, UC = kNone, K2 = kNone, SW = kNone,
               Lp = kNone;
  std::int64_t total = 0;

  // total starts at 0 and grows by whole multiples of kPlaneAlign, so each plane begins on an
  // aligned offset.
  void place(std::int64_t& plane, std::int64_t floats) {
    plane = total;
    total += (floats + static_cast<std::int64_t>(kPlaneAlign) - 1) / static_cast<std::int64_t>(kPlaneAlign) *
             static_cast<std::int64_t>(kPlaneAlign);
  }
};

// Records kernel runs over the working frame.
class Runs {
 public:
  // Only a reference to the layout is kept, so the Layout must outlive this object and have its
  // planes placed before the first run.
  Runs(Backend& backend, int W, int H, const Layout& layout) : b_(backend), W_(W), H_(H), N_(W * H), L_(layout) {}

  // kernel(planes…; f…; i…) over `threads` threads (N when 0), on a frame of w × h (the working
  // size unless given).
  void run(int kernel, std::initializer_list<std::int64_t> planes, std::initializer_list<float> f = {},
           std::initializer_list<int> ints = {}, int threads = 0, int w = 0, int h = 0) {
    SKP p;
    p.W = w > 0 ? w : W_;
    p.H = h > 0 ? h : H_;
    p.N = N_;
    p.n = threads > 0 ? threads : N_;
    int k = 0;
    // Unused plane slots hold -1, the same value as kNone, so passing kNone for an optional plane
    // looks to a kernel like leaving it out. A list may name at most 16 planes.
    for (int o = 0; o < 16; ++o) p.o[o] = -1;
    // The narrowing to 32 bits loses nothing because ProcessFullGPU refuses layouts of 2^31 floats
    // or more.
    for (std::int64_t plane : planes) p.o[k++] = static_cast<std::int32_t>(plane);
    k = 0;
    for (float v : f) p.f[k++] = v;
    k = 0;
    for (int v : ints) p.i[k++] = v;
    b_.Run(kernel, p, p.n);
  }

  // Box passes of radius r (end taps a, normaliser norm) over both axes, src -> dst.
  void Box(std::int64_t src, std::int64_t dst, int r, float a, float norm, int passes) {
    // The row kernel serves both axes: blur the rows, transpose, blur the former columns as rows
    // with width and height swapped, and transpose back. Both sides must fit kRowBoxMax because
    // each one becomes the row length once. T1 and T2 are overwritten, so neither may be src or
    // dst.
    if (RowBoxes() && W_ <= gk::kRowBoxMax && H_ <= gk::kRowBoxMax) {
      run(gk::k_rowbox_id, {src, L_.T1}, {a, norm}, {r, passes}, H_);
      run(gk::k_transpose_id, {L_.T1, L_.T2});
      run(gk::k_rowbox_id, {L_.T2, L_.T1}, {a, norm}, {r, passes}, W_, H_, W_);
      run(gk::k_transpose_id, {L_.T1, dst}, {}, {}, 0, H_, W_);
    } else {
      run(gk::k_boxrow_id, {src, L_.T1, L_.T2, dst}, {a, norm}, {r, passes}, H_);
      run(gk::k_boxcol_id, {src, L_.T1, L_.T2, dst}, {a, norm}, {r, passes}, W_);
    }
  }

  void Gauss(std::int64_t src, std::int64_t dst, float sigma) {
    const GaussPasses g = GaussParams(sigma);
    // A sigma too small to blur must still deliver the plane, hence the copy unless the work is in
    // place. Otherwise three box passes approximate the Gaussian.
    if (g.identity) {
      if (src != dst) run(gk::k_copy_id, {src, dst});
      return;
    }
    Box(src, dst, g.pass.r, g.pass.a, g.pass.norm, 3);
  }

  void BoxMean(std::int64_t src, std::int64_t dst, int r) {
    // A plain mean has no fractional end taps: r = 2 averages five pixels, each weighted 1/5.
    Box(src, dst, r, 0.0f, 1.0f / static_cast<float>(2 * r + 1), 1);
  }

  // The guided filter of I by itself: m1 = mean of I, m3 = a, m2 = b.
  void Guided(std::int64_t I, std::int64_t out, std::int64_t m1, std::int64_t m2, std::int64_t m3, int r, float eps) {
    if (r >= 1) {
      BoxMean(I, m1, r);
    } else if (I != m1) {
      run(gk::k_copy_id, {I, m1});
    }
    run(gk::k_sq_id, {I, m2});
    if (r >= 1) BoxMean(m2, m2, r);
    run(gk::k_gab_id, {m1, m2, m3}, {eps});
    if (r >= 1) {
      BoxMean(m3, m3, r);
      BoxMean(m2, m2, r);
    }
    run(gk::k_gout_id, {I, m2, m3, out});
  }

  void SkinWeightedMean(float sigma, std::int64_t out) {
    // Overwrites A and B, which are blurred separately before the division. The face plane FF is
    // passed unconditionally, so this may be called only when a face is active.
    run(gk::k_wsk_id, {L_.M, L_.FF, L_.base, L_.A, L_.B});
    Gauss(L_.A, L_.A, sigma);
    Gauss(L_.B, L_.B, sigma);
    run(gk::k_div_id, {L_.A, L_.B, L_.base, out}, {0.001f});
  }

  void LightWeightedMean(std::int64_t src, std::int64_t extra, float sigma, std::int64_t out, bool faceActive) {
    // Both FF and extra are optional weights. A and B are overwritten, so a result that must
    // survive the next call has to go to another plane, such as C or L3.
    run(gk::k_wavgw_id, {L_.M, faceActive ? L_.FF : kNone, extra, src, L_.A, L_.B});
    Gauss(L_.A, L_.A, sigma);
    Gauss(L_.B, L_.B, sigma);
    run(gk::k_div_id, {L_.A, L_.B, src, out}, {0.0001f});
  }

  void LipWeightedMean(std::int64_t src, float sigma, std::int64_t out) {
    run(gk::k_lw_id, {L_.Lp, src, L_.A, L_.B});
    Gauss(L_.A, L_.A, sigma);
    Gauss(L_.B, L_.B, sigma);
    run(gk::k_div_id, {L_.A, L_.B, src, out}, {0.0001f});
  }

 private:
  Backend& b_;
  int W_;
  int H_;
  int N_;
  const Layout& L_;
};

}  // namespace

namespace testing {
void FailNextSampleList() { gFailSamples = true; }
}  // namespace testing

bool ProcessFullGPU(Backend& backend, int W, int H, const Settings& s, Scratch& scratch, const FaceData* faces) {
  // An empty frame counts as done, and it returns before the backend is touched, so the statistics
  // are not set.
  if (W < 1 || H < 1) return true;
  if (s.view != 0) {
    SetErr("診斷畫面不走 GPU 管線");
    return false;
  }
  if (!backend.HasExt()) {
    SetErr("GPU 管線沒有畫面可讀");
    return false;
  }
  const std::int64_t N64 = static_cast<std::int64_t>(W) * H;
  // Tested in 64 bits before the narrowing to int below, so a huge W × H cannot overflow.
  if (N64 >= kMaxWorkingPixels) {
    SetErr(fmt::format("工作畫面 {}×{} 太大，GPU 管線最多 8,388,607 像素", W, H));
    return false;
  }
  const int N = static_cast<int>(N64);
  // The face-dependent flags below all include this one, which is why the later uses of *faces
  // need no null test of their own.
  const bool faceActive = faces != nullptr && !faces->empty() && s.faceDetect != 0;
  // The settings and faces are the reduced ones, so u and every blur radius made from it are in
  // working pixels.
  const float u = WorkScale(s, faces);
  const float mix = clamp01(s.mix);
  const bool zonesActive = faceActive && (s.forehead > 0 || s.underEye > 0 || s.folds > 0 || s.tear > 0);
  const bool dc = faceActive && s.darkCircles > 0;
  const bool fl = faceActive && s.faceLight > 0;
  const bool mc = faceActive && s.mouthCorner > 0;
  const bool sh = s.shine > 0;
  const bool lipAct = faceActive && (s.lipLines > 0 || s.lipColor > 0);

  Layout L;
  for (std::int64_t* plane : {&L.in, &L.out}) L.place(*plane, 4 * N64);
  for (std::int64_t* plane : {&L.Y, &L.Cb, &L.Cr, &L.M, &L.P, &L.base, &L.A, &L.B, &L.C, &L.T1, &L.T2}) {
    L.place(*plane, N64);
  }
  if (faceActive) {
    L.place(L.FR, N64);
    L.place(L.FF, N64);
  }
  if (zonesActive) {
    L.place(L.Z, N64);
    L.place(L.Zs, N64);
    if (s.tear > 0) L.place(L.TR, N64);
  }
  // L3 holds the wide surround mean. The lighting steps run one after another, so they share the
  // one plane.
  if (dc || fl || mc || sh) L.place(L.L3, N64);
  if (dc) {
    L.place(L.L0, N64);
    L.place(L.L1, N64);
  }
  if (fl) L.place(L.Lm, N64);
  if (mc) {
    L.place(L.UC, N64);
    L.place(L.K2, N64);
  }
  if (sh) L.place(L.SW, N64);
  if (lipAct) L.place(L.Lp, N64);
  if (L.total >= (std::int64_t{1} << 31)) {
    SetErr(fmt::format("GPU 平面表需要 {} 個浮點數，超過 2^31", L.total));
    return false;
  }
  float* heap = backend.Heap(static_cast<std::size_t>(L.total));
  if (heap == nullptr) return false;
  if (!backend.ExtLoad(0, static_cast<std::size_t>(L.in))) {
    // Keeps a more precise message when one is already set.
    if (LastError().empty()) SetErr("GPU 讀入畫面失敗");
    return false;
  }

  // Maps drawn on the processor, straight into the heap.
  const auto plane = [&](std::int64_t offset) { return heap + offset; };
  float* T = scratch.grow(9, static_cast<std::size_t>(N));
  if (faceActive) BuildFaceMaps(*faces, plane(L.FR), plane(L.FF), T, W, H);
  if (zonesActive) {
    BuildRetouchZones(*faces, clamp01(s.forehead), clamp01(s.underEye), clamp01(s.folds), plane(L.Z), plane(L.Zs), T, W,
                      H);
    if (s.tear > 0) BuildTearZones(*faces, std::min(s.tear, 1.0f), plane(L.TR), T, W, H);
  }
  if (dc || fl) {
    // BuildLightMaps is given a buffer for each map; the maps of an inactive effect go to scratch
    // memory because their heap planes were not placed.
    float* spare0 = scratch.grow(22, static_cast<std::size_t>(N));
    float* spare1 = scratch.grow(23, static_cast<std::size_t>(N));
    float* spare2 = scratch.grow(24, static_cast<std::size_t>(N));
    BuildLightMaps(*faces, s.darkCircles > 0, s.faceLight > 0, s.lightDir, dc ? plane(L.L0) : spare0,
                   dc ? plane(L.L1) : spare1, fl ? plane(L.Lm) : spare2, T, W, H);
  }
  if (mc) BuildLipMaps(*faces, nullptr, plane(L.UC), nullptr, T, W, H);
  if (lipAct) BuildLipMaps(*faces, plane(L.Lp), nullptr, scratch.grow(25, static_cast<std::size_t>(N)), T, W, H);

  Runs r(backend, W, H, L);
  // Colour split and skin mask.
  r.run(gk::k_yuv_id, {L.in, L.Y, L.Cb, L.Cr});
  // Mode 2 treats the whole frame as skin and skips the feathering. In mode 0 without an active
  // face, ref keeps its default values.
  if (s.maskMode == 2) {
    r.run(gk::k_set_id, {L.M}, {1.0f});
  } else {
    SkinReference ref;
    if (s.maskMode == 1) {
      ref = PickedReference(s);
    } else if (s.maskMode == 0 && faceActive) {
      // FaceReference reads planes that the colour split writes, so the recorded kernels must
      // finish first.
      if (!backend.Sync()) return false;
      MaybeFailSamples();
      ref = FaceReference(plane(L.in), plane(L.Y), plane(L.Cb), plane(L.Cr), plane(L.FR), plane(L.FF), W, H);
    }
    r.run(gk::k_mask_id, {L.in, L.Y, L.Cb, L.Cr, L.M}, {ref.refCb, ref.refCr, ref.width, s.range});
    r.Gauss(L.M, L.M, u * s.feather);
  }
  if (faceActive && s.faceOnly) r.run(gk::k_mul_id, {L.M, L.FR});

  // Protection map and zone weights.
  r.Gauss(L.Y, L.A, 1.5f * u);
  r.Gauss(L.Y, L.B, 5.0f * u);
  // The difference of a narrow and a wide blur keeps mid-sized detail; at u = 2 the sigmas are 3
  // and 10. The blur that follows spreads it into an area to protect.
  r.run(gk::k_absdiff_id, {L.A, L.B, L.P});
  r.Gauss(L.P, L.P, 5.0f * u);
  const float t = clamp01(s.edge) * 0.05f + 0.004f;
  const float pr = clamp01(s.protect);
  r.run(gk::k_prot1_id, {L.P}, {t, pr});
  if (faceActive) r.run(gk::k_prot2_id, {L.P, L.FR, L.FF}, {pr});
  if (zonesActive) {
    r.Gauss(L.FF, L.A, 4.0f * u);
    r.run(gk::k_zg_id, {L.A, L.Z, L.Zs});
    // Still needs the blurred FF in A, so A must not be reused between the zone steps.
    if (s.tear > 0) r.run(gk::k_tearz_id, {L.TR, L.A, L.Z, L.Zs});
    r.run(gk::k_prot3_id, {L.P, L.Z, L.FF}, {pr});
  }

  // Guided smoothing of the luma.
  const int radius = std::max(1, static_cast<int>(std::lround(u * std::max(s.radius, 1.0f))));
  const float e1 = 0.06f * clamp01(s.smoothing) + 0.01f;
  // The guided filter's eps is the square of a luma step: full smoothing gives e1 = 0.07 and eps =
  // 0.0049.
  r.Guided(L.Y, L.base, L.A, L.B, L.C, radius, e1 * e1);

  // Zone flattening.
  if (zonesActive) {
    // The narrower mean goes to C because the next call overwrites A and B. Both are taken from
    // base before k_ds changes it.
    r.SkinWeightedMean(8.0f * u, L.C);
    r.SkinWeightedMean(20.0f * u, L.A);
    r.run(gk::k_ds_id, {L.base, L.A, L.C, L.Zs});
    r.SkinWeightedMean(7.0f * u, L.A);
    r.run(gk::k_dz_id, {L.base, L.A, L.Z});
  }
  // Luma reference, lines, spots.
  r.Gauss(L.Y, L.C, 6.0f * u);
  // C now holds the blurred original luma and must stay untouched until the fold lines are done;
  // lines, spots and texture all read it.
  if (s.lines > 0) {
    r.Gauss(L.base, L.A, 1.5f * u);
    r.Gauss(L.base, L.B, 12.0f * u);
    r.run(gk::k_lines_id, {L.A, L.B, L.C, L.in, L.P, L.base}, {clamp01(s.lines), 0.07f, 0.1f, 0.85f});
  }
  if (s.spots > 0) {
    // Blurs base afresh, so spots are measured on the luma the line step has already changed.
    r.Gauss(L.base, L.A, 0.7f * u);
    r.Gauss(L.base, L.B, 6.0f * u);
    r.run(gk::k_lines_id, {L.A, L.B, L.C, L.in, L.P, L.base}, {clamp01(s.spots), 0.045f, 0.05f, 1.0f});
  }
  // Texture restore and fold lines.
  r.Gauss(L.Y, L.A, u);
  r.Gauss(L.base, L.B, u);
  r.run(gk::k_tex_id, {L.Y, L.A, L.B, L.C, L.in, L.P, zonesActive ? L.Z : kNone, L.base}, {clamp01(s.texture)});
  if (zonesActive) {
    r.Gauss(L.base, L.A, 0.8f * u);
    r.Gauss(L.base, L.B, 5.0f * u);
    r.run(gk::k_sub_id, {L.A, L.B});
    // The integer is a pixel distance of about 4·u and at least 2: u = 2 gives 8, u = 0.3 gives 2.
    r.run(gk::k_linedet_id, {L.A, L.Z, L.B, L.Zs}, {}, {std::max(2, static_cast<int>(std::lround(4.0f * u)))});
    r.run(gk::k_5b_id, {L.A, L.B, L.Zs, L.Z, L.C, L.in, L.base});
  }
  // Skin-tone evening (the luma plane serves as scratch from here on).
  if (s.even > 0) {
    const float ev = std::min(s.even, 1.0f);
    // Half of e1, squared, so chroma is filtered with a quarter of the luma's eps: 0.001225 at
    // full smoothing.
    const float eps = (0.5f * e1) * (0.5f * e1);
    for (std::int64_t c : {L.Cb, L.Cr}) {
      r.Guided(c, L.A, L.B, L.C, L.Y, radius, eps);
      r.run(gk::k_even_id, {c, L.A, L.P}, {ev});
    }
  }
  // Lighting.
  std::int64_t gain = kNone;
  if (dc) {
    const float a = clamp01(s.darkCircles);
    // The counterpart of the CPU's LiftZone: C gets the zone's own mean and L3 that of its
    // surround, weighted by L1. Both must be ready before base is edited, and each chroma plane
    // then repeats the pair for itself.
    r.LightWeightedMean(L.base, kNone, 4.0f * u, L.C, faceActive);
    r.LightWeightedMean(L.base, L.L1, 18.0f * u, L.L3, faceActive);
    r.run(gk::k_addpos_id, {L.base, L.L0, L.L3, L.C}, {a, 0.003f});
    for (std::int64_t c : {L.Cb, L.Cr}) {
      r.LightWeightedMean(c, kNone, 4.0f * u, L.C, faceActive);
      r.LightWeightedMean(c, L.L1, 18.0f * u, L.L3, faceActive);
      r.run(gk::k_addc_id, {c, L.L0, L.L3, L.C}, {1.0f * a, 0.003f});
    }
  }
  if (mc) {
    const float a = clamp01(s.mouthCorner);
    // Derives the surround weight K2 from the corner map UC, so it must run before the wide means
    // that use K2. This step works on a base that already carries the dark-circle lift.
    r.run(gk::k_cprep_id, {L.UC, L.FF, L.K2});
    r.LightWeightedMean(L.base, kNone, 3.0f * u, L.C, faceActive);
    r.LightWeightedMean(L.base, L.K2, 10.0f * u, L.L3, faceActive);
    r.run(gk::k_addpos_id, {L.base, L.UC, L.L3, L.C}, {a, 0.003f});
    for (std::int64_t c : {L.Cb, L.Cr}) {
      r.LightWeightedMean(c, kNone, 3.0f * u, L.C, faceActive);
      r.LightWeightedMean(c, L.K2, 10.0f * u, L.L3, faceActive);
      r.run(gk::k_addc_id, {c, L.UC, L.L3, L.C}, {0.6f * a, 0.003f});
    }
  }
  if (sh) {
    r.Gauss(L.base, L.C, 2.0f * u);
    r.LightWeightedMean(L.base, kNone, 15.0f * u, L.L3, faceActive);
    // Leaves the shine weight in SW, which the chroma loop reads, so luma has to come first.
    r.run(gk::k_shine_id, {L.C, L.L3, L.base, L.SW}, {clamp01(s.shine)});
    for (std::int64_t c : {L.Cb, L.Cr}) {
      r.LightWeightedMean(c, kNone, 15.0f * u, L.L3, faceActive);
      r.run(gk::k_shinec_id, {c, L.SW, L.L3});
    }
  }
  if (fl) {
    // The level is taken on the processor from base after all earlier edits, so those kernels must
    // have finished.
    if (!backend.Sync()) return false;
    MaybeFailSamples();
    const std::optional<float> level = FaceLightLevel(plane(L.in), plane(L.base), plane(L.M), plane(L.Lm), W, H);
    // With fewer than 30 samples there is no level, gain stays kNone and the composite runs
    // without a fill light. Otherwise the level is the sample at rank size·9/10, index 27 of 30,
    // which keeps a few very bright pixels from setting it.
    if (level) {
      r.Gauss(L.base, L.C, 6.0f * u);
      r.run(gk::k_fill_id, {L.C, L.in, L.Lm}, {clamp01(s.faceLight), *level});
      // Lm changes its role from light map to gain plane, so nothing after this may read it as a
      // map.
      gain = L.Lm;
    }
  }
  // Composite.
  r.run(gk::k_comp_id, {L.in, L.M, L.base, L.Cb, L.Cr, gain, L.out}, {mix});
  // Lips.
  if (lipAct) {
    // Splits the composited picture again: Y has served as scratch, and Cb and Cr date from before
    // the composite.
    r.run(gk::k_outyuv_id, {L.out, L.Y, L.Cb, L.Cr});
    if (s.lipLines > 0) {
      const float ll = clamp01(s.lipLines);
      r.LipWeightedMean(L.Y, 1.2f * u, L.C);
      r.run(gk::k_lipl_id, {L.Y, L.C, L.Lp}, {ll});
      for (std::int64_t c : {L.Cb, L.Cr}) {
        r.LipWeightedMean(c, 1.2f * u, L.C);
        r.run(gk::k_lipl2_id, {c, L.C, L.Lp}, {0.6f * ll});
      }
    }
    if (s.lipColor > 0) {
      const float lc = clamp01(s.lipColor);
      // base is free once the composite has run, so it can hold the lip luma mean. These means see
      // the changes of the lip-line step.
      r.LipWeightedMean(L.Y, 6.0f * u, L.base);
      r.run(gk::k_lipc1_id, {L.Y, L.base, L.Lp}, {lc});
      const float sats[2] = {0.0f, 0.18f};
      int k = 0;
      // k advances with the plane, pairing Cb with 0 and Cr with 0.18; the order of the two lists
      // must match.
      for (std::int64_t c : {L.Cb, L.Cr}) {
        r.LipWeightedMean(c, 6.0f * u, L.C);
        r.run(gk::k_lipc2_id, {c, L.C, L.Lp}, {lc, sats[k++]});
      }
    }
    r.run(gk::k_lipout_id, {L.out, L.Y, L.Cb, L.Cr, L.Lp}, {mix});
  }
  // Back to the frame, then the closing statistics over every 17th pixel.
  if (!backend.ExtStore(static_cast<std::size_t>(L.in), static_cast<std::size_t>(L.out),
                        static_cast<std::size_t>(L.M))) {
    if (LastError().empty()) SetErr("GPU 寫回畫面失敗");
    return false;
  }
  // The statistics read the heap on the processor, so all kernels have to be finished.
  if (!backend.Sync()) return false;
  const float* in = plane(L.in);
  const float* out = plane(L.out);
  const float* M = plane(L.M);
  double change = 0;
  double level = 0;
  double mask = 0;
  std::int64_t k = 0;
  // Pixel 0 is always taken, so k is at least 1 and the divisions below are defined. A frame of
  // 100 pixels gives six samples: 0, 17, 34, 51, 68 and 85.
  for (std::int64_t i = 0; i < N64; i += 17, ++k) {
    for (int c = 0; c < 3; ++c) {
      change += std::abs(static_cast<double>(out[4 * i + c]) - in[4 * i + c]);
      level += in[4 * i + c];
    }
    mask += M[i];
  }
  // Divided by 3·k because three colour channels were added per sample; alpha is left out. The
  // mask has one value per pixel and is divided by k alone.
  backend.delta = change / (3.0 * static_cast<double>(k));
  backend.inMean = level / (3.0 * static_cast<double>(k));
  backend.maskMean = mask / static_cast<double>(k);
  backend.samples = static_cast<double>(k);
  return true;
}

}  // namespace kvskin::gpu
