#pragma once

// The GPU skin pipeline: the full retouch of one working frame with the skin kernels, stage for
// stage the twin of the CPU pipeline's `ProcessFull`, on planes that live in the backend's heap.
// Face, zone, light and lip maps are drawn on the processor straight into the heap before the
// first kernel; the automatic skin colour and the face-light level are taken on the processor
// after a wait. The frame is imported from the backend's frame (reduced) and exported back to it.

#include "skin/face_data.h"
#include "skin/gpu_backend.h"
#include "skin/scratch.h"
#include "skin/skin_settings.h"

namespace kvskin::gpu {

// Working frames at or above this many pixels are refused.
inline constexpr int kMaxWorkingPixels = 1 << 23;

// Retouches the W × H working frame (the reduced rectangle) with `settings` (the reduced copy),
// `faces` in working coordinates (may be null). True: the backend's frame holds the result and the
// backend's statistics are set. False: the last error says why. W or H below 1: true, nothing done.
// The processor's sample lists may throw the allocation exception.
[[nodiscard]] bool ProcessFullGPU(Backend& backend, int W, int H, const Settings& settings, Scratch& scratch,
                                  const FaceData* faces);

namespace testing {
// Makes the next sample list the pipeline takes on the processor fail as an allocation would.
void FailNextSampleList();
}  // namespace testing

}  // namespace kvskin::gpu
