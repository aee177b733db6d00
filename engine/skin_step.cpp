/*
 * Retouches skin on one layer picture and returns nothing when that fails. The installed hook
 * leads to skin_step, which calls the skin engine directly or, for HDR output, goes through colour
 * cubes into SDR and back. Reasons the engine gives for failing are gathered in one process-wide
 * list behind one mutex, since passes may run on several threads.
 */
#include "engine/skin_step.h"

#include "engine/colour_cube.h"
#include "engine/layer_render.h"
#include "platform/image/row_pool.h"
#include "skin/face_detect.h"
#include "skin/skin_entry.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <mutex>

namespace korvel::engine {
namespace {

using platform::Image;
using platform::Rgba;

std::mutex& failure_lock() {
  static std::mutex lock;
  return lock;
}
// Hold failure_lock() for as long as the returned reference is used.
std::vector<std::string>& failures() {
  static std::vector<std::string> list;
  return list;
}

// Logs a failed pass and keeps its reason once for the render tool's report.
void record_failure(const std::string& reason) {
  {
    // One lock spans the search and the append, so two threads failing for the same reason cannot
    // both add it. A repeated reason returns here and is not logged again either.
    std::lock_guard guard(failure_lock());
    auto& list = failures();
    if (std::find(list.begin(), list.end(), reason) != list.end()) return;
    list.push_back(reason);
  }
  kvskin::SkinLog(reason);
}

// apply_cube changes its image in place, so it works on a clone; the HDR pass still needs both of
// its sources afterwards.
Image converted(const Image& picture, const ColourCube& cube) {
  Image copy = picture.clone();
  apply_cube(copy, cube);
  return copy;
}

// The HDR pass: retouch in SDR, carry only the change back.
std::optional<Image> skin_on_hdr(const nlohmann::json& params, const Image& picture, std::int32_t frame_index,
                                 ColorKind kind) {
  const auto to_sdr = colour_cube_data(kind, ColorKind::sdr, 33);
  const auto from_sdr = colour_cube_data(ColorKind::sdr, kind, 33);
  const Image sdr = converted(picture, *to_sdr);
  auto retouched = KVSkinApplyImage(sdr, params, frame_index, 1);
  if (!retouched) {
    record_failure(retouched.error());
    return std::nullopt;
  }
  const Image after = converted(*retouched, *from_sdr);
  // Taking the untouched SDR picture back through the same cube makes conversion losses cancel:
  // where the retouch changed nothing, after equals before and the HDR pixel keeps its value.
  const Image before = converted(sdr, *from_sdr);
  auto made = Image::create_unset(picture.width(), picture.height());
  if (!made) return std::nullopt;
  Image result = std::move(*made);
  platform::parallel_rows(picture.height(), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const Rgba* base = picture.row(y);
      const Rgba* a = after.row(y);
      const Rgba* b = before.row(y);
      Rgba* out = result.row(y);
      for (int x = 0; x < picture.width(); ++x) {
        // The change in straight colour, laid over the picture at its own alpha: a transparent
        // pixel gains nothing.
        const float alpha = base[x].a;
        // Colours are premultiplied, so each is divided by its own alpha, and a nearly zero alpha
        // gives 0 instead of a huge factor. With alpha 0.5 throughout, base 0.30, after 0.25 and
        // before 0.20, the result is 0.30 + (0.5 - 0.4) * 0.5 = 0.35.
        const float ia = a[x].a > 1e-6F ? 1.0F / a[x].a : 0.0F;
        const float ib = b[x].a > 1e-6F ? 1.0F / b[x].a : 0.0F;
        out[x] = Rgba{base[x].r + (a[x].r * ia - b[x].r * ib) * alpha, base[x].g + (a[x].g * ia - b[x].g * ib) * alpha,
                      base[x].b + (a[x].b * ia - b[x].b * ib) * alpha, alpha};
      }
    }
  });
  return result;
}

}  // namespace

std::optional<Image> skin_step(const nlohmann::json& params, const Image& picture, std::int64_t frame_index,
                               const OutputColorState& colour) {
  // Clamping before the cast keeps a large index from wrapping: 3000000000 becomes 2147483647.
  const auto index = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      frame_index, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  // A picture outside the edge limits skips the cube conversions and takes the direct call below,
  // even for HDR output.
  const bool fits = picture.width() >= kvskin::kSmallestEdge && picture.width() <= kvskin::kLargestEdge &&
                    picture.height() >= kvskin::kSmallestEdge && picture.height() <= kvskin::kLargestEdge;
  if (fits && colour.hdrMode != ColorKind::sdr) return skin_on_hdr(params, picture, index, colour.hdrMode);
  auto retouched = KVSkinApplyImage(picture, params, index, 0);
  if (!retouched) {
    record_failure(retouched.error());
    return std::nullopt;
  }
  return std::move(*retouched);
}

void prepare_skin_step(const CompositionPlan& plan) {
  for (const PlanLane& lane : plan.lanes) {
    for (const PlanSegment& segment : lane.segments) {
      for (const PlanEffect& effect : segment.effects) {
        if (effect.kind == PlanEffect::Kind::skin) {
          kvskin::PreloadFaceModels();
          // One skin effect is enough to need the models, so the search ends at the first.
          return;
        }
      }
    }
  }
}

std::vector<std::string> skin_step_failures() {
  // The copy is made while the lock is held, so the caller can read it while other passes go on
  // failing.
  std::lock_guard guard(failure_lock());
  return failures();
}

void install_skin_step() {
  set_layer_effect_hook(
      PlanEffect::Kind::skin,
      [](const PlanEffect&, const nlohmann::json& params, const Image& picture, double, std::int64_t frame_index,
         const OutputColorState& colour) { return skin_step(params, picture, frame_index, colour); });
}

}  // namespace korvel::engine
