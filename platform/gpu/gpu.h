#pragma once

#include "platform/image/image.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Headless OpenGL for shader plug-ins.
//
// One process-wide OpenGL 4.5 core context made through EGL without any window or display
// (Mesa's surfaceless platform; software rendering on machines without a GPU). It is created
// lazily on first use. Every GL call of the process runs on one dedicated thread owned by this
// layer; the functions below hand their work to it and wait, so they may be called from any thread
// and passes never overlap. A compile or pass that runs far past its time limit has that thread
// and its context given up and replaced by new ones (see `pass_time_limit`).
//
// Plug-in shader sources are written in a small C++-like shading language (the "plug-in subset",
// described in platform/gpu/README.md). `translate_plugin_source` turns such a source into GLSL
// 4.50 line for line, so that compiler messages point at the user's own lines and columns.
// `compile_program` composes host texts (written directly in GLSL) around the translated source
// and links a program; `run_pass` draws one full-screen pass of a program into an RGBA16F target
// and reads it back.
namespace korvel::platform::gpu {

// Whether a GL context could be made. The message says why not ("無法建立 OpenGL 環境：…").
// The first call makes the context; later calls answer the same result at once.
[[nodiscard]] std::expected<void, std::string> available();

// One problem in the user's shader file: 1-based line and column in that file, and the message.
struct SourceProblem {
  int line = 0;
  int column = 0;
  std::string message;

  friend bool operator==(const SourceProblem&, const SourceProblem&) = default;
};

// The GLSL form of a plug-in source. `text` has exactly as many lines as the source; `columns`
// maps positions back: for output line i (0-based), pairs (output column, source column), both
// 1-based and ascending, one per translated token.
struct TranslatedSource {
  std::string text;
  std::vector<std::vector<std::pair<int, int>>> columns;

  // The source column of an output position (line and column 1-based).
  [[nodiscard]] int source_column(int line, int column) const noexcept;
};

// Translates a plug-in source to GLSL. Fails with every construct the subset refuses (pointers,
// entry points of its own, includes other than the standard library, non-ASCII text outside
// comments), each with its position in the source.
[[nodiscard]] std::expected<TranslatedSource, std::vector<SourceProblem>> translate_plugin_source(
    std::string_view source);

// The texts of one program. `prelude` is GLSL that comes before the user's source (host
// declarations, macros, parameter names); `source` is the user's file in the plug-in subset;
// `kernel` is GLSL after it and must define `void main()` writing `out vec4` at location 0. The
// layer itself puts "#version 450 core" and the shared definitions of the subset (saturate, fmod,
// atan2, the loop budget, …) before the prelude. `file_name` names the user's file in messages.
struct ProgramTexts {
  std::string prelude;
  std::string source;
  std::string kernel;
  std::string file_name = "effect.metal";
};

// Why a program could not be made: for problems in the user's file, one line per problem of the
// form "<file>:<line>:<column>: error: <message>"; for problems in the host texts, the compiler's
// own lines; or a single message when GL itself is missing.
struct CompileFailure {
  std::vector<SourceProblem> problems;  // problems located in the user's file
  std::string log;                      // the full text, one message per line
};

// A linked program. Shared and immutable; it may be used by any thread through `run_pass`. The GL
// objects are released on the GL thread when the last reference goes.
class Program;

[[nodiscard]] std::expected<std::shared_ptr<const Program>, CompileFailure> compile_program(const ProgramTexts& texts);

// How a 2-D input is sampled outside 0..1: transparent black, or the nearest edge texel.
enum class Outside { transparent, edge };

// One 2-D input: bound to the `uniform sampler2D` named `name`, uploaded as RGBA16F from the image
// (row 0 of the image is texture row 0, i.e. texture coordinate t = 0), linear filtering.
struct TextureInput {
  std::string name;
  const Image* image = nullptr;
  Outside outside = Outside::transparent;
};

// A 3-D RGBA table, red index fastest, then green, then blue; size³ × 4 floats. Sampled with
// linear filtering and clamped to the edge.
struct Volume {
  int size = 0;
  std::vector<float> rgba;
};

// What one pass reads. Uniform arrays are declared by the host texts (`uniform float name[N]`,
// `uniform vec4 name[M]`); values beyond the declared size are ignored, a name the program does not
// use is skipped.
struct PassInputs {
  std::vector<TextureInput> textures;  // at most 8
  std::string volume_name;             // `uniform sampler3D`, when `volume` is set
  const Volume* volume = nullptr;
  std::string floats_name;  // `uniform float name[N]`
  std::vector<float> floats;
  std::string params_name;  // `uniform vec4 name[M]`
  std::vector<std::array<float, 4>> params;
};

// Largest target edge of a pass.
inline constexpr int kMaxTargetEdge = 16384;

// Time limit of one pass: kPassSecondsBase plus kPassSecondsPerFrame for each 1920×1080 of target
// pixels, or the seconds in the environment variable KORVEL_GPU_PASS_SECONDS when it holds a number
// above 0. A pass is drawn in bands and stops at the first band that ends past the limit; a band
// still running a grace period after the limit (the limit itself, at least 0.2 s, at most
// kPassGrace) has its GL thread given up (its context with it), and later work runs on a new
// thread with a new context.
inline constexpr double kPassSecondsBase = 5;
// How the failure of a pass past its time limit begins.
inline constexpr std::string_view kPassTimedOut = "GPU 算圖超過 ";
inline constexpr double kPassSecondsPerFrame = 5;
inline constexpr std::chrono::seconds kPassGrace{5};
[[nodiscard]] std::chrono::milliseconds pass_time_limit(int width, int height);

// Draws the program once over a width × height RGBA16F target (fragment (x, y) of the target is
// pixel column x, row y of the result, rows top first: gl_FragCoord.y − 0.5 is the row index) and
// reads it back. Fails when GL is missing, the size is outside 1..kMaxTargetEdge, a texture
// cannot be made, or the pass ran past its time limit ("GPU 算圖超過 N 秒，已停下"); once a program
// ran past its limit, its later passes fail at once with that message.
[[nodiscard]] std::expected<Image, std::string> run_pass(const Program& program, const PassInputs& inputs, int width,
                                                         int height);

// Each loop of a user's source may run at most this many rounds in total per pixel; a loop that
// would run longer stops there. Programs always finish: the shading language has no recursion.
inline constexpr int kLoopBudgetPerPixel = 4096;

}  // namespace korvel::platform::gpu
