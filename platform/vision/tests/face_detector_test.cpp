/*
 * Checks face detection and landmark placement on a real photo, and that bad input gives error
 * values. The photo tests need the OpenCV example picture, and the landmark test also needs the
 * model at its default path; they fail rather than skip when these are absent. Expected positions
 * are loose ranges, so they catch wrong scaling or swapped points, not small shifts between
 * library builds.
 */
#include "platform/vision/face_detector.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <fstream>

namespace korvel::platform {
namespace {

// A football photo that ships with OpenCV's documentation: one player, his face about 40 pixels.
const std::filesystem::path kPlayerPhoto = "/usr/share/doc/opencv-doc/examples/data/messi5.jpg";

cv::Mat player_photo_rgb() {
  // imread returns BGR, while the detectors take RGB. A missing file gives an empty Mat, which
  // cvtColor would throw on, so it is passed through for the caller to assert on.
  cv::Mat bgr = cv::imread(kPlayerPhoto.string(), cv::IMREAD_COLOR);
  cv::Mat rgb;
  if (!bgr.empty()) cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
  return rgb;
}

TEST(FaceDetector, FindsThePlayersFaceOnceUpsampled) {
  const cv::Mat photo = player_photo_rgb();
  ASSERT_FALSE(photo.empty()) << kPlayerPhoto;

  auto plain = FaceDetector::create();
  ASSERT_TRUE(plain) << plain.error();
  auto at_size = plain->detect(photo);
  ASSERT_TRUE(at_size) << at_size.error();
  // Shows that upsampling is what finds the face below: doubling brings it from about 40 to about
  // 80 pixels.
  EXPECT_TRUE(at_size->empty()) << "a 40-pixel face is below the detector's size at the picture's own size";

  auto upsampled = FaceDetector::create({.upsample_steps = 1});
  ASSERT_TRUE(upsampled) << upsampled.error();
  auto faces = upsampled->detect(photo);
  ASSERT_TRUE(faces) << faces.error();
  ASSERT_EQ(faces->size(), 1u);
  const Detection& face = faces->front();
  // The player's head is at about (235, 110) of the 548 x 342 photo; boxes come back in its pixels.
  const double cx = face.rect.x + face.rect.width / 2, cy = face.rect.y + face.rect.height / 2;
  EXPECT_NEAR(cx, 240, 30);
  EXPECT_NEAR(cy, 110, 30);
  // These bounds also check that boxes are scaled back: left in the doubled picture's pixels, a
  // 40-pixel face would measure about 80 and fail.
  EXPECT_GT(face.rect.width, 25);
  EXPECT_LT(face.rect.width, 60);
  EXPECT_GE(face.confidence, 0.5f);
  EXPECT_FLOAT_EQ(face.confidence, face_confidence(face.score));
}

TEST(FaceDetector, RefusesPicturesItCannotRead) {
  auto detector = FaceDetector::create();
  ASSERT_TRUE(detector);
  // Three kinds of refusal: no pixels, 16-bit samples and two channels. The uniform gray picture
  // after them is valid input, so it must succeed with an empty list.
  EXPECT_FALSE(detector->detect(cv::Mat()));
  EXPECT_FALSE(detector->detect(cv::Mat(40, 40, CV_16UC1, cv::Scalar(0))));
  EXPECT_FALSE(detector->detect(cv::Mat(40, 40, CV_8UC2, cv::Scalar(0))));
  auto blank = detector->detect(cv::Mat(200, 300, CV_8UC1, cv::Scalar(128)));
  ASSERT_TRUE(blank) << blank.error();
  EXPECT_TRUE(blank->empty());
  EXPECT_FALSE(FaceDetector::create({.upsample_steps = -1}));
}

TEST(FaceDetector, ConfidenceIsAFixedLogisticOfTheScore) {
  struct Case {
    double score;
    float want;
  };
  // The curve is symmetric about 0, so the values for 1 and -1 add up to 1.
  for (const Case& c : {Case{0.0, 0.5f}, Case{0.5, 0.8175745f}, Case{1.0, 0.9525741f}, Case{-1.0, 0.0474259f}}) {
    SCOPED_TRACE(c.score);
    EXPECT_NEAR(face_confidence(c.score), c.want, 1e-6);
  }
}

TEST(FaceLandmarker, PlacesSixtyEightPointsOnTheFace) {
  const cv::Mat photo = player_photo_rgb();
  ASSERT_FALSE(photo.empty());
  auto detector = FaceDetector::create({.upsample_steps = 1});
  ASSERT_TRUE(detector);
  auto faces = detector->detect(photo);
  // The landmark step needs a box, so an empty result has to stop the test before `front()` is
  // called.
  ASSERT_TRUE(faces && !faces->empty());
  const PixelRect box = faces->front().rect;

  auto landmarker = FaceLandmarker::load();
  ASSERT_TRUE(landmarker) << landmarker.error();
  auto points = landmarker->landmarks(photo, box);
  ASSERT_TRUE(points) << points.error();
  for (const PixelPoint& p : *points) {
    // Points may lie outside the box by half its size on each side: a box at x = 100, 40 wide,
    // allows 80 to 160.
    EXPECT_GT(p.x, box.x - box.width / 2);
    EXPECT_LT(p.x, box.x + box.width * 1.5);
    EXPECT_GT(p.y, box.y - box.height / 2);
    EXPECT_LT(p.y, box.y + box.height * 1.5);
  }
  // Eyes (36-47) sit above the nose tip (30), which sits above the mouth (48-67).
  double eyes = 0, mouth = 0;
  // Dividing by the group sizes, 12 eye points and 20 mouth points, makes these mean heights. y
  // grows downwards, so a smaller value is higher on the face.
  for (int i = 36; i <= 47; ++i) eyes += (*points)[i].y / 12;
  for (int i = 48; i <= 67; ++i) mouth += (*points)[i].y / 20;
  EXPECT_LT(eyes, (*points)[30].y);
  EXPECT_LT((*points)[30].y, mouth);
  // Of each pair of groups, the first lies on the image's left.
  auto mean_x = [&](int first, int last) {
    double sum = 0;
    for (int i = first; i <= last; ++i) sum += (*points)[i].x;
    return sum / (last - first + 1);
  };
  EXPECT_LT(mean_x(36, 41), mean_x(42, 47));
  EXPECT_LT(mean_x(17, 21), mean_x(22, 26));
  EXPECT_LT((*points)[0].x, (*points)[16].x);

  // A zero-sized rectangle must give an error, not points.
  EXPECT_FALSE(landmarker->landmarks(photo, PixelRect{10, 10, 0, 0}));
}

TEST(FaceLandmarker, MissingOrBrokenModelIsAnErrorValue) {
  const auto missing = FaceLandmarker::load("/nonexistent/landmarks.dat");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("/nonexistent/landmarks.dat"), std::string::npos);

  // The process id keeps test processes running at the same time out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("face-model-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto broken = folder / "broken.dat";
  // The temporary stream is closed at the end of this statement, so the text is on disk before
  // `load` opens it. Being a regular file, it passes the existence check and fails in the reading
  // step instead.
  std::ofstream(broken) << "not a model";
  const auto read = FaceLandmarker::load(broken);
  // Removed before the assertions, since a failing ASSERT returns at once and would leave the
  // folder behind.
  std::filesystem::remove_all(folder);
  ASSERT_FALSE(read);
  EXPECT_NE(read.error().find("broken.dat"), std::string::npos);
}

}  // namespace
}  // namespace korvel::platform
