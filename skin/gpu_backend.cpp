// The skin engine's GPU side: programs, work slots with their contexts and buffers, the idle trim,
// the backend of one frame, the last error and the GPU lines of the skin log.
#include "skin/gpu_backend.h"

#include "platform/gpu/compute.h"
#include "skin/skin_entry.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kvskin::gpu {
namespace {

namespace pg = korvel::platform::gpu;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMiB = 1048576;

// The values index `extPipes`, and the body and name arrays in `EnsureExt` follow the same order,
// so a new kernel goes before `kFrameKernels` and at the same position in both arrays.
enum FrameKernel { x_load, x_store, x_small, kFrameKernels };

// The frame kernels: frames are W × H RGBA floats, rows `pitch` bytes apart. Storage bindings:
// 0 the plane x_load fills / the reduced input / the small image, 1 the reduced result, 2 the
// skin mask, 3 the source frame, 4 the destination frame.
constexpr std::string_view kFrameHeader = R"GLSL(#version 450 core
layout(local_size_x = 16, local_size_y = 16) in;
layout(std430, binding = 0) buffer Plane0 { float v[]; } p0;
layout(std430, binding = 1) buffer Plane1 { float v[]; } p1;
layout(std430, binding = 2) buffer Plane2 { float v[]; } p2;
layout(std430, binding = 3) buffer Source { float v[]; } src;
layout(std430, binding = 4) buffer Destination { float v[]; } dst;
layout(std140, binding = 0) uniform XPBlock { ivec4 x[7]; } xp;
#define XW xp.x[0].x
#define XH xp.x[0].y
#define RX0 xp.x[0].z
#define RY0 xp.x[0].w
#define WR xp.x[1].x
#define HR xp.x[1].y
#define XD xp.x[1].z
#define WL xp.x[1].w
#define HL xp.x[2].x
#define SRCPITCH xp.x[2].y
#define DSTPITCH xp.x[2].z
#define ALIASED xp.x[3].x
#define GRAIN xp.x[4].y
#define ORIGINX xp.x[4].z
#define ORIGINY xp.x[4].w
#define FRAMEINDEX xp.x[5].x
#define SW xp.x[5].y
#define SH xp.x[5].z
#define GRAINAMP intBitsToFloat(xp.x[5].w)
#define MIX intBitsToFloat(xp.x[6].x)
uint sk_hash(uint x) {
  x ^= x >> 16u;
  x *= 0x7feb352du;
  x ^= x >> 15u;
  x *= 0x846ca68bu;
  x ^= x >> 16u;
  return x;
}
float sk_within(float value, float before, float alpha) {
  if (!(alpha > 0.0)) return before;
  float most = before > alpha ? before : alpha;
  return value < most ? value : most;
}
)GLSL";

// The box mean of each d × d block of the rectangle (partial blocks at the right and bottom edges
// average the pixels they cover) into the plane at binding 0.
constexpr std::string_view kLoad = R"GLSL(
void main() {
  int x = int(gl_GlobalInvocationID.x);
  int y = int(gl_GlobalInvocationID.y);
  if (x >= WL || y >= HL) return;
  int d = XD;
  int x0 = x * d;
  int y0 = y * d;
  int x1 = min(WR, x0 + d);
  int y1 = min(HR, y0 + d);
  int stride = SRCPITCH / 4;
  vec4 sum = vec4(0.0);
  for (int j = y0; j < y1; ++j) {
    for (int i = x0; i < x1; ++i) {
      int s = (RY0 + j) * stride + 4 * (RX0 + i);
      sum += vec4(src.v[s], src.v[s + 1], src.v[s + 2], src.v[s + 3]);
    }
  }
  float count = float((y1 - y0) * (x1 - x0));
  int o = 4 * (y * WL + x);
  vec4 mean = count > 0.0 ? sum / count : vec4(0.0);
  p0.v[o] = mean.x;
  p0.v[o + 1] = mean.y;
  p0.v[o + 2] = mean.z;
  p0.v[o + 3] = mean.w;
}
)GLSL";

// The change the reduced pipeline made (result − input, bilinear) added to the full-size source,
// film grain on top; pixels outside the rectangle are copied (or left alone when the source is the
// destination).
constexpr std::string_view kStore = R"GLSL(
void main() {
  int x = int(gl_GlobalInvocationID.x);
  int y = int(gl_GlobalInvocationID.y);
  if (x >= XW || y >= XH) return;
  int si = y * (SRCPITCH / 4) + 4 * x;
  int di = y * (DSTPITCH / 4) + 4 * x;
  vec4 s = vec4(src.v[si], src.v[si + 1], src.v[si + 2], src.v[si + 3]);
  int cx = x - RX0;
  int cy = y - RY0;
  if (cx < 0 || cy < 0 || cx >= WR || cy >= HR) {
    if (ALIASED == 0) {
      dst.v[di] = s.x;
      dst.v[di + 1] = s.y;
      dst.v[di + 2] = s.z;
      dst.v[di + 3] = s.w;
    }
    return;
  }
  float d = float(XD);
  float u = (float(cx) + 0.5) / d - 0.5;
  float v = (float(cy) + 0.5) / d - 0.5;
  float fu = floor(u);
  float fv = floor(v);
  float tx = u - fu;
  float ty = v - fv;
  int xa = clamp(int(fu), 0, WL - 1);
  int xb = clamp(int(fu) + 1, 0, WL - 1);
  int ya = clamp(int(fv), 0, HL - 1);
  int yb = clamp(int(fv) + 1, 0, HL - 1);
  int k00 = ya * WL + xa;
  int k10 = ya * WL + xb;
  int k01 = yb * WL + xa;
  int k11 = yb * WL + xb;
  float a = s.w;
  float rgb[3];
  for (int c = 0; c < 3; ++c) {
    float d00 = p1.v[4 * k00 + c] - p0.v[4 * k00 + c];
    float d10 = p1.v[4 * k10 + c] - p0.v[4 * k10 + c];
    float d01 = p1.v[4 * k01 + c] - p0.v[4 * k01 + c];
    float d11 = p1.v[4 * k11 + c] - p0.v[4 * k11 + c];
    float change = (d00 * (1.0 - tx) + d10 * tx) * (1.0 - ty) + (d01 * (1.0 - tx) + d11 * tx) * ty;
    float before = s[c];
    rgb[c] = sk_within(max(before + change, 0.0), before, a);
  }
  if (GRAIN != 0) {
    float mix = MIX;
    float m00 = clamp(p2.v[k00] * mix, 0.0, 1.0) * p0.v[4 * k00 + 3];
    float m10 = clamp(p2.v[k10] * mix, 0.0, 1.0) * p0.v[4 * k10 + 3];
    float m01 = clamp(p2.v[k01] * mix, 0.0, 1.0) * p0.v[4 * k01 + 3];
    float m11 = clamp(p2.v[k11] * mix, 0.0, 1.0) * p0.v[4 * k11 + 3];
    float m = (m00 * (1.0 - tx) + m10 * tx) * (1.0 - ty) + (m01 * (1.0 - tx) + m11 * tx) * ty;
    uint h0 = (uint(cx + ORIGINX) * 73856093u) ^ (uint(cy + ORIGINY) * 19349663u) ^ (uint(FRAMEINDEX) * 83492791u);
    uint h = sk_hash(h0);
    float u1 = float(h & 0xFFFFu) / 65535.0;
    float u2 = float(h >> 16u) / 65535.0;
    float u3 = float(sk_hash(h) & 0xFFFFu) / 65535.0;
    float g = m * GRAINAMP * 0.25 * ((u1 + u2 + u3 - 1.5) * 2.0);
    for (int c = 0; c < 3; ++c) rgb[c] = sk_within(max(rgb[c] + g, 0.0), rgb[c], a);
  }
  dst.v[di] = rgb[0];
  dst.v[di + 1] = rgb[1];
  dst.v[di + 2] = rgb[2];
  dst.v[di + 3] = a;
}
)GLSL";

// The nearest sample of the frame for each pixel of an SW × SH picture, sampled exactly as the face
// finder reduces a frame (positions in double precision).
constexpr std::string_view kSmall = R"GLSL(
void main() {
  int x = int(gl_GlobalInvocationID.x);
  int y = int(gl_GlobalInvocationID.y);
  if (x >= SW || y >= SH) return;
  int xx = min(XW - 1, int((double(x) + 0.5lf) * double(XW) / double(SW)));
  int yy = min(XH - 1, int((double(y) + 0.5lf) * double(XH) / double(SH)));
  int s = yy * (SRCPITCH / 4) + 4 * xx;
  int o = 4 * (y * SW + x);
  p0.v[o] = src.v[s];
  p0.v[o + 1] = src.v[s + 1];
  p0.v[o + 2] = src.v[s + 2];
  p0.v[o + 3] = src.v[s + 3];
}
)GLSL";

// One work slot. `lock` is held from `AcquireSlot` to `ReleaseSlot`, and by the trim thread while
// it frees buffers. The context is made on first use and kept; the three buffers may disappear
// between two holds of the slot.
struct GpuSlot {
  std::mutex lock;
  std::unique_ptr<pg::ComputeContext> context;
  pg::ParameterBlock params;
  pg::StorageBuffer heap;
  pg::StorageBuffer small;
  pg::StorageBuffer frame;
  // Works as a generation stamp: a scheduled trim remembers the value, and a different value at
  // its due time means the slot was used again.
  std::atomic<std::uint64_t> uses{0};
};

// State shared by all threads. `initMutex` guards the flags, the limits and the making of
// programs. `pipes` and `extPipes` are read without it once initialisation has succeeded, so they
// must not change afterwards.
struct Device {
  std::mutex initMutex;
  // Set before the first attempt does its work, so a failure is final for the process and `ok` is
  // then the lasting answer.
  bool tried = false;
  bool ok = false;
  bool extTried = false;
  bool extOk = false;
  std::unique_ptr<pg::ComputeContext> root;
  pg::ComputeLimits limits;
  std::vector<pg::ComputeProgram> pipes;
  std::vector<pg::ComputeProgram> extPipes;
  std::mutex errMutex;
  std::string err;
  // 0 means that the device's own limit applies.
  std::atomic<std::int64_t> bindingLimit{0};
  std::atomic<int> rowBoxes{-1};
  std::array<GpuSlot, kSlots> slots;
};

// Never destroyed: the trim thread and late frames may still use it while the process exits.
Device& device() {
  static auto* made = new Device();
  return *made;
}

// Integer ceiling to a multiple of `step`: 1048577 bytes in steps of 1048576 give 2097152. Zero
// stays zero, which is why callers raise the size to 16 bytes first.
std::size_t RoundUp(std::size_t bytes, std::size_t step) { return (bytes + step - 1) / step * step; }

// Grows a mapped buffer to at least `bytes` (in 1 MiB steps); false with the last error set.
bool Grow(pg::StorageBuffer& buffer, std::size_t bytes, std::string_view tooLarge, std::string_view noMemory) {
  if (buffer && buffer.bytes() >= bytes) return true;
  // The old buffer goes before the new one is made, so the two do not occupy memory together. Its
  // contents are lost, and after a failure the slot has no buffer at all.
  buffer.reset();
  // The requested size is compared, not the rounded one, because callers bind just the bytes they
  // asked for. `MaxBindingBytes` locks `initMutex`, so this function must not run under that lock.
  if (static_cast<std::int64_t>(bytes) > MaxBindingBytes()) {
    SetErr(tooLarge);
    return false;
  }
  auto made = pg::StorageBuffer::create(RoundUp(std::max<std::size_t>(bytes, 16), kMiB));
  if (!made) {
    SetErr(noMemory, made.error());
    return false;
  }
  buffer = std::move(*made);
  return true;
}

// ---- The idle trim ----

struct Trim {
  Clock::time_point due;
  int slot;
  // The slot's use count at the moment this trim was scheduled.
  std::uint64_t uses;
};

// The trim queue. `mutex` guards every field below it; `changed` wakes the trim thread after a new
// entry or a change of clock. An empty `clock` stands for the steady clock.
struct Trims {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Trim> pending;
  std::function<Clock::time_point()> clock;
  bool started = false;
};

Trims& trims() {
  static auto* made = new Trims();
  return *made;
}

// Copies the clock function under the lock and calls it after unlocking. Because it takes
// `Trims::mutex` itself, a caller that already holds that mutex would deadlock.
Clock::time_point Now() {
  Trims& t = trims();
  std::function<Clock::time_point()> clock;
  {
    std::lock_guard guard(t.mutex);
    clock = t.clock;
  }
  return clock ? clock() : Clock::now();
}

// Frees the slot's buffers unless it was used after the trim was scheduled.
void TrimSlot(int slot, std::uint64_t uses) {
  GpuSlot& s = device().slots[static_cast<std::size_t>(slot)];
  // Waits for a frame that still holds the slot. If that frame has called `TrimLater` by then, the
  // count below no longer matches and the buffers stay.
  std::lock_guard hold(s.lock);
  if (s.uses.load() != uses || s.context == nullptr) return;
  // GL objects are deleted in the context that is current, so the slot's own context has to be
  // current while the buffers are reset. If that fails the buffers are kept.
  auto current = s.context->make_current();
  if (!current) return;
  s.heap.reset();
  s.small.reset();
  s.frame.reset();
}

// Body of the detached trim thread: sleeps until the earliest due time, runs what is due, and
// starts over. Every wait is followed by a fresh look at the queue, so early or spurious wake-ups
// do no harm.
void TrimLoop() {
  Trims& t = trims();
  std::unique_lock lock(t.mutex);
  for (;;) {
    if (t.pending.empty()) {
      t.changed.wait(lock);
      continue;
    }
    Clock::time_point due = t.pending.front().due;
    // The queue is not sorted by time: `TrimLater` reads the clock before it takes the lock, so
    // two threads can append in the opposite order.
    for (const Trim& trim : t.pending) due = std::min(due, trim.due);
    const bool fake = static_cast<bool>(t.clock);
    // `Now` and `RunDueTrims` both lock this mutex, so it has to be free before either is called.
    lock.unlock();
    const Clock::time_point now = Now();
    if (!fake && now < due) {
      lock.lock();
      t.changed.wait_until(lock, due);
      continue;
    }
    if (fake) {
      // Under a test clock the test runs the trims itself.
      lock.lock();
      // The one-second limit, or a notification from `SetClock`, lets the loop notice that the
      // steady clock is back.
      t.changed.wait_for(lock, std::chrono::seconds(1));
      continue;
    }
    testing::RunDueTrims();
    lock.lock();
  }
}

}  // namespace

// Builds the text first and takes just `errMutex`, so it may be called under `initMutex`, as
// `EnsureInit` does. The text replaces whatever any other thread or slot reported before.
void SetErr(std::string_view what, std::string_view detail) {
  Device& d = device();
  std::string text(what);
  if (!detail.empty()) {
    text += ": ";
    text += detail;
  }
  // The cut moves back to the start of a UTF-8 character. With a three-byte character in bytes 510
  // to 512, byte 511 is a continuation byte, so the cut becomes 510 and the whole character is
  // dropped.
  if (text.size() > 511) {
    std::size_t cut = 511;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;  // keep whole characters
    text.resize(cut);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\0')) text.pop_back();
  std::lock_guard guard(d.errMutex);
  d.err = std::move(text);
}

// Returns a copy, since another thread may replace the text right after the lock is released.
// Success does not clear it, so it is meaningful just after a call that reported failure.
std::string LastError() {
  Device& d = device();
  std::lock_guard guard(d.errMutex);
  return d.err;
}

void NativeLog(std::string_view text) { SkinLog(text, "gpu"); }

// With the `error_code` overload a path that cannot be examined counts as absent instead of
// throwing.
bool ForcedCPU() {
  std::error_code error;
  return std::filesystem::exists(SkinLogPath().parent_path() / "Skin.cpu", error);
}

// The name is also available after `EnsureInit` refused a software renderer, because the limits
// are stored before that check.
std::string RendererName() {
  Device& d = device();
  std::lock_guard guard(d.initMutex);
  return d.limits.renderer;
}

// The test limit can lower the device's limit but not raise it; while the device limit is still 0,
// the test limit is returned alone. Locks `initMutex`, so it must not be called from inside
// `EnsureInit` or `EnsureExt`.
std::int64_t MaxBindingBytes() {
  Device& d = device();
  const std::int64_t lowered = d.bindingLimit.load();
  std::lock_guard guard(d.initMutex);
  if (lowered > 0) return d.limits.max_binding_bytes > 0 ? std::min(lowered, d.limits.max_binding_bytes) : lowered;
  return d.limits.max_binding_bytes;
}

bool RowBoxes() {
  Device& d = device();
  const int forced = d.rowBoxes.load();
  if (forced >= 0) return forced == 1;
  std::lock_guard guard(d.initMutex);
  return !d.limits.software();
}

// The mutex is held for the whole attempt, so threads that arrive meanwhile wait and then get the
// same answer instead of compiling the programs again.
bool EnsureInit() {
  Device& d = device();
  std::lock_guard guard(d.initMutex);
  if (d.tried) return d.ok;
  d.tried = true;
  auto root = pg::ComputeContext::create();
  if (!root) {
    SetErr("沒有可用的 GPU 裝置", root.error());
    return false;
  }
  auto current = (*root)->make_current();
  if (!current) {
    SetErr("沒有可用的 GPU 裝置", current.error());
    return false;
  }
  // Stored before the software check, because both the check and its message read the limits.
  d.limits = (*root)->limits();
  const char* wanted = std::getenv("KORVEL_SKIN_GPU");
  // The value must match exactly: an unset variable, an empty one or "1" all leave a software
  // renderer refused.
  if (d.limits.software() && (wanted == nullptr || std::string_view(wanted) != "software")) {
    SetErr("沒有可用的 GPU 裝置",
           fmt::format("只有軟體算圖的 {}，CPU 管線較快（KORVEL_SKIN_GPU=software 可照樣使用）", d.limits.renderer));
    return false;
  }
  const auto& names = gk::KernelNames();
  // Collected in a local vector so that a kernel that fails to compile leaves `d.pipes` empty
  // rather than partly filled. The position in the vector is the kernel id that `Run` uses as
  // index.
  std::vector<pg::ComputeProgram> pipes;
  for (int k = 0; k < gk::kKernelCount; ++k) {
    const std::string text = gk::KernelProgramText(k);
    if (text.empty()) {
      SetErr(fmt::format("找不到 kernel {}", names[static_cast<std::size_t>(k)]));
      return false;
    }
    auto program = pg::ComputeProgram::create(text);
    if (!program) {
      SetErr("GPU 編譯失敗", fmt::format("{}: {}", names[static_cast<std::size_t>(k)], program.error()));
      return false;
    }
    pipes.push_back(std::move(*program));
  }
  d.pipes = std::move(pipes);
  // The root must outlive this call: `EnsureExt` makes it current again to compile, and each slot
  // context is created from it so that it can run the programs made here.
  d.root = std::move(*root);
  d.ok = true;
  return true;
}

bool EnsureExt() {
  // Called before locking, because `EnsureInit` takes the same non-recursive mutex.
  if (!EnsureInit()) return false;
  Device& d = device();
  std::lock_guard guard(d.initMutex);
  if (d.extTried) return d.extOk;
  d.extTried = true;
  auto current = d.root->make_current();
  if (!current) {
    SetErr("沒有可用的 GPU 裝置", current.error());
    return false;
  }
  const std::string_view bodies[kFrameKernels] = {kLoad, kStore, kSmall};
  const char* names[kFrameKernels] = {"x_load", "x_store", "x_small"};
  std::vector<pg::ComputeProgram> pipes;
  for (int k = 0; k < kFrameKernels; ++k) {
    // The header comes first because it opens with the `#version` line, which GLSL requires ahead
    // of other code, and it declares the bindings and macros the bodies use.
    auto program = pg::ComputeProgram::create(std::string(kFrameHeader) + std::string(bodies[k]));
    if (!program) {
      SetErr("GPU 進出口編譯失敗", fmt::format("{}: {}", names[k], program.error()));
      return false;
    }
    pipes.push_back(std::move(*program));
  }
  d.extPipes = std::move(pipes);
  d.extOk = true;
  return true;
}

bool NativeAvailable() { return EnsureExt(); }

// A slot that is being trimmed counts as busy too. In the fallback the thread stays with its one
// slot even if another becomes free first: a hash of 10 waits for slot 1.
int AcquireSlot() {
  Device& d = device();
  for (int k = 0; k < kSlots; ++k) {
    if (d.slots[static_cast<std::size_t>(k)].lock.try_lock()) return k;
  }
  const int k = static_cast<int>(std::hash<std::thread::id>{}(std::this_thread::get_id()) % kSlots);
  d.slots[static_cast<std::size_t>(k)].lock.lock();
  return k;
}

// Must run on the thread that acquired the slot, since a `std::mutex` may be unlocked only by its
// owner.
void ReleaseSlot(int slot) { device().slots[static_cast<std::size_t>(slot)].lock.unlock(); }

// Each call queues its own trim; older ones stay queued and do nothing. Used at 0 s and 30 s, a
// slot has trims for counts 1 and 2: the one at 60 s finds 2 instead of 1 and leaves the buffers,
// the one at 90 s frees them.
void TrimLater(int slot) {
  const std::uint64_t uses = ++device().slots[static_cast<std::size_t>(slot)].uses;
  Trims& t = trims();
  // Read before the lock below, because `Now` takes the same mutex.
  const Clock::time_point due = Now() + kIdleTrim;
  {
    std::lock_guard guard(t.mutex);
    t.pending.push_back({due, slot, uses});
    if (!t.started) {
      t.started = true;
      std::thread(TrimLoop).detach();
    }
  }
  t.changed.notify_all();
}

// Reads the buffer sizes without locking, so the caller has to hold the slot.
SlotState SlotInfo(int slot) {
  GpuSlot& s = device().slots[static_cast<std::size_t>(slot)];
  return {s.heap.bytes(), s.small.bytes(), s.frame.bytes(), s.uses.load()};
}

// Any early return leaves `current_` null, which is what `ok()` reports. Parts already made stay
// in the slot, and the next attempt continues from them. `EnsureInit` must have succeeded, as the
// context is created from the root.
SlotContext::SlotContext(int slot) {
  Device& d = device();
  GpuSlot& s = d.slots[static_cast<std::size_t>(slot)];
  if (!s.context) {
    auto made = pg::ComputeContext::create(d.root.get());
    if (!made) {
      SetErr("沒有可用的 GPU 裝置", made.error());
      return;
    }
    s.context = std::move(*made);
  }
  auto current = s.context->make_current();
  if (!current) {
    SetErr("沒有可用的 GPU 裝置", current.error());
    return;
  }
  if (!s.params) {
    // One block serves both kinds of kernel: `Run` writes an `SKP`, and the frame kernels write
    // 112 bytes, so it has to be large enough for either.
    auto params = pg::ParameterBlock::create(sizeof(gk::SKP));
    if (!params) {
      SetErr("建立參數區塊失敗", params.error());
      return;
    }
    s.params = std::move(*params);
  }
  // Ownership passes to this object, which keeps the context current after the constructor
  // returns; the destructor ends that by deleting it.
  current_ = current->release();
}

SlotContext::~SlotContext() { delete static_cast<pg::ComputeContext::Current*>(current_); }

// 16 bytes per pixel: 1920 × 1080 needs 33177600 bytes, which `Grow` rounds up to 32 MiB. Growing
// discards the old frame, and the pointer holds until the buffer is next grown or trimmed.
float* FrameBuffer(int slot, int W, int H) {
  GpuSlot& s = device().slots[static_cast<std::size_t>(slot)];
  const std::size_t bytes = static_cast<std::size_t>(W) * static_cast<std::size_t>(H) * 16;
  if (!Grow(s.frame, bytes, "畫面太大，超過 GPU 單一緩衝上限", "GPU 記憶體不足")) return nullptr;
  return static_cast<float*>(s.frame.data());
}

// Reads the slot's frame buffer, so `FrameBuffer` must have been called for the same W × H and the
// frame copied in first. The result stays valid while the slot is held and no larger small image
// is requested.
const float* SmallImage(int slot, int W, int H, int sw, int sh) {
  Device& d = device();
  GpuSlot& s = d.slots[static_cast<std::size_t>(slot)];
  const std::size_t bytes = static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh) * 16;
  if (!Grow(s.small, bytes, "畫面太大（找臉小圖）", "GPU 記憶體不足（找臉小圖）")) return nullptr;
  XP xp;
  xp.W = W;
  xp.H = H;
  xp.srcPitch = W * 16;
  xp.sw = sw;
  xp.sh = sh;
  // The shader's block is seven `ivec4`, 28 values, while `XP` has 25; the last three stay zero.
  // Field n lands in `x[n / 4]`, component n mod 4: `sw` is field 21 and so `x[5].y`. Reordering
  // `XP` means changing the macros too.
  std::array<std::int32_t, 28> block{};
  std::memcpy(block.data(), &xp, sizeof xp);
  s.params.set(0, block.data(), sizeof block);
  pg::bind_storage(0, s.small, 0, bytes);
  pg::bind_storage(3, s.frame, 0, static_cast<std::size_t>(W) * static_cast<std::size_t>(H) * 16);
  const pg::ComputeProgram& program = d.extPipes[x_small];
  // Groups are 16 × 16 pixels, rounded up: a width of 100 takes 7 groups, or 112 columns, and the
  // shader returns early for the 12 beyond the edge.
  pg::dispatch(program, static_cast<unsigned>((sw + 15) / 16), static_cast<unsigned>((sh + 15) / 16));
  // The mapped result may be read only after the GPU has finished, hence the wait before the
  // pointer is handed out.
  auto done = pg::finish();
  if (!done) {
    SetErr("找臉小圖失敗", done.error());
    return nullptr;
  }
  if (const std::string error = pg::take_error(); !error.empty()) {
    SetErr("找臉小圖失敗", error);
    return nullptr;
  }
  return static_cast<const float*>(s.small.data());
}

// `ext` is borrowed and must outlive the backend; null means there is no import or export.
GlBackend::GlBackend(int slot, const ExtFrames* ext) : slot_(slot), ext_(ext) {}

float* GlBackend::Heap(std::size_t floats) {
  if (failed_) return nullptr;
  GpuSlot& s = device().slots[static_cast<std::size_t>(slot_)];
  // At least 16 bytes, because `BindPlane` binds that many at offset 0 for absent planes.
  const std::size_t bytes = std::max<std::size_t>(16, 4 * floats);
  if (s.heap && s.heap.bytes() >= bytes) return static_cast<float*>(s.heap.data());
  // The planes are not carried over to the larger heap, so the full size has to be requested
  // before any plane is written. The size is not held against the binding limit here; `BindPlane`
  // shortens each range instead.
  s.heap.reset();
  auto made = pg::StorageBuffer::create(RoundUp(bytes, kMiB));
  if (!made) {
    SetErr("GPU 記憶體不足", made.error());
    // Failure is sticky: from here on every operation of this backend gives up at once, and `Sync`
    // answers false.
    failed_ = true;
    return nullptr;
  }
  s.heap = std::move(*made);
  return static_cast<float*>(s.heap.data());
}

// Binds the plane so that its first float is element 0 in the shader. A negative offset marks an
// absent plane, which still gets a valid range.
bool GlBackend::BindPlane(int binding, std::int64_t offsetFloats) {
  GpuSlot& s = device().slots[static_cast<std::size_t>(slot_)];
  if (offsetFloats < 0) {
    pg::bind_storage(binding, s.heap, 0, 16);  // an absent plane: a few bytes no kernel reads
    return true;
  }
  const std::size_t offset = static_cast<std::size_t>(offsetFloats) * 4;
  // Offsets must be multiples of 256 bytes: float offset 64 passes, while 100 is byte 400 and is
  // rejected. At least one 16-byte pixel must also fit behind the offset.
  if (offset + 16 > s.heap.bytes() || offset % (kPlaneAlign * 4) != 0) {
    SetErr("GPU 平面位置不對", fmt::format("offset {} of a {}-byte heap", offset, s.heap.bytes()));
    failed_ = true;
    return false;
  }
  // The range runs to the end of the heap, since the plane's own size is not known here, and is
  // shortened to the longest range a binding may span.
  const std::size_t span = std::min<std::size_t>(s.heap.bytes() - offset, static_cast<std::size_t>(MaxBindingBytes()));
  pg::bind_storage(binding, s.heap, offset, span);
  return true;
}

// Returns nothing, so a failure shows up through `failed_` at the next `Sync`. Zero threads or an
// unknown kernel is skipped without counting as a failure. `Heap` must have been called before.
void GlBackend::Run(int kernel, const gk::SKP& skp, int threads) {
  if (threads < 1 || failed_ || kernel < 0 || kernel >= gk::kKernelCount) return;
  Device& d = device();
  GpuSlot& s = d.slots[static_cast<std::size_t>(slot_)];
  if (!s.heap) {
    SetErr("GPU 執行失敗", "no heap");
    failed_ = true;
    return;
  }
  // Binding k takes the plane at `skp.o[k]`; all 16 are bound anew for each run, so none is left
  // over from the previous kernel.
  for (int k = 0; k < 16; ++k) {
    if (!BindPlane(k, skp.o[k])) return;
  }
  s.params.set(0, &skp, sizeof skp);
  // For the row box `threads` already counts groups. For the other kernels it counts invocations
  // and is rounded up, so one more than `kGroupSize` takes two groups.
  const unsigned groups = kernel == gk::k_rowbox_id
                              ? static_cast<unsigned>(threads)
                              : static_cast<unsigned>((threads + gk::kGroupSize - 1) / gk::kGroupSize);
  pg::dispatch(d.pipes[static_cast<std::size_t>(kernel)], groups);
}

bool GlBackend::Sync() {
  if (failed_) return false;
  auto done = pg::finish();
  // A successful wait can still leave GL errors from the runs recorded since the last check, so
  // they are collected here.
  std::string error = done ? pg::take_error() : done.error();
  if (!error.empty()) {
    SetErr("GPU 執行失敗", error);
    failed_ = true;
    return false;
  }
  return true;
}

bool GlBackend::ExtLoad(int frame, std::size_t planeOff) {
  // One frame is supported, number 0. This and the check for the frame buffer return false without
  // touching the last error.
  if (frame != 0 || ext_ == nullptr || failed_) return false;
  Device& d = device();
  GpuSlot& s = d.slots[static_cast<std::size_t>(slot_)];
  if (!s.frame) return false;
  // A copy, because the template is shared by load and store and each fills in its own offsets and
  // pitches.
  XP xp = ext_->tmpl;
  xp.planeOff = static_cast<std::int32_t>(planeOff);
  xp.srcPitch = ext_->W * 16;
  std::array<std::int32_t, 28> block{};
  std::memcpy(block.data(), &xp, sizeof xp);
  // `x_load` writes from element 0 of binding 0, so the binding offset is what selects the plane;
  // the shader does not read `planeOff`.
  if (!BindPlane(0, static_cast<std::int64_t>(planeOff))) return false;
  pg::bind_storage(3, s.frame, 0, static_cast<std::size_t>(ext_->W) * static_cast<std::size_t>(ext_->H) * 16);
  s.params.set(0, block.data(), sizeof block);
  pg::dispatch(d.extPipes[x_load], static_cast<unsigned>((xp.Wl + 15) / 16), static_cast<unsigned>((xp.Hl + 15) / 16));
  return true;
}

// Records the pass without waiting; the frame buffer holds the result after the next `Sync`.
bool GlBackend::ExtStore(std::size_t inOff, std::size_t outOff, std::size_t mOff) {
  if (ext_ == nullptr || failed_) return false;
  Device& d = device();
  GpuSlot& s = d.slots[static_cast<std::size_t>(slot_)];
  if (!s.frame) return false;
  XP xp = ext_->tmpl;
  xp.inOff = static_cast<std::int32_t>(inOff);
  xp.outOff = static_cast<std::int32_t>(outOff);
  xp.mOff = static_cast<std::int32_t>(mOff);
  xp.srcPitch = ext_->W * 16;
  xp.dstPitch = ext_->W * 16;
  std::array<std::int32_t, 28> block{};
  std::memcpy(block.data(), &xp, sizeof xp);
  if (!BindPlane(0, static_cast<std::int64_t>(inOff)) || !BindPlane(1, static_cast<std::int64_t>(outOff)) ||
      !BindPlane(2, static_cast<std::int64_t>(mOff))) {
    return false;
  }
  const std::size_t frameBytes = static_cast<std::size_t>(ext_->W) * static_cast<std::size_t>(ext_->H) * 16;
  pg::bind_storage(3, s.frame, 0, frameBytes);
  // Source and destination are the same buffer. Each invocation reads and writes its own pixel
  // alone, so working in place is sound, but a second store would add the change again.
  pg::bind_storage(4, s.frame, 0, frameBytes);
  s.params.set(0, block.data(), sizeof block);
  // Covers the full frame rather than the rectangle, because the shader itself decides what
  // happens to pixels outside it.
  pg::dispatch(d.extPipes[x_store], static_cast<unsigned>((ext_->W + 15) / 16),
               static_cast<unsigned>((ext_->H + 15) / 16));
  return true;
}

namespace testing {

void SetClock(std::function<Clock::time_point()> now) {
  Trims& t = trims();
  {
    std::lock_guard guard(t.mutex);
    t.clock = std::move(now);
  }
  // Wakes the trim thread, which may be sleeping towards a due time computed with the previous
  // clock.
  t.changed.notify_all();
}

void RunDueTrims() {
  Trims& t = trims();
  const Clock::time_point now = Now();
  std::vector<Trim> due;
  {
    std::lock_guard guard(t.mutex);
    // Entries still in the future keep their order at the front; one due exactly now counts as
    // due.
    auto split = std::stable_partition(t.pending.begin(), t.pending.end(), [&](const Trim& x) { return x.due > now; });
    due.assign(split, t.pending.end());
    t.pending.erase(split, t.pending.end());
  }
  // Runs after the queue is unlocked: `TrimSlot` waits for the slot lock, and a thread holding
  // that slot may be in `TrimLater` waiting for the queue. For the same reason the caller must not
  // hold a slot that is due.
  for (const Trim& trim : due) TrimSlot(trim.slot, trim.uses);
}

// Applies from the next `MaxBindingBytes` call: `Grow` then refuses larger buffers and `BindPlane`
// binds shorter ranges.
void SetBindingLimit(std::int64_t bytes) { device().bindingLimit = bytes; }

void SetRowBoxes(int mode) { device().rowBoxes = mode; }

}  // namespace testing

}  // namespace kvskin::gpu
