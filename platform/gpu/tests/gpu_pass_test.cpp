/*
 * Wraps small shaders written in a Metal-like dialect between a host prelude and kernel, runs them
 * through compile_program and run_pass, and compares the pixels read back with values worked out
 * on the CPU. A fixture skips the tests when no GPU is available. Most tests go through its
 * compile helper; those that expect an error or need a longer prelude call compile_program
 * directly. The time limit test passes its limit through an environment variable, so it relies on
 * run_pass reading that variable anew after earlier passes have run.
 */
#include "platform/gpu/gpu.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

namespace korvel::platform::gpu {
namespace {

// A small host: the source defines `vec4 shade(vec2 uv)`; the kernel writes it for every pixel.
constexpr const char* kPrelude = R"(
uniform sampler2D src;
uniform sampler3D lut;
uniform float values[4];
uniform vec4 slots[8];
out vec4 kvtx_out;
#define getColor(p) texture(src, vec2((p).x, 1.0 - (p).y))
)";
// Flips y so that uv.y grows downwards from the top row, which getColor undoes when it samples.
// With a source 4 high, gl_FragCoord.y = 3.5 gives uv.y = 0.125. The divisor is the size of src,
// not of the target, so uv covers 0..1 only when both sizes match.
constexpr const char* kKernel = R"(
void main() {
  vec2 size = vec2(textureSize(src, 0));
  vec2 uv = vec2(gl_FragCoord.x / size.x, 1.0 - gl_FragCoord.y / size.y);
  kvtx_out = shade(uv);
}
)";

// Red encodes the column and green the row, so a pixel read from the wrong place shows in its
// value. The last column stays below 1: at width 8, column 7 has red 0.875.
Image gradient(int w, int h) {
  auto image = Image::create(w, h).value();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      image.at(x, y) = {static_cast<float>(x) / static_cast<float>(w), static_cast<float>(y) / static_cast<float>(h),
                        0.25F, 1.0F};
    }
  }
  return image;
}

class GpuPass : public ::testing::Test {
 protected:
  // A skip raised in SetUp keeps the test body from running, so the tests need no check of their
  // own.
  void SetUp() override {
    if (auto ok = available(); !ok) {
      GTEST_SKIP() << ok.error();
    }
  }
  // Returns null after recording a non-fatal failure, because gtest's ASSERT macros cannot be used
  // in a function that returns a value. Callers must therefore assert on the result before they
  // dereference it.
  static std::shared_ptr<const Program> compile(const std::string& source) {
    auto program = compile_program({kPrelude, source, kKernel});
    EXPECT_TRUE(program.has_value()) << (program ? "" : program.error().log);
    return program ? *program : nullptr;
  }
};

TEST_F(GpuPass, IdentityPassReproducesTheInputWithRowsTopFirst) {
  auto program = compile("float4 shade(float2 uv) { return getColor(uv); }");
  ASSERT_TRUE(program);
  // Unequal sides expose swapped axes, and the green ramp exposes flipped rows: row 0 would read
  // 20/21 instead of 0.
  const Image input = gradient(37, 21);
  auto out = run_pass(*program, {.textures = {{"src", &input}}}, 37, 21);
  ASSERT_TRUE(out.has_value()) << out.error();
  for (int y = 0; y < 21; ++y) {
    for (int x = 0; x < 37; ++x) {
      // The tolerance is tighter than the rounding error of an 8-bit target, which can reach about
      // 0.002.
      EXPECT_NEAR(out->at(x, y).r, input.at(x, y).r, 1e-3);
      EXPECT_NEAR(out->at(x, y).g, input.at(x, y).g, 1e-3);
    }
  }
}

TEST_F(GpuPass, OutsideSamplesAreTransparentOrEdgeAsAsked) {
  auto program = compile("float4 shade(float2 uv) { return getColor(uv + float2(2.0, 0.0)); }");
  ASSERT_TRUE(program);
  // The shift by 2.0 moves uv.x to between 2.06 and 2.94, so each sample falls outside the
  // texture. Edge mode must then return column 7, whose red is 0.875, with the gradient's alpha of
  // 1.
  const Image input = gradient(8, 8);
  auto zero = run_pass(*program, {.textures = {{"src", &input, Outside::transparent}}}, 8, 8);
  auto edge = run_pass(*program, {.textures = {{"src", &input, Outside::edge}}}, 8, 8);
  ASSERT_TRUE(zero && edge);
  EXPECT_EQ(zero->at(3, 3), (Rgba{0, 0, 0, 0}));
  EXPECT_NEAR(edge->at(3, 3).r, input.at(7, 3).r, 1e-3);
  EXPECT_EQ(edge->at(3, 3).a, 1.0F);
}

TEST_F(GpuPass, UniformArraysVolumeAndSubsetHelpersReachTheShader) {
  auto program = compile(R"(
constexpr sampler s0(filter::linear);
inline float4 shade(float2 uv) {
  float3 l = lut.sample(s0, float3(0.0, 0.0, 1.0)).rgb;
  return float4(saturate(values[1]), fmod(-3.5, 2.0), slots[2].z + l.b, atan2(1.0, 0.0));
}
)");
  ASSERT_TRUE(program);
  const Image input = gradient(4, 4);
  // Two entries per axis with four floats each, 32 in total. Blue is the slowest axis: the index
  // below is one blue slice of 4 entries, times 4 channels, plus 2 for the blue channel, which
  // gives 18.
  Volume volume{2, std::vector<float>(2 * 2 * 2 * 4, 0.0F)};
  // Entry (0, 0, 1): red index 0, green 0, blue 1.
  volume.rgba[(1 * 4 + 0) * 4 + 2] = 0.5F;
  // Only values[1] and slots[2].z matter to the result. The shader declares eight slots while
  // three are supplied, so a shorter list must be accepted.
  PassInputs inputs{.textures = {{"src", &input}},
                    .volume_name = "lut",
                    .volume = &volume,
                    .floats_name = "values",
                    .floats = {0, 7, 0, 0},
                    .params_name = "slots",
                    .params = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0.25F, 0}}};
  auto out = run_pass(*program, inputs, 4, 4);
  ASSERT_TRUE(out.has_value()) << out.error();
  // 7 saturates to 1. The green and alpha results, -1.5 and about 1.57, also require a target that
  // stores values outside 0..1 unclamped.
  EXPECT_FLOAT_EQ(out->at(0, 0).r, 1.0F);
  EXPECT_NEAR(out->at(0, 0).g, -1.5F, 1e-3);  // fmod keeps the dividend's sign
  // 0.25 from slots[2].z plus 0.5 from the volume entry; losing either input changes the sum.
  EXPECT_NEAR(out->at(0, 0).b, 0.75F, 1e-3);
  EXPECT_NEAR(out->at(0, 0).a, std::numbers::pi / 2, 2e-3);
}

TEST_F(GpuPass, EachInputKeepsItsOwnTextureWhenSizesChange) {
  // The prelude is extended with a second sampler and an int named s, which fills the sampler
  // argument of other.sample.
  auto program = compile_program(
      {kPrelude + std::string("uniform sampler2D other;\nconst int s = 0;\n"),
       "float4 shade(float2 uv) { return float4(getColor(uv).r, other.sample(s, uv).r, 0, 1); }", kKernel});
  ASSERT_TRUE(program.has_value()) << program.error().log;
  // Going from 4 to 6 and back to 4 makes the program run again after its inputs changed size. The
  // second input is one larger than the first, and the two colours differ, so textures bound to
  // the wrong name would swap 0.25 and 0.75.
  for (int size : {4, 6, 4}) {
    SCOPED_TRACE(size);
    auto first = Image::create(size, size).value();
    first.fill({0.25F, 0, 0, 1});
    auto second = Image::create(size + 1, size + 1).value();
    second.fill({0.75F, 0, 0, 1});
    auto out = run_pass(**program, {.textures = {{"src", &first}, {"other", &second}}}, size, size);
    ASSERT_TRUE(out.has_value()) << out.error();
    EXPECT_NEAR(out->at(1, 1).r, 0.25F, 1e-3);
    EXPECT_NEAR(out->at(1, 1).g, 0.75F, 1e-3);
  }
}

TEST_F(GpuPass, EndlessLoopsStopAtTheBudget) {
  auto program = compile(R"(
float4 shade(float2 uv) {
  float n = 0.0;
  while (true) { n += 1.0; }
  for (;;) { n += 1.0; }
  return float4(n, 0.0, 0.0, 1.0);
}
)");
  ASSERT_TRUE(program);
  const Image input = gradient(2, 2);
  auto out = run_pass(*program, {.textures = {{"src", &input}}}, 2, 2);
  ASSERT_TRUE(out.has_value()) << out.error();
  // The first loop uses up the whole budget and the second adds nothing, so the budget is shared
  // by the loops of a pixel. A budget for each loop would give twice this value.
  EXPECT_FLOAT_EQ(out->at(0, 0).r, static_cast<float>(kLoopBudgetPerPixel));
}

TEST_F(GpuPass, ALoopHiddenInAMacroIsRefusedInsteadOfRunningUnbounded) {
  const char* source = R"(#define LOOP for
float4 shade(float2 uv) {
  float n = 0.0;
  LOOP (;;) { n += 1.0; }
  return float4(n);
})";
  // Called directly because the compile helper would record the expected refusal as a failure.
  auto program = compile_program({kPrelude, source, kKernel});
  if (program) {
    // The loop would escape the budget and hold the GL thread for good.
    const Image input = gradient(2, 2);
    (void)run_pass(**program, {.textures = {{"src", &input}}}, 2, 2);
    FAIL() << "a loop hidden in a macro compiled";
  }
  // FAIL returns from the test, so error() is reached only when compilation was refused. Column 14
  // is the word after LOOP in the #define, not the place where the macro is used.
  EXPECT_EQ(program.error().log,
            "effect.metal:1:14: error: 'for' must be followed by its own (start; condition; step)");
}

// Sets the pass time limit for the life of the object.
class PassLimit {
 public:
  // Lifetimes must not overlap, since the destructor unsets the variable and does not restore an
  // earlier value.
  explicit PassLimit(double seconds) { ::setenv("KORVEL_GPU_PASS_SECONDS", std::to_string(seconds).c_str(), 1); }
  // A copy's destructor would lift the limit while the original was still in use.
  PassLimit(const PassLimit&) = delete;
  PassLimit& operator=(const PassLimit&) = delete;
  ~PassLimit() { ::unsetenv("KORVEL_GPU_PASS_SECONDS"); }
};

// A shader whose cost per pixel grows with `values[0]` rounds of arithmetic.
constexpr const char* kHeavy = R"(
#define STEP acc = sin(acc * 1.3 + cos(acc * 0.7)) + sin(acc + float(i)) * cos(acc * 1.1) + sin(acc * 2.1) * cos(acc);
float4 shade(float2 uv) {
  float acc = uv.x;
  for (int i = 0; i < int(values[0]); ++i) {
    STEP STEP STEP STEP STEP STEP STEP STEP STEP STEP STEP STEP STEP STEP STEP STEP
  }
  return float4(acc, 0.0, 0.0, 1.0);
}
)";

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Measures this machine first, then checks two ways of stopping: between bands, and while a single
// band is still running. The expected times are fractions or multiples of the measured band, so
// the test does not depend on the GPU's speed.
TEST_F(GpuPass, APassPastItsTimeLimitStopsAndLaterPassesStillRun) {
  auto heavy = compile(kHeavy);
  auto simple = compile("float4 shade(float2 uv) { return getColor(uv); }");
  ASSERT_TRUE(heavy && simple);
  const Image input = gradient(4, 4);
  // How many rounds make one band (512 × 512 pixels) take about a second on this machine.
  auto timed = [&](const Program& program, float rounds, int height) {
    const auto start = std::chrono::steady_clock::now();
    auto out =
        run_pass(program, {.textures = {{"src", &input}}, .floats_name = "values", .floats = {rounds}}, 512, height);
    return std::pair(std::move(out), seconds_since(start));
  };
  float rounds = 64;
  auto [probe, probe_seconds] = timed(*heavy, rounds, 512);
  ASSERT_TRUE(probe.has_value()) << probe.error();
  // Scales the rounds towards one second per band: a probe of 0.04 s gives 64 / 0.04 = 1600
  // rounds. The floor of 1e-3 keeps a tiny probe time from inflating the quotient, and 4000 caps
  // the load.
  rounds = static_cast<float>(std::min(4000.0, rounds * 1.0 / std::max(probe_seconds, 1e-3)));
  auto [band, band_seconds] = timed(*heavy, rounds, 512);
  ASSERT_TRUE(band.has_value()) << band.error();
  // Below this the later margins get too thin: the 0.05 s limit must expire long before a band
  // ends.
  if (band_seconds < 0.4) GTEST_SKIP() << "no pass here takes long enough: " << band_seconds << " s per band";

  {
    // Eight bands over a limit of one and a half: the pass stops after the second band.
    PassLimit limit(band_seconds * 1.5);
    auto [over, over_seconds] = timed(*heavy, rounds, 4096);
    ASSERT_FALSE(over.has_value());
    // Only the beginning is compared, because the number that follows depends on the measured
    // time.
    EXPECT_TRUE(over.error().starts_with("GPU 算圖超過 ")) << over.error();
    // All eight bands would take about eight times band_seconds, so staying under five shows that
    // the pass was cut short.
    EXPECT_LT(over_seconds, band_seconds * 5);
    // Later passes of that program fail at once with the same message.
    auto [again, again_seconds] = timed(*heavy, 1, 4);
    ASSERT_FALSE(again.has_value());
    // One round over four rows would finish well within the limit, so this error can only come
    // from the program having been refused earlier.
    EXPECT_EQ(again.error(), over.error());
    EXPECT_LT(again_seconds, band_seconds / 4);
  }
  {
    // One band that runs far past the limit: the GL thread is given up while the band still runs.
    auto stuck = compile(kHeavy);
    // The heavy program is already refused, so this case needs a freshly compiled one.
    ASSERT_TRUE(stuck);
    PassLimit limit(0.05);
    auto [over, over_seconds] = timed(*stuck, rounds, 512);
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(over.error(), "GPU 算圖超過 0.05 秒，已停下");
    // Returning in less than the time of one band shows that the caller did not wait for the band
    // to finish.
    EXPECT_LT(over_seconds, band_seconds * 0.8);
  }
  // A new GL thread and context take over: a program made before runs there as before.
  ASSERT_TRUE(available().has_value());
  auto out = run_pass(*simple, {.textures = {{"src", &input}}}, 4, 4);
  ASSERT_TRUE(out.has_value()) << out.error();
  // Pixel (3, 1) has red 0.75 and green 0.25, so swapped axes or flipped rows would not pass.
  EXPECT_NEAR(out->at(3, 1).r, input.at(3, 1).r, 1e-3);
  EXPECT_NEAR(out->at(3, 1).g, input.at(3, 1).g, 1e-3);
}

TEST_F(GpuPass, CompileErrorsNameTheUsersLineAndColumn) {
  struct Case {
    const char* name;
    const char* source;
    int line;
    int column;
  };
  const Case cases[] = {
      {"unknown name", "float4 shade(float2 uv) {\n  return float4(nope, 0.0, 0.0, 1.0);\n}", 2, 17},
      {"missing semicolon", "float4 shade(float2 uv) {\n  float x = 1.0\n  return float4(x);\n}", 3, 3},
      {"translation refusal", "\n\nfloat4 shade(float2 uv) { device float *p; return float4(0); }", 3, 27},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto program = compile_program({kPrelude, c.source, kKernel});
    ASSERT_FALSE(program.has_value());
    ASSERT_FALSE(program.error().problems.empty()) << program.error().log;
    // Only the first problem is checked, as a compiler may report further errors that follow from
    // it.
    EXPECT_EQ(program.error().problems.front().line, c.line) << program.error().log;
    EXPECT_EQ(program.error().problems.front().column, c.column) << program.error().log;
    EXPECT_TRUE(program.error().log.starts_with("effect.metal:" + std::to_string(c.line) + ":" +
                                                std::to_string(c.column) + ": error: "))
        << program.error().log;
  }
}

TEST_F(GpuPass, RefusesSizesOutsideTheTargetRange) {
  auto program = compile("float4 shade(float2 uv) { return float4(1.0); }");
  ASSERT_TRUE(program);
  // One size below the range and one just above it, on different axes, so both width and height
  // are checked.
  EXPECT_FALSE(run_pass(*program, {}, 0, 4).has_value());
  EXPECT_FALSE(run_pass(*program, {}, 4, kMaxTargetEdge + 1).has_value());
}

}  // namespace
}  // namespace korvel::platform::gpu
