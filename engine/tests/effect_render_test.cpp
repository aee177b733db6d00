/*
 * Tests effects from plug-in source to rendered pixels. Small shaders are written to a folder,
 * loaded and run over pictures made in memory, and the results are compared with values worked out
 * on the CPU. Other tests check how caller values become the four floats of a shader slot, how the
 * C entry points fail, the statistics of an image, and the built-in mosaic with a moving region.
 * Tests that draw skip themselves without OpenGL; the slot and entry tests run anywhere.
 */
#include "engine/effect_render.h"

#include "engine/effect_entries.h"
#include "engine/effect_plugin.h"
#include "engine/korvel_native.h"
#include "engine/layer_render.h"
#include "engine/tests/effect_test_support.h"
#include "engine/tests/engine_fixtures.h"
#include "platform/image/image_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace korvel::engine {
namespace {

using nlohmann::json;
using testing::TempFolder;
using testing::write_file;

// Loads a plug-in made of `source` and the given params; skips the test without OpenGL.
std::shared_ptr<KVEffectPlugin> make_plugin(const TempFolder& temp, const std::string& source,
                                            json params = json::array()) {
  // Calls that share a temp folder write over the same fx folder. Loading directly, and not
  // through the registry, means the source just written is used without waiting for a look-up to
  // notice it.
  const std::string folder = temp / "fx";
  write_file(folder + "/effect.json", json{{"id", "fx"}, {"name", "fx"}, {"version", 1}, {"params", params}}.dump());
  write_file(folder + "/effect.metal", source);
  return loadEffect(folder, "user");
}

// Has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would leave only the helper and the test would carry on.
#define REQUIRE_GL() \
  if (auto gl = platform::gpu::available(); !gl) GTEST_SKIP() << gl.error()

// A 1080p picture whose values sweep 0..1 across both axes, premultiplied, with a transparent band.
platform::Image sweep() {
  auto image = platform::Image::create(1920, 1080).value();
  for (int y = 0; y < 1080; ++y) {
    for (int x = 0; x < 1920; ++x) {
      // The top 100 rows are clear, the next 100 half transparent and the rest solid. Colours are
      // multiplied by this alpha, so the right edge has red 0.5 in row 150 and 1 in row 500.
      const float a = y < 100 ? 0.0F : (y < 200 ? 0.5F : 1.0F);
      image.at(x, y) = {x / 1919.0F * a, y / 1079.0F * a, (x + y) % 256 / 255.0F * a, a};
    }
  }
  return image;
}

// Gives the largest difference in any channel of any pixel, so one bad pixel is enough to fail a
// case. It walks the pixels of a, so b must have at least as many.
float worst(const platform::Image& a, const platform::Image& b) {
  float d = 0;
  for (std::size_t i = 0; i < a.pixel_count(); ++i) {
    const auto& p = a.pixels()[i];
    const auto& q = b.pixels()[i];
    d = std::max({d, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b), std::abs(p.a - q.a)});
  }
  return d;
}

TEST(EffectPrelude, SemanticsOnFullHdFrames) {
  REQUIRE_GL();
  TempFolder temp;
  const platform::Image input = sweep();
  struct Case {
    const char* name;
    const char* source;
    // Gets a single input pixel, so a case can only describe shaders whose result depends on that
    // pixel and not on its position or neighbours.
    std::function<platform::Rgba(const platform::Rgba&)> want;
    float tolerance;
  };
  // In the second case the shift puts u in 1.5..2.5 and v in -2..-1, so no sample touches the
  // picture and tolerance 0 asks for exact zeros.
  const Case cases[] = {
      {"identity", "EFFECT(uv) { return getColor(uv); }", [](const platform::Rgba& p) { return p; }, 1e-3F},
      {"outside is transparent", "EFFECT(uv) { return getColor(uv + float2(1.5, -2.0)); }",
       [](const platform::Rgba&) {
         return platform::Rgba{0, 0, 0, 0};
       },
       0},
      {"display of linear", "EFFECT(uv) { float4 c = getColor(uv); return float4(toDisplay(toLinear(c.rgb)), c.a); }",
       [](const platform::Rgba& p) { return p; }, 1e-3F},
      {"clamped result", "EFFECT(uv) { return float4(1.5, -0.2, 0.5, 1.0); }",
       [](const platform::Rgba&) {
         return platform::Rgba{1, 0, 0.5F, 1};
       },
       1e-3F},
      {"identity LUT", "EFFECT(uv) { float4 c = getColor(uv); return float4(lutColor(c.rgb * 1.5 - 0.25), c.a); }",
       [](const platform::Rgba& p) {
         // The plug-in folder has no LUT, so lutColor must return its input held to 0..1. The
         // scaling drives it past both ends: 0 becomes -0.25 and then 0, 0.5 stays 0.5, and 1
         // becomes 1.25 and then 1.
         auto f = [](float v) { return std::clamp(v * 1.5F - 0.25F, 0.0F, 1.0F); };
         return platform::Rgba{f(p.r), f(p.g), f(p.b), p.a};
       },
       2e-3F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto plugin = make_plugin(temp, c.source);
    // A shader that didn't compile leaves no pipeline, so the case stops here and prints the
    // compile error.
    ASSERT_TRUE(plugin->pipeline) << plugin->error.value_or("");
    auto out = render_effect_pass(*plugin, input, json::object(), 0);
    ASSERT_TRUE(out.has_value()) << out.error();
    auto want = platform::Image::create(1920, 1080).value();
    for (std::size_t i = 0; i < want.pixel_count(); ++i) want.pixels()[i] = c.want(input.pixels()[i]);
    EXPECT_LE(worst(*out, want), c.tolerance);
  }
}

TEST(EffectPrelude, WheelColourAndUniforms) {
  REQUIRE_GL();
  TempFolder temp;
  // Packs several checks into one pixel. Adding 0.5 to the luma keeps a negative one visible,
  // since results are clamped at 0. Green adds two lengths, so it is 0 only if the wheel's centre
  // gives no tint and a point at distance 2 gives the same tint as one at distance 1. The 40 by 20
  // picture has ratio 2, which gives 2 / 4 = 0.5 in alpha.
  auto plugin = make_plugin(temp, R"(
EFFECT(uv) {
  float3 red = wheelColor(float2(1.0, 0.0));
  float3 same = wheelColor(float2(2.0, 0.0));
  return float4(luma(red) + 0.5, length(wheelColor(float2(0.0))) + length(red - same), time / 10.0, ratio / 4.0);
}
)");
  ASSERT_TRUE(plugin->pipeline) << plugin->error.value_or("");
  auto input = platform::Image::create(40, 20).value();
  auto out = render_effect_pass(*plugin, input, json::object(), -1);
  ASSERT_TRUE(out.has_value());
  EXPECT_NEAR(out->at(0, 0).r, 0.5, 1e-3);  // a tint of zero luma
  EXPECT_NEAR(out->at(0, 0).g, 0.0, 1e-3);
  EXPECT_NEAR(out->at(0, 0).b, 0.0, 1e-6);  // negative time reaches the shader as 0
  EXPECT_NEAR(out->at(0, 0).a, 0.5, 1e-3);  // ratio 2
}

TEST(EffectRender, CompositorFormsKeepWorkingValuesThroughAnIdentityEffect) {
  REQUIRE_GL();
  TempFolder temp;
  auto plugin = make_plugin(temp, "EFFECT(uv) { return getColor(uv); }");
  ASSERT_TRUE(plugin->pipeline);
  auto working = platform::Image::create(8, 4).value();
  working.fill({0.02F, 0.2F, 0.8F, 1});
  working.at(1, 1) = {0.1F, 0.05F, 0.0F, 0.5F};  // premultiplied, half transparent
  working.at(2, 2) = {1.5F, 0.5F, 0.25F, 1};     // beyond SDR white
  auto managed = KVEffectsRenderPlugin(*plugin, working, json::object(), 0);
  auto raw = KVEffectsRenderPluginRaw(*plugin, working, json::object(), 0);
  ASSERT_TRUE(managed && raw);
  // The bright pixel at (2, 2) is left out here because its red of 1.5 can't survive the clamp; it
  // has its own checks below.
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{1, 1}}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(managed->at(x, y).r, working.at(x, y).r, 2e-3);
    EXPECT_NEAR(managed->at(x, y).g, working.at(x, y).g, 2e-3);
    EXPECT_NEAR(managed->at(x, y).b, working.at(x, y).b, 2e-3);
    EXPECT_NEAR(managed->at(x, y).a, working.at(x, y).a, 1e-3);
  }
  // The shader sees values in 0..1 and writes them clamped.
  EXPECT_NEAR(managed->at(2, 2).r, 1.0, 1e-3);
  EXPECT_NEAR(raw->at(2, 2).r, 1.0, 1e-3);
  EXPECT_NEAR(raw->at(2, 2).g, 0.5, 1e-3);
}

TEST(EffectSlots, ValuesByType) {
  auto param = [](json p) { return json::array({p}); };
  auto slot = [](const json& descriptors, const json& caller) {
    // The callback answers false for every name it is asked about. Taking slot 0 with at() also
    // means that an empty param list must still give one slot, as the last case expects.
    return effect_param_slots(descriptors, caller, [](const std::string&) { return false; }).slots.at(0);
  };
  using Slot = std::array<float, 4>;
  // The default is 16, 32, 48 in bytes, unlike any colour the callers pass, so a result equal to
  // it shows that "#0f8" was refused. Arrays are clamped instead: 300 becomes 255 and -5 becomes
  // 0.
  const json colour = param({{"key", "c"}, {"type", "color"}, {"default", "#102030"}});
  // "UP" in capitals isn't a direction and falls back to this default, (1, 0). A default that is
  // itself unknown gives (-1, 0).
  const json direction = param({{"key", "d"}, {"type", "direction"}, {"default", "right"}});
  // A point outside the circle is pulled back along its own direction: [3, 4] has length 5 and
  // becomes (0.6, 0.8).
  const json wheel = param({{"key", "w"}, {"type", "wheel"}, {"default", json::array({0, 0})}});
  // Each axis is clamped by itself, so [2, -3] becomes (1, -1) and changes direction, unlike a
  // wheel.
  const json pad = param({{"key", "p"}, {"type", "pad"}});
  // The default is true, so the 0 for "yes" shows that this text is read as false and doesn't fall
  // back.
  const json flag = param({{"key", "b"}, {"type", "bool"}, {"default", true}});
  // There is no default, so the word "inf" gives 0. A run of 100,000 nines is a number, though an
  // infinite one, and is clamped to the maximum of 10.
  const json number = param({{"key", "n"}, {"type", "number"}, {"min", 0}, {"max", 10}});
  // Hue is clamped and not wrapped round: 400 gives 360 and not 40, and -20 gives 0.
  const json hue = param({{"key", "h"}, {"type", "hue"}});
  // Builds the wheel from two older values when w itself isn't given. A strength of 25 out of 50
  // is a length of 0.5, and an angle of 90 degrees points along y, which gives (0, 0.5).
  const json from =
      param({{"key", "w"}, {"type", "wheel"}, {"from", {{"amount", "strength"}, {"hue", "angle"}, {"amountMax", 50}}}});
  struct Case {
    const char* name;
    json descriptors;
    json caller;
    Slot want;
  };
  const Case cases[] = {
      {"colour array", colour, {{"c", json::array({300, -5, 128})}}, {1, 0, 128 / 255.0F, 1}},
      {"colour text", colour, {{"c", "  #00ff80 "}}, {0, 1, 128 / 255.0F, 1}},
      {"colour bare text", colour, {{"c", "00FF80"}}, {0, 1, 128 / 255.0F, 1}},
      {"colour short text", colour, {{"c", "#0f8"}}, {16 / 255.0F, 32 / 255.0F, 48 / 255.0F, 1}},
      {"direction index", direction, {{"d", 2}}, {0, 1, 0, 0}},
      {"direction capitals", direction, {{"d", "UP"}}, {1, 0, 0, 0}},
      {"direction unknown default",
       param({{"key", "d"}, {"type", "direction"}, {"default", "north"}}),
       json::object(),
       {-1, 0, 0, 0}},
      {"wheel too long", wheel, {{"w", json::array({3, 4})}}, {0.6F, 0.8F, 0, 0}},
      {"wheel text", wheel, {{"w", "0.2,0.1"}}, {0.2F, 0.1F, 0, 0}},
      {"pad clamped", pad, {{"p", json::array({2, -3})}}, {1, -1, 0, 0}},
      {"wheel from old params", from, {{"strength", 25}, {"angle", 90}}, {0, 0.5F, 0, 0}},
      {"bool text yes", flag, {{"b", "yes"}}, {0, 0, 0, 0}},
      {"bool number", flag, {{"b", 2}}, {1, 0, 0, 0}},
      {"number text clamped", number, {{"n", "12"}}, {10, 0, 0, 0}},
      {"number text with blanks", number, {{"n", " 2.5e0\t"}}, {2.5F, 0, 0, 0}},
      {"number text of 100,000 digits", number, {{"n", std::string(100000, '9')}}, {10, 0, 0, 0}},
      {"number text below every double", number, {{"n", "0." + std::string(99998, '0') + "1"}}, {0, 0, 0, 0}},
      {"number word falls back", number, {{"n", "inf"}}, {0, 0, 0, 0}},
      {"wheel text of 100,000 digits falls back", wheel, {{"w", std::string(100000, '1') + ",0"}}, {0, 0, 0, 0}},
      {"hue above", hue, {{"h", 400}}, {360, 0, 0, 0}},
      {"hue below", hue, {{"h", -20}}, {0, 0, 0, 0}},
      {"no params", json::array(), json::object(), {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Slot got = slot(c.descriptors, c.caller);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], c.want[i], 1e-5) << i;
  }
}

TEST(EffectEntries, RgbaAndImageEntriesFailCleanly) {
  korvel_effects_set_folders(nullptr, nullptr);
  std::uint8_t pixels[8] = {10, 20, 30, 255, 40, 50, 60, 128};
  std::uint8_t copy[8];
  // Kept to compare with after the failed call, which must leave the caller's pixels as they were.
  // That call also passes no error buffer, which has to be accepted.
  std::memcpy(copy, pixels, sizeof pixels);
  EXPECT_EQ(korvel_effects_render_rgba("missing", 2, 1, pixels, nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(0, std::memcmp(copy, pixels, sizeof pixels));
  char err[64] = {};
  EXPECT_EQ(korvel_effects_render_rgba("missing", 2, 1, pixels, nullptr, err, sizeof err, 0), 0);
  EXPECT_STREQ(err, "找不到畫面效果外掛");
  // One byte has room for the terminator only. It starts as 'x', so the check can tell that the
  // terminator was really written.
  char small[1] = {'x'};
  EXPECT_EQ(korvel_effects_render_image("missing", "/nope.png", "/tmp/x.png", nullptr, small, sizeof small, 0), 0);
  EXPECT_EQ(small[0], '\0');
}

TEST(EffectEntries, ImageStats) {
  TempFolder temp;
  auto transparent = platform::Image::create(20, 10).value();
  ASSERT_TRUE(platform::write_png(temp / "clear.png", transparent));
  auto grey = platform::Image::create(600, 300).value();
  grey.fill({0.5F, 0.5F, 0.5F, 1});
  ASSERT_TRUE(platform::write_png(temp / "grey.png", grey));
  // The entry returns a C string that the caller has to give back through korvel_free_cstring.
  // Parsing comes first and keeps nothing that points into it.
  auto stats = [](const std::string& path, int edge) {
    char* text = korvel_effects_image_stats_json(path.c_str(), edge);
    json out = json::parse(text);
    korvel_free_cstring(text);
    return out;
  };
  EXPECT_EQ(stats(temp / "clear.png", 256), (json{{"ok", false}, {"error", "整張都是透明的"}}));
  EXPECT_EQ(stats(temp / "missing.png", 256), (json{{"ok", false}, {"error", "讀不到圖"}}));
  EXPECT_EQ(stats("", 256)["error"], "讀不到圖");
  // An edge of 8 is raised to 256, so 600 by 300 becomes 256 by 128. An edge of 4096 doesn't
  // enlarge the picture, whose width stays 600 in the last check.
  const json small = stats(temp / "grey.png", 8);
  EXPECT_EQ(small["width"], 256);
  EXPECT_EQ(small["height"], 128);
  EXPECT_NEAR(small["neutralFraction"].get<double>(), 1.0, 1e-9);
  EXPECT_NEAR(small["nA"].get<double>(), 0.0, 1e-3);
  EXPECT_NEAR(small["nB"].get<double>(), 0.0, 1e-3);
  EXPECT_EQ(stats(temp / "grey.png", 4096)["width"], 600);
}

// The built-in mosaic: the region's centre is on −1..1 with y up, so [−0.5, 0.5] is the middle of
// the top-left quarter; a region track moves it to where the tracked point is at the effect time.
TEST(EffectRender, MosaicCoversItsRegionOnlyAndFollowsItsTrack) {
  REQUIRE_GL();
  const char* source = std::getenv("KORVEL_SOURCE_DIR");
  auto plugin =
      loadEffect(std::string(source != nullptr ? source : ".") + "/engine/plugins/effects/korvel.mosaic", "builtin");
  ASSERT_TRUE(plugin->pipeline) << plugin->error.value_or("");
  // A picture of one-pixel stripes: a mosaic cell shows one colour where the stripes alternate.
  auto input = platform::Image::create(200, 100).value();
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) input.at(x, y) = x % 2 == 0 ? platform::Rgba{1, 1, 1, 1} : platform::Rgba{0, 0, 0, 1};
  // Whether the row of pixels around (x, y) lost its stripes.
  auto flattened = [](const platform::Image& image, int x, int y) {
    // Also reads the pixel to the right, so x must stay below the last column. In the input two
    // neighbours always differ by 1, so nearly equal ones can only come from a mosaic cell.
    return std::abs(image.at(x, y).r - image.at(x + 1, y).r) < 0.01F;
  };
  PlanEffect effect;
  effect.target = "korvel.mosaic";
  // On the 200 by 100 picture the centre lands at x = (1 - 0.5) / 2 × 200 = 50 and, counted from
  // the top, y = (1 - 0.5) / 2 × 100 = 25, the first point checked below.
  effect.params = {{"center", {-0.5, 0.5}}, {"regionWidth", 40}, {"regionHeight", 40}, {"shape", "rect"}, {"cell", 5}};
  auto still = render_effect_pass(*plugin, input, effect_params_at(effect, 0), 0);
  ASSERT_TRUE(still.has_value()) << still.error();
  EXPECT_TRUE(flattened(*still, 50, 25)) << "middle of the top-left quarter";
  EXPECT_FALSE(flattened(*still, 50, 75)) << "bottom-left quarter";
  EXPECT_FALSE(flattened(*still, 150, 25)) << "top-right quarter";

  // The track holds the centre at the top-left until 1 s, then at the bottom-right from 2 s.
  effect.track = PlanEffectTrack{"center", {1, 2}, {-0.5, 0.5}, {0.5, -0.5}};
  // At 3 s the track is past its last time and stays on (0.5, -0.5), which is pixel (150, 75). The
  // same time goes to effect_params_at and to the render, so the params and the shader agree on
  // the moment.
  auto later = render_effect_pass(*plugin, input, effect_params_at(effect, 3), 3);
  ASSERT_TRUE(later.has_value()) << later.error();
  EXPECT_TRUE(flattened(*later, 150, 75)) << "bottom-right quarter";
  EXPECT_FALSE(flattened(*later, 50, 25)) << "top-left quarter";
}

}  // namespace
}  // namespace korvel::engine
