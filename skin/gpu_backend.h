#pragma once

// The GPU side of the skin engine: compute programs of the 43 skin kernels and the three frame
// kernels, made once per process on the first skin frame that would use them; three work slots,
// each with its own GL context and one mapped float heap that holds every plane of a frame; the
// backend through which the GPU pipeline allocates the heap, runs kernels, waits, and moves the
// frame in and out; the last error text, the skin log's GPU lines and the marker file that forces
// the CPU path.

#include "skin/skin_kernels.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace kvskin::gpu {

// Parameter block of the frame kernels (x_load, x_store, x_small): 25 fields of 4 bytes.
struct XP {
  std::int32_t W = 0, H = 0;                      // full frame size
  std::int32_t rx0 = 0, ry0 = 0, Wr = 0, Hr = 0;  // processing rectangle in full-frame pixels
  std::int32_t d = 1;                             // integer downscale
  std::int32_t Wl = 0, Hl = 0;                    // reduced working size
  std::int32_t srcPitch = 0, dstPitch = 0;        // bytes per frame row
  std::int32_t is16 = 0;                          // always 0 here: frames are 32-bit floats
  std::int32_t aliased = 0;                       // source and destination are one buffer
  std::int32_t planeOff = 0, inOff = 0, outOff = 0, mOff = 0;
  std::int32_t grain = 0;
  std::int32_t originX = 0, originY = 0;
  std::int32_t frame = 0;
  std::int32_t sw = 0, sh = 0;
  float grainAmp = 0;
  float mix = 1;
};
static_assert(sizeof(XP) == 100);

// What the GPU pipeline runs on. The heap holds every plane; `Run` only records a kernel run,
// `Sync` executes what was recorded and waits. Written by the pipeline: `delta`, `inMean`,
// `maskMean`, `samples` (its closing statistics).
class Backend {
 public:
  virtual ~Backend() = default;
  double delta = 0;
  double inMean = 0;
  double maskMean = 0;
  double samples = 0;

  // The processor address of a heap of at least `floats` floats (null on failure, with the reason
  // in the last error). Planes written through it before the next run are seen by that run.
  virtual float* Heap(std::size_t floats) = 0;
  virtual void Run(int kernel, const gk::SKP& skp, int threads) = 0;
  virtual bool Sync() = 0;
  [[nodiscard]] virtual bool HasExt() const = 0;
  // Reduces the frame's rectangle into the RGBA plane at `planeOff`.
  virtual bool ExtLoad(int frame, std::size_t planeOff) = 0;
  // Brings the change between the planes at `outOff` and `inOff` back to the full frame (grain
  // weighted by the mask at `mOff`).
  virtual bool ExtStore(std::size_t inOff, std::size_t outOff, std::size_t mOff) = 0;
};

// Planes start at multiples of this many floats, so any storage-binding alignment up to 256 bytes
// is met.
inline constexpr std::size_t kPlaneAlign = 64;

// ---- Process-wide state ------------------------------------------------------------------------

// Makes the root context and the 43 skin programs on the first call; later calls answer the first
// result. Refuses a software renderer unless KORVEL_SKIN_GPU=software.
bool EnsureInit();
// EnsureInit, then the three frame programs, once.
bool EnsureExt();
// Whether the GPU path can run at all (EnsureExt).
bool NativeAvailable();
// True while a file-system entry "Skin.cpu" exists beside the skin log. Checked on every call.
bool ForcedCPU();
// Appends "<seconds> gpu <text>" to the skin log.
void NativeLog(std::string_view text);
// The last error: `what`, then ": " and `detail` when there is one (511 bytes at most).
void SetErr(std::string_view what, std::string_view detail = {});
[[nodiscard]] std::string LastError();
// The renderer name of the root context ("" before it is made).
[[nodiscard]] std::string RendererName();
// Longest range one storage binding may span (0 before initialisation).
[[nodiscard]] std::int64_t MaxBindingBytes();

// Whether box passes use the group-memory row box (with transposes) on frames whose sides are at
// most 3840: yes on a graphics card; on a software renderer the plain row and column passes cost a
// quarter as much (measured on llvmpipe), so they are used there.
[[nodiscard]] bool RowBoxes();

inline constexpr int kSlots = 3;
// Locks a free slot without waiting (0, then 1, then 2); when all are busy, waits for slot
// (hash of the calling thread's id) mod 3. The caller owns the slot until `ReleaseSlot`.
int AcquireSlot();
void ReleaseSlot(int slot);
// Counts a use of the slot (call while holding it) and schedules its idle trim: 60 s later the
// slot's buffers go unless it was used again meanwhile.
void TrimLater(int slot);
inline constexpr std::chrono::seconds kIdleTrim{60};

// What a held slot owns right now, for the tests.
struct SlotState {
  std::size_t heapBytes = 0;
  std::size_t smallBytes = 0;
  std::size_t frameBytes = 0;
  std::uint64_t uses = 0;
};
[[nodiscard]] SlotState SlotInfo(int slot);

// ---- One frame on a held slot ------------------------------------------------------------------

// The frame set of one call in import/export mode: the full frame (W × H premultiplied RGBA floats)
// already copied into the slot's frame buffer, and the frame kernels' parameter template.
struct ExtFrames {
  int W = 0;
  int H = 0;
  XP tmpl;
};

// Makes the slot's context (on first use) current on the calling thread while it lives. The slot
// must be held. `ok()` false: the context could not be made (reason in the last error).
class SlotContext {
 public:
  explicit SlotContext(int slot);
  ~SlotContext();
  SlotContext(const SlotContext&) = delete;
  SlotContext& operator=(const SlotContext&) = delete;
  [[nodiscard]] bool ok() const noexcept { return current_ != nullptr; }

 private:
  void* current_ = nullptr;
};

// The slot's frame buffer grown to W × H RGBA floats (its processor address, or null with the
// reason in the last error). The slot's context must be current.
float* FrameBuffer(int slot, int W, int H);
// Runs x_small over the frame buffer into the slot's small buffer (sw × sh RGBA floats) and waits;
// answers its processor address, or null with the reason in the last error.
const float* SmallImage(int slot, int W, int H, int sw, int sh);

// The backend on a held slot whose context is current: one per frame, on the caller's stack.
class GlBackend final : public Backend {
 public:
  GlBackend(int slot, const ExtFrames* ext);
  float* Heap(std::size_t floats) override;
  void Run(int kernel, const gk::SKP& skp, int threads) override;
  bool Sync() override;
  [[nodiscard]] bool HasExt() const override { return ext_ != nullptr; }
  bool ExtLoad(int frame, std::size_t planeOff) override;
  bool ExtStore(std::size_t inOff, std::size_t outOff, std::size_t mOff) override;
  [[nodiscard]] bool failed() const noexcept { return failed_; }

 private:
  bool BindPlane(int binding, std::int64_t offsetFloats);
  int slot_;
  const ExtFrames* ext_;
  bool failed_ = false;
};

// ---- Test seams --------------------------------------------------------------------------------
namespace testing {
// Replaces the clock of the idle trim (null: the steady clock).
void SetClock(std::function<std::chrono::steady_clock::time_point()> now);
// Runs the trims that are due by the current clock now.
void RunDueTrims();
// Lowers the longest range one storage binding may span (0: the device's own limit).
void SetBindingLimit(std::int64_t bytes);
// Forces the row box on (1) or off (0) whatever the renderer; -1 gives the choice back.
void SetRowBoxes(int mode);
}  // namespace testing

}  // namespace kvskin::gpu
