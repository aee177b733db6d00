#pragma once

// The skin kernels: the 43 steps of the GPU skin pipeline as one source text (skin_kernels.inc).
// `KernelProgramText` gives the GLSL compute program of each kernel; the same text compiles here
// as plain inline C++ functions in kvskin::gk (the CPU form), which the tests run against the GPU
// form. Every kernel reads its planes from one float heap through the parameter block `SKP`.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvskin::gk {

// The parameter block of every skin kernel: 144 bytes, the std140 layout of
// { ivec4 W, H, N, n; ivec4 o[4]; vec4 f[3]; ivec4 i[1]; }.
struct SKP {
  std::int32_t W = 0;
  std::int32_t H = 0;
  std::int32_t N = 0;       // W·H; per-pixel kernels ignore threads at or past it
  std::int32_t n = 0;       // threads of this run
  std::int32_t o[16] = {};  // plane offsets in floats from the heap start; -1 = no plane
  float f[12] = {};
  std::int32_t i[4] = {};
};
static_assert(sizeof(SKP) == 144);

// The kernel table, in pipeline order.
enum Kernel : int {
  k_boxrow_id,
  k_boxcol_id,
  k_copy_id,
  k_set_id,
  k_mul_id,
  k_sub_id,
  k_absdiff_id,
  k_sq_id,
  k_div_id,
  k_yuv_id,
  k_mask_id,
  k_prot1_id,
  k_prot2_id,
  k_prot3_id,
  k_zg_id,
  k_tearz_id,
  k_gab_id,
  k_gout_id,
  k_wsk_id,
  k_ds_id,
  k_dz_id,
  k_lines_id,
  k_tex_id,
  k_linedet_id,
  k_5b_id,
  k_even_id,
  k_wavgw_id,
  k_addpos_id,
  k_addc_id,
  k_cprep_id,
  k_shine_id,
  k_shinec_id,
  k_fill_id,
  k_comp_id,
  k_lw_id,
  k_lipl_id,
  k_lipl2_id,
  k_lipc1_id,
  k_lipc2_id,
  k_lipout_id,
  k_outyuv_id,
  k_transpose_id,
  k_rowbox_id,
  kKernelCount
};

// Kernel names in table order ("k_boxrow" … "k_rowbox").
[[nodiscard]] const std::array<std::string_view, kKernelCount>& KernelNames();

// Threads per work group of every skin kernel (`k_rowbox`: one group per row).
inline constexpr int kGroupSize = 256;
// Longest row `k_rowbox` holds in group memory.
inline constexpr int kRowBoxMax = 3840;

// The GLSL 4.50 compute program of kernel k: planes o0..o15 at storage bindings 0..15 (each bound
// as its own range starting at its offset), SKP at uniform binding 0.
[[nodiscard]] std::string KernelProgramText(int k);

// ---- The CPU form ------------------------------------------------------------------------------

using uint = std::uint32_t;
inline float min(float a, float b) { return b < a ? b : a; }
inline float max(float a, float b) { return a < b ? b : a; }
inline int min(int a, int b) { return b < a ? b : a; }
inline int max(int a, int b) { return a < b ? b : a; }
inline float clamp(float x, float lo, float hi) { return min(max(x, lo), hi); }
inline int clamp(int x, int lo, int hi) { return min(max(x, lo), hi); }
inline float abs(float x) { return std::fabs(x); }
inline float sqrt(float x) { return std::sqrt(x); }
inline float exp(float x) { return std::exp(x); }

// One extended-box pass over a line held in memory, with the running sum in single precision.
inline void BoxLine(const float* src, float* dst, int n, int r, float a, float norm) {
  float sum = 0.0f;
  for (int k = -r; k <= r; ++k) sum += src[clamp(k, 0, n - 1)];
  for (int x = 0; x < n; ++x) {
    const float lo = src[clamp(x - r - 1, 0, n - 1)];
    const float hi = src[clamp(x + r + 1, 0, n - 1)];
    dst[x] = (sum + a * (lo + hi)) * norm;
    sum += hi - src[clamp(x - r, 0, n - 1)];
  }
}

#define SK_FN inline
#define SK_CTX float *Hp, const SKP &p,
#define SK_ARGS Hp, p,
#define PL(k) (Hp + p.o[k])
#define SK_W p.W
#define SK_H p.H
#define SK_N p.N
#define SK_O(k) p.o[k]
#define SK_F(k) p.f[k]
#define SK_I(k) p.i[k]
#define SK_GUARD          \
  if (gid >= p.N) return; \
  const int i = gid;
#define SK_SHARED(...) __VA_ARGS__
#define SK_KERNEL(name, ...) inline void name([[maybe_unused]] float* Hp, const SKP& p, int gid) __VA_ARGS__
#define SK_CPU_ONLY(name, ...) inline void name(float* Hp, const SKP& p, int gid) __VA_ARGS__
#define SK_GPU_ONLY(name, ...)
#include "skin/skin_kernels.inc"
#undef SK_FN
#undef SK_CTX
#undef SK_ARGS
#undef PL
#undef SK_W
#undef SK_H
#undef SK_N
#undef SK_O
#undef SK_F
#undef SK_I
#undef SK_GUARD
#undef SK_SHARED
#undef SK_KERNEL
#undef SK_CPU_ONLY
#undef SK_GPU_ONLY

// Runs kernel k in its CPU form for threads 0 .. threads−1 (rows for `k_rowbox`), one after another.
void RunCpu(int k, float* heap, const SKP& p, int threads);

}  // namespace kvskin::gk
