/*
 * Builds the GLSL texts that surround an effect plug-in's own source. Macros in the prelude turn
 * the plug-in's `EFFECT(uv)` into the function `kvtx_effect`, which the kernel's `main` calls for
 * each pixel, so the kernel has to come after the user's source. Parameters reach the shader
 * through defines that map each key to a slot of one uniform array.
 */
#include "engine/effect_prelude.h"

#include <fmt/format.h>

namespace korvel::engine {
namespace {

// Written in GLSL: the plug-in's own source sees these names as the shading subset does.
constexpr std::string_view kPrelude = R"GLSL(
uniform sampler2D kvtx_src;
uniform sampler3D kvtx_lut;
uniform float kvtx_uniforms[6];
uniform vec4 kvtx_params[33];
const int kvtx_s = 0;
#define kvtx_time (kvtx_uniforms[0])
#define kvtx_ratio (kvtx_uniforms[1])
#define kvtx_px vec2(kvtx_uniforms[2], kvtx_uniforms[3])
#define KVTX_ARGS int kvtx_args
#define KVTX_PASS kvtx_args
#define EFFECT(uv) vec4 kvtx_effect(vec2 uv, KVTX_ARGS)
#define getColor(p) texture(kvtx_src, vec2((p).x, 1.0 - (p).y))
#define time kvtx_time
#define ratio kvtx_ratio
#define pixelSize kvtx_px
#define PI 3.14159265358979323846
#define lutColor(rgb) kvtx_lut_color(rgb)

float kvtx_to_linear1(float v) { return v <= 0.04045 ? v / 12.92 : pow(max((v + 0.055) / 1.055, 0.0), 2.4); }
float kvtx_to_display1(float v) { return v <= 0.0031308 ? 12.92 * v : 1.055 * pow(max(v, 0.0), 1.0 / 2.4) - 0.055; }
float toLinear(float v) { return kvtx_to_linear1(v); }
vec3 toLinear(vec3 c) { return vec3(kvtx_to_linear1(c.r), kvtx_to_linear1(c.g), kvtx_to_linear1(c.b)); }
float toDisplay(float v) { return kvtx_to_display1(v); }
vec3 toDisplay(vec3 c) { return vec3(kvtx_to_display1(c.r), kvtx_to_display1(c.g), kvtx_to_display1(c.b)); }
float luma(vec3 c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }
float luma(vec4 c) { return luma(c.rgb); }
vec3 unpremultiply(vec4 c) { return c.a > 0.00001 ? c.rgb / c.a : vec3(0.0); }
vec4 premultiply(vec3 c, float a) { return vec4(c * a, a); }
vec3 wheelColor(vec2 w) {
  float amount = min(length(w), 1.0);
  if (amount < 0.00001) return vec3(0.0);
  float h = fract(atan(w.y, w.x) / 6.28318530718) * 6.0;
  vec3 rgb = clamp(vec3(abs(h - 3.0) - 1.0, 2.0 - abs(h - 2.0), 2.0 - abs(h - 4.0)), 0.0, 1.0);
  return (rgb - luma(rgb)) * amount;
}
vec3 kvtx_lut_color(vec3 rgb) {
  float n = float(textureSize(kvtx_lut, 0).x);
  return texture(kvtx_lut, (clamp(rgb, 0.0, 1.0) * (n - 1.0) + 0.5) / n).rgb;
}
)GLSL";

// One invocation per output pixel: (0, 0) is the bottom-left corner, (1, 1) the top-right.
constexpr std::string_view kKernel = R"GLSL(
layout(location = 0) out vec4 kvtx_out;
void main() {
  vec2 uv = vec2(gl_FragCoord.x / kvtx_uniforms[4], 1.0 - gl_FragCoord.y / kvtx_uniforms[5]);
  kvtx_out = clamp(kvtx_effect(uv, 0), 0.0, 1.0);
}
)GLSL";

}  // namespace

// `wheelColor` subtracts luma so the tint is luma-neutral: (1, 0) gives red minus 0.2126, or
// (0.7874, -0.2126, -0.2126). `kvtx_lut_color` maps 0 and 1 to the centres of the outer texels,
// 0.5/32 and 31.5/32 for a 32-wide table.
std::string_view effect_prelude_text() { return kPrelude; }
std::string_view effect_kernel_text() { return kKernel; }

// The slot is the position in the array, so the uniform values must be filled in the same order,
// with at most 33 entries. An empty array gives the heading alone.
std::string effect_param_block(const nlohmann::json& accepted_params) {
  std::string out = "// ---------- 參數 ----------\n";
  std::size_t i = 0;
  for (const auto& param : accepted_params) {
    const std::string type = param.value("type", "");
    const char* swizzle = type == "color"                                             ? ""
                          : (type == "direction" || type == "wheel" || type == "pad") ? ".xy"
                                                                                      : ".x";
    // A first "color" with key `tint` becomes `(kvtx_params[0])`, a "pad" after it
    // `(kvtx_params[1].xy)`.
    out += fmt::format("#define {} (kvtx_params[{}]{})\n", param.value("key", ""), i, swizzle);
    ++i;
  }
  return out;
}

platform::gpu::ProgramTexts effect_program_texts(const nlohmann::json& accepted_params, std::string user_source) {
  platform::gpu::ProgramTexts texts;
  // The defines follow the prelude so that a key such as `amount` cannot rewrite the local names
  // in its helpers.
  texts.prelude = std::string(kPrelude) + "\n" + effect_param_block(accepted_params);
  texts.source = std::move(user_source);
  texts.kernel = std::string(kKernel);
  // Must match the "effect.metal:" prefix that `cleanCompileError` looks for.
  texts.file_name = "effect.metal";
  return texts;
}

}  // namespace korvel::engine
