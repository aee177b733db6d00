#pragma once

#include "platform/vision/vision_types.h"

#include <opencv2/core/mat.hpp>

#include <array>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

namespace korvel::platform {

// Frontal faces in a still picture, found by dlib's HOG face detector (built into the library; no
// model file). It finds upright faces of about 80 pixels and more; give it a larger picture, or
// upsampling steps, to find smaller ones.
//
// Confidence: c = 1 / (1 + exp(-3 * s)), where s is the detector's own score. The detector keeps
// detections with s >= `score_threshold` (its own decision boundary is 0, giving c >= 0.5);
// s = 0.5 gives 0.82, s = 1 gives 0.95.
//
// A detector holds scratch memory: one thread uses one detector at a time; make one per thread.
// The first one made in a process takes most of a second (the built-in model is unpacked once);
// later ones are cheap.
struct FaceDetectorOptions {
  int upsample_steps = 0;        // each step doubles the picture first: faces half as big, 4x the work
  double score_threshold = 0.0;  // lower finds more (and more false) faces
};

[[nodiscard]] float face_confidence(double score) noexcept;

class FaceDetector {
 public:
  [[nodiscard]] static std::expected<FaceDetector, std::string> create(FaceDetectorOptions options = {});

  FaceDetector(FaceDetector&&) noexcept;
  FaceDetector& operator=(FaceDetector&&) noexcept;
  ~FaceDetector();

  // Faces in an 8-bit picture (gray, RGB or RGBA), in pixels of that picture, strongest first.
  [[nodiscard]] std::expected<Detections, std::string> detect(const cv::Mat& image);

 private:
  struct Impl;
  explicit FaceDetector(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The 68 points of one face, in pixels of the picture: jaw line 0-16 (from the image's left round
// the chin), brows 17-21 and 22-26, nose 27-35, eyes 36-41 and 42-47, outer lips 48-59, inner lips
// 60-67. Of each pair, the first is the one on the image's left (the person's right).
using FaceLandmarks = std::array<PixelPoint, 68>;

// The 68-point landmark model shipped by Debian's libdlib-data.
[[nodiscard]] std::filesystem::path default_landmark_model_path();

// Places the 68 landmarks of a face found by `FaceDetector`. Loading reads the model file once
// (about 100 MB; a second or so). Placing is const and may run on several threads at once.
class FaceLandmarker {
 public:
  [[nodiscard]] static std::expected<FaceLandmarker, std::string> load(
      const std::filesystem::path& model = default_landmark_model_path());

  FaceLandmarker(FaceLandmarker&&) noexcept;
  FaceLandmarker& operator=(FaceLandmarker&&) noexcept;
  ~FaceLandmarker();

  // Landmarks of the face inside `face` (a rectangle of the same picture, usually a detection's).
  [[nodiscard]] std::expected<FaceLandmarks, std::string> landmarks(const cv::Mat& image, const PixelRect& face) const;

 private:
  struct Impl;
  explicit FaceLandmarker(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvel::platform
