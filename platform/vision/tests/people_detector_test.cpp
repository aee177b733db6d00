/*
 * Checks the people detector on real street frames, on pictures that hold nobody, and on its
 * mapping from score to confidence. The first test takes its frames from a video with the ffmpeg
 * tool, so it needs both on the machine. It compares each reported confidence with
 * people_confidence, and the last test ties that function to fixed numbers.
 */
#include "platform/vision/people_detector.h"

#include "platform/system/process.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <filesystem>

namespace korvel::platform {
namespace {

// Pedestrian footage that ships with OpenCV's documentation: 768 x 576, people 70-120 pixels tall.
const std::filesystem::path kPedestrians = "/usr/share/doc/opencv-doc/examples/data/vtest.avi";

// One frame of the footage as a gray picture, taken out with the ffmpeg tool into a temp folder.
cv::Mat pedestrian_frame(double seconds) {
  // The process id keeps test processes that run at the same time out of each other's folder.
  const auto folder = std::filesystem::temp_directory_path() / ("people-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto png = folder / "frame.png";
  auto run = run_process({.program = "ffmpeg",
                          .args = {"-v", "error", "-y", "-ss", std::to_string(seconds), "-i", kPedestrians.string(),
                                   "-frames:v", "1", "-pix_fmt", "gray", png.string()}});
  cv::Mat gray;
  // A failed run leaves `gray` empty, as does a file that imread cannot read, and the test asserts
  // against that.
  if (run && run->succeeded()) gray = cv::imread(png.string(), cv::IMREAD_GRAYSCALE);
  std::filesystem::remove_all(folder);
  return gray;
}

TEST(PeopleDetector, FindsThePedestrians) {
  auto detector = PeopleDetector::create();
  ASSERT_TRUE(detector) << detector.error();
  for (double seconds : {5.0, 20.0, 40.0}) {
    SCOPED_TRACE(seconds);
    const cv::Mat frame = pedestrian_frame(seconds);
    ASSERT_FALSE(frame.empty());
    auto people = detector->detect(frame);
    ASSERT_TRUE(people) << people.error();
    int confident = 0;
    for (const Detection& person : *people) {
      EXPECT_FLOAT_EQ(person.confidence, people_confidence(person.score));
      EXPECT_GT(person.rect.height, person.rect.width) << "people stand upright";
      // By the mapping checked in the last test, 0.2 corresponds to a margin of about 0.54.
      if (person.confidence >= 0.2f) ++confident;
    }
    EXPECT_GE(confident, 2);
    // Strongest first; equal scores may stand side by side.
    for (size_t i = 1; i < people->size(); ++i) EXPECT_GE((*people)[i - 1].score, (*people)[i].score);
  }
}

TEST(PeopleDetector, NothingInFlatOrTinyPictures) {
  auto detector = PeopleDetector::create();
  ASSERT_TRUE(detector);
  // Finding nobody is a success with an empty list, while the empty picture below is an error.
  for (const cv::Mat& picture :
       {cv::Mat(256, 256, CV_8UC1, cv::Scalar(90)), cv::Mat(100, 40, CV_8UC3, cv::Scalar(9, 9, 9))}) {
    auto people = detector->detect(picture);
    ASSERT_TRUE(people) << people.error();
    EXPECT_TRUE(people->empty());
  }
  EXPECT_FALSE(detector->detect(cv::Mat()));
  EXPECT_FALSE(PeopleDetector::create({.scale_step = 1.0}));
}

TEST(PeopleDetector, ConfidenceIsAFixedLogisticOfTheMargin) {
  struct Case {
    double margin;
    float want;
  };
  // The wanted values follow 1 / (1 + exp(-3 * (margin - 1))): margin 0 gives 1 / (1 + e^3) =
  // 0.0474, margin 1 gives one half.
  for (const Case& c : {Case{0.0, 0.0474259f}, Case{0.5, 0.1824255f}, Case{1.0, 0.5f}, Case{2.0, 0.9525741f}}) {
    SCOPED_TRACE(c.margin);
    EXPECT_NEAR(people_confidence(c.margin), c.want, 1e-6);
  }
}

}  // namespace
}  // namespace korvel::platform
