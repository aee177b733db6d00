#pragma once

#include "engine/composition_records.h"
#include "platform/image/colour_transfer.h"
#include "platform/image/image.h"
#include "platform/media/frame_convert.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace korvel::engine {

// An affine map between pixel spaces (y pointing down): (x, y) -> (a·x + c·y + tx, b·x + d·y + ty).
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  [[nodiscard]] Affine inverse() const noexcept;
  // This map applied after `first`.
  [[nodiscard]] Affine after(const Affine& first) const noexcept;
  [[nodiscard]] double x(double px, double py) const noexcept { return a * px + c * py + tx; }
  [[nodiscard]] double y(double px, double py) const noexcept { return b * px + d * py + ty; }
};

// One layer ready to be drawn: its picture in working values (premultiplied), where the picture's
// pixels land in the frame, the opacity, and an optional matte coverage per frame pixel. Drawing is
// left to the compositor so that a layer is resampled once, straight into the frame.
struct PlacedLayer {
  std::shared_ptr<const platform::Image> picture;
  Affine to_frame;  // picture pixel space -> frame pixel space
  float opacity = 1.0F;
  std::shared_ptr<const std::vector<float>> mask;  // frame width × height coverage, or none
  int frame_width = 0;
  int frame_height = 0;
  // Frame pixels the layer can touch: [x0, x1) × [y0, y1), inside the frame and possibly empty.
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // For a layer that is not turned: the picture columns and weights of each frame column in
  // [x0, x1), worked out once per layer instead of once per pixel.
  struct ColumnTap {
    int u0;
    int u1;
    float weight1;   // share of column u1
    float coverage;  // horizontal coverage of the frame pixel
  };
  std::shared_ptr<const std::vector<ColumnTap>> columns;
  // A layer in place over the whole frame, opaque and unscaled, straight from a decoded frame: its
  // working rows are read from the stored frame through the transfer table when drawn, instead of
  // from a whole working picture made first (`picture` is then empty). `tone` gives the output
  // values of the same table steps (the output curve applied), for pixels nothing else covers;
  // empty for HDR output.
  std::shared_ptr<const platform::TableRows> stored;
  std::span<const float> tone;
};

// The sRGB encode of each entry of a transfer table stored layers are read through (the sRGB or
// BT.709 decode table), so a stored row read through it is, bit for bit, its working row encoded
// pixel by pixel; made on first use, kept for the process; empty for any other table. Any thread.
[[nodiscard]] std::span<const float> encoded_steps(std::span<const float> table);

// Whether layers in place over the whole frame are drawn from the decoded frame's rows
// (`PlacedLayer::stored`) and frames showing only such a layer handed out as the frame itself
// (`plain_copy_layer`); on by default. Tests and benchmarks turn it off to compare with drawing from
// working pictures, which gives the same values. Any thread.
void set_stored_frame_reading(bool on) noexcept;
[[nodiscard]] bool stored_frame_reading() noexcept;

// What a layer is rendered against: the request, the frame size and time, and the output colour.
struct LayerContext {
  const FrameRequest& request;
  int width;
  int height;
  double time;  // frame time in seconds
  const OutputColorState& colour;
};

// A hook that runs one effect of a layer on its picture (working values, premultiplied) and answers
// the new picture, or nothing to leave the picture unchanged. It receives the effect, its parameters
// at this time (`effect_params_at`), the effect time in seconds and the layer's frame index (for skin
// retouching). Each effect kind has its own hook, installed once at start-up by the module that runs
// that kind (effect plug-ins, skin retouching); effects of a kind without a hook are skipped. Called on
// the compositor's thread.
using LayerEffectHook = std::function<std::optional<platform::Image>(
    const PlanEffect& effect, const nlohmann::json& params, const platform::Image& picture, double effect_time,
    std::int64_t frame_index, const OutputColorState& colour)>;
void set_layer_effect_hook(PlanEffect::Kind kind, LayerEffectHook hook);
// Installs one hook for every kind (tests).
void set_layer_effect_hook(LayerEffectHook hook);

// An effect's parameters at an effect time: its `params`, with the tracked parameter (when the
// effect has a track with samples) set to the pair [x, y] interpolated linearly between samples and
// held before the first and after the last.
[[nodiscard]] nlohmann::json effect_params_at(const PlanEffect& effect, double effect_time);

// The placement row at a (fractional) frame number: rows interpolate linearly, the first row holds
// before `startFrame` and the last after the end; no rows is the identity placement.
[[nodiscard]] PlanTransformRow transform_at(const KVLayerSpec& layer, double frame) noexcept;

// Renders one layer at the context's time: source picture in working values (colour kind converted
// for HDR output), effects, curves, placement, opacity and matte. Nothing when the layer has no
// source frame, has no area, is invisible, or its matte hides it entirely.
[[nodiscard]] std::optional<PlacedLayer> render_layer(const KVLayerSpec& layer, const LayerContext& context);

// The one layer of an instruction when the frame at `time` (a frame time) may be a source frame
// unchanged but for a curve per channel: a plain layer (no effects, curves, dips, matte or straight
// alpha, upright, fully opaque) alone over an opaque background in SDR output without over-range
// stripes. Reads no pixels; `plain_copy_tone` decides with the source frame. Nothing otherwise.
[[nodiscard]] const KVLayerSpec* plain_copy_layer(const KVInstruction* instruction, double time,
                                                  const OutputColorState& colour);

// For a plain copy layer whose frame is opaque, of the output's size and placed exactly over it:
// the output value of each entry of the transfer table its picture is read with (the table's
// decoded value through the output curve), so the output frame is the frame read through this
// table (`platform::TableRows`). Empty when the layer or frame is drawn otherwise. The table lives
// as long as the process.
[[nodiscard]] std::span<const float> plain_copy_tone(const KVLayerSpec& layer, const SourceFrame& frame, double time,
                                                     int width, int height, const OutputColorState& colour);

// Writes the layer's premultiplied pixels (opacity and matte applied) for frame row `y`, columns
// [x0, x1), into `out` (x1 − x0 pixels); transparent where the layer does not reach.
void sample_layer_row(const PlacedLayer& layer, int y, int x0, int x1, platform::Rgba* out) noexcept;

}  // namespace korvel::engine
