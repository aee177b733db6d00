#pragma once

#include "tools/framescout/framescout_output.h"

#include <opencv2/core/mat.hpp>

#include <expected>
#include <memory>
#include <string>

namespace korvel::framescout {

// The size at which a sample is analysed: the upright picture scaled so that its longer side is
// 1024 pixels, but never enlarged more than twice. Faces of about 80 and people of about 100
// working pixels are found, so at this size faces of 8% and people of 10% of the longer side.
struct WorkingSize {
  int width = 0;
  int height = 0;
};
[[nodiscard]] WorkingSize working_size(int display_width, int display_height) noexcept;

// People, faces and salient regions of one upright sample, with the detectors made once per run.
// One thread calls it at a time; people are looked for on a second thread while faces and
// saliency run on the calling one.
class SampleAnalyser {
 public:
  [[nodiscard]] static std::expected<SampleAnalyser, std::string> create();

  SampleAnalyser(SampleAnalyser&&) noexcept;
  SampleAnalyser& operator=(SampleAnalyser&&) noexcept;
  ~SampleAnalyser();

  // The three box lists of an upright 8-bit gray picture, in fractions of that picture. A
  // detector that fails gives an empty list: a sample is always answered.
  [[nodiscard]] SampleLine analyse(const cv::Mat& upright_gray, double t);

 private:
  struct Impl;
  explicit SampleAnalyser(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvel::framescout
