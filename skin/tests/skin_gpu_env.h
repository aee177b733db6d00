#pragma once

// Shared set-up of the GPU skin tests: the GPU path allowed on the software renderer, the skin log
// in a folder of the test's own, and a held work slot with its context current.

#include "skin/gpu_backend.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kvskin::testing {

// Points the log folder at a fresh temporary folder and lets the GPU path run on llvmpipe. Call
// before the first use of the GPU side.
inline std::filesystem::path UseTestFolders() {
  static const std::filesystem::path folder = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "skin-gpu-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    std::filesystem::path path = made != nullptr ? std::filesystem::path(made) : std::filesystem::temp_directory_path();
    ::setenv("XDG_STATE_HOME", path.c_str(), 1);
    ::setenv("KORVEL_SKIN_GPU", "software", 1);
    return path;
  }();
  return folder;
}

// A work slot held by the calling thread, its context current, for the test's life.
class HeldGpuSlot {
 public:
  HeldGpuSlot() : slot_(gpu::AcquireSlot()), context_(std::make_unique<gpu::SlotContext>(slot_)) {}
  ~HeldGpuSlot() {
    context_.reset();
    gpu::ReleaseSlot(slot_);
  }
  HeldGpuSlot(const HeldGpuSlot&) = delete;
  HeldGpuSlot& operator=(const HeldGpuSlot&) = delete;
  [[nodiscard]] int slot() const noexcept { return slot_; }
  [[nodiscard]] bool ok() const noexcept { return context_->ok(); }

 private:
  int slot_;
  std::unique_ptr<gpu::SlotContext> context_;
};

}  // namespace kvskin::testing
