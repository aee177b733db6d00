/*
 * Feeds source fragments to translate_plugin_source and checks the three things it yields:
 * translated text, a refusal with its position, and a mapping from output columns back to source
 * columns. No GPU is involved, and the fragments need not be complete programs. Two tables drive
 * most of the checks, one for accepted forms and one for refused ones. The tests also hold the
 * translation to keeping line breaks, because errors found later in the translated text are
 * reported by source line.
 */
#include "platform/gpu/gpu.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace korvel::platform::gpu {
namespace {

// Counts newline characters, so a last line without one is not counted. That is enough for
// comparing a source with its translation.
std::size_t line_count(const std::string& text) { return static_cast<std::size_t>(std::ranges::count(text, '\n')); }

// Blanks carry no meaning in the comparisons below: the translation blanks what it removes.
std::string without_blanks(std::string text) {
  // Removes spaces only. Newlines stay, so an expected piece such as "\n\nfloat x;" still checks
  // that removed lines leave empty ones behind.
  std::erase(text, ' ');
  return text;
}

TEST(PluginTranslate, RewritesSubsetFormsAndKeepsLines) {
  struct Case {
    const char* name;
    const char* source;
    const char* want;  // a piece the translation must contain
  };
  // Each expected piece is searched for anywhere in the output, so it may cover just the part of
  // interest. The loop cases show the rule that bounds running time: the original condition is put
  // in brackets and joined with kvtx_loop_step(), and an empty condition becomes that call alone.
  // Loops written inside a #define get the same treatment.
  const Case cases[] = {
      {"vector types", "float4 c = float4(half3(1.0h), 1);", "vec4 c = vec4(vec3(1.0), 1);"},
      {"texture sample", "float4 f(texture2d<float> t, sampler s, float2 p) { return t.sample(s, p); }",
       "vec4 f(sampler2D t, int s, vec2 p) { return texture(t, p); }"},
      {"volume type", "texture3d<float, access::sample> lut", "sampler3D lut"},
      {"metal names", "float x = metal::mix(0.0, 1.0, metal::fast::clamp(y, 0.0, 1.0));",
       "float x = mix(0.0, 1.0, clamp(y, 0.0, 1.0));"},
      {"qualifiers", "inline float g(float a) { constant float k = 2.0; return a * k; }",
       "float g(float a) { const float k = 2.0; return a * k; }"},
      {"references", "void h(thread float4 &c) { c.x = 1.0; }", "void h(inout vec4 c)"},
      {"reserved words", "float sample = 1.0; float input = sample;",
       "float kvtxu_sample = 1.0; float kvtxu_input = kvtxu_sample;"},
      {"members keep names", "c.texture", "c.texture"},
      {"texel read", "float4 v = t.read(uint2(3, 4));", "texelFetch(t, ivec2(uvec2(3, 4)), 0)"},
      {"texture size", "float w = t.get_width();", "textureSize(t, 0).x"},
      {"for loop budget", "for (int i = 0; i < 9; i++) {}", "for (int i = 0; (i < 9) && kvtx_loop_step(); i++)"},
      {"endless for", "for (;;) {}", "for (;kvtx_loop_step(); )"},
      {"while budget", "while (x < 1.0) { x += 0.1; }", "while ((x < 1.0) && kvtx_loop_step()) {"},
      {"loop inside a macro", "#define REPEAT(n) for (int i = 0; i < n; ++i)\nREPEAT(3) {}",
       "for (int i = 0; (i < n) && kvtx_loop_step(); ++i)"},
      {"function-like macro", "#define SQ(x) ((x) * (x))\nfloat y = SQ(2.0);", "#define SQ(x) ((x) * (x))"},
      {"standard library", "#include <metal_stdlib>\nusing namespace metal;\nfloat x;", "\n\nfloat x;"},
      {"comments", "float x; // 中文註解\n/* a\nb */ float y;", "float x;  \n  \n  float y;"},
      {"sampler settings", "constexpr sampler s(address::clamp_to_edge, filter::linear);", "const int s = 0;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = translate_plugin_source(c.source);
    ASSERT_TRUE(out.has_value()) << (out ? "" : out.error().front().message);
    EXPECT_NE(without_blanks(out->text).find(without_blanks(c.want)), std::string::npos) << out->text;
    // Holds for removed lines and block comments too; a lost newline would shift the line number
    // of every later error.
    EXPECT_EQ(line_count(out->text), line_count(c.source));
  }
}

TEST(PluginTranslate, RefusesConstructsOutsideTheSubsetWithTheirPosition) {
  // The refusal is expected at column 257, so 256 open brackets are accepted and the next one is
  // not.
  const std::string nested = std::string(300, '(') + std::string(300, ')');
  // Macros that double each other 25 times, and one macro applied to itself 24 times.
  std::string doubling = "#define A0 x\n";
  for (int i = 1; i <= 25; ++i) doubling += fmt::format("#define A{} A{} A{}\n", i, i - 1, i - 1);
  doubling += "float y = A25;";
  std::string call = "1";
  // Each F writes its argument twice, so 24 nested calls produce 2^24 = 16777216 tokens from a
  // single short macro.
  for (int i = 0; i < 24; ++i) call = "F(" + call + ")";
  const std::string applied = "#define F(x) x x\nfloat y = " + call + ";";
  struct Case {
    const char* name;
    const char* source;
    SourceProblem want;
  };
  // The entries keep raw pointers into nested, doubling and applied, so those strings must stay
  // alive and unchanged while the table is used. The unbalanced #define matters because of the
  // loop budget: with OR as "1) || (1", the rewritten condition would read (1) || (1) &&
  // kvtx_loop_step(), which is true without ever calling the step.
  const Case cases[] = {
      {"pointer", "float f(constant float4 *p) { return p[0].x; }", {1, 25, "pointers are not supported"}},
      {"device memory", "\n  device float *x;", {2, 3, "'device' memory is not available to plug-ins"}},
      {"own kernel",
       "kernel void k() {}",
       {1, 1, "plug-ins cannot declare 'kernel' functions: the host provides the entry point"}},
      {"include", "#include \"other.metal\"", {1, 1, "#include is not supported: a plug-in is one file"}},
      {"non-ASCII", "float 顏色 = 1.0;", {1, 7, "only ASCII characters are allowed outside comments"}},
      {"sample arity", "float4 c = t.sample(p);", {1, 14, "sample() takes a sampler and a coordinate"}},
      {"open comment", "float x; /* never closed", {1, 10, "unterminated comment"}},
      {"deep nesting", nested.c_str(), {1, 257, "brackets are nested too deeply"}},
      // A macro must not hide a loop from the loop budget.
      {"loop keyword as a macro",
       "#define LOOP for\nvoid f() { LOOP (;;) {} }",
       {1, 14, "'for' must be followed by its own (start; condition; step)"}},
      {"while passed to a macro",
       "#define W(c) c\nvoid f() { W(while)(true) {} }",
       {2, 14, "'while' must be followed by its own (condition)"}},
      {"semicolons from a macro",
       "#define S ;\nvoid f() { for (int i = 0 S i < 3 S ++i) {} }",
       {2, 12, "'for' must be followed by its own (start; condition; step)"}},
      {"condition leaving its brackets",
       "#define OR 1) || (1\nvoid f() { while (OR) {} }",
       {1, 1, "a #define must keep its parentheses balanced"}},
      {"continued macro leaving its brackets",
       "#define OR 1 \\\n ) || (1\nvoid f() { while (OR) {} }",
       {1, 1, "a #define must keep its parentheses balanced"}},
      {"token pasting", "#define CAT(a, b) a##b", {1, 20, "token pasting (##) is not supported"}},
      {"the budget itself",
       "void f() { kvtx_loop_budget = 9; }",
       {1, 12, "names beginning with 'kvtx_loop' belong to the host"}},
      {"macros doubling each other", doubling.c_str(), {27, 11, "macros expand to more than 4194304 tokens"}},
      {"a macro applied to itself", applied.c_str(), {2, 11, "macros expand to more than 4194304 tokens"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = translate_plugin_source(c.source);
    ASSERT_FALSE(out.has_value());
    // Exactly one problem is expected, so a refusal must not bring follow-on errors with it.
    ASSERT_EQ(out.error().size(), 1U);
    // Compares line, column and message together, so rewording a message means changing this table
    // as well.
    EXPECT_EQ(out.error().front(), c.want);
  }
}

TEST(PluginTranslate, MapsOutputColumnsBackToTheSource) {
  // "float4" becomes "vec4": everything after it on the line moves two columns to the left.
  auto out = translate_plugin_source("float4 value = bad;");
  ASSERT_TRUE(out.has_value());
  // find counts from 0 and source_column from 1, hence the added 1 below. In the source, bad
  // starts at column 16.
  const auto at = out->text.find("bad");
  EXPECT_EQ(out->source_column(1, static_cast<int>(at) + 1), 16);
}

}  // namespace
}  // namespace korvel::platform::gpu
