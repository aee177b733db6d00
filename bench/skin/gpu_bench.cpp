// One 1080p frame through the GPU twin of the skin pipeline beside the CPU pipeline and OpenCV's
// bilateral filter on the same frame (ratios), then where the GPU time goes kernel by kernel (each
// run waited for on its own), with the renderer's name. On a machine without a graphics card the
// renderer is llvmpipe: KORVEL_SKIN_GPU=software is set here so the twin runs there too.

#include "bench/bench_support.h"
#include "platform/system/process.h"
#include "skin/cpu_pipeline.h"
#include "skin/gpu_backend.h"
#include "skin/gpu_frame.h"
#include "skin/gpu_pipeline.h"
#include "skin/tests/synthetic_face.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace {

using korvel::bench::median_ms;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Forwards to the GPU backend and waits after every run, adding its time to the kernel's total.
class TimedBackend final : public kvskin::gpu::Backend {
 public:
  // Only a reference is kept, so the wrapped backend has to outlive this object.
  explicit TimedBackend(kvskin::gpu::Backend& inner) : inner_(inner) {}
  float* Heap(std::size_t floats) override { return inner_.Heap(floats); }
  // The wait sits inside the timed span because handing work to the GPU can return before the work
  // is done. Waiting after each kernel also keeps kernels from overlapping, so the totals need not
  // add up to the whole-frame time. The kernel number indexes the name table and must lie within
  // it.
  void Run(int kernel, const kvskin::gk::SKP& skp, int threads) override {
    const auto t0 = Clock::now();
    inner_.Run(kernel, skp, threads);
    (void)inner_.Sync();
    add(std::string(kvskin::gk::KernelNames()[static_cast<std::size_t>(kernel)]), t0);
  }
  // Passed on untimed: the wait after each kernel run is already counted under that kernel.
  bool Sync() override { return inner_.Sync(); }
  [[nodiscard]] bool HasExt() const override { return inner_.HasExt(); }
  bool ExtLoad(int frame, std::size_t planeOff) override {
    const auto t0 = Clock::now();
    // A failed load skips the wait and returns false, yet its time and run are still counted. The
    // store below works the same way.
    const bool ok = inner_.ExtLoad(frame, planeOff) && inner_.Sync();
    add("x_load", t0);
    return ok;
  }
  bool ExtStore(std::size_t inOff, std::size_t outOff, std::size_t mOff) override {
    const auto t0 = Clock::now();
    const bool ok = inner_.ExtStore(inOff, outOff, mOff) && inner_.Sync();
    add("x_store", t0);
    return ok;
  }
  // Milliseconds and run count by kernel name; the map's order makes the printed list
  // alphabetical.
  std::map<std::string, std::pair<double, int>> totals;

 private:
  void add(const std::string& name, Clock::time_point t0) {
    // A name seen for the first time starts at zero milliseconds and zero runs, so no kernel has
    // to be registered beforehand.
    auto& [ms, runs] = totals[name];
    ms += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    ++runs;
  }
  kvskin::gpu::Backend& inner_;
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  ::setenv("KORVEL_SKIN_GPU", "software", 0);
  if (!kvskin::gpu::EnsureExt()) {
    fmt::print(stderr, "GPU twin unavailable: {}\n", kvskin::gpu::LastError());
    return 1;
  }
  const auto face = kvskin::testing::MakeSyntheticFace(kWidth, kHeight, 960, 560, 420);
  // Reads the pixels as four packed floats each; the output size and the copy into the frame
  // buffer below rest on the same layout.
  const auto* in = reinterpret_cast<const float*>(face.image.pixels().data());
  const kvskin::Settings settings = kvskin::MakeSettings(nlohmann::json::object(), kWidth, kHeight, 0);
  std::vector<float> out(face.image.pixel_count() * 4);
  kvskin::Scratch scratch;
  char msg[256];
  // A failure ends the bench here, so a failed run cannot enter the median as a time.
  const auto gpu_frame = [&] {
    if (!kvskin::gpu::testing::RunGpuPath({in, out.data(), kWidth, kHeight}, settings, scratch, face.faces, msg,
                                          sizeof msg)) {
      fmt::print(stderr, "GPU twin failed: {}\n", kvskin::gpu::LastError());
      std::exit(1);
    }
  };
  gpu_frame();  // programs linked, heap made
  const double gpu_ms = median_ms(runs, gpu_frame);
  // The buffer is rewritten by each frame, so this keeps the text of the last timed one.
  const std::string summary = msg;
  const double cpu_ms =
      median_ms(runs, [&] { kvskin::Process(in, out.data(), kWidth, kHeight, settings, scratch, &face.faces); });

  cv::Mat rgb8(kHeight, kWidth, CV_8UC3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const auto& p = face.image.at(x, y);
      // saturate_cast rounds and clamps: 0.5 becomes 128, and 1.2, which scales to 306, becomes
      // 255.
      rgb8.at<cv::Vec3b>(y, x) =
          cv::Vec3b(cv::saturate_cast<unsigned char>(p.r * 255.0f), cv::saturate_cast<unsigned char>(p.g * 255.0f),
                    cv::saturate_cast<unsigned char>(p.b * 255.0f));
    }
  }
  cv::Mat out8;
  const double bilateral_ms = median_ms(runs, [&] { cv::bilateralFilter(rgb8, out8, 9, 75, 75); });

  // Kernel by kernel: one frame on a held slot, every run waited for.
  TimedBackend* timed = nullptr;
  // Declared outside the block because the wrapper that gathers the times ends with it.
  std::map<std::string, std::pair<double, int>> totals;
  {
    // The inner braces end the slot's context before the slot is released; without them the
    // context would outlive the hold on its slot.
    const int slot = kvskin::gpu::AcquireSlot();
    {
      kvskin::gpu::SlotContext context(slot);
      // The buffer is requested only once the context is good. Null from either step skips the
      // pass and leads to the "unavailable" line in the output.
      float* frame = context.ok() ? kvskin::gpu::FrameBuffer(slot, kWidth, kHeight) : nullptr;
      if (frame != nullptr) {
        // This pass drives the pipeline directly, so the input has to be put into the slot's frame
        // buffer by hand: 1920 × 1080 × 4 floats, about 33 MB.
        std::memcpy(frame, in, face.image.pixel_count() * 4 * sizeof(float));
        kvskin::gpu::ExtFrames ext;
        ext.W = kWidth;
        ext.H = kHeight;
        ext.tmpl.W = kWidth;
        ext.tmpl.H = kHeight;
        ext.tmpl.Wr = ext.tmpl.Wl = kWidth;
        ext.tmpl.Hr = ext.tmpl.Hl = kHeight;
        ext.tmpl.d = 1;
        ext.tmpl.aliased = 1;
        ext.tmpl.mix = 1;
        // The backend is given the address of ext, which is therefore filled first and declared in
        // the same block, ahead of the backend.
        kvskin::gpu::GlBackend backend(slot, &ext);
        TimedBackend wrapper(backend);
        // Marks that the pass was reached. Later code only tests it against null, as the wrapper
        // is gone by then.
        timed = &wrapper;
        kvskin::Settings full = settings;
        (void)kvskin::gpu::ProcessFullGPU(wrapper, kWidth, kHeight, full, scratch, &face.faces);
        // Copied out while the wrapper still exists.
        totals = wrapper.totals;
      }
    }
    kvskin::gpu::ReleaseSlot(slot);
  }

  fmt::print("skin GPU twin, one {}x{} frame, default settings, {} usable cores, {} runs, load {}\n", kWidth, kHeight,
             static_cast<int>(korvel::platform::usable_cpu_count()), runs, korvel::bench::load_average());
  fmt::print("  renderer: {}\n", kvskin::gpu::RendererName());
  fmt::print("  GPU twin (whole frame driver):              {:8.1f} ms\n", gpu_ms);
  fmt::print("  CPU pipeline, same frame and faces:         {:8.1f} ms\n", cpu_ms);
  fmt::print("  reference: OpenCV bilateral filter d=9, 8-bit RGB: {:8.1f} ms\n", bilateral_ms);
  // Below 1 means the first named is faster: 40 ms against 80 ms prints 0.50x.
  fmt::print("  GPU / CPU: {:.2f}x   GPU / bilateral: {:.2f}x   CPU / bilateral: {:.2f}x\n", gpu_ms / cpu_ms,
             gpu_ms / bilateral_ms, cpu_ms / bilateral_ms);
  fmt::print("  last summary: {}\n", summary);
  if (timed == nullptr) fmt::print("  (kernel times unavailable: {})\n", kvskin::gpu::LastError());
  double sum = 0;
  // The wrapper saw a single frame, so the sum is the time of one frame and needs no division by
  // the run count.
  for (const auto& [name, entry] : totals) sum += entry.first;
  fmt::print("  kernels of one frame, each waited for (total {:.1f} ms):\n", sum);
  for (const auto& [name, entry] : totals) {
    fmt::print("    {:<12} {:4} runs {:9.2f} ms\n", name, entry.second, entry.first);
  }
  return 0;
}
