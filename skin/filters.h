#pragma once

// Filters over single-channel float planes (W x H samples, row-major, row stride exactly W): a
// Gaussian blur made of three extended box passes per axis, a plain box mean, and a guided filter
// that uses its input as its own guide. Every sample is produced by `BoxLine`'s formula, whose
// running sums make the cost per sample independent of the radius. Planes belong to the caller;
// the filters allocate only their own line and column buffers. Loops run row-parallel.

#include <cstddef>
#include <functional>

namespace kvskin {

// Parameters of one box pass: radius r (window 2r + 1), weight a of the two taps just outside the
// window, and the normaliser. A plain box has a = 0 and norm = 1 / (2r + 1).
struct BoxPass {
  int r = 0;
  float a = 0;
  float norm = 1;
};

// The pass that, run three times per axis, approximates a Gaussian of standard deviation `sigma`.
// `identity` is set when sigma is below 0.3 (or not a number): the blur is then a plain copy.
struct GaussPasses {
  bool identity = true;
  BoxPass pass;
};
[[nodiscard]] GaussPasses GaussParams(float sigma) noexcept;

// One box pass over a line of n samples read every srcStride floats and written every dstStride
// floats. Indices outside the line repeat the end sample. src and dst must not overlap.
void BoxLine(const float* src, std::ptrdiff_t srcStride, float* dst, std::ptrdiff_t dstStride, int n, int r, float a,
             float norm) noexcept;

// Gaussian blur of src into dst (which may be src); tmp is a third plane of the same size.
void Gauss(const float* src, float* dst, float* tmp, int W, int H, float sigma);

// Receives the blurred samples of one rectangle of a plane from `GaussPair`: rows × cols samples
// whose top-left one is plane element `offset` (so sample (y, c) is plane element offset + y·W + c);
// a holds the first blur and b the second (null when there is none), each at `stride` floats per
// row. Called from worker threads, once for every rectangle; the rectangles tile the plane.
using BlurredBlock = std::function<void(const float* a, const float* b, std::ptrdiff_t stride, std::ptrdiff_t offset,
                                        int rows, int cols)>;

// Gauss(srcA, sigmaA) and, when srcB is given, Gauss(srcB, sigmaB) (srcB may be srcA), handed to
// `finish` rectangle by rectangle instead of being stored, so a per-pixel step can use them while
// they are still in cache. Every blurred sample equals `Gauss`'s. tmpA and tmpB are scratch planes
// (tmpB only with srcB); a scratch plane may be its own source but no other plane the call reads.
// All reading of the sources ends before `finish` is first called, so `finish` may write them.
void GaussPair(const float* srcA, float sigmaA, const float* srcB, float sigmaB, float* tmpA, float* tmpB, int W, int H,
               const BlurredBlock& finish);

// Box mean of radius r (window 2r + 1 per axis) of src into dst (which may be src); tmp as Gauss.
void Box(const float* src, float* dst, float* tmp, int W, int H, int r);

// Edge-preserving smoothing of I guided by itself, radius r, regularisation eps (> 0, in squared
// plane units), into out. meanI, bufB, bufA and tmp are scratch planes; all six planes distinct.
void Guided(const float* I, float* out, float* meanI, float* bufB, float* bufA, float* tmp, int W, int H, int r,
            float eps);

// The same smoothing handed to `finish` rectangle by rectangle (as `GaussPair` does, the result in
// a, b null) instead of being stored. Every reading of I that a rectangle's result needs is done
// before that rectangle is handed over, so `finish` may write I inside its own rectangle.
void GuidedBlocks(const float* I, float* meanI, float* bufB, float* bufA, float* tmp, int W, int H, int r, float eps,
                  const BlurredBlock& finish);
}  // namespace kvskin
