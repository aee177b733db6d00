// Each skin kernel on the GPU (llvmpipe here) against its CPU form on random planes, at sizes that
// exercise odd widths, one-pixel-wide planes and rows too long for the group-memory row box.
#include "skin/skin_kernels.h"

#include "skin/gpu_backend.h"
#include "skin/tests/skin_gpu_env.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace kvskin {
namespace {

using gk::SKP;

// Runs each kernel on the GPU and in its CPU form over the same random heap and compares every
// float of it, so a write outside the output plane counts too. A KernelCase names operands and
// parameters; MakeSkp turns it into plane offsets and a thread count, and RunGpu and RunCpuForm
// work on copies, which leaves the input for comparison. The heap is cut into equal aligned
// planes. A second test sets exact values at thresholds that random input would hardly hit.
enum class Threads { pixels, rows, columns };

struct KernelCase {
  int kernel;
  int planes;  // operands o0 .. o(planes−1); each plane can hold an RGBA frame
  std::vector<float> f;
  std::vector<int> i;
  Threads threads = Threads::pixels;
  std::vector<int> absent = {};  // operands left out (offset −1)
};

// Four floats per pixel, rounded up to the next multiple of the alignment so that each plane
// starts on one. Were the alignment 64, the 5917 pixels of a 97×61 frame would need 23,668 floats
// and get 23,680.
std::size_t PlaneFloats(int N) {
  return (4 * static_cast<std::size_t>(N) + gpu::kPlaneAlign - 1) / gpu::kPlaneAlign * gpu::kPlaneAlign;
}

SKP MakeSkp(const KernelCase& c, int W, int H) {
  SKP p;
  p.W = W;
  p.H = H;
  p.N = W * H;
  // Operands start as absent, then the planes get consecutive offsets, then the listed ones are
  // taken out again. The removal must come last or the plane loop would overwrite it.
  for (int& o : p.o) o = -1;
  for (int k = 0; k < c.planes; ++k) p.o[k] = static_cast<std::int32_t>(PlaneFloats(p.N) * static_cast<std::size_t>(k));
  for (int k : c.absent) p.o[k] = -1;
  for (std::size_t k = 0; k < c.f.size(); ++k) p.f[k] = c.f[k];
  for (std::size_t k = 0; k < c.i.size(); ++k) p.i[k] = c.i[k];
  // One thread handles a whole row, a whole column or a single pixel: 61, 97 or 5917 threads on a
  // 97×61 frame.
  p.n = c.threads == Threads::rows ? H : (c.threads == Threads::columns ? W : p.N);
  return p;
}

// Runs one kernel on the GPU over a heap holding `values`; answers the heap afterwards.
std::vector<float> RunGpu(int kernel, const std::vector<float>& values, const SKP& p) {
  // Declared before the backend so that it is destroyed after it: the context stays current and
  // the slot held for as long as the backend lives.
  testing::HeldGpuSlot held;
  EXPECT_TRUE(held.ok()) << gpu::LastError();
  gpu::GlBackend backend(held.slot(), nullptr);
  float* heap = backend.Heap(values.size());
  EXPECT_NE(heap, nullptr) << gpu::LastError();
  if (heap == nullptr) return {};
  std::memcpy(heap, values.data(), values.size() * sizeof(float));
  backend.Run(kernel, p, p.n);
  // The results are read only after Sync, since dispatched work may still be running when Run
  // returns. The heap is then copied out, because its pointer must not be used once the slot is
  // given back.
  EXPECT_TRUE(backend.Sync()) << gpu::LastError();
  return {heap, heap + values.size()};
}

std::vector<float> RunCpuForm(int kernel, std::vector<float> values, const SKP& p) {
  gk::RunCpu(kernel, values.data(), p, p.n);
  return values;
}

// The largest difference between the two heaps, relative to the value where it exceeds 1.
double WorstDifference(const std::vector<float>& a, const std::vector<float>& b, std::size_t* where) {
  // Up to 1 the difference is absolute, above it relative: 0.00002 off a value of 4 counts as
  // 0.000005. A NaN counts as 1e9, as it would pass unseen through the comparison. The position is
  // written only when a difference is found, so the caller sets it beforehand.
  double worst = 0;
  for (std::size_t k = 0; k < a.size() && k < b.size(); ++k) {
    const double d = std::abs(static_cast<double>(a[k]) - b[k]) / std::max(1.0, std::abs(static_cast<double>(b[k])));
    if (d > worst || std::isnan(d)) {
      worst = std::isnan(d) ? 1e9 : d;
      *where = k;
    }
  }
  return worst;
}

class SkinKernels : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::UseTestFolders();
    ASSERT_TRUE(gpu::EnsureExt()) << gpu::LastError();
  }
};

const std::vector<KernelCase>& Cases() {
  // The box cases carry a fractional end weight and the inverse window length: 4 whole pixels to
  // each side plus 0.3 at both ends give 9 + 0.6 = 9.6, and radius 2 without a fraction gives 5.
  // Kernels listed twice with a trailing list run once more without those operands.
  static const std::vector<KernelCase> cases = {
      {gk::k_boxrow_id, 4, {0.3f, 1.0f / 9.6f}, {4, 3}, Threads::rows},
      {gk::k_boxrow_id, 4, {0.0f, 1.0f / 5.0f}, {2, 1}, Threads::rows},
      {gk::k_boxcol_id, 4, {0.3f, 1.0f / 9.6f}, {4, 3}, Threads::columns},
      {gk::k_boxcol_id, 4, {0.0f, 1.0f / 5.0f}, {2, 1}, Threads::columns},
      {gk::k_copy_id, 2, {}, {}},
      {gk::k_set_id, 1, {0.7f}, {}},
      {gk::k_mul_id, 2, {}, {}},
      {gk::k_sub_id, 2, {}, {}},
      {gk::k_absdiff_id, 3, {}, {}},
      {gk::k_sq_id, 2, {}, {}},
      {gk::k_div_id, 4, {0.2f}, {}},
      {gk::k_yuv_id, 4, {}, {}},
      {gk::k_mask_id, 5, {108.0f, 150.0f, 14.0f, 1.0f}, {}},
      {gk::k_prot1_id, 1, {0.03f, 0.8f}, {}},
      {gk::k_prot2_id, 3, {0.8f}, {}},
      {gk::k_prot3_id, 3, {0.8f}, {}},
      {gk::k_zg_id, 3, {}, {}},
      {gk::k_tearz_id, 4, {}, {}},
      {gk::k_gab_id, 3, {0.001f}, {}},
      {gk::k_gout_id, 4, {}, {}},
      {gk::k_wsk_id, 5, {}, {}},
      {gk::k_ds_id, 4, {}, {}},
      {gk::k_dz_id, 3, {}, {}},
      {gk::k_lines_id, 6, {0.9f, 0.07f, 0.1f, 0.85f}, {}},
      {gk::k_tex_id, 8, {0.6f}, {}},
      {gk::k_tex_id, 8, {0.6f}, {}, Threads::pixels, {6}},
      {gk::k_linedet_id, 4, {}, {3}},
      {gk::k_5b_id, 7, {}, {}},
      {gk::k_even_id, 3, {0.6f}, {}},
      {gk::k_wavgw_id, 6, {}, {}},
      {gk::k_wavgw_id, 6, {}, {}, Threads::pixels, {1, 2}},
      {gk::k_addpos_id, 4, {0.7f, 0.003f}, {}},
      {gk::k_addc_id, 4, {0.7f, 0.003f}, {}},
      {gk::k_cprep_id, 3, {}, {}},
      {gk::k_shine_id, 4, {0.6f}, {}},
      {gk::k_shinec_id, 3, {}, {}},
      {gk::k_fill_id, 3, {0.6f, 0.7f}, {}},
      {gk::k_comp_id, 7, {0.9f}, {}},
      {gk::k_comp_id, 7, {0.9f}, {}, Threads::pixels, {5}},
      {gk::k_lw_id, 4, {}, {}},
      {gk::k_lipl_id, 3, {0.6f}, {}},
      {gk::k_lipl2_id, 3, {0.36f}, {}},
      {gk::k_lipc1_id, 3, {0.6f}, {}},
      {gk::k_lipc2_id, 3, {0.6f, 0.18f}, {}},
      {gk::k_lipout_id, 5, {0.9f}, {}},
      {gk::k_outyuv_id, 4, {}, {}},
      {gk::k_transpose_id, 2, {}, {}},
      {gk::k_rowbox_id, 2, {0.3f, 1.0f / 9.6f}, {4, 3}, Threads::rows},
      {gk::k_rowbox_id, 2, {0.0f, 1.0f / 5.0f}, {2, 1}, Threads::rows},
      {gk::k_rowbox_id, 2, {0.0f, 1.0f / 401.0f}, {200, 1}, Threads::rows},  // a window longer than the row
  };
  return cases;
}

TEST_F(SkinKernels, EveryKernelMatchesItsCpuFormOnRandomPlanes) {
  struct Size {
    int W;
    int H;
  };
  // Records which kernels ran, so that a kernel added without a case fails at the end instead of
  // going untested.
  std::vector<bool> seen(gk::kKernelCount, false);
  for (const Size size : {Size{97, 61}, Size{1, 61}, Size{3841, 2}}) {
    for (const KernelCase& c : Cases()) {
      // Skipping here does not lose coverage, because the narrower sizes have already run the
      // kernel.
      if (c.kernel == gk::k_rowbox_id && size.W > gk::kRowBoxMax) continue;  // the row boxes of wide frames
      const std::string name(gk::KernelNames()[static_cast<std::size_t>(c.kernel)]);
      SCOPED_TRACE(name + " on " + std::to_string(size.W) + "×" + std::to_string(size.H));
      const SKP p = MakeSkp(c, size.W, size.H);
      std::vector<float> values(PlaneFloats(p.N) * static_cast<std::size_t>(c.planes));
      // Seeded from kernel and width, so a failure repeats with the same values whatever ran
      // before it.
      std::mt19937 random(static_cast<unsigned>(c.kernel * 7919 + size.W));
      // The range goes below zero because planes of colour differences do: the skin colour in the
      // next test has B − Y = −0.175.
      std::uniform_real_distribution<float> value(-0.25f, 1.0f);
      for (float& v : values) v = value(random);
      const std::vector<float> gpuHeap = RunGpu(c.kernel, values, p);
      const std::vector<float> cpuHeap = RunCpuForm(c.kernel, values, p);
      // Checked before values are indexed, since a failed GPU run returns an empty heap.
      ASSERT_EQ(gpuHeap.size(), cpuHeap.size());
      std::size_t where = 0;
      EXPECT_LE(WorstDifference(gpuHeap, cpuHeap, &where), 1e-5)
          << "float " << where << ": gpu " << gpuHeap[where] << ", cpu " << cpuHeap[where];
      EXPECT_NE(cpuHeap, values) << "the case changes nothing, so it shows nothing";
      seen[static_cast<std::size_t>(c.kernel)] = true;
    }
  }
  for (int k = 0; k < gk::kKernelCount; ++k) EXPECT_TRUE(seen[static_cast<std::size_t>(k)]) << gk::KernelNames()[k];
}

TEST_F(SkinKernels, EdgeValuesOfTheMaskTheMeanAndTheLongRowBox) {
  // k_mask: alpha 0.0001 counts as clear; 0.0002 is un-premultiplied into a skin colour.
  {
    const KernelCase c{gk::k_mask_id, 5, {108.0f, 150.0f, 14.0f, 1.0f}, {}};
    const SKP p = MakeSkp(c, 2, 1);
    std::vector<float> values(PlaneFloats(2) * 5, 0.0f);
    const float skin[3] = {0.85f, 0.62f, 0.5f};
    for (int px = 0; px < 2; ++px) {
      const float a = px == 0 ? 0.0001f : 0.0002f;
      // Both pixels carry the same skin colour multiplied by their own alpha, so only the alpha
      // threshold can make their masks differ.
      const float y = 0.299f * skin[0] + 0.587f * skin[1] + 0.114f * skin[2];
      values[static_cast<std::size_t>(p.o[0] + 4 * px + 3)] = a;
      values[static_cast<std::size_t>(p.o[1] + px)] = y * a;
      values[static_cast<std::size_t>(p.o[2] + px)] = (skin[2] - y) * a;
      values[static_cast<std::size_t>(p.o[3] + px)] = (skin[0] - y) * a;
      // The output starts at 0.5, so the zero expected for the clear pixel has to be written by
      // the kernel.
      values[static_cast<std::size_t>(p.o[4] + px)] = 0.5f;
    }
    const std::vector<float> out = RunGpu(c.kernel, values, p);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[static_cast<std::size_t>(p.o[4])], 0.0f);
    EXPECT_GT(out[static_cast<std::size_t>(p.o[4] + 1)], 0.0f);
  }
  // k_div: a weight exactly at the threshold keeps the source.
  {
    const KernelCase c{gk::k_div_id, 4, {0.25f}, {}};
    const SKP p = MakeSkp(c, 1, 1);
    std::vector<float> values(PlaneFloats(1) * 4, 0.0f);
    // 0.25 is exact in binary, so weight and threshold are truly equal. Dividing would give 0.2 /
    // 0.25 = 0.8, which cannot be mistaken for the source's 0.9.
    values[static_cast<std::size_t>(p.o[0])] = 0.25f;
    values[static_cast<std::size_t>(p.o[1])] = 0.2f;
    values[static_cast<std::size_t>(p.o[2])] = 0.9f;
    const std::vector<float> out = RunGpu(c.kernel, values, p);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out[static_cast<std::size_t>(p.o[3])], 0.9f);
  }
  // k_rowbox with a window longer than the row: every sum is made of clamped ends, as the line pass.
  {
    const int W = 37;
    const KernelCase c{gk::k_rowbox_id, 2, {0.25f, 1.0f / 121.5f}, {60, 1}, Threads::rows};
    const SKP p = MakeSkp(c, W, 3);
    std::vector<float> values(PlaneFloats(W * 3) * 2);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    for (float& v : values) v = value(random);
    const std::vector<float> out = RunGpu(c.kernel, values, p);
    ASSERT_FALSE(out.empty());
    for (int row = 0; row < 3; ++row) {
      std::vector<float> want(W);
      // The reference is the line pass itself, not the kernel's CPU form, which ties the two box
      // implementations together. The window is 2 · 60 + 1 + 2 · 0.25 = 121.5 pixels long over a
      // row of 37, and three rows show that none reads its neighbour.
      gk::BoxLine(values.data() + p.o[0] + row * W, want.data(), W, 60, 0.25f, 1.0f / 121.5f);
      for (int x = 0; x < W; ++x) {
        EXPECT_NEAR(out[static_cast<std::size_t>(p.o[1] + row * W + x)], want[static_cast<std::size_t>(x)], 1e-5)
            << row << "," << x;
      }
    }
  }
}

}  // namespace
}  // namespace kvskin
