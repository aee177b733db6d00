/*
 * Finds faces with dlib and places landmarks on them. Both classes keep their dlib object in an
 * `Impl` built by a factory, `create` or `load`, which returns an error string when building it
 * fails. A picture goes through `gray_image_for_vision` and `to_dlib` before dlib sees it, and the
 * result is converted back to plain rectangles or points. Exceptions from dlib are caught here and
 * returned as error values. A rectangle from `detect` can go straight to `landmarks` with the same
 * picture, because both use that picture's own pixels.
 */
#include "platform/vision/face_detector.h"

#include "platform/vision/vision_image.h"

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_transforms.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace korvel::platform {
namespace {

// Copies an 8-bit gray picture into dlib's own image type (a small cost next to the detection).
dlib::array2d<unsigned char> to_dlib(const cv::Mat& gray) {
  // Expects one 8-bit channel: each row is read as `cols` bytes. Rows are copied one at a time
  // because a cv::Mat may have padding between them.
  dlib::array2d<unsigned char> out(gray.rows, gray.cols);
  for (int row = 0; row < gray.rows; ++row) {
    const unsigned char* src = gray.ptr<unsigned char>(row);
    std::copy(src, src + gray.cols, &out[row][0]);
  }
  return out;
}

}  // namespace

float face_confidence(double score) noexcept { return static_cast<float>(1.0 / (1.0 + std::exp(-3.0 * score))); }

struct FaceDetector::Impl {
  FaceDetectorOptions options;
  dlib::frontal_face_detector detector;
};

FaceDetector::FaceDetector(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// The moves and the destructor are defaulted here, where `Impl` is complete, because unique_ptr
// needs the full type to delete it. A moved-from detector holds a null `impl_`, and `detect` must
// not be called on it.
FaceDetector::FaceDetector(FaceDetector&&) noexcept = default;
FaceDetector& FaceDetector::operator=(FaceDetector&&) noexcept = default;
FaceDetector::~FaceDetector() = default;

std::expected<FaceDetector, std::string> FaceDetector::create(FaceDetectorOptions options) {
  // The work grows fourfold per step: 3 steps make the picture 8 times as wide and high, 64 times
  // the pixels.
  if (options.upsample_steps < 0 || options.upsample_steps > 3)
    return std::unexpected(fmt::format("face detector: upsample steps must be 0..3, not {}", options.upsample_steps));
  try {
    auto impl = std::make_unique<Impl>();
    impl->options = options;
    // Building the detector unpacks its built-in model (most of a second); copies are cheap.
    static const dlib::frontal_face_detector prototype = dlib::get_frontal_face_detector();
    // Copying gives this detector its own scratch state. The static above is initialised once even
    // when threads call `create` together; if that throws, the next call tries again.
    impl->detector = prototype;
    return FaceDetector(std::move(impl));
  } catch (const std::exception& error) {
    return std::unexpected(fmt::format("face detector could not be created: {}", error.what()));
  }
}

std::expected<Detections, std::string> FaceDetector::detect(const cv::Mat& image) {
  auto gray = gray_image_for_vision(image);
  if (!gray) return std::unexpected("face detection: " + gray.error());
  try {
    dlib::array2d<unsigned char> picture = to_dlib(*gray);
    // Tracks the total enlargement so boxes can be scaled back. After two steps it is 4, and a box
    // 320 wide at x = 400 is reported as 100 wide at x = 200 / 2 = 100.
    double factor = 1;
    for (int step = 0; step < impl_->options.upsample_steps; ++step) {
      dlib::pyramid_up(picture);
      factor *= 2;
    }
    std::vector<dlib::rect_detection> found;
    impl_->detector(picture, found, impl_->options.score_threshold);
    // Faces with equal scores may come out in either order, since std::sort is not stable.
    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.detection_confidence > b.detection_confidence; });
    Detections out;
    out.reserve(found.size());
    for (const auto& face : found) {
      // dlib rectangles are inclusive: right = left + width - 1.
      PixelRect rect{static_cast<double>(face.rect.left()) / factor, static_cast<double>(face.rect.top()) / factor,
                     static_cast<double>(face.rect.width()) / factor, static_cast<double>(face.rect.height()) / factor};
      out.push_back({rect, face.detection_confidence, face_confidence(face.detection_confidence)});
    }
    return out;
  } catch (const std::exception& error) {
    return std::unexpected(fmt::format("face detection failed: {}", error.what()));
  }
}

std::filesystem::path default_landmark_model_path() { return "/usr/share/dlib/shape_predictor_68_face_landmarks.dat"; }

struct FaceLandmarker::Impl {
  // Only read once `load` has filled it, which is what lets `landmarks` be const and run on
  // several threads.
  dlib::shape_predictor predictor;
};

FaceLandmarker::FaceLandmarker(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
FaceLandmarker::FaceLandmarker(FaceLandmarker&&) noexcept = default;
FaceLandmarker& FaceLandmarker::operator=(FaceLandmarker&&) noexcept = default;
FaceLandmarker::~FaceLandmarker() = default;

std::expected<FaceLandmarker, std::string> FaceLandmarker::load(const std::filesystem::path& model) {
  std::error_code ec;
  // The error_code overload does not throw, so a missing path, a folder or a failed lookup all end
  // in this one error.
  if (!std::filesystem::is_regular_file(model, ec))
    return std::unexpected(fmt::format("face landmark model not found: {}", model.string()));
  try {
    auto impl = std::make_unique<Impl>();
    dlib::deserialize(model.string()) >> impl->predictor;
    // `landmarks` reads parts 0 to 67 without checking, so a model with fewer points must be
    // refused here.
    if (impl->predictor.num_parts() != 68)
      return std::unexpected(
          fmt::format("face landmark model {} places {} points, not 68", model.string(), impl->predictor.num_parts()));
    return FaceLandmarker(std::move(impl));
  } catch (const std::exception& error) {
    return std::unexpected(fmt::format("face landmark model {} could not be read: {}", model.string(), error.what()));
  }
}

std::expected<FaceLandmarks, std::string> FaceLandmarker::landmarks(const cv::Mat& image, const PixelRect& face) const {
  auto gray = gray_image_for_vision(image);
  if (!gray) return std::unexpected("face landmarks: " + gray.error());
  // Written as a negated test so that a NaN width or height is refused along with zero and
  // negative ones.
  if (!(face.width > 0 && face.height > 0) || !std::isfinite(face.x) || !std::isfinite(face.y))
    return std::unexpected("face landmarks: the face rectangle is empty");
  try {
    dlib::array2d<unsigned char> picture = to_dlib(*gray);
    // dlib's right and bottom edges are inclusive, hence the -1: x = 10 with width 20 becomes
    // columns 10 to 29. Rounding the far edge from the sum keeps it within half a pixel of the
    // requested one.
    const dlib::rectangle box(std::lround(face.x), std::lround(face.y), std::lround(face.x + face.width) - 1,
                              std::lround(face.y + face.height) - 1);
    const dlib::full_object_detection shape = impl_->predictor(picture, box);
    FaceLandmarks points;
    for (unsigned long i = 0; i < points.size(); ++i) {
      points[i] = {static_cast<double>(shape.part(i).x()), static_cast<double>(shape.part(i).y())};
    }
    return points;
  } catch (const std::exception& error) {
    return std::unexpected(fmt::format("face landmarks failed: {}", error.what()));
  }
}

}  // namespace korvel::platform
