#include "skin/skin_entry.h"

#include "platform/image/colour_transfer.h"
#include "platform/system/paths.h"
#include "skin/cpu_pipeline.h"
#include "skin/face_track.h"
#include "skin/gpu_backend.h"
#include "skin/gpu_frame.h"
#include "skin/parallel.h"
#include "skin/pixel_curve.h"
#include "skin/stage_clock.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <vector>

namespace kvskin {
namespace {

constexpr std::uintmax_t kLogLimit = 32768;

// Detections a frame started beside its retouch end before the frame is answered.
struct SettleFacesOnExit {
  SettleFacesOnExit() = default;
  SettleFacesOnExit(const SettleFacesOnExit&) = delete;
  SettleFacesOnExit& operator=(const SettleFacesOnExit&) = delete;
  ~SettleFacesOnExit() { SettleFrameFaces(); }
};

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
        for (int x = 0; x < W; ++x, p += 4, q += 4) CurvedPixel(q, p, curve);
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
// The frame (or the face rectangle) in the encoding the pipeline works in, and the retouched
// rectangle, reused from call to call.
std::vector<float>& EntryInput() {
  static std::vector<float> input;
  return input;
}
std::vector<float>& EntryCropOutput() {
  static std::vector<float> output;
  return output;
}

// The one line of the skin log saying why the CPU pipeline takes every frame.
void NoteNoGpu() {
  static std::once_flag logged;
  std::call_once(logged, [] { gpu::NativeLog("GPU 無法使用，改用 CPU：" + gpu::LastError()); });
}

// The retouch of a colour-managed picture restricted to its faces, on the CPU: the faces are found
// on samples of the picture as encoded, and only the rectangle `FaceROI` draws around them is
// encoded, retouched and decoded; every pixel outside it is the picture's own. The rectangle's
// pixels are those of encoding, retouching and decoding the whole picture. Nothing when no face is
// found or the faces ask for no rectangle; `faces` then holds what was found, for the whole frame.
std::optional<korvel::platform::Image> RetouchFaceRectangle(const korvel::platform::Image& image,
                                                            const Settings& settings, FaceData& faces) {
  const int w = image.width();
  const int h = image.height();
  StageTimer clock;
  const auto* source = reinterpret_cast<const float*>(image.pixels().data());
  const bool found = FindFrameFaces(ReduceForDetection(source, w, h, &EncodeCurve()), w, h, settings.frameIndex, faces);
  clock.Mark("face detection");
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (!found || !FaceROI(settings, &faces, w, h, x0, y0, x1, y1)) return std::nullopt;
  const int rw = x1 - x0;
  const int rh = y1 - y0;
  const std::size_t cropFloats = 4 * static_cast<std::size_t>(rw) * static_cast<std::size_t>(rh);
  std::vector<float>& cropIn = EntryInput();
  std::vector<float>& cropOut = EntryCropOutput();
  cropIn.resize(cropFloats);
  cropOut.resize(cropFloats);
  const std::size_t rowFloats = 4 * static_cast<std::size_t>(w);
  const korvel::platform::CurveTable& encode = EncodeCurve();
  korvel_parallel::ForRows(
      rh,
      [&](int y) {
        const float* from = source + rowFloats * static_cast<std::size_t>(y + y0) + 4 * static_cast<std::size_t>(x0);
        float* to = cropIn.data() + 4 * static_cast<std::size_t>(y) * static_cast<std::size_t>(rw);
        for (int x = 0; x < rw; ++x, from += 4, to += 4) CurvedPixel(from, to, encode);
      },
      8);
  clock.Mark("entry copy in");
  ProcessCrop(cropIn.data(), cropOut.data(), x0, y0, rw, rh, settings, EntryScratch(), faces);
  clock.Restart();
  auto made = korvel::platform::Image::create_unset(w, h);
  if (!made) throw std::bad_alloc();
  auto* out = reinterpret_cast<float*>(made->pixels().data());
  const korvel::platform::CurveTable& decode = DecodeCurve();
  korvel_parallel::ForRows(
      h,
      [&](int y) {
        const float* from = source + rowFloats * static_cast<std::size_t>(y);
        float* to = out + rowFloats * static_cast<std::size_t>(y);
        if (y < y0 || y >= y1) {
          std::memcpy(to, from, rowFloats * sizeof(float));
          return;
        }
        std::memcpy(to, from, 4 * static_cast<std::size_t>(x0) * sizeof(float));
        std::memcpy(to + 4 * static_cast<std::size_t>(x1), from + 4 * static_cast<std::size_t>(x1),
                    4 * static_cast<std::size_t>(w - x1) * sizeof(float));
        const float* retouched = cropOut.data() + 4 * static_cast<std::size_t>(y - y0) * static_cast<std::size_t>(rw);
        float* inside = to + 4 * static_cast<std::size_t>(x0);
        for (int x = 0; x < rw; ++x, retouched += 4, inside += 4) CurvedPixel(retouched, inside, decode);
      },
      8);
  clock.Mark("entry copy out");
  return std::move(*made);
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
  const SettleFacesOnExit settle;
  try {
    // The GPU twin first; it falls back to the CPU pipeline itself once it is running. When it
    // cannot run at all, the reason is logged once and the CPU pipeline below takes every frame.
    if (gpu::NativeAvailable()) {
      char msg[256];
      if (auto faces = gpu::NativeProcess({in, out, W, H}, settings, scratch, msg, sizeof msg)) return *faces;
    } else {
      NoteNoGpu();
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
  const kvskin::SettleFacesOnExit settle;
  try {
    static const nlohmann::json empty = nlohmann::json::object();
    const kvskin::Settings settings = kvskin::MakeSettings(params.is_object() ? params : empty, w, h, frameIndex);
    // A face-only retouch on the CPU touches the faces' rectangle alone. When there is none, the
    // faces found on the way (if any) serve the whole frame below.
    std::optional<kvskin::FaceData> known;
    if (noColorManagement == 0 && settings.view == 0 && settings.faceOnly && settings.faceDetect == 1 &&
        !kvskin::gpu::NativeAvailable()) {
      kvskin::NoteNoGpu();
      known.emplace();
      if (auto retouched = kvskin::RetouchFaceRectangle(image, settings, *known)) return std::move(*retouched);
    }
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
    if (known) {
      kvskin::Process(in, out, w, h, settings, kvskin::EntryScratch(), known->empty() ? nullptr : &*known);
    } else if (auto done = kvskin::ProcessFrame(in, out, w, h, settings, kvskin::EntryScratch()); !done) {
      return std::unexpected(done.error());
    }
    clock.Restart();
    if (noColorManagement == 0) kvskin::ApplyCurve(out, out, w, h, kvskin::DecodeCurve());
    clock.Mark("entry copy out");
    return output;
  } catch (const std::bad_alloc&) {
    return std::unexpected(fmt::format("skin retouch: out of memory on a {}×{} picture", w, h));
  } catch (const std::exception& error) {
    return std::unexpected(fmt::format("skin retouch failed on a {}×{} frame: {}", w, h, error.what()));
  }
}
