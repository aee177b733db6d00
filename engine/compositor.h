#pragma once

#include "engine/composition_records.h"
#include "platform/image/image.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvel::engine {

// Blend modes a layer may name; anything else composites normally (source over).
enum class BlendMode : std::uint8_t { normal, add, darken, difference, hard_light, lighten, multiply, overlay, screen };

// "add", "darken", "difference", "hardLight", "lighten", "multiply", "overlay", "screen", exactly.
[[nodiscard]] BlendMode blend_mode_from(const std::optional<std::string>& name) noexcept;

// One pixel of `source` blended over `backdrop`, both premultiplied: the separable blend function of
// the mode mixed by source-over compositing (normal is plain source-over).
[[nodiscard]] platform::Rgba blend_pixel(BlendMode mode, const platform::Rgba& source,
                                         const platform::Rgba& backdrop) noexcept;

// Progress curves of transitions: "ease_in", "ease_out", "ease_in_out", anything else linear.
[[nodiscard]] double ease_progress(std::string_view easing, double p) noexcept;

// The guard of a transition edge: 0 at the edge, rising smoothly to 1 within a quarter of the
// transition's duration or 0.1 s, whichever is shorter (1 when the transition has no duration).
[[nodiscard]] double transition_guard(double seconds_from_edge, double duration) noexcept;

// One transition frame handed to a transition renderer: both sides drawn into frame-size pictures
// (working values, premultiplied; nullptr for a side without a picture), the eased progress and the
// guards of the start and end edges.
struct TransitionFrame {
  const KVTransitionSpec& spec;
  const platform::Image* from;
  const platform::Image* to;
  double progress;
  double start_guard;
  double end_guard;
  const OutputColorState& colour;
};

// Renders transitions by plug-in, installed once at start-up by the transition plug-in module; it
// answers a frame-size picture drawn over the frame, or nothing (the transition then adds nothing).
// Without a renderer every transition is the built-in cross dissolve. Called on the compositor's
// thread.
using TransitionHook = std::function<std::optional<platform::Image>(const TransitionFrame&)>;
void set_transition_hook(TransitionHook hook);

// Tells which transitions the installed renderer draws as the plain mix of both sides' sRGB-encoded
// values (the built-in dissolve): the compositor draws those itself, row by row with the rest of
// the frame, with the renderer's result. Installed beside the hook; called on the compositor's thread.
using PlainMixQuery = std::function<bool(const KVTransitionSpec&)>;
void set_plain_mix_query(PlainMixQuery query);

// The frame time a request is drawn at: the composition time snapped down to a frame of the first
// layer (or transition) with a frame rate above 0 (30 without one); a time a rounding error below
// a frame boundary counts as that frame.
[[nodiscard]] double snapped_frame_time(double seconds, const KVInstruction* instruction) noexcept;

// Whether the frame at `seconds` under `instruction` may be one source frame shown unchanged (see
// `unchanged_source`), judged without its pictures: callers skip preparing working pictures for it.
[[nodiscard]] bool may_show_source_unchanged(const KVInstruction* instruction, double seconds,
                                             const OutputColorState& colour);

// A source frame that an output frame is, but for a curve per channel: the frame read through
// `tone` (`platform::TableRows`) gives, bit for bit, the picture `compose_frame` composes.
struct UnchangedSource {
  const SourceFrame* frame = nullptr;
  std::span<const float> tone;
};
// The source frame the output frame of `request` is so: one plain layer alone over the whole frame,
// in place at its own size, opaque, read with a transfer table and otherwise touched only by the
// output curve. A writer may then encode from the frame's stored samples instead of a composed
// picture. Nothing otherwise.
[[nodiscard]] std::optional<UnchangedSource> unchanged_source(const FrameRequest& request,
                                                              const OutputColorState& colour, int width, int height);

// Composes one output frame of `width` × `height` pixels: the background, then every layer and
// transition bottom to top (layer rendering, blend modes, dips), the over-range stripes of SDR
// preview with a viewer target, and the conversion to the output. The result holds the output's
// encoded signal values — BT.709 for SDR, sRGB with a viewer target, HLG or PQ signals for HDR —
// premultiplied, or straight when the instruction asks for straight output over a transparent
// background. Transitions go to the transition renderer when one is installed, else they are drawn
// as a cross dissolve.
// Any thread, several frames at once (each call reads only its request); the layers are placed
// first and then drawn in one pass over the rows on the engine's worker pool. Fails only when the
// output picture cannot be allocated.
[[nodiscard]] std::expected<platform::Image, std::string> compose_frame(const FrameRequest& request,
                                                                        const OutputColorState& colour, int width,
                                                                        int height);

}  // namespace korvel::engine
