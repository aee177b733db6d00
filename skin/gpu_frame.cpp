// The GPU frame driver and its CPU fallback.
#include "skin/gpu_frame.h"

#include "skin/cpu_pipeline.h"
#include "skin/face_track.h"
#include "skin/gpu_backend.h"
#include "skin/gpu_pipeline.h"
#include "skin/parallel.h"
#include "skin/skin_math.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

namespace kvskin::gpu {
namespace {

using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Copies `text` into the caller's buffer, cut at a character boundary to fit.
void WriteMsg(char* msg, std::size_t size, const std::string& text) {
  if (msg == nullptr || size == 0) return;
  // One byte is kept for the terminator. With the six bytes of "找臉" and a size of 6, n starts at
  // 5; bytes 5 and 4 are continuation bytes, so it steps back to 3 and only the whole first
  // character is kept.
  std::size_t n = std::min(text.size(), size - 1);
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(msg, text.data(), n);
  msg[n] = '\0';
}

// Every landmark moved to (x·sx + ox, y·sy + oy).
void ScaleFacesN(FaceData& faces, float sx, float sy, float ox, float oy) {
  for (Face& face : faces) {
    for (int l = 0; l < Face::kLists; ++l) {
      for (FacePt& p : face.list(l)) p = {std::fma(p.x, sx, ox), std::fma(p.y, sy, oy)};
    }
  }
}

// A function-local static is built on first use, even when several threads arrive together.
std::mutex& CpuMutex() {
  static std::mutex lock;
  return lock;
}

// The CPU pipeline on the frame as it is, one fallback at a time.
int CpuFallback(const NativeFrames& f, const Settings& s, Scratch& scratch, char* msg, std::size_t msgSize) {
  std::lock_guard guard(CpuMutex());
  FaceData faces;
  // The search runs on the full-size source, so the landmarks are already in frame pixels and need
  // no scaling, unlike those of the GPU path.
  const bool found = s.faceDetect == 1 && FindFrameFaces(f.src, f.W, f.H, s.frameIndex, faces);
  Process(f.src, f.dst, f.W, f.H, s, scratch, found ? &faces : nullptr);
  const int count = found ? static_cast<int>(faces.size()) : 0;
  WriteMsg(msg, msgSize, fmt::format("cpu-fallback faces={}", count));
  return count;
}

// Holds a slot for the GPU path: on release counts the use and schedules the idle trim when the
// pipeline was started, then unlocks.
struct HeldSlot {
  int slot;
  bool started = false;
  explicit HeldSlot(int k) : slot(k) {}
  HeldSlot(const HeldSlot&) = delete;
  HeldSlot& operator=(const HeldSlot&) = delete;
  // The trim is scheduled while the slot is still held. In GpuPath this object is declared before
  // the context and the backend, so both are destroyed before the slot is given up.
  ~HeldSlot() {
    if (started) TrimLater(slot);
    ReleaseSlot(slot);
  }
};

// The GPU path; none when it did not produce the frame (the last error says why).
std::optional<int> GpuPath(const NativeFrames& f, const Settings& s, Scratch& scratch, char* msg, std::size_t msgSize,
                           const FaceData* given) {
  const int W = f.W;
  const int H = f.H;
  const Clock::time_point t0 = Clock::now();
  HeldSlot held(AcquireSlot());
  const Clock::time_point t1 = Clock::now();
  SlotContext context(held.slot);
  if (!context.ok()) return std::nullopt;
  const Clock::time_point t2 = Clock::now();
  float* frame = FrameBuffer(held.slot, W, H);
  if (frame == nullptr) return std::nullopt;
  const std::size_t rowFloats = static_cast<std::size_t>(W) * 4;
  // The GPU works on this copy, never on the caller's memory, so a failed run leaves src intact
  // for the CPU fallback even when dst is the same buffer.
  korvel_parallel::ForRows(H, [&](int y) {
    std::memcpy(frame + rowFloats * static_cast<std::size_t>(y), f.src + rowFloats * static_cast<std::size_t>(y),
                rowFloats * sizeof(float));
  });

  // Faces, found on a picture whose longer side is at most 720 pixels.
  FaceData faces;
  bool found = false;
  // Given faces skip the search and its faceDetect test, but ProcessFullGPU still ignores them
  // when faceDetect is 0. An empty list counts as not found.
  if (given != nullptr) {
    faces = *given;
    found = !faces.empty();
  } else if (s.faceDetect == 1) {
    const FaceImageSize small = FaceImage(W, H);
    const float* picture = SmallImage(held.slot, W, H, small.sw, small.sh);
    if (picture == nullptr) return std::nullopt;
    found = FindFrameFaces(picture, small.sw, small.sh, s.frameIndex, faces);
    if (found) {
      // Landmarks come back in small-picture pixels. For a 1440×1080 frame the picture is 720×540,
      // both factors are 2, and x = 100 becomes 200.
      ScaleFacesN(faces, static_cast<float>(W) / static_cast<float>(small.sw),
                  static_cast<float>(H) / static_cast<float>(small.sh), 0, 0);
    }
  }
  const Clock::time_point t3 = Clock::now();

  // The rectangle, the downscale and the reduced faces and settings.
  int x0 = 0, y0 = 0, x1 = W, y1 = H;
  const bool cropped = FaceROI(s, found ? &faces : nullptr, W, H, x0, y0, x1, y1);
  // Resets the rectangle to the whole frame, whatever FaceROI left in the four corners.
  if (!cropped) {
    x0 = 0;
    y0 = 0;
    x1 = W;
    y1 = H;
  }
  const int Wr = x1 - x0;
  const int Hr = y1 - y0;
  FaceData rectFaces = faces;
  if (cropped) ScaleFacesN(rectFaces, 1, 1, static_cast<float>(-x0), static_cast<float>(-y0));
  const float u = WorkScale(s, found ? &faces : nullptr);
  const int d = Downscale(s, found ? &faces : nullptr);
  // Two copies keep the coordinate systems apart: faces stays in frame pixels for WorkScale and
  // Downscale, while reduced is relative to the rectangle and divided by d, as the pipeline
  // expects.
  FaceData reduced = rectFaces;
  ScaleFacesN(reduced, 1.0f / static_cast<float>(d), 1.0f / static_cast<float>(d), 0, 0);
  Settings low = s;
  // Grain is switched off in the reduced settings because it is handed over in full-frame terms
  // through xp.grain and xp.grainAmp below.
  low.grain = 0;
  low.scale = s.scale / static_cast<float>(d);
  low.originX += x0;
  low.originY += y0;
  const float removed = clamp01(s.smoothing) * (1.0f - clamp01(s.texture));

  ExtFrames ext;
  ext.W = W;
  ext.H = H;
  XP& xp = ext.tmpl;
  xp.W = W;
  xp.H = H;
  xp.rx0 = x0;
  xp.ry0 = y0;
  xp.Wr = Wr;
  xp.Hr = Hr;
  xp.d = d;
  // Rounds up so that a partial last block still gets a working pixel: 1001 pixels at d = 4 give
  // 251, not 250.
  xp.Wl = (Wr + d - 1) / d;
  xp.Hl = (Hr + d - 1) / d;
  xp.aliased = 1;  // one frame buffer: pixels outside the rectangle are not touched on the GPU
  xp.grain = removed > 0 && s.grain > 0 ? 1 : 0;
  xp.originX = s.originX + x0;
  xp.originY = s.originY + y0;
  xp.frame = s.frameIndex;
  // g grows with the length unit once 0.6·u reaches 0.3 and is 1 below that. With u = 1, g is
  // about 2.127; with removed 0.5 and grain 0.5 the amplitude becomes 0.5 · 2.127 · 0.5 · 0.08,
  // about 0.043.
  const float g = 0.6f * u >= 0.3f ? 0.6f * u * 3.5449078f : 1.0f;
  xp.grainAmp = removed * g * clamp01(s.grain) * 0.08f;
  xp.mix = clamp01(s.mix);

  const Clock::time_point t4 = Clock::now();
  GlBackend backend(held.slot, &ext);
  // Set before the pipeline runs, so a failed or throwing run also counts as a use and gets its
  // idle trim.
  held.started = true;
  bool ok = false;
  try {
    // Kernel runs report nothing to the pipeline as they are recorded, so its true result is
    // accepted only if the backend has not failed either.
    ok = ProcessFullGPU(backend, xp.Wl, xp.Hl, low, scratch, found ? &reduced : nullptr) && !backend.failed();
  } catch (const std::bad_alloc&) {
    SetErr("GPU 管線的樣本表記憶體不足");
    ok = false;
  }
  const Clock::time_point t5 = Clock::now();
  // dst is first written here, after success is certain; every earlier exit leaves it as the
  // caller passed it.
  if (ok) {
    // The rectangle comes from the frame buffer, everything else from the source.
    korvel_parallel::ForRows(H, [&](int y) {
      float* row = f.dst + rowFloats * static_cast<std::size_t>(y);
      const float* source = f.src + rowFloats * static_cast<std::size_t>(y);
      if (y < y0 || y >= y1) {
        // With dst equal to src these pixels are already in place, and memcpy must not be given
        // overlapping ranges.
        if (f.dst != f.src) std::memcpy(row, source, rowFloats * sizeof(float));
        return;
      }
      if (f.dst != f.src) {
        std::memcpy(row, source, 4 * static_cast<std::size_t>(x0) * sizeof(float));
        std::memcpy(row + 4 * static_cast<std::size_t>(x1), source + 4 * static_cast<std::size_t>(x1),
                    4 * static_cast<std::size_t>(W - x1) * sizeof(float));
      }
      std::memcpy(row + 4 * static_cast<std::size_t>(x0), frame + rowFloats * static_cast<std::size_t>(y) + 4 * x0,
                  4 * static_cast<std::size_t>(Wr) * sizeof(float));
    });
  }
  // The line is filled in on failure too and then reads "gpu-FAIL". findMs also covers the copy
  // into the frame buffer, since t2 is taken before it.
  Summary line;
  line.delta = backend.delta;
  line.inMean = backend.inMean;
  line.maskMean = backend.maskMean;
  line.grain = xp.grain;
  line.ok = ok;
  line.W = W;
  line.H = H;
  line.Wr = Wr;
  line.Hr = Hr;
  line.d = d;
  line.Wl = xp.Wl;
  line.Hl = xp.Hl;
  line.faces = found ? static_cast<int>(faces.size()) : 0;
  line.findMs = Ms(t2, t3);
  line.gpuMs = Ms(t4, t5);
  line.waitMs = Ms(t0, t1);
  line.totalMs = Ms(t0, Clock::now());
  WriteMsg(msg, msgSize, SummaryLine(line));
  if (!ok) return std::nullopt;
  return line.faces;
}

}  // namespace

FaceImageSize FaceImage(int W, int H) noexcept {
  // The divisor is at least 1, so small frames are never enlarged, and each side stays at least 1
  // pixel for very narrow frames.
  const double o = std::max(static_cast<double>(std::max(W, H)) / 720.0, 1.0);
  return {std::max(static_cast<int>(W / o), 1), std::max(static_cast<int>(H / o), 1)};
}

int Downscale(const Settings& settings, const FaceData* faces) noexcept {
  const float u = WorkScale(settings, faces);
  // For example u = 2 gives 2.22 and so 2, u = 0.5 gives 0 and is raised to 1, and u = 10 gives 11
  // and is held at 4.
  return std::clamp(static_cast<int>(std::floor(u / 0.9f)), 1, 4);
}

std::string SummaryLine(const Summary& s) {
  return fmt::format(
      "Δ={:.5f} in={:.3f} mask={:.3f} grain={} | {} {}x{} roi={}x{} d={} low={}x{} faces={} nb=0 找臉{:.1f}ms "
      "GPU{:.1f}ms 等{:.1f}ms 總{:.1f}ms",
      s.delta, s.inMean, s.maskMean, s.grain, s.ok ? "gpu" : "gpu-FAIL", s.W, s.H, s.Wr, s.Hr, s.d, s.Wl, s.Hl, s.faces,
      s.findMs, s.gpuMs, s.waitMs, s.totalMs);
}

std::optional<int> NativeProcess(const NativeFrames& frames, const Settings& settings, Scratch& scratch, char* msg,
                                 std::size_t msgSize) {
  WriteMsg(msg, msgSize, "");
  // These cases end without a result and without trying the CPU pipeline; msg was emptied above,
  // so no stale text remains.
  if (!EnsureExt() || frames.src == nullptr || frames.dst == nullptr || frames.W < 1 || frames.H < 1) {
    return std::nullopt;
  }
  if (settings.view == 0 && !ForcedCPU()) {
    // Tests whether a value is present, not the count: a frame finished with 0 faces is a success
    // and does not fall through to the CPU.
    if (auto faces = GpuPath(frames, settings, scratch, msg, msgSize, nullptr)) return faces;
    std::string line = "GPU 全流程失敗，改用 CPU：" + LastError();
    // Limits the log line to 300 bytes without splitting a UTF-8 character. Reading line[300] is
    // valid because the line is longer than that.
    if (line.size() > 300) {
      std::size_t cut = 300;
      while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
      line.resize(cut);
    }
    NativeLog(line);
  }
  // Reached directly for diagnostic views and a forced CPU, or after a logged GPU failure, whose
  // summary in msg is then overwritten.
  return CpuFallback(frames, settings, scratch, msg, msgSize);
}

namespace testing {
std::optional<int> RunGpuPath(const NativeFrames& frames, const Settings& settings, Scratch& scratch,
                              const FaceData& faces, char* msg, std::size_t msgSize) {
  WriteMsg(msg, msgSize, "");
  if (!EnsureExt()) return std::nullopt;
  // NativeProcess's frame checks are not repeated here, so src and dst must be non-null and both
  // sides at least 1.
  return GpuPath(frames, settings, scratch, msg, msgSize, &faces);
}
}  // namespace testing

}  // namespace kvskin::gpu
