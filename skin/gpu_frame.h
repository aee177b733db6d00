#pragma once

// The GPU frame driver: retouches one frame on a GPU work slot, falling back to the CPU pipeline
// when the GPU path cannot be used (diagnostic views, the `Skin.cpu` marker) or fails (logged).
// Finds the faces on a small copy of the frame, narrows the work to the face rectangle, picks an
// integer downscale of 1..4, runs the GPU pipeline on the reduced rectangle and brings only its
// change back to the full frame.

#include "skin/face_data.h"
#include "skin/scratch.h"
#include "skin/skin_settings.h"

#include <cstddef>
#include <optional>
#include <string>

namespace kvskin::gpu {

// One frame in processor memory: W × H premultiplied RGBA floats, rows top first, no padding.
// `dst` may be `src`.
struct NativeFrames {
  const float* src = nullptr;
  float* dst = nullptr;
  int W = 0;
  int H = 0;
};

// Retouches `frames` with `settings`; `scratch` serves this call only. Answers the number of faces
// used, with `dst` holding the result, or none when the GPU side is unavailable or the frame empty
// (nothing written, `msg` empty). `msg` (may be null) receives the summary line of the GPU path or
// "cpu-fallback faces=N", cut to `msgSize` bytes. The CPU pipeline's allocation exception may
// escape from the fallback. Any thread; up to three frames run on the GPU at once.
[[nodiscard]] std::optional<int> NativeProcess(const NativeFrames& frames, const Settings& settings, Scratch& scratch,
                                               char* msg, std::size_t msgSize);

// The size of the picture faces are looked for on: the longer side at most 720 pixels.
struct FaceImageSize {
  int sw = 0;
  int sh = 0;
};
[[nodiscard]] FaceImageSize FaceImage(int W, int H) noexcept;

// The integer downscale (1..4) of a frame whose length unit is `WorkScale(settings, faces)`.
[[nodiscard]] int Downscale(const Settings& settings, const FaceData* faces) noexcept;

// The values of the GPU path's summary line.
struct Summary {
  double delta = 0, inMean = 0, maskMean = 0;
  int grain = 0;
  bool ok = false;
  int W = 0, H = 0, Wr = 0, Hr = 0, d = 1, Wl = 0, Hl = 0;
  int faces = 0;
  double findMs = 0, gpuMs = 0, waitMs = 0, totalMs = 0;
};
[[nodiscard]] std::string SummaryLine(const Summary& s);

namespace testing {
// The GPU path alone with the faces given (in frame pixels) instead of found; none when it did not
// produce the frame. No fallback.
[[nodiscard]] std::optional<int> RunGpuPath(const NativeFrames& frames, const Settings& settings, Scratch& scratch,
                                            const FaceData& faces, char* msg, std::size_t msgSize);
}  // namespace testing

}  // namespace kvskin::gpu
