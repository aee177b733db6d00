// The GLSL form of the skin kernels, made from the same pieces of text the CPU form compiles, and
// the loop that runs the CPU form.
#include "skin/skin_kernels.h"

#include <fmt/format.h>

namespace kvskin::gk {
namespace {

// One piece of the kernel text: the shared functions (kind 0), a kernel body (1) or a whole GPU
// program body with its own `main` (2).
struct Piece {
  std::string_view name;
  std::string_view text;
  int kind;
};

// The # operator takes the text as written, without expanding macros inside it, so SK_O, PL and
// the rest stay as names for the GLSL defines in kHeader to resolve. Line breaks become spaces.
#define SK_SHARED(...) Piece{"", #__VA_ARGS__, 0},
#define SK_KERNEL(name, ...) Piece{#name, #__VA_ARGS__, 1},
#define SK_GPU_ONLY(name, ...) Piece{#name, #__VA_ARGS__, 2},
// Adds no table entry, so such a kernel has program text only if a GPU-only piece shares its name.
#define SK_CPU_ONLY(name, ...)
constexpr Piece kPieces[] = {
#include "skin/skin_kernels.inc"
};
#undef SK_SHARED
#undef SK_KERNEL
#undef SK_GPU_ONLY
#undef SK_CPU_ONLY

// SK_O(6) reads skp.o[1][2], as the block packs its scalars in fours. PL adds no offset because
// each binding already starts at its plane. The guard drops the surplus of the last group: 1000
// pixels need four groups, 1024 threads, and 24 of them return at once.
constexpr std::string_view kHeader = R"GLSL(#version 450 core
layout(local_size_x = 256) in;
layout(std430, binding = 0) buffer SkPlane { float v[]; } pl[16];
layout(std140, binding = 0) uniform SkParams { ivec4 whnn; ivec4 o[4]; vec4 f[3]; ivec4 i[1]; } skp;
#define SK_FN
#define SK_CTX
#define SK_ARGS
#define PL(k) pl[k].v
#define SK_W skp.whnn.x
#define SK_H skp.whnn.y
#define SK_N skp.whnn.z
#define SK_O(k) skp.o[(k) / 4][(k) % 4]
#define SK_F(k) skp.f[(k) / 4][(k) % 4]
#define SK_I(k) skp.i[0][k]
#define SK_GUARD if (gid >= SK_N) return; int i = gid;
)GLSL";

// Relies on the shared piece being the first entry of the .inc file.
const Piece& SharedPiece() { return kPieces[0]; }

const Piece* KernelPiece(std::string_view name) {
  for (const Piece& piece : kPieces) {
    if (piece.kind != 0 && piece.name == name) return &piece;
  }
  return nullptr;
}

}  // namespace

// A name's position is its kernel id, so this order must match the enum and kFns in RunCpu.
const std::array<std::string_view, kKernelCount>& KernelNames() {
  static const std::array<std::string_view, kKernelCount> names = {
      "k_boxrow", "k_boxcol", "k_copy",  "k_set",    "k_mul",    "k_sub",       "k_absdiff", "k_sq",   "k_div",
      "k_yuv",    "k_mask",   "k_prot1", "k_prot2",  "k_prot3",  "k_zg",        "k_tearz",   "k_gab",  "k_gout",
      "k_wsk",    "k_ds",     "k_dz",    "k_lines",  "k_tex",    "k_linedet",   "k_5b",      "k_even", "k_wavgw",
      "k_addpos", "k_addc",   "k_cprep", "k_shine",  "k_shinec", "k_fill",      "k_comp",    "k_lw",   "k_lipl",
      "k_lipl2",  "k_lipc1",  "k_lipc2", "k_lipout", "k_outyuv", "k_transpose", "k_rowbox"};
  return names;
}

std::string KernelProgramText(int k) {
  if (k < 0 || k >= kKernelCount) return {};
  const Piece* piece = KernelPiece(KernelNames()[static_cast<std::size_t>(k)]);
  if (piece == nullptr) return {};
  std::string text(kHeader);
  // GLSL wants functions declared before use, so the shared ones precede main.
  text += SharedPiece().text;
  text += '\n';
  if (piece->kind == 2) {
    text += piece->text;
  } else {
    // The piece goes in as a format argument, so its own braces are copied untouched; the doubled
    // ones here are escapes.
    text += fmt::format("void main() {{\n  int gid = int(gl_GlobalInvocationID.x);\n  {}\n}}\n", piece->text);
  }
  return text;
}

void RunCpu(int k, float* heap, const SKP& p, int threads) {
  using Fn = void (*)(float*, const SKP&, int);
  static constexpr Fn kFns[kKernelCount] = {
      k_boxrow, k_boxcol,  k_copy,  k_set,   k_mul,   k_sub,    k_absdiff, k_sq,     k_div,       k_yuv,    k_mask,
      k_prot1,  k_prot2,   k_prot3, k_zg,    k_tearz, k_gab,    k_gout,    k_wsk,    k_ds,        k_dz,     k_lines,
      k_tex,    k_linedet, k_5b,    k_even,  k_wavgw, k_addpos, k_addc,    k_cprep,  k_shine,     k_shinec, k_fill,
      k_comp,   k_lw,      k_lipl,  k_lipl2, k_lipc1, k_lipc2,  k_lipout,  k_outyuv, k_transpose, k_rowbox};
  if (k < 0 || k >= kKernelCount) return;
  // Threads run in ascending order, and a count of zero or less runs nothing.
  for (int gid = 0; gid < threads; ++gid) kFns[k](heap, p, gid);
}

}  // namespace kvskin::gk
