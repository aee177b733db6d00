// The shading subset as plug-in authors write it: each small source either compiles against the
// effect prelude and host kernel, or fails with the user's line and column in the message.
#include "engine/effect_plugin.h"
#include "engine/effect_render.h"
#include "engine/tests/engine_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>

namespace korvel::engine {
namespace {

using nlohmann::json;

// Writes a plug-in folder and loads it through the same call that reads one from disk. Compile
// problems do not surface here: they are left in the plug-in's error field for the caller to
// check.
std::shared_ptr<KVEffectPlugin> load(const testing::TempFolder& temp, const std::string& name,
                                     const std::string& source) {
  const std::string folder = temp / name;
  std::filesystem::create_directories(folder);
  // The keys become names that the shader source can use directly, which is why the first case can
  // read tint, way, shift and amount without declaring them.
  const json params = json::array({
      {{"key", "tint"}, {"label", "色"}, {"type", "color"}, {"default", "#ff8000"}},
      {{"key", "way"}, {"label", "方向"}, {"type", "direction"}, {"default", "up"}},
      {{"key", "shift"}, {"label", "輪"}, {"type", "wheel"}, {"default", json::array({0.5, 0})}},
      {{"key", "amount"}, {"label", "量"}, {"type", "number"}, {"min", 0}, {"max", 1}, {"default", 0.5}},
  });
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // loadEffect reads it.
  std::ofstream(folder + "/effect.json")
      << json{{"id", name}, {"name", name}, {"version", 1}, {"params", params}}.dump();
  std::ofstream(folder + "/effect.metal") << source;
  return loadEffect(folder, "user");
}

TEST(EffectSubset, ConformanceTable) {
  // Compiling needs a working GPU context, so a machine without one skips the table and shows the
  // reason.
  if (auto gl = platform::gpu::available(); !gl) GTEST_SKIP() << gl.error();
  testing::TempFolder temp;
  struct Case {
    const char* name;
    const char* source;
    const char* error;  // empty: compiles
  };
  const Case cases[] = {
      {"standard header and helpers", R"(#include <metal_stdlib>
using namespace metal;

constant float kWeights[3] = {0.25, 0.5, 0.25};

struct Sample {
  float4 colour;
  float weight;
};

inline float4 blurred(float2 uv, KVTX_ARGS) {
  float4 sum = float4(0.0h);
  for (int i = 0; i < 3; i++) {
    float2 p = uv + float2(float(i - 1), 0.0) * pixelSize;
    sum += kvtx_src.sample(kvtx_s, float2(p.x, 1.0 - p.y)) * kWeights[i];
  }
  return sum;
}

EFFECT(uv) {
  Sample s = {blurred(uv, KVTX_PASS), 1.0};
  half3 c = half3(unpremultiply(s.colour));
  float angle = atan2(uv.y - 0.5, uv.x - 0.5);
  float wave = fmod(time + angle, 2.0 * PI) / (2.0 * PI);
  float3 graded = metal::mix(float3(c), tint.rgb, amount * saturate(wave));
  graded += wheelColor(shift) + float3(way, 0.0) * 0.0;
  return premultiply(lutColor(toDisplay(toLinear(graded))), s.colour.a);
}
)",
       ""},
      {"sampler of its own and a while loop", R"(constexpr sampler linear(filter::linear, address::clamp_to_zero);
EFFECT(uv) {
  float4 c = kvtx_src.sample(linear, uv);
  int n = 0;
  while (c.r > 0.5 && n < 4) { c.r *= 0.5; n++; }
  return c.a > 0.0 ? c : float4(0.0);
}
)",
       ""},
      {"reference parameter",
       "void brighten(thread float4 &c) { c.rgb *= 1.1; }\nEFFECT(uv) { float4 c = getColor(uv); "
       "brighten(c); return c; }\n",
       ""},
      {"no effect function", "float4 helper(float2 uv) { return float4(uv, 0.0, 1.0); }\n",
       "effect.metal 編譯失敗：找不到 kernel（EFFECT 寫錯了？）"},
      {"syntax error", "EFFECT(uv) {\n  float4 c = getColor(uv)\n  return c;\n}\n",
       "effect.metal 編譯失敗：effect.metal:3:3: error: syntax error"},
      {"unknown name", "EFFECT(uv) {\n\n  return float4(glow, 0.0, 0.0, 1.0);\n}\n",
       "effect.metal 編譯失敗：effect.metal:3:17: error: `glow' undeclared"},
      {"pointer", "float first(constant float4 *p) { return p[0].x; }\nEFFECT(uv) { return getColor(uv); }\n",
       "effect.metal 編譯失敗：effect.metal:1:29: error: pointers are not supported"},
      {"own kernel", "\n\nkernel void mine() {}\n",
       "effect.metal 編譯失敗：effect.metal:3:1: error: plug-ins cannot declare 'kernel' functions"},
  };
  // Taken by reference, because the folder name comes from the element's position in the array:
  // the first case gets fx0, the second fx1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto plugin = load(temp, std::string("fx") + std::to_string(&c - cases), c.source);
    if (*c.error == '\0') {
      EXPECT_TRUE(plugin->pipeline) << plugin->error.value_or("");
      if (plugin->pipeline) {
        auto picture = platform::Image::create(16, 9).value();
        picture.fill({0.5F, 0.25F, 0.125F, 1});
        // Compiling is not enough: the pass must also run. No parameter values are given, so the
        // shader has to work without any from the caller.
        EXPECT_TRUE(render_effect_pass(*plugin, picture, json::object(), 0.5).has_value());
      }
    } else {
      EXPECT_FALSE(plugin->pipeline);
      // Stops before the error text is read, as there would be nothing to dereference without it.
      ASSERT_TRUE(plugin->error.has_value());
      // Compares the beginning only, so further text after the first message does not matter.
      EXPECT_TRUE(plugin->error->starts_with(c.error)) << *plugin->error;
    }
  }
}

}  // namespace
}  // namespace korvel::engine
