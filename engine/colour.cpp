/*
 * Converts colour between SDR, PQ and HLG signal values and one linear working space, and hands
 * out lookup tables for the curves used per pixel. A conversion decodes to working values and then
 * encodes from them, so each kind needs just those two directions and no code per pair. The tables
 * are function-local statics: the first call builds them and later calls return references or
 * views of the same data. The colour-debug switch keeps its own cached state behind a mutex.
 */
#include "engine/colour.h"

#include "platform/system/paths.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <fmt/format.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <span>
#include <system_error>
#include <vector>

namespace korvel::engine {
namespace {

using platform::Rgb;

constexpr double kReferenceWhiteNits = 203.0;
constexpr double kHlgPeakNits = 1000.0;
constexpr double kHlgSystemGamma = 1.2;

// The weights add up to 1, so a grey has its own component value as luminance.
double bt2020_luminance(const Rgb& c) noexcept { return 0.2627 * c[0] + 0.6780 * c[1] + 0.0593 * c[2]; }

// HLG signal -> display light in cd/m² (BT.2020 primaries).
Rgb hlg_to_display(const Rgb& signal) noexcept {
  Rgb scene{};
  for (int i = 0; i < 3; ++i) scene[i] = platform::hlg_to_scene(signal[i]);
  const double ys = bt2020_luminance(scene);
  // The system gamma works on luminance and scales all three channels alike, which keeps their
  // ratios. Scene white 1, 1, 1 gives ys = 1 and gain 1000, so 1000 cd/m². Zero or negative
  // luminance gives black without reaching pow.
  const double gain = ys > 0.0 ? kHlgPeakNits * std::pow(ys, kHlgSystemGamma - 1.0) : 0.0;
  return {scene[0] * gain, scene[1] * gain, scene[2] * gain};
}

// Inverts hlg_to_display. There the display luminance is 1000 · ys^1.2, so ys comes back as (yd /
// 1000)^(1 / 1.2), and dividing by the same gain restores scene light. Grey at 203 gives ys ≈
// 0.265 and gain ≈ 767, and 203 / 767 ≈ 0.265 again.
Rgb display_to_hlg(const Rgb& display) noexcept {
  Rgb clipped{};
  // Colours outside BT.2020 arrive with negative components; a negative luminance would make pow
  // return NaN.
  for (int i = 0; i < 3; ++i) clipped[i] = std::max(display[i], 0.0);
  const double yd = bt2020_luminance(clipped);
  Rgb signal{};
  // Black has to leave here: its gain would be 0 and the division below 0 / 0.
  if (yd <= 0.0) return signal;
  const double ys = std::pow(yd / kHlgPeakNits, 1.0 / kHlgSystemGamma);
  const double gain = kHlgPeakNits * std::pow(ys, kHlgSystemGamma - 1.0);
  for (int i = 0; i < 3; ++i) signal[i] = platform::scene_to_hlg(clipped[i] / gain);
  return signal;
}

}  // namespace

Rgb kind_to_working(ColorKind kind, const Rgb& signal) noexcept {
  switch (kind) {
    case ColorKind::pq: {
      Rgb light{};
      for (int i = 0; i < 3; ++i) light[i] = platform::pq_to_nits(signal[i]) / kReferenceWhiteNits;
      // Narrowing to Rec.709 primaries can give negative components. They are kept, since the
      // working space has extended range.
      return platform::multiply(platform::kBt2020ToBt709, light);
    }
    case ColorKind::hlg: {
      Rgb light = hlg_to_display(signal);
      for (double& c : light) c /= kReferenceWhiteNits;
      return platform::multiply(platform::kBt2020ToBt709, light);
    }
    case ColorKind::sdr:
      break;
  }
  return {platform::bt709_decode(float(signal[0])), platform::bt709_decode(float(signal[1])),
          platform::bt709_decode(float(signal[2]))};
}

Rgb working_to_kind(ColorKind kind, const Rgb& working) noexcept {
  switch (kind) {
    case ColorKind::pq: {
      const Rgb wide = platform::multiply(platform::kBt709ToBt2020, working);
      Rgb signal{};
      for (int i = 0; i < 3; ++i) signal[i] = platform::nits_to_pq(wide[i] * kReferenceWhiteNits);
      return signal;
    }
    case ColorKind::hlg: {
      Rgb wide = platform::multiply(platform::kBt709ToBt2020, working);
      for (double& c : wide) c *= kReferenceWhiteNits;
      return display_to_hlg(wide);
    }
    case ColorKind::sdr:
      break;
  }
  return {platform::bt709_encode(float(working[0])), platform::bt709_encode(float(working[1])),
          platform::bt709_encode(float(working[2]))};
}

Rgb convert_kind(ColorKind from, ColorKind to, const Rgb& signal) noexcept {
  // Returning the input untouched spares it the rounding of a decode and encode round trip.
  if (from == to) return signal;
  return working_to_kind(to, kind_to_working(from, signal));
}

const platform::CurveTable& sdr_output_curve(ViewTarget target) {
  constexpr int kEntries = 16384;
  static const platform::CurveTable plain([](float v) { return platform::bt709_encode(v); }, kEntries);
  static const platform::CurveTable web(
      [](float v) { return platform::srgb_encode(platform::srgb_decode(platform::bt709_encode(v))); }, kEntries);
  static const platform::CurveTable mac(
      [](float v) { return platform::srgb_encode(platform::gamma_decode(platform::bt709_encode(v), 1.961F)); },
      kEntries);
  static const platform::CurveTable tv(
      [](float v) { return platform::srgb_encode(platform::gamma_decode(platform::bt709_encode(v), 2.4F)); }, kEntries);
  switch (target) {
    case ViewTarget::web:
      return web;
    case ViewTarget::mac:
      return mac;
    case ViewTarget::tv:
      return tv;
    case ViewTarget::none:
      break;
  }
  return plain;
}

const platform::CurveTable& bt709_decode_curve() {
  static const platform::CurveTable table([](float v) { return platform::bt709_decode(v); }, 4096);
  return table;
}

const platform::CurveTable& srgb_decode_curve() {
  static const platform::CurveTable table([](float v) { return platform::srgb_decode(v); }, 4096);
  return table;
}

const platform::CurveTable& srgb_encode_curve() {
  static const platform::CurveTable table([](float v) { return platform::srgb_encode(v); }, 16384);
  return table;
}

namespace {

std::vector<float> signal_table(float (*decode)(float)) {
  constexpr int kSteps = 4096;
  // One entry more than there are steps, so 0 and 1 both have exact entries; index 2048 holds
  // decode(0.5).
  std::vector<float> table(kSteps + 1);
  for (int i = 0; i <= kSteps; ++i) table[i] = decode(static_cast<float>(i) / kSteps);
  return table;
}

}  // namespace

std::span<const float> bt709_decode_table() {
  static const std::vector<float> table = signal_table(platform::bt709_decode);
  return table;
}

std::span<const float> srgb_decode_table() {
  static const std::vector<float> table = signal_table(platform::srgb_decode);
  return table;
}

std::filesystem::path colour_debug_flag_path() { return platform::app_runtime_dir() / "korvel-color-debug"; }

std::filesystem::path colour_debug_log_path() { return platform::app_runtime_dir() / "korvel-color-debug.log"; }

bool colour_debug_enabled() {
  using Clock = std::chrono::steady_clock;
  static std::mutex mutex;
  static bool enabled = false;
  static Clock::time_point last_check{};
  static bool checked = false;
  const auto now = Clock::now();
  std::lock_guard lock(mutex);
  // The separate flag forces the first check, because the clock's epoch may lie less than a second
  // back.
  if (!checked || now - last_check > std::chrono::seconds(1)) {
    std::error_code error;
    // With the error_code overload a failed lookup doesn't throw; it reads as switched off.
    enabled = std::filesystem::exists(colour_debug_flag_path(), error);
    last_check = now;
    checked = true;
  }
  return enabled;
}

std::string colour_debug_line(double time, double average, double minimum, std::int32_t track, ColorKind kind,
                              std::string_view pixel_format, const platform::ColorTags& tags) {
  auto tag_text = [](int code, const char* name) -> std::string {
    // Tested before the name, because FFmpeg has a name of its own for the unspecified code.
    if (code == platform::h273::unspecified) return "-";
    return name != nullptr ? name : "?";
  };
  return fmt::format(
      "t={:.4f} avg={:.1f} min={:.1f} track={} kind={} fmt={} transfer={} primaries={} matrix={}", time, average,
      minimum, track, static_cast<int>(kind), pixel_format,
      tag_text(tags.transfer, av_color_transfer_name(static_cast<AVColorTransferCharacteristic>(tags.transfer))),
      tag_text(tags.primaries, av_color_primaries_name(static_cast<AVColorPrimaries>(tags.primaries))),
      tag_text(tags.matrix, av_color_space_name(static_cast<AVColorSpace>(tags.matrix))));
}

}  // namespace korvel::engine
