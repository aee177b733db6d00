#pragma once

#include "platform/gpu/gpu.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace korvel::engine {

// The texts an effect plug-in's source is compiled between. The prelude gives the source its
// names (`EFFECT`, `getColor`, `time`, `ratio`, `pixelSize`, `PI`, `lutColor`, `toLinear`,
// `toDisplay`, `luma`, `unpremultiply`, `premultiply`, `wheelColor`, `KVTX_ARGS`, `KVTX_PASS`);
// the host kernel runs the effect function once per output pixel and writes its colour clamped to
// 0..1. Both are the same for the editor and the render tool.
[[nodiscard]] std::string_view effect_prelude_text();
[[nodiscard]] std::string_view effect_kernel_text();

// The parameter block: "// ---------- 參數 ----------" and one "#define <key> (kvtx_params[i]<swizzle>)"
// line per accepted parameter (whole slot for colours, .xy for directions, wheels and pads, .x else).
[[nodiscard]] std::string effect_param_block(const nlohmann::json& accepted_params);

// The program texts of a plug-in: prelude and parameter block, the user's source, the host kernel.
[[nodiscard]] platform::gpu::ProgramTexts effect_program_texts(const nlohmann::json& accepted_params,
                                                               std::string user_source);

// Names the renderer binds: the source and LUT samplers, the uniform floats (time, ratio, 1 / width,
// 1 / height, width, height) and the parameter slots (at most `kEffectParamSlots`).
inline constexpr const char* kEffectSourceSampler = "kvtx_src";
inline constexpr const char* kEffectLutSampler = "kvtx_lut";
inline constexpr const char* kEffectUniforms = "kvtx_uniforms";
inline constexpr const char* kEffectParams = "kvtx_params";
inline constexpr int kEffectParamSlots = 33;

}  // namespace korvel::engine
