/*
 * Runs three detectors over one gray picture and turns their pixel rectangles into fractions of
 * its size. The people search gets its own thread while the calling thread does the other two, and
 * its result is read only after the join. All three results pass through boxes_of, where a failed
 * detection becomes an empty list. working_size stands apart and only computes dimensions.
 */
#include "tools/framescout/frame_analysis.h"

#include "platform/vision/face_detector.h"
#include "platform/vision/people_detector.h"
#include "platform/vision/saliency.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>

namespace korvel::framescout {
namespace {

constexpr double kWorkingLongSide = 1024;
constexpr double kLargestEnlargement = 2;

std::vector<Box> boxes_of(const std::expected<platform::Detections, std::string>& found, const cv::Mat& picture) {
  std::vector<Box> boxes;
  if (!found) return boxes;
  // Held as doubles so that the divisions keep their fractions: x 256 in a picture 1024 wide
  // becomes 0.25.
  const double w = picture.cols, h = picture.rows;
  boxes.reserve(found->size());
  for (const platform::Detection& d : *found) {
    boxes.push_back({d.rect.x / w, d.rect.y / h, d.rect.width / w, d.rect.height / h, d.confidence});
  }
  return boxes;
}

}  // namespace

WorkingSize working_size(int display_width, int display_height) noexcept {
  const int longer = std::max(display_width, display_height);
  // Without a real size there is nothing to scale; the answer is 0 × 0, and the division below
  // never sees a zero.
  if (display_width <= 0 || display_height <= 0) return {};
  // 1920 × 1080 is scaled by 0.533 to 1024 × 576; 320 × 240 would need 3.2, is held to 2 and
  // becomes 640 × 480.
  const double scale = std::min(kWorkingLongSide / longer, kLargestEnlargement);
  // A very thin picture could round to nothing: 10000 × 2 gives a height of 0.2, which is raised
  // to 1.
  return {std::max(1, static_cast<int>(std::lround(display_width * scale))),
          std::max(1, static_cast<int>(std::lround(display_height * scale)))};
}

struct SampleAnalyser::Impl {
  platform::PeopleDetector people;
  platform::FaceDetector faces;
};

SampleAnalyser::SampleAnalyser(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// The moves and the destructor are defaulted here, where Impl is complete, because unique_ptr
// needs the whole type to delete it.
SampleAnalyser::SampleAnalyser(SampleAnalyser&&) noexcept = default;
SampleAnalyser& SampleAnalyser::operator=(SampleAnalyser&&) noexcept = default;
SampleAnalyser::~SampleAnalyser() = default;

std::expected<SampleAnalyser, std::string> SampleAnalyser::create() {
  // A coarser size pyramid than the detector's default halves its work; on pedestrian footage at
  // the working size it finds the same people.
  auto people = platform::PeopleDetector::create({.scale_step = 1.1});
  if (!people) return std::unexpected(people.error());
  auto faces = platform::FaceDetector::create();
  if (!faces) return std::unexpected(faces.error());
  return SampleAnalyser(std::make_unique<Impl>(Impl{std::move(*people), std::move(*faces)}));
}

SampleLine SampleAnalyser::analyse(const cv::Mat& upright_gray, double t) {
  SampleLine line;
  line.t = t;
  // While the people thread runs it alone may touch this value; the join below makes its result
  // visible here.
  std::expected<platform::Detections, std::string> people = platform::Detections{};
  std::thread people_thread;
  try {
    people_thread = std::thread([this, &upright_gray, &people] { people = impl_->people.detect(upright_gray); });
  } catch (const std::system_error&) {
    // No second thread to be had: people are looked for on this one afterwards.
  }
  line.faces = boxes_of(impl_->faces.detect(upright_gray), upright_gray);
  line.salient = boxes_of(platform::salient_regions(upright_gray), upright_gray);
  // Joinable only when the thread was really started; otherwise the search still has to be done.
  if (people_thread.joinable()) {
    people_thread.join();
  } else {
    people = impl_->people.detect(upright_gray);
  }
  line.people = boxes_of(people, upright_gray);
  return line;
}

}  // namespace korvel::framescout
