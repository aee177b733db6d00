/*
 * Checks the saliency functions on drawn pictures whose answer is known: a bright square on an
 * even ground must come first, an even picture must give no region, and the map must have the
 * expected size and range. Regions are in pixels of the input picture, so they are compared
 * directly with the square as drawn.
 */
#include "platform/vision/saliency.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

namespace korvel::platform {
namespace {

bool contains(const PixelRect& r, double x, double y) {
  return x >= r.x && x <= r.x + r.width && y >= r.y && y <= r.y + r.height;
}

TEST(Saliency, BrightSquareOnDarkIsTheStrongestRegion) {
  struct Case {
    const char* name;
    cv::Size size;
    cv::Rect square;
  };
  for (const Case& c :
       {Case{"centre", {640, 360}, {290, 150, 60, 60}}, Case{"upper left", {640, 360}, {80, 60, 50, 50}},
        Case{"portrait, low", {270, 480}, {150, 330, 40, 40}}}) {
    SCOPED_TRACE(c.name);
    cv::Mat picture(c.size, CV_8UC1, cv::Scalar(20));
    cv::rectangle(picture, c.square, cv::Scalar(235), cv::FILLED);
    auto regions = salient_regions(picture);
    ASSERT_TRUE(regions) << regions.error();
    ASSERT_FALSE(regions->empty());
    const Detection& best = regions->front();
    // The region need not match the square, only cover its middle: (320, 180) in the first case.
    EXPECT_TRUE(contains(best.rect, c.square.x + c.square.width / 2.0, c.square.y + c.square.height / 2.0))
        << best.rect.x << "," << best.rect.y << " " << best.rect.width << "x" << best.rect.height;
    // For 640 x 360 the limit is 57600 pixels, 16 times the area of the 60 x 60 square.
    EXPECT_LT(best.rect.width * best.rect.height, 0.25 * c.size.area()) << "the region stays near the square";
    EXPECT_GT(best.confidence, 0.3f);
    EXPECT_LE(best.confidence, 1.0f);
  }
}

TEST(Saliency, MapIsNormalisedAndFlatPicturesHaveNoRegions) {
  cv::Mat picture(360, 640, CV_8UC3, cv::Scalar(10, 10, 10));
  cv::circle(picture, {500, 100}, 30, cv::Scalar(250, 200, 20), cv::FILLED);
  auto map = spectral_residual_saliency(picture);
  ASSERT_TRUE(map) << map.error();
  // The picture shrinks with its proportions kept: 360 * 64 / 640 = 36.
  EXPECT_EQ(map->cols, 64);
  EXPECT_EQ(map->rows, 36);
  double low = 0, high = 0;
  cv::minMaxLoc(*map, &low, &high);
  EXPECT_GE(low, 0.0);
  EXPECT_FLOAT_EQ(high, 1.0f);

  // A flat picture is valid input at black and white too, so the call succeeds with an empty list.
  for (int level : {0, 128, 255}) {
    auto regions = salient_regions(cv::Mat(120, 160, CV_8UC1, cv::Scalar(level)));
    ASSERT_TRUE(regions) << regions.error();
    EXPECT_TRUE(regions->empty()) << level;
  }
  EXPECT_FALSE(salient_regions(cv::Mat()));
  EXPECT_FALSE(spectral_residual_saliency(picture, {.map_size = 2}));
}

}  // namespace
}  // namespace korvel::platform
