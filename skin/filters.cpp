#include "skin/filters.h"

#include "skin/parallel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

// The per-sample arithmetic uses fused multiply-adds. Hot loops get further builds for processors
// with FMA, and with 512-bit vectors (chosen at load time), so those compile to one instruction
// instead of a library call and a block of 16 columns fits in two registers; every build computes
// the same values.
#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
#define KVSKIN_FMA_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#else
#define KVSKIN_FMA_CLONES
#endif

namespace kvskin {

namespace {

constexpr int kGrain = 8;
constexpr int kColumnBlock = 16;
// Column blocks per chunk of a parallel column pass at least: small enough that a frame a few
// hundred pixels wide still gives every worker a share.
constexpr int kBlockGrain = 2;

inline int clamp_index(int i, int n) noexcept { return i < 0 ? 0 : (i >= n ? n - 1 : i); }

// `BoxLine` over up to 16 neighbouring columns at once: each column gets exactly the line
// formula, but every step reads one contiguous run of `cols` floats per row. `Fixed` > 0 fixes the
// column count at compile time, so full blocks unroll and vectorise.
template <int Fixed>
[[gnu::always_inline]] inline void box_columns_body(const float* src, std::ptrdiff_t srcRow, float* dst,
                                                    std::ptrdiff_t dstRow, int n, int columns, int r, float a,
                                                    float norm) noexcept {
  const int cols = Fixed > 0 ? Fixed : columns;
  double sum[kColumnBlock];
  for (int c = 0; c < cols; ++c) sum[c] = 0;
  for (int k = -r; k <= r; ++k) {
    const float* row = src + clamp_index(k, n) * srcRow;
    for (int c = 0; c < cols; ++c) sum[c] += static_cast<double>(row[c]);
  }
  const double da = a, dn = norm;
  for (int x = 0; x < n; ++x) {
    const float* lo = src + clamp_index(x - r - 1, n) * srcRow;
    const float* hi = src + clamp_index(x + r + 1, n) * srcRow;
    const float* out = src + clamp_index(x - r, n) * srcRow;
    float* d = dst + x * dstRow;
    for (int c = 0; c < cols; ++c) {
      const float ends = lo[c] + hi[c];
      d[c] = static_cast<float>(__builtin_fma(da, static_cast<double>(ends), sum[c]) * dn);
      sum[c] += static_cast<double>(hi[c] - out[c]);
    }
  }
}

KVSKIN_FMA_CLONES
void box_columns(const float* src, std::ptrdiff_t srcRow, float* dst, std::ptrdiff_t dstRow, int n, int cols, int r,
                 float a, float norm) noexcept {
  if (cols == kColumnBlock) {
    box_columns_body<kColumnBlock>(src, srcRow, dst, dstRow, n, cols, r, a, norm);
  } else {
    box_columns_body<0>(src, srcRow, dst, dstRow, n, cols, r, a, norm);
  }
}

KVSKIN_FMA_CLONES
void box_line(const float* src, std::ptrdiff_t srcStride, float* dst, std::ptrdiff_t dstStride, int n, int r, float a,
              float norm) noexcept {
  if (n <= 0) return;
  double sum = 0;
  for (int k = -r; k <= r; ++k) sum += static_cast<double>(src[clamp_index(k, n) * srcStride]);
  const double da = a, dn = norm;
  for (int x = 0; x < n; ++x) {
    const float lo = src[clamp_index(x - r - 1, n) * srcStride];
    const float hi = src[clamp_index(x + r + 1, n) * srcStride];
    const float out = src[clamp_index(x - r, n) * srcStride];
    dst[x * dstStride] = static_cast<float>(__builtin_fma(da, static_cast<double>(lo + hi), sum) * dn);
    sum += static_cast<double>(hi - out);
  }
}

void copy_plane(const float* src, float* dst, int W, int H) {
  if (src == dst || W <= 0 || H <= 0) return;
  korvel_parallel::ForRows(
      H,
      [&](int y) {
        std::memcpy(dst + static_cast<std::ptrdiff_t>(y) * W, src + static_cast<std::ptrdiff_t>(y) * W,
                    sizeof(float) * static_cast<std::size_t>(W));
      },
      kGrain);
}

// `passes` horizontal box passes per row, src -> dst. Rows go in bands of up to 16: a band is
// turned into the 16 columns of a block buffer, run through the column kernel (16 independent
// running sums side by side instead of one long chain per row), and turned back. Each row gets
// exactly the line formula.
void box_rows_plane(const float* src, float* dst, int W, int H, const BoxPass& p, int passes) {
  const int bands = (H + kColumnBlock - 1) / kColumnBlock;
  korvel_parallel::ForRange(bands, 1, [&](int first, int end) {
    thread_local std::vector<float> ping, pong;
    const std::size_t need = static_cast<std::size_t>(W) * kColumnBlock;
    if (ping.size() < need) {
      ping.resize(need);
      pong.resize(need);
    }
    for (int b = first; b < end; ++b) {
      const int y0 = b * kColumnBlock;
      const int rows = std::min(kColumnBlock, H - y0);
      for (int lane = 0; lane < rows; ++lane) {
        const float* row = src + static_cast<std::ptrdiff_t>(y0 + lane) * W;
        for (int x = 0; x < W; ++x) ping[static_cast<std::size_t>(x) * kColumnBlock + lane] = row[x];
      }
      float* from = ping.data();
      float* to = pong.data();
      for (int k = 0; k < passes; ++k) {
        box_columns(from, kColumnBlock, to, kColumnBlock, W, rows, p.r, p.a, p.norm);
        std::swap(from, to);
      }
      for (int lane = 0; lane < rows; ++lane) {
        float* row = dst + static_cast<std::ptrdiff_t>(y0 + lane) * W;
        for (int x = 0; x < W; ++x) row[x] = from[static_cast<std::size_t>(x) * kColumnBlock + lane];
      }
    }
  });
}

// `passes` vertical box passes per column, src -> dst, in blocks of 16 neighbouring columns; with
// more than one pass the intermediate results go through two column-block buffers.
void box_columns_plane(const float* src, float* dst, int W, int H, const BoxPass& p, int passes) {
  const int blocks = (W + kColumnBlock - 1) / kColumnBlock;
  korvel_parallel::ForRange(blocks, kBlockGrain, [&](int first, int end) {
    // Every sample of a buffer is written before it is read, so a thread keeps its buffers (grown
    // to the tallest plane seen) instead of asking the allocator for fresh pages on every call.
    thread_local std::vector<float> bufA, bufB;
    const std::size_t need = static_cast<std::size_t>(H) * kColumnBlock;
    if (passes > 1 && bufA.size() < need) {
      bufA.resize(need);
      bufB.resize(need);
    }
    for (int b = first; b < end; ++b) {
      const int x0 = b * kColumnBlock;
      const int cols = std::min(kColumnBlock, W - x0);
      if (passes == 1) {
        box_columns(src + x0, W, dst + x0, W, H, cols, p.r, p.a, p.norm);
      } else {
        box_columns(src + x0, W, bufA.data(), kColumnBlock, H, cols, p.r, p.a, p.norm);
        box_columns(bufA.data(), kColumnBlock, bufB.data(), kColumnBlock, H, cols, p.r, p.a, p.norm);
        box_columns(bufB.data(), kColumnBlock, dst + x0, W, H, cols, p.r, p.a, p.norm);
      }
    }
  });
}

KVSKIN_FMA_CLONES
void squares(const float* I, float* out, std::ptrdiff_t n) noexcept {
  for (std::ptrdiff_t i = 0; i < n; ++i) out[i] = I[i] * I[i];
}

// The guided filter's coefficients of one sample from the means of I and of I²: a = var / (var +
// eps) and b = mean − a·mean, the variance clamped at 0.
struct GuidedCoefficient {
  float a;
  float b;
};
[[gnu::always_inline]] inline GuidedCoefficient guided_coefficient(float mean, float meanSquare, float eps) noexcept {
  const float var = std::max(0.0f, __builtin_fmaf(-mean, mean, meanSquare));
  const float coef = var / (var + eps);
  return {coef, __builtin_fmaf(-coef, mean, mean)};
}

KVSKIN_FMA_CLONES
void guided_coefficients(const float* __restrict meanI, float* __restrict bufB, float* __restrict bufA,
                         std::ptrdiff_t n, float eps) noexcept {
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    const GuidedCoefficient k = guided_coefficient(meanI[i], bufB[i], eps);
    bufA[i] = k.a;
    bufB[i] = k.b;
  }
}

KVSKIN_FMA_CLONES
void guided_output(const float* __restrict I, const float* __restrict bufA, const float* __restrict bufB,
                   float* __restrict out, std::ptrdiff_t n) noexcept {
  for (std::ptrdiff_t i = 0; i < n; ++i) out[i] = __builtin_fmaf(bufA[i], I[i], bufB[i]);
}

// Row passes of one box over two planes at once, src -> dstA and second -> dstB (second defaults to
// `second(src)` per sample, for a plane made on the fly such as the squares). Each band of 16 rows
// is read once and turned into column-block buffers, as in `box_rows_plane`; every row gets exactly
// the line formula.
template <class Second>
void box_rows_pair(const float* src, float* dstA, float* dstB, int W, int H, const BoxPass& p, Second second,
                   const float* srcB = nullptr) {
  const int bands = (H + kColumnBlock - 1) / kColumnBlock;
  korvel_parallel::ForRange(bands, 1, [&](int first, int end) {
    thread_local std::vector<float> inA, inB, outBuf;
    const std::size_t need = static_cast<std::size_t>(W) * kColumnBlock;
    if (inA.size() < need) {
      inA.resize(need);
      inB.resize(need);
      outBuf.resize(need);
    }
    for (int b = first; b < end; ++b) {
      const int y0 = b * kColumnBlock;
      const int rows = std::min(kColumnBlock, H - y0);
      for (int lane = 0; lane < rows; ++lane) {
        const float* row = src + static_cast<std::ptrdiff_t>(y0 + lane) * W;
        if (srcB != nullptr) {
          const float* rowB = srcB + static_cast<std::ptrdiff_t>(y0 + lane) * W;
          for (int x = 0; x < W; ++x) {
            inA[static_cast<std::size_t>(x) * kColumnBlock + lane] = row[x];
            inB[static_cast<std::size_t>(x) * kColumnBlock + lane] = rowB[x];
          }
        } else {
          for (int x = 0; x < W; ++x) {
            inA[static_cast<std::size_t>(x) * kColumnBlock + lane] = row[x];
            inB[static_cast<std::size_t>(x) * kColumnBlock + lane] = second(row[x]);
          }
        }
      }
      for (int k = 0; k < 2; ++k) {
        box_columns(k == 0 ? inA.data() : inB.data(), kColumnBlock, outBuf.data(), kColumnBlock, W, rows, p.r, p.a,
                    p.norm);
        float* dst = k == 0 ? dstA : dstB;
        for (int lane = 0; lane < rows; ++lane) {
          float* row = dst + static_cast<std::ptrdiff_t>(y0 + lane) * W;
          for (int x = 0; x < W; ++x) row[x] = outBuf[static_cast<std::size_t>(x) * kColumnBlock + lane];
        }
      }
    }
  });
}

// Column passes of one box over two planes at once, block by block of 16 columns; each finished
// block pair (rows H, stride 16) goes to finish(blockA, blockB, offset of the block's first column,
// H, columns) before the next block starts.
template <class Finish>
void box_columns_pair(const float* srcA, const float* srcB, int W, int H, const BoxPass& p, Finish&& finish) {
  const int blocks = (W + kColumnBlock - 1) / kColumnBlock;
  korvel_parallel::ForRange(blocks, kBlockGrain, [&](int first, int end) {
    thread_local std::vector<float> outA, outB;
    const std::size_t need = static_cast<std::size_t>(H) * kColumnBlock;
    if (outA.size() < need) {
      outA.resize(need);
      outB.resize(need);
    }
    for (int b = first; b < end; ++b) {
      const int x0 = b * kColumnBlock;
      const int cols = std::min(kColumnBlock, W - x0);
      box_columns(srcA + x0, W, outA.data(), kColumnBlock, H, cols, p.r, p.a, p.norm);
      box_columns(srcB + x0, W, outB.data(), kColumnBlock, H, cols, p.r, p.a, p.norm);
      finish(outA.data(), outB.data(), static_cast<std::ptrdiff_t>(x0), H, cols);
    }
  });
}

// The guided filter's coefficients from a block of means of I (m) and of I² (m2), stride 16, into
// the planes a and b (stride W) at the block's columns.
KVSKIN_FMA_CLONES
void guided_coefficient_block(const float* __restrict m, const float* __restrict m2, float* __restrict a,
                              float* __restrict b, int W, int rows, int cols, float eps) noexcept {
  for (int y = 0; y < rows; ++y) {
    float* ar = a + static_cast<std::ptrdiff_t>(y) * W;
    float* br = b + static_cast<std::ptrdiff_t>(y) * W;
    const float* mr = m + y * kColumnBlock;
    const float* m2r = m2 + y * kColumnBlock;
    for (int c = 0; c < cols; ++c) {
      const GuidedCoefficient k = guided_coefficient(mr[c], m2r[c], eps);
      ar[c] = k.a;
      br[c] = k.b;
    }
  }
}

// out = mean(a)·I + mean(b) over a block (means at stride 16, I at stride W, out at outStride).
KVSKIN_FMA_CLONES
void guided_output_block(const float* __restrict ma, const float* __restrict mb, const float* __restrict I,
                         float* __restrict out, int outStride, int W, int rows, int cols) noexcept {
  for (int y = 0; y < rows; ++y) {
    const float* ir = I + static_cast<std::ptrdiff_t>(y) * W;
    float* orow = out + static_cast<std::ptrdiff_t>(y) * outStride;
    const float* ar = ma + y * kColumnBlock;
    const float* br = mb + y * kColumnBlock;
    for (int c = 0; c < cols; ++c) orow[c] = __builtin_fmaf(ar[c], ir[c], br[c]);
  }
}

// Three passes of one Gauss over the transposed band `in` (stride 16, n samples per lane) into
// `out`, through `spare`; `in` is left as it was. A blur narrow enough to be the identity copies.
void gauss_band(const float* in, float* out, float* spare, int n, int lanes, const GaussPasses& g) {
  if (g.identity) {
    std::copy(in, in + static_cast<std::ptrdiff_t>(n) * kColumnBlock, out);
    return;
  }
  const BoxPass& p = g.pass;
  box_columns(in, kColumnBlock, out, kColumnBlock, n, lanes, p.r, p.a, p.norm);
  box_columns(out, kColumnBlock, spare, kColumnBlock, n, lanes, p.r, p.a, p.norm);
  box_columns(spare, kColumnBlock, out, kColumnBlock, n, lanes, p.r, p.a, p.norm);
}

// Row passes of one or two Gausses (srcB null for one). Each band of 16 rows of every source is
// read whole before any row of the band is written, so a destination may be its own source.
void gauss_rows_pair(const float* srcA, const GaussPasses& gA, const float* srcB, const GaussPasses& gB, float* dstA,
                     float* dstB, int W, int H) {
  const int bands = (H + kColumnBlock - 1) / kColumnBlock;
  korvel_parallel::ForRange(bands, 1, [&](int first, int end) {
    thread_local std::vector<float> inA, inB, outA, outB, spare;
    const std::size_t need = static_cast<std::size_t>(W) * kColumnBlock;
    if (inA.size() < need) {
      for (auto* v : {&inA, &inB, &outA, &outB, &spare}) v->resize(need);
    }
    const auto gather = [&](const float* src, std::vector<float>& in, int y0, int rows) {
      for (int lane = 0; lane < rows; ++lane) {
        const float* row = src + static_cast<std::ptrdiff_t>(y0 + lane) * W;
        for (int x = 0; x < W; ++x) in[static_cast<std::size_t>(x) * kColumnBlock + lane] = row[x];
      }
    };
    const auto scatter = [&](const std::vector<float>& out, float* dst, int y0, int rows) {
      for (int lane = 0; lane < rows; ++lane) {
        float* row = dst + static_cast<std::ptrdiff_t>(y0 + lane) * W;
        for (int x = 0; x < W; ++x) row[x] = out[static_cast<std::size_t>(x) * kColumnBlock + lane];
      }
    };
    const bool shared = srcB == srcA;
    for (int b = first; b < end; ++b) {
      const int y0 = b * kColumnBlock;
      const int rows = std::min(kColumnBlock, H - y0);
      gather(srcA, inA, y0, rows);
      if (srcB != nullptr && !shared) gather(srcB, inB, y0, rows);
      gauss_band(inA.data(), outA.data(), spare.data(), W, rows, gA);
      if (srcB != nullptr) gauss_band(shared ? inA.data() : inB.data(), outB.data(), spare.data(), W, rows, gB);
      scatter(outA, dstA, y0, rows);
      if (srcB != nullptr) scatter(outB, dstB, y0, rows);
    }
  });
}

// Column passes of one or two Gausses (gB null for one), block by block of 16 columns, each
// finished block handed to `finish` with the blurred samples at stride 16.
void gauss_columns_pair(const float* tA, const GaussPasses& gA, const float* tB, const GaussPasses* gB, int W, int H,
                        const BlurredBlock& finish) {
  const int blocks = (W + kColumnBlock - 1) / kColumnBlock;
  korvel_parallel::ForRange(blocks, kBlockGrain, [&](int first, int end) {
    thread_local std::vector<float> outA, outB, b1, b2;
    const std::size_t need = static_cast<std::size_t>(H) * kColumnBlock;
    if (outA.size() < need) {
      for (auto* v : {&outA, &outB, &b1, &b2}) v->resize(need);
    }
    const auto three = [&](const float* src, const GaussPasses& g, float* out, int cols) {
      if (g.identity) {
        for (int y = 0; y < H; ++y)
          std::copy(src + static_cast<std::ptrdiff_t>(y) * W, src + static_cast<std::ptrdiff_t>(y) * W + cols,
                    out + static_cast<std::ptrdiff_t>(y) * kColumnBlock);
        return;
      }
      const BoxPass& p = g.pass;
      box_columns(src, W, b1.data(), kColumnBlock, H, cols, p.r, p.a, p.norm);
      box_columns(b1.data(), kColumnBlock, b2.data(), kColumnBlock, H, cols, p.r, p.a, p.norm);
      box_columns(b2.data(), kColumnBlock, out, kColumnBlock, H, cols, p.r, p.a, p.norm);
    };
    for (int b = first; b < end; ++b) {
      const int x0 = b * kColumnBlock;
      const int cols = std::min(kColumnBlock, W - x0);
      three(tA + x0, gA, outA.data(), cols);
      if (gB != nullptr) three(tB + x0, *gB, outB.data(), cols);
      finish(outA.data(), gB != nullptr ? outB.data() : nullptr, kColumnBlock, x0, H, cols);
    }
  });
}

// Runs a per-pixel step over whole rows in parallel; `step(offset, count)` gets runs of rows.
template <class Step>
void per_pixel(int W, int H, Step&& step) {
  korvel_parallel::ForRange(H, kGrain, [&](int y0, int y1) {
    step(static_cast<std::ptrdiff_t>(y0) * W, static_cast<std::ptrdiff_t>(y1 - y0) * W);
  });
}

}  // namespace

GaussPasses GaussParams(float sigma) noexcept {
  const double s = sigma;
  const double v = s * s / 3.0;
  if (!(s >= 0.3) || !(v > 0)) return {};
  const int r = std::max(0, static_cast<int>(std::floor((std::sqrt(12.0 * v + 1.0) - 1.0) / 2.0)));
  const double rd = r;
  double a = ((2 * rd + 1) * v - 2 * (rd * (rd + 1) * (2 * rd + 1) / 6)) / (2 * ((rd + 1) * (rd + 1) - v));
  a = std::clamp(a, 0.0, 1.0);
  const double norm = 1.0 / (2 * rd + 1 + 2 * a);
  return {false, {r, static_cast<float>(a), static_cast<float>(norm)}};
}

void BoxLine(const float* src, std::ptrdiff_t srcStride, float* dst, std::ptrdiff_t dstStride, int n, int r, float a,
             float norm) noexcept {
  box_line(src, srcStride, dst, dstStride, n, std::max(r, 0), a, norm);
}

void Gauss(const float* src, float* dst, float* tmp, int W, int H, float sigma) {
  if (W <= 0 || H <= 0) return;
  const GaussPasses g = GaussParams(sigma);
  if (g.identity) {
    copy_plane(src, dst, W, H);
    return;
  }
  const BoxPass p = g.pass;
  box_rows_plane(src, tmp, W, H, p, 3);
  box_columns_plane(tmp, dst, W, H, p, 3);
}

void GaussPair(const float* srcA, float sigmaA, const float* srcB, float sigmaB, float* tmpA, float* tmpB, int W, int H,
               const BlurredBlock& finish) {
  if (W <= 0 || H <= 0) return;
  const GaussPasses gA = GaussParams(sigmaA);
  const GaussPasses gB = GaussParams(sigmaB);
  gauss_rows_pair(srcA, gA, srcB, gB, tmpA, tmpB, W, H);
  gauss_columns_pair(tmpA, gA, tmpB, srcB != nullptr ? &gB : nullptr, W, H, finish);
}

void Box(const float* src, float* dst, float* tmp, int W, int H, int r) {
  if (W <= 0 || H <= 0) return;
  if (r <= 0) {
    copy_plane(src, dst, W, H);
    return;
  }
  const BoxPass p{r, 0.0f, 1.0f / static_cast<float>(2 * r + 1)};
  box_rows_plane(src, tmp, W, H, p, 1);
  box_columns_plane(tmp, dst, W, H, p, 1);
}

void GuidedBlocks(const float* I, float* meanI, float* bufB, float* bufA, float* tmp, int W, int H, int r, float eps,
                  const BlurredBlock& finish) {
  if (W <= 0 || H <= 0) return;
  if (r <= 0) {
    // Every box is the identity: the coefficients come straight from I and I².
    per_pixel(W, H, [&](std::ptrdiff_t o, std::ptrdiff_t n) { squares(I + o, bufB + o, n); });
    per_pixel(W, H,
              [&](std::ptrdiff_t o, std::ptrdiff_t n) { guided_coefficients(I + o, bufB + o, bufA + o, n, eps); });
    per_pixel(W, H, [&](std::ptrdiff_t o, std::ptrdiff_t n) { guided_output(I + o, bufA + o, bufB + o, tmp + o, n); });
    korvel_parallel::ForRange(H, kGrain, [&](int y0, int y1) {
      const std::ptrdiff_t o = static_cast<std::ptrdiff_t>(y0) * W;
      finish(tmp + o, nullptr, W, o, y1 - y0, W);
    });
    return;
  }
  const BoxPass p{r, 0.0f, 1.0f / static_cast<float>(2 * r + 1)};
  // The means of I and I² (row passes into tmp and meanI), turned into the coefficients a (bufA) and
  // b (bufB) block by block as the column passes finish.
  box_rows_pair(I, tmp, meanI, W, H, p, [](float v) { return v * v; });
  box_columns_pair(tmp, meanI, W, H, p, [&](const float* m, const float* m2, std::ptrdiff_t o, int rows, int cols) {
    guided_coefficient_block(m, m2, bufA + o, bufB + o, W, rows, cols, eps);
  });
  // The means of a and b, applied to I as the column passes finish.
  box_rows_pair(
      bufA, tmp, meanI, W, H, p, [](float v) { return v; }, bufB);
  box_columns_pair(tmp, meanI, W, H, p, [&](const float* ma, const float* mb, std::ptrdiff_t o, int rows, int cols) {
    thread_local std::vector<float> result;
    const std::size_t need = static_cast<std::size_t>(rows) * kColumnBlock;
    if (result.size() < need) result.resize(need);
    guided_output_block(ma, mb, I + o, result.data(), kColumnBlock, W, rows, cols);
    finish(result.data(), nullptr, kColumnBlock, o, rows, cols);
  });
}

void Guided(const float* I, float* out, float* meanI, float* bufB, float* bufA, float* tmp, int W, int H, int r,
            float eps) {
  GuidedBlocks(I, meanI, bufB, bufA, tmp, W, H, r, eps,
               [&](const float* g, const float*, std::ptrdiff_t stride, std::ptrdiff_t offset, int rows, int cols) {
                 for (int y = 0; y < rows; ++y) {
                   std::copy(g + y * stride, g + y * stride + cols, out + offset + static_cast<std::ptrdiff_t>(y) * W);
                 }
               });
}

}  // namespace kvskin
