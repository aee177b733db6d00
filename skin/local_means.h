#pragma once

// Local means over selected pixels only (normalised Gaussians): a weight plane and the weighted
// plane are blurred with the same sigma and divided, so only weighted pixels contribute. Where the
// blurred weight is at or below a small threshold, a pixel keeps its own value instead.

namespace kvskin {

// The two work planes the means destroy (A: weights, B: weighted values) and the Gauss scratch T,
// all W x H. A and B must differ from the source plane and from the planes the weight reads.
struct MeanPlanes {
  float* A;
  float* B;
  float* T;
  int W;
  int H;
};

// Mean of `base` over skin away from facial features: weight M * (1 - min(1, 1.5 FF)); threshold
// 0.001, fallback `base`. `out` may be any plane, A or `base` included.
void SkinWeightedMean(const MeanPlanes& planes, const float* base, const float* M, const float* FF, float sigma,
                      float* out);

// Mean of `src` over skin: weight M, times (1 - min(1, 1.5 FF)) when faces are active, times
// `extra` when given (may be null; FF is read only when faceActive); threshold 0.0001, fallback src.
void LightWeightedMean(const MeanPlanes& planes, const float* src, const float* M, const float* FF, bool faceActive,
                       const float* extra, float sigma, float* out);

// Mean of `src` inside the lips: weight Lp; threshold 0.0001, fallback src.
void LipWeightedMean(const MeanPlanes& planes, const float* src, const float* Lp, float sigma, float* out);

}  // namespace kvskin
