/*
 * Checks how four corners are followed from one picture to the next. A solver finds the projection
 * between two sets of corners, and a plausibility test rejects corner sets that cannot be used.
 * The tracker is built from a first frame and a box and follows a small patch near each corner.
 * The synthetic frames are moved by known amounts, so the expected corners follow from simple
 * arithmetic.
 */
#include "preview/perspective_tracker.h"

#include "preview/tests/tracking_fixtures.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace korvel::preview {
namespace {

constexpr std::uint32_t kW = 320;
constexpr std::uint32_t kH = 180;

TEST(PerspectiveTracker, HomographyAgreesWithOpenCv) {
  // The first target equals this quad, so its answer must be the identity. The third has corners
  // outside the picture, which the solver must accept.
  const CornerQuad from{{{10, 10}, {200, 20}, {210, 150}, {5, 140}}};
  const std::vector<CornerQuad> targets{
      {{{10, 10}, {200, 20}, {210, 150}, {5, 140}}},
      {{{30, 12}, {190, 40}, {230, 170}, {15, 120}}},
      {{{-40, -10}, {400, 5}, {350, 200}, {-20, 260}}},
  };
  for (const CornerQuad& to : targets) {
    const auto mine = solve_homography(from, to);
    ASSERT_TRUE(mine.has_value());
    std::vector<cv::Point2f> a;
    std::vector<cv::Point2f> b;
    for (int i = 0; i < 4; ++i) {
      a.emplace_back(static_cast<float>(from[i].x), static_cast<float>(from[i].y));
      b.emplace_back(static_cast<float>(to[i].x), static_cast<float>(to[i].y));
    }
    const cv::Mat reference = cv::getPerspectiveTransform(a, b, cv::DECOMP_LU);
    // The eight numbers are the matrix row by row, and the ninth is fixed at 1; i = 5 is row 1,
    // column 2. The tolerance grows with the value because shifts are far larger than the
    // perspective terms.
    for (int i = 0; i < 8; ++i)
      EXPECT_NEAR((*mine)[i], reference.at<double>(i / 3, i % 3), 1e-6 * (1 + std::abs((*mine)[i])));
  }
  // Three corners on one line leave no projection.
  EXPECT_FALSE(solve_homography({{{0, 0}, {10, 0}, {20, 0}, {0, 10}}}, from).has_value());
}

TEST(PerspectiveTracker, PatchSizes) {
  struct Case {
    TrackingRect box;
    std::uint32_t pw, ph;
  };
  // The patch does not grow in step with the box: a width of 40 gives 10, but 200 gives only 18.
  // Small boxes still get 6 × 6.
  for (const Case& c : {Case{{0, 0, 40, 20}, 10, 6}, Case{{0, 0, 200, 100}, 18, 16}, Case{{0, 0, 12, 10}, 6, 6}}) {
    SCOPED_TRACE(c.box.width);
    EXPECT_EQ(perspective_patch_size(c.box), std::make_pair(c.pw, c.ph));
  }
}

TEST(PerspectiveTracker, PlausibleCorners) {
  struct Case {
    const char* name;
    CornerQuad corners;
    bool want;
  };
  const double nan = std::nan("");
  // The picture is 320 wide, so x may reach 640 but not 641. The area must exceed 10 square
  // pixels: 5 × 2 is refused, 7 × 1.5 = 10.5 passes.
  for (const Case& c : {
           Case{"a box", {{{10, 10}, {100, 10}, {100, 80}, {10, 80}}}, true},
           Case{"reaching 2W", {{{10, 10}, {640, 10}, {100, 80}, {10, 80}}}, true},
           Case{"past 2W", {{{10, 10}, {641, 10}, {100, 80}, {10, 80}}}, false},
           Case{"area 10", {{{0, 0}, {5, 0}, {5, 2}, {0, 2}}}, false},
           Case{"area 10.5", {{{0, 0}, {7, 0}, {7, 1.5}, {0, 1.5}}}, true},
           Case{"not a number", {{{nan, 0}, {100, 0}, {100, 80}, {0, 80}}}, false},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(valid_perspective_corners(c.corners, kW, kH), c.want);
  }
}

TEST(PerspectiveTracker, CornersFollowATranslationOfTheirPatches) {
  const TrackingRect box{100, 50, 120, 80};
  const auto first = testing::textured_frame(kW, kH, 160, 90);
  PerspectiveTracker tracker(first, kW, kH, box, 28, std::nullopt);
  // The texture's centre goes from (160, 90) to (165, 87), a step of (5, -3). The box corner (100,
  // 50) therefore belongs at (105, 47), and (220, 130) at (225, 127).
  const auto answer = tracker.track(testing::textured_frame(kW, kH, 165, 87), kW, kH);
  const CornerQuad want{{{105, 47}, {225, 47}, {225, 127}, {105, 127}}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(answer.corners[i].x, want[i].x, 1e-6);
    EXPECT_NEAR(answer.corners[i].y, want[i].y, 1e-6);
  }
  EXPECT_GT(answer.confidence, 0.5);
}

TEST(PerspectiveTracker, OneLostPatchHoldsTheCorners) {
  const TrackingRect box{100, 50, 120, 80};
  const auto first = testing::textured_frame(kW, kH, 160, 90);
  PerspectiveTracker tracker(first, kW, kH, box, 28, std::nullopt);
  const TrackingRect lost = tracker.patch(0);
  // The next frame moves the picture, but the top-left patch's neighbourhood goes black.
  const auto moved = testing::textured_frame(kW, kH, 165, 87);
  const auto next = testing::frame_of(kW, kH, [&](double x, double y) {
    // The frame is stored row by row, so the pixel at (x, y) has the index y × width + x.
    const double value = moved[static_cast<std::size_t>(y) * kW + static_cast<std::size_t>(x)];
    const bool near_lost = x < lost.x + 50 && y < lost.y + 45;
    return near_lost ? 0.0 : value;
  });
  const auto answer = tracker.track(next, kW, kH);
  // One bad patch pulls the confidence of the whole answer down, although the other three still
  // match.
  EXPECT_LT(answer.confidence, 0.12);
  // The corners stay where the first frame had them, at x = 100 and y = 50 + 80 = 130. Moving them
  // with three patches would bend the shape.
  EXPECT_DOUBLE_EQ(answer.corners[0].x, 100.0);
  EXPECT_DOUBLE_EQ(answer.corners[2].y, 130.0);
}

}  // namespace
}  // namespace korvel::preview
