#pragma once

// The CPU skin pipeline. Frames are W × H pixels of four floats (red, green, blue, alpha,
// premultiplied), rows top first, no padding; `in` and `out` may be the same buffer. The scratch
// store belongs to the caller and must not serve two frames at once; `faces` (may be null) are in
// the pixel space of the frame given. Nothing is reported: sizes of 0 or less do nothing, and an
// allocation failure surfaces as the allocation's exception.

#include "skin/face_data.h"
#include "skin/scratch.h"
#include "skin/skin_settings.h"

namespace kvskin {

// The CPU pipeline's entry: with `faceOnly` and faces found, only the rectangle around the faces is
// processed (pixels outside it are the input's); otherwise the whole frame goes to `ProcessScaled`.
void Process(const float* in, float* out, int W, int H, const Settings& settings, Scratch& scratch,
             const FaceData* faces);

// The retouch of the rectangle `Process` chose (`FaceROI`): `cropIn` and `cropOut` are its rw × rh
// pixels (separate buffers), cut from a frame at (x0, y0); `faces` are in pixels of that frame.
void ProcessCrop(const float* cropIn, float* cropOut, int x0, int y0, int rw, int rh, const Settings& settings,
                 Scratch& scratch, const FaceData& faces);

// Runs `ProcessFull` on a copy reduced by an integer factor of 2..4 when the length unit is large,
// and brings back only the change it made (upsampled), with film grain added at full resolution.
void ProcessScaled(const float* in, float* out, int W, int H, const Settings& settings, Scratch& scratch,
                   const FaceData* faces);

// The full retouch of one frame at the size given (or one of the diagnostic views when `view` is
// 1, 2 or 3).
void ProcessFull(const float* in, float* out, int W, int H, const Settings& settings, Scratch& scratch,
                 const FaceData* faces);

// Box-average reduction by the factor f into `dst` of sw × sh pixels (partial boxes at the right and
// bottom edges average only the pixels they cover).
void DownRGBA(const float* src, int W, int H, int f, float* dst, int sw, int sh);

}  // namespace kvskin
