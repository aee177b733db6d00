/*
 * Checks the template tracker on synthetic 320 × 180 gray frames whose true shift, scale and turn
 * are known, because one texture is drawn again at a chosen origin and pose. The tracking cases
 * build a tracker from one frame, hand `track` a frame and check the box, pose, confidence or
 * template that results. OpenCV serves as an independent reference for the match position and for
 * the score.
 */
#include "preview/template_tracker.h"

#include "preview/tests/tracking_fixtures.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

namespace korvel::preview {
namespace {

using testing::textured_frame;

constexpr std::uint32_t kW = 320;
constexpr std::uint32_t kH = 180;

TEST(TemplateTracker, SmallBoxFindsEveryShiftInsideItsWindowAsOpenCvDoes) {
  // A 12 × 10 box with radius 8: a 17 × 17 window of positions, of which the coarse stage visits
  // every third (36); the fine stages reach the ones between.
  const TrackingRect start{150, 80, 12, 10};
  const SearchWindow window = search_window(start, 8, kW, kH);
  EXPECT_EQ(window.x_max - window.x_min + 1, 17U);
  EXPECT_EQ(window.y_max - window.y_min + 1, 17U);
  const auto first = textured_frame(kW, kH, 156, 85);
  struct Case {
    int dx, dy;
  };
  // The case {8, -8} sits in the window's corner, at x = 158 and y = 72, so both ends of the range
  // must be reachable.
  for (const Case c : {Case{0, 0}, Case{4, 5}, Case{-7, 2}, Case{8, -8}, Case{1, -4}}) {
    SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
    // A tracker carries its box and template from call to call, so each case starts with a new
    // one.
    TemplateTracker tracker(first, kW, start, 8, false, false);
    const auto next = textured_frame(kW, kH, 156 + c.dx, 85 + c.dy);
    const auto answer = tracker.track(next, kW, kH);
    EXPECT_EQ(answer.box, (TrackingRect{start.x + c.dx, start.y + c.dy, 12, 10}));
    EXPECT_GT(answer.confidence, 0.5);
    // The anchor: an exhaustive squared-difference match over the same window.
    cv::Mat image(kH, kW, CV_8UC1, const_cast<std::uint8_t*>(next.data()));
    // The row step kW makes this a 12 × 10 view into the first frame, without a copy.
    cv::Mat patch(10, 12, CV_8UC1, const_cast<std::uint8_t*>(first.data()) + start.y * kW + start.x, kW);
    // The window limits are positions of the box's top left corner, so the area needs one more
    // box: 16 + 12 = 28 by 16 + 10 = 26 pixels. matchTemplate then gives 17 × 17 scores, one for
    // each position.
    cv::Mat area =
        image(cv::Rect(window.x_min, window.y_min, window.x_max - window.x_min + 12, window.y_max - window.y_min + 10));
    cv::Mat scores;
    cv::matchTemplate(area, patch, scores, cv::TM_SQDIFF);
    cv::Point best;
    // A squared difference is smallest at the best match, so the minimum's place is taken; it is
    // an offset from the window's corner.
    cv::minMaxLoc(scores, nullptr, nullptr, &best);
    EXPECT_EQ(answer.box.x, window.x_min + best.x);
    EXPECT_EQ(answer.box.y, window.y_min + best.y);
  }
}

TEST(TemplateTracker, AShiftBeyondTheRadiusIsNotReached) {
  const TrackingRect start{150, 80, 12, 10};
  TemplateTracker tracker(textured_frame(kW, kH, 156, 85), kW, start, 8, false, false);
  // The texture moves by 12, past the radius of 8. Just the limit is checked, as the place of the
  // best wrong match depends on the texture.
  const auto answer = tracker.track(textured_frame(kW, kH, 168, 85), kW, kH);
  EXPECT_LE(answer.box.x, start.x + 8);
}

TEST(TemplateTracker, FindsScaleAndRotation) {
  const TrackingRect start{130, 60, 60, 60};
  // Pixels 0 to 59 have their middle at 29.5, so the texture grows and turns about the box's
  // centre and the box should stay where it is.
  const double cx = start.x + 29.5;
  const double cy = start.y + 29.5;
  TemplateTracker tracker(textured_frame(kW, kH, cx, cy), kW, start, 28, true, true);
  double scale = 1.0;
  double turn = 0.0;
  for (int frame = 1; frame <= 5; ++frame) {
    // Both values add up over the frames, to about 1.159 and 15 degrees at the fifth; the answer
    // must give the pose relative to the template, not to the last frame.
    scale *= 1.03;
    turn += 3.0;
    const auto answer = tracker.track(textured_frame(kW, kH, cx, cy, scale, turn), kW, kH);
    SCOPED_TRACE(frame);
    EXPECT_NEAR(answer.scale / scale, 1.0, 0.02);
    EXPECT_NEAR(answer.rotation, turn, 1.0);
    EXPECT_LE(std::abs(static_cast<int>(answer.box.x) - static_cast<int>(start.x)), 1);
  }
}

TEST(TemplateTracker, ATurnPast180ContinuesFromMinus180) {
  const TrackingRect start{130, 60, 60, 60};
  const double cx = start.x + 29.5;
  const double cy = start.y + 29.5;
  TemplateTracker tracker(textured_frame(kW, kH, cx, cy), kW, start, 28, false, true);
  // From 178 the true turn is six degrees ahead, across the wrap: 184 - 360 = -176.
  tracker.set_pose(1.0, 178.0);
  // The picture now shows the patch turned by 184 degrees from where the template was taken.
  const auto answer = tracker.track(textured_frame(kW, kH, cx, cy, 1.0, 184.0), kW, kH);
  EXPECT_NEAR(answer.rotation, -176.0, 1.3);
}

TEST(TemplateTracker, AFlatPatchIsCappedAtOneFifthYetStillMoves) {
  const auto flat = testing::frame_of(kW, kH, [](double, double) { return 100.0; });
  // With radius 8 the window starts at 150 - 8 = 142 and 80 - 8 = 72, the corner expected below.
  const TrackingRect start{150, 80, 20, 20};
  TemplateTracker tracker(flat, kW, start, 8, false, false);
  const auto answer = tracker.track(flat, kW, kH);
  EXPECT_DOUBLE_EQ(answer.confidence, 0.2);
  // Every candidate matches perfectly; the first in the window's order wins.
  EXPECT_EQ(answer.box, (TrackingRect{142, 72, 20, 20}));
}

TEST(TemplateTracker, TheTemplateAdaptsOnlyWhenNeitherScaleNorRotationIsFollowed) {
  const TrackingRect start{140, 70, 24, 20};
  const auto first = textured_frame(kW, kH, 150, 80);
  const auto darker = testing::frame_of(kW, kH, [&](double x, double y) {
    return first[static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x)] - 20.0;
  });
  for (const bool follow_scale : {false, true}) {
    SCOPED_TRACE(follow_scale);
    TemplateTracker tracker(first, kW, start, 8, follow_scale, false);
    // A copy, because `track` may rewrite the template.
    const std::vector<float> before(tracker.patch().begin(), tracker.patch().end());
    static_cast<void>(tracker.track(darker, kW, kH));
    // The brightest template pixel, far from the black the darker frame clips to.
    const std::size_t at = std::max_element(before.begin(), before.end()) - before.begin();
    const float change = tracker.patch()[at] - before[at];
    if (follow_scale) {
      EXPECT_EQ(change, 0.0F);
    } else {
      const TrackingRect& box = tracker.box();
      // `at` counts the template row by row, so it splits into a row and a column; the pixel is
      // read where the box ended up.
      const float seen = darker[(box.y + at / box.width) * kW + box.x + at % box.width];
      // For example, 200 in the template and 180 in the frame give 193 + 6.3 = 199.3, a fall of
      // 0.7.
      EXPECT_NEAR(tracker.patch()[at], 0.965F * before[at] + 0.035F * seen, 1e-3F);
      EXPECT_LT(change, 0.0F);
    }
  }
}

TEST(TemplateTracker, ScoreIsTheMeanAbsoluteDifferenceWithOutsideSamplesAt255) {
  const auto frame = textured_frame(kW, kH, 100, 100);
  std::vector<float> patch(16 * 12);
  // 37 and 256 share no factor, so the 192 values all differ and a shifted or swapped sample
  // changes the score.
  for (std::size_t i = 0; i < patch.size(); ++i) patch[i] = static_cast<float>((i * 37) % 256);
  cv::Mat image(kH, kW, CV_8UC1, const_cast<std::uint8_t*>(frame.data()));
  cv::Mat patch_mat(12, 16, CV_32FC1, patch.data());
  cv::Mat area;
  image(cv::Rect(40, 30, 16, 12)).convertTo(area, CV_32FC1);
  const double reference = cv::norm(area, patch_mat, cv::NORM_L1) / patch.size();
  EXPECT_NEAR(transformed_template_score(patch, frame, kW, kH, 40, 30, 1.0, 0.0, 16, 12, 1), reference, 1e-9);
  // x = 320 is the first column past the right edge. Each sample counts as a difference of 255
  // whatever the patch holds, so the mean is exactly 255.
  EXPECT_DOUBLE_EQ(transformed_template_score(patch, frame, kW, kH, kW, 30, 1.0, 0.0, 16, 12, 1), 255.0);
  EXPECT_DOUBLE_EQ(transformed_template_score({}, frame, kW, kH, 40, 30, 1.0, 0.0, 0, 0, 1), 0.0);
}

}  // namespace
}  // namespace korvel::preview
