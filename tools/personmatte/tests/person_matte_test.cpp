/*
 * Tests the person matte at two levels: mask refinement on a drawn figure, and whole runs that
 * read a video and write a movie. The street test compares the written movie with fresh detections
 * on the source frame of the same moment, by average brightness and not by exact pixels. It needs
 * the sample video, while the blank stretch is made on the spot with the ffmpeg command.
 */
#include "tools/personmatte/person_matte.h"

#include "platform/media/frame_convert.h"
#include "platform/media/media_reader.h"
#include "platform/vision/people_detector.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace korvel::personmatte {
namespace {

namespace fs = std::filesystem;

const fs::path kStreetVideo = "/usr/share/doc/opencv-doc/examples/data/vtest.avi";

fs::path scratch(const std::string& name) {
  // The process id keeps parallel runs apart. The tests that write here remove the whole folder at
  // their end, and the next call makes it again.
  const fs::path folder = fs::temp_directory_path() / ("korvel-person-matte-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  return folder / name;
}

cv::Mat gray_of(const platform::VideoFrame& frame) {
  platform::ConvertOptions options;
  options.layout = platform::PixelLayout::gray8;
  auto packed = platform::convert_frame(frame, options);
  EXPECT_TRUE(packed.has_value());
  // The Mat only borrows the pixels of `packed`, which ends with this function, so a clone is
  // returned.
  return cv::Mat(packed->height, packed->width, CV_8UC1, packed->pixels.data()).clone();
}

TEST(RefinePeople, KeepsTheFigureInsideItsBoxAndNothingWithoutBoxes) {
  cv::Mat picture(120, 160, CV_8UC3, cv::Scalar(90, 90, 90));
  cv::rectangle(picture, cv::Rect(60, 20, 30, 80), cv::Scalar(20, 40, 220), cv::FILLED);
  // The box leaves a 10-pixel gray rim around the figure. Row 60, column 75 lies in the figure;
  // column 20 lies outside the box, where the mask is fixed as background.
  const cv::Mat mask = refine_people(picture, {cv::Rect(50, 10, 50, 100)});
  EXPECT_EQ(mask.at<std::uint8_t>(60, 75), 255);  // the figure
  EXPECT_EQ(mask.at<std::uint8_t>(60, 20), 0);    // outside every box
  EXPECT_EQ(cv::countNonZero(refine_people(picture, {})), 0);
}

TEST(PersonMatte, WritesTheAskedLengthLighterWherePeopleWalk) {
  if (!fs::exists(kStreetVideo)) GTEST_SKIP() << "opencv-doc's street video is not installed";
  const fs::path output = scratch("street.mov");
  const MatteRequest request{kStreetVideo, output, 2.0, 2.0};
  const auto made = make_person_matte(request, [](double) {});
  ASSERT_TRUE(made.has_value()) << made.error();
  EXPECT_GT(made->frames_with_people, made->frames / 2);

  auto source = platform::VideoReader::open(kStreetVideo);
  auto matte = platform::VideoReader::open(output);
  ASSERT_TRUE(source && matte);
  const double fps = source->info().fps;
  // The length may be off by one and a half frames: at 10 fps, 0.15 s.
  EXPECT_NEAR(matte->info().duration, 2.0, 1.5 / fps);
  ASSERT_TRUE(source->seek(2.5));
  // The matte's clock starts at the requested 2 s, so 0.5 in it shows the same moment as 2.5 in
  // the source.
  ASSERT_TRUE(matte->seek(0.5));
  auto picture = source->next_frame();
  auto alpha = matte->next_frame();
  ASSERT_TRUE(picture && *picture && alpha && *alpha);
  const cv::Mat gray = gray_of(**picture);
  const cv::Mat shade = gray_of(**alpha);
  ASSERT_EQ(gray.size(), shade.size());

  // Where the detector sees people (on the picture enlarged as the matte program enlarges it), the
  // matte is several times lighter than elsewhere (the boxes also hold some street around each person).
  cv::Mat large;
  cv::resize(gray, large, cv::Size(), 720.0 / gray.rows, 720.0 / gray.rows);
  auto detector = platform::PeopleDetector::create();
  ASSERT_TRUE(detector);
  const auto people = detector->detect(large);
  ASSERT_TRUE(people && !people->empty());
  cv::Mat inside = cv::Mat::zeros(shade.size(), CV_8UC1);
  const double back = static_cast<double>(gray.rows) / large.rows;
  for (const auto& person : *people) {
    if (person.confidence < 0.2F) continue;
    const cv::Rect box(static_cast<int>(person.rect.x * back), static_cast<int>(person.rect.y * back),
                       static_cast<int>(person.rect.width * back), static_cast<int>(person.rect.height * back));
    // Clipped first, because a submatrix reaching outside the picture makes OpenCV throw.
    inside(box & cv::Rect(0, 0, shade.cols, shade.rows)).setTo(255);
  }
  const double lit_inside = cv::mean(shade, inside)[0];
  const double lit_outside = cv::mean(shade, ~inside)[0];
  // With a mean of 10 outside, the mean inside has to exceed 40. The added 10 also makes a matte
  // that is black everywhere fail.
  EXPECT_GT(lit_inside, 3 * lit_outside + 10) << lit_inside << " vs " << lit_outside;
  fs::remove_all(output.parent_path());
}

TEST(PersonMatte, RefusesAStretchWithoutPeople) {
  const fs::path blank = scratch("blank.mp4");
  const std::string make =
      "ffmpeg -v error -y -f lavfi -i color=c=0x3060a0:size=320x240:rate=10:duration=1 -pix_fmt yuv420p " +
      blank.string();
  ASSERT_EQ(std::system(make.c_str()), 0);
  // The clip has frames in the requested second, so the run gets past the no-frames error; the
  // exact message below shows that missing people stopped it.
  const auto made = make_person_matte({blank, scratch("blank-matte.mov"), 0, 1}, [](double) {});
  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error(), "畫面裡找不到人。");
  fs::remove_all(blank.parent_path());
}

}  // namespace
}  // namespace korvel::personmatte
