#pragma once

#include "platform/media/frame_convert.h"
#include "tools/framescout/framescout_output.h"

#include <cstddef>
#include <expected>
#include <future>
#include <memory>
#include <string>

namespace korvel::framescout {

// Worker threads that analyse sample pictures while the caller goes on decoding. Each worker owns
// its own detectors. Results come back through futures, so the caller decides the order in which
// lines are written. Created and used by one thread; destroying it waits for the jobs queued.
class AnalysisPool {
 public:
  // Makes `workers` threads (at least one). Fails when the detectors cannot be made.
  [[nodiscard]] static std::expected<std::unique_ptr<AnalysisPool>, std::string> create(std::size_t workers);

  AnalysisPool(const AnalysisPool&) = delete;
  AnalysisPool& operator=(const AnalysisPool&) = delete;
  ~AnalysisPool();

  // Queues one upright 8-bit gray picture taken at `t`; the line answered carries t as given and
  // empty lists for a detector that failed.
  [[nodiscard]] std::future<SampleLine> submit(platform::PackedImage picture, double t);

  [[nodiscard]] std::size_t workers() const noexcept;

 private:
  struct Shared;
  AnalysisPool() = default;
  std::unique_ptr<Shared> shared_;
};

// How many workers suit this machine: half its cores (each sample also looks for people on a
// thread of its own), between 1 and 4.
[[nodiscard]] std::size_t default_worker_count() noexcept;

}  // namespace korvel::framescout
