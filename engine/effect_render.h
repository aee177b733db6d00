#pragma once

#include "engine/composition_records.h"
#include "engine/effect_plugin.h"
#include "platform/image/image.h"

#include <nlohmann/json.hpp>

#include <array>
#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace korvel::engine {

// The parameter slots of one render: one float4 per accepted parameter in manifest order (at least
// one), filled from the caller's values, the `from` conversions of wheels and pads, or the defaults.
// `lut_name` receives the file name of the last lut parameter that named one.
struct EffectSlots {
  std::vector<std::array<float, 4>> slots;
  std::optional<std::string> lut_name;
};
// `lut_loaded` says whether a lut name resolves to a cube (the lut slot then holds 1).
[[nodiscard]] EffectSlots effect_param_slots(const nlohmann::json& descriptors, const nlohmann::json& caller_params,
                                             const std::function<bool(const std::string&)>& lut_loaded);

// Runs the plug-in's program once over `picture` (premultiplied values exactly as the shader is to
// see them) at `time` seconds and answers the result in the same form, every value in 0..1. Fails
// when the plug-in has no program or the pass fails. Any thread; passes never overlap.
[[nodiscard]] std::expected<platform::Image, std::string> render_effect_pass(const KVEffectPlugin& plugin,
                                                                             const platform::Image& picture,
                                                                             const nlohmann::json& params, double time);

// Compositor forms, on working values (linear Rec.709, premultiplied). Colour-managed: the shader
// sees Rec.709 video-encoded values and its output is decoded back. Raw: the shader sees the
// values unchanged (HDR output: the output kind's signal values).
[[nodiscard]] std::optional<platform::Image> KVEffectsRenderPlugin(const KVEffectPlugin& plugin,
                                                                   const platform::Image& working,
                                                                   const nlohmann::json& params, double time);
[[nodiscard]] std::optional<platform::Image> KVEffectsRenderPluginRaw(const KVEffectPlugin& plugin,
                                                                      const platform::Image& picture,
                                                                      const nlohmann::json& params, double time);
// Finds the plug-in by id and renders it colour-managed.
[[nodiscard]] std::optional<platform::Image> KVEffectsRender(const std::string& id, const platform::Image& working,
                                                             const nlohmann::json& params, double time);

// Colour statistics of an image file (`ImageColorStats`), or {ok: false, error}.
[[nodiscard]] nlohmann::json image_color_stats(const std::string& path, std::int32_t max_edge);

// Whether a plan's plug-in effect can be drawn now: its plug-in (by id or folder) has a program that
// runs (or a last good version) and GL is there. What cannot is named in the render's "left out"
// line before anything is drawn.
[[nodiscard]] bool effect_renders(const PlanEffect& effect);

// Installs the compositor's hooks for plug-in effects named by id and by folder. An effect that
// cannot run (unknown, not compiled, no OpenGL, a failed pass) leaves the picture unchanged; a pass
// that fails although the plug-in compiled (one past its time limit, a texture that cannot be made)
// is noted once in `effects_left_out` with its reason.
void install_effect_plugins();

// Effects that the compositor had to leave unchanged since the process started, each once:
// "effect \"<id>\": <why>".
[[nodiscard]] std::vector<std::string> effects_left_out();

}  // namespace korvel::engine
