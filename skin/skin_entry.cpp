#include "skin/skin_entry.h"

#include "platform/image/colour_transfer.h"
#include "platform/system/paths.h"
#include "skin/cpu_pipeline.h"
#include "skin/face_track.h"
#include "skin/gpu_backend.h"
#include "skin/gpu_frame.h"
#include "skin/parallel.h"
#include "skin/stage_clock.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <vector>

namespace kvskin {
namespace {

constexpr std::uintmax_t kLogLimit = 32768;

// sRGB encoding and decoding of working values, sampled once.
const korvel::platform::CurveTable& EncodeCurve() {
  static const korvel::platform::CurveTable table(korvel::platform::srgb_encode, 4096);
  return table;
}
const korvel::platform::CurveTable& DecodeCurve() {
  static const korvel::platform::CurveTable table(korvel::platform::srgb_decode, 4096);
  return table;
}

// Applies a curve to the straight colour of every premultiplied pixel of `from`, alpha kept, and
// writes the result to `pixels` (which may be `from`).
void ApplyCurve(const float* from, float* pixels, int W, int H, const korvel::platform::CurveTable& curve) {
  korvel_parallel::ForRows(
      H,
      [&](int y) {
        const std::size_t row = 4 * static_cast<std::size_t>(y) * static_cast<std::size_t>(W);
        const float* q = from + row;
        float* p = pixels + row;
        for (int x = 0; x < W; ++x, p += 4, q += 4) {
          const float a = q[3];
          if (a == 1.0f) {
            p[0] = curve(q[0]);
            p[1] = curve(q[1]);
            p[2] = curve(q[2]);
          } else if (a > 1e-6f) {
            const float inv = 1.0f / a;
            p[0] = curve(q[0] * inv) * a;
            p[1] = curve(q[1] * inv) * a;
            p[2] = curve(q[2] * inv) * a;
          } else {
            p[0] = q[0];
            p[1] = q[1];
            p[2] = q[2];
          }
          p[3] = a;
        }
      },
      8);
}

// Everything one call touches, under the entry's one lock: the work planes are reused from frame to
// frame, so calls take turns (each already spreads its rows over every core).
std::mutex& EntryLock() {
  static std::mutex lock;
  return lock;
}
Scratch& EntryScratch() {
  static Scratch scratch;
  return scratch;
}
// The frame in the encoding the pipeline works in, reused from call to call.
std::vector<float>& EntryInput() {
  static std::vector<float> input;
  return input;
}

}  // namespace

std::filesystem::path SkinLogPath() { return korvel::platform::app_log_dir() / "Skin.log"; }

void SkinLog(std::string_view text, std::string_view tag) {
  static std::mutex lock;
  std::lock_guard guard(lock);
  if (!korvel::platform::ensure_dir(korvel::platform::app_log_dir())) return;
  const std::filesystem::path path = SkinLogPath();
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (!error && size > kLogLimit) std::filesystem::remove(path, error);
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (file == nullptr) return;
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::fputs(fmt::format("{} {} {}\n", seconds, tag, text).c_str(), file);
  std::fclose(file);
}

std::expected<int, std::string> ProcessFrame(const float* in, float* out, int W, int H, const Settings& settings,
                                             Scratch& scratch) {
  if (in == nullptr || out == nullptr || W < 1 || H < 1) return std::unexpected("skin retouch: empty frame");
  try {
    // The GPU twin first; it falls back to the CPU pipeline itself once it is running. When it
    // cannot run at all, the reason is logged once and the CPU pipeline below takes every frame.
    if (gpu::NativeAvailable()) {
      char msg[256];
      if (auto faces = gpu::NativeProcess({in, out, W, H}, settings, scratch, msg, sizeof msg)) return *faces;
    } else {
      static std::once_flag logged;
      std::call_once(logged, [] { gpu::NativeLog("GPU 無法使用，改用 CPU：" + gpu::LastError()); });
    }
    StageTimer clock;
    FaceData faces;
    const bool found = settings.faceDetect == 1 && FindFrameFaces(in, W, H, settings.frameIndex, faces);
    clock.Mark("face detection");
    Process(in, out, W, H, settings, scratch, found ? &faces : nullptr);
    return found ? static_cast<int>(faces.size()) : 0;
  } catch (const std::bad_alloc&) {
    return std::unexpected(fmt::format("skin retouch: out of memory on a {}×{} frame", W, H));
  } catch (const std::exception& error) {
    return std::unexpected(fmt::format("skin retouch failed on a {}×{} frame: {}", W, H, error.what()));
  }
}

}  // namespace kvskin

std::expected<korvel::platform::Image, std::string> KVSkinApplyImage(const korvel::platform::Image& image,
                                                                     const nlohmann::json& params,
                                                                     std::int32_t frameIndex,
                                                                     std::int32_t noColorManagement) {
  using korvel::platform::Image;
  const int w = image.width();
  const int h = image.height();
  if (w < kvskin::kSmallestEdge || w > kvskin::kLargestEdge || h < kvskin::kSmallestEdge || h > kvskin::kLargestEdge) {
    return std::unexpected(fmt::format("skin retouch takes pictures of {} to {} pixels a side, not {}×{}",
                                       kvskin::kSmallestEdge, kvskin::kLargestEdge, w, h));
  }
  std::lock_guard guard(kvskin::EntryLock());
  try {
    static const nlohmann::json empty = nlohmann::json::object();
    const kvskin::Settings settings = kvskin::MakeSettings(params.is_object() ? params : empty, w, h, frameIndex);
    kvskin::StageTimer clock;
    std::vector<float>& input = kvskin::EntryInput();
    input.resize(image.pixel_count() * 4);
    const auto* source = reinterpret_cast<const float*>(image.pixels().data());
    const std::size_t rowFloats = static_cast<std::size_t>(w) * 4;
    // The working copy, sRGB-encoded on the way in when colour is managed.
    if (noColorManagement == 0) {
      kvskin::ApplyCurve(source, input.data(), w, h, kvskin::EncodeCurve());
    } else {
      korvel_parallel::ForRows(
          h,
          [&](int y) { std::memcpy(input.data() + rowFloats * y, source + rowFloats * y, rowFloats * sizeof(float)); },
          8);
    }
    clock.Mark("entry copy in");
    auto made = Image::create_unset(w, h);
    if (!made) return std::unexpected(made.error());
    Image output = std::move(*made);
    float* in = input.data();
    auto* out = reinterpret_cast<float*>(output.pixels().data());
    auto done = kvskin::ProcessFrame(in, out, w, h, settings, kvskin::EntryScratch());
    if (!done) return std::unexpected(done.error());
    clock.Restart();
    if (noColorManagement == 0) kvskin::ApplyCurve(out, out, w, h, kvskin::DecodeCurve());
    clock.Mark("entry copy out");
    return output;
  } catch (const std::bad_alloc&) {
    return std::unexpected(fmt::format("skin retouch: out of memory on a {}×{} picture", w, h));
  }
}
