/*
 * Pins down the geometry taken from face landmarks: the measures of the contour, the closed
 * outline, the working length unit, the retouch margin and the rectangle processed around faces.
 * Simple cases use hand-made contours whose results can be worked out on paper; the others use a
 * synthetic face of given centre and width. Later tests build on earlier ones, as the rectangle
 * depends on outline, unit and margin together.
 */
#include "skin/face_data.h"

#include "face_landmarks.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using kvskin::Face;
using kvskin::FaceData;
using kvskin::FacePt;
using kvskin::Settings;
using kvskin::testing::LandmarkFace;

// Leaves the other landmark lists empty, which is enough for measures that need the contour alone.
Face contour_only(std::initializer_list<FacePt> pts) {
  Face f;
  f.contour = pts;
  return f;
}

TEST(SkinFaceData, MeasuresFollowTheContour) {
  // The ends lie 20 apart with their midpoint at (10, 0). The chin is the point farthest from that
  // midpoint, (10, 12), and the up axis is the unit vector from chin to midpoint; y grows
  // downwards, so up is -1.
  const Face f = contour_only({{0, 0}, {5, 8}, {10, 12}, {15, 8}, {20, 0}});
  EXPECT_FLOAT_EQ(kvskin::faceWidth(f), 20);
  EXPECT_FLOAT_EQ(kvskin::contourMid(f).x, 10);
  EXPECT_FLOAT_EQ(kvskin::chin(f).y, 12);
  const auto up = kvskin::upAxis(f);
  ASSERT_TRUE(up);
  EXPECT_FLOAT_EQ(up->x, 0);
  EXPECT_FLOAT_EQ(up->y, -1);
  const FacePt across = kvskin::acrossAxis(*up);
  EXPECT_FLOAT_EQ(across.x, 1);  // to the image's right
  EXPECT_FLOAT_EQ(across.y, 0);

  // Ties go to the first farthest point; a chin less than a pixel away gives no up axis.
  const Face tie = contour_only({{0, 0}, {2, 6}, {8, 6}, {10, 0}});
  EXPECT_FLOAT_EQ(kvskin::chin(tie).x, 2);
  // The midpoint is (0.1, 0.05) and the farthest point lies about 0.6 away, too short for a
  // direction.
  EXPECT_FALSE(kvskin::upAxis(contour_only({{0, 0}, {0.5f, 0.5f}, {0.2f, 0.1f}})));
  EXPECT_FLOAT_EQ(kvskin::faceWidth(contour_only({{3, 3}})), 0);
  EXPECT_FLOAT_EQ(kvskin::faceWidth(Face{}), 0);
}

TEST(SkinFaceData, OutlineClosesTheContourOverTheForehead) {
  EXPECT_TRUE(kvskin::FaceOutline(contour_only({{0, 0}, {5, 8}, {15, 8}, {20, 0}})).empty());
  const Face f = LandmarkFace(100, 100, 80);
  const auto outline = kvskin::FaceOutline(f);
  // The 17 contour points are followed by 15 arc points, so index 17 + 7 is the middle of the arc.
  ASSERT_EQ(outline.size(), 32U);
  // Halfway along the arc lies the point as far above the midpoint as the chin is below it.
  const FacePt top = outline[17 + 7];
  const FacePt m = kvskin::contourMid(f), c = kvskin::chin(f);
  EXPECT_NEAR(top.x, m.x, 1e-3);
  EXPECT_NEAR(top.y, m.y - (c.y - m.y), 1e-3);
  // The arc starts beside the last contour point and ends beside the first.
  EXPECT_GT(outline[17].x, m.x);
  EXPECT_LT(outline[31].x, m.x);
}

TEST(SkinFaceData, ExpandedMovesPointsAwayFromTheCentroid) {
  const kvskin::FacePts square{{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 1}};
  // The amount is a distance, not a factor: the corner (0, 0) moves 1 along the diagonal from the
  // centroid (1, 1), which is 0.70711 on each axis.
  const auto grown = kvskin::Expanded(square, 1.0f);
  EXPECT_NEAR(grown[0].x, -0.70711f, 1e-5);
  EXPECT_NEAR(grown[2].y, 2.70711f, 1e-5);
  EXPECT_FLOAT_EQ(grown[4].x, 1);  // the centre point stays
  EXPECT_FLOAT_EQ(kvskin::EyeLength(square), std::sqrt(8.0f));
}

TEST(SkinFaceData, WorkScaleShrinksForSmallFaces) {
  struct Case {
    const char* name;
    float scale, faceWidth;
    int faceDetect;
    float want;
  };
  // The expected unit is the face width over 350, held between half the scale and the scale
  // itself. A width of 200 gives 0.57, raised to 1.92 / 2 = 0.96; 500 gives 1.43, which stands;
  // 700 gives 2, cut to 1.
  const Case cases[] = {
      {"face 200 wide at 1080p", 1.92f, 200, 1, 0.96f},
      {"face 500 wide at 1080p", 1.92f, 500, 1, 500.0f / 350},
      {"large face never raises the unit", 1, 700, 1, 1},
      {"face 100 wide at scale 1", 1, 100, 1, 0.5f},
      {"tiny face ignored", 1.92f, 8, 1, 1.92f},
      {"detection off", 1.92f, 200, 0, 1.92f},
      {"scale floor", 0.001f, 0, 1, 0.01f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Settings s;
    s.scale = c.scale;
    s.faceDetect = c.faceDetect;
    const FaceData faces{contour_only({{0, 0}, {c.faceWidth / 2, c.faceWidth / 2}, {c.faceWidth, 0}})};
    EXPECT_NEAR(kvskin::WorkScale(s, &faces), c.want, 1e-5);
  }
  Settings s;
  s.scale = 1.92f;
  EXPECT_FLOAT_EQ(kvskin::WorkScale(s, nullptr), 1.92f);
  const FaceData none;
  EXPECT_FLOAT_EQ(kvskin::WorkScale(s, &none), 1.92f);
}

TEST(SkinFaceData, MarginGrowsWithRadiusFeatherAndZones) {
  Settings s;  // radius 8, feather 3
  s.scale = 1;
  // At scale 1 this is 45 for radius and feather plus a fixed 2.
  EXPECT_EQ(kvskin::Margin(s), 47);
  s.forehead = 0.5f;
  EXPECT_EQ(kvskin::Margin(s), 68);
  s.forehead = 0;
  s.radius = 40;
  s.feather = 0;
  EXPECT_EQ(kvskin::Margin(s), 88);
  s.scale = 1.92f;
  // The fixed 2 does not scale: 86 x 1.92 = 165.12, rounded up to 166, plus 2.
  EXPECT_EQ(kvskin::Margin(s), 168);
}

TEST(SkinFaceData, FaceRectangleOnlyForSmallFacesInTheResultView) {
  // Built through `MakeSettings` because a plain `Settings` has `faceOnly` off, which would refuse
  // every rectangle.
  Settings s = kvskin::MakeSettings(nlohmann::json::object(), 1000, 800, 0);  // faceOnly on, scale 1
  const FaceData small{LandmarkFace(500, 400, 100)};
  int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
  ASSERT_TRUE(kvskin::FaceROI(s, &small, 1000, 800, x0, y0, x1, y1));
  // The outline spans x 450..550 and y 340..460 (the forehead arc rises as far above the contour
  // midpoint as the chin lies below it); the margin is the retouch margin at unit 0.5 plus
  // 0.3 * 100 + 8.
  const int m = static_cast<int>(std::ceil(0.5f * 45)) + 2 + 30 + 8;
  EXPECT_EQ(x0, 450 - m);
  EXPECT_EQ(x1, 550 + m);
  EXPECT_EQ(y1, 460 + m);
  EXPECT_NEAR(y0, 340 - m, 1);

  const FaceData big{LandmarkFace(500, 400, 700)};
  EXPECT_FALSE(kvskin::FaceROI(s, &big, 1000, 800, x0, y0, x1, y1));
  for (int view : {1, 2, 3}) {
    Settings v = s;
    v.view = view;
    EXPECT_FALSE(kvskin::FaceROI(v, &small, 1000, 800, x0, y0, x1, y1)) << view;
  }
  Settings off = s;
  off.faceOnly = false;
  EXPECT_FALSE(kvskin::FaceROI(off, &small, 1000, 800, x0, y0, x1, y1));
  // Reset from `s`, so that one setting alone causes each refusal.
  off = s;
  off.faceDetect = 0;
  EXPECT_FALSE(kvskin::FaceROI(off, &small, 1000, 800, x0, y0, x1, y1));
  EXPECT_FALSE(kvskin::FaceROI(s, nullptr, 1000, 800, x0, y0, x1, y1));
  const FaceData tiny{LandmarkFace(500, 400, 6)};
  EXPECT_FALSE(kvskin::FaceROI(s, &tiny, 1000, 800, x0, y0, x1, y1));
}

TEST(SkinFaceData, MovedAndScaledFacesTouchEveryList) {
  const FaceData faces{LandmarkFace(100, 100, 50)};
  const FaceData moved = kvskin::MovedFaces(faces, -10, 5);
  const FaceData scaled = kvskin::ScaledFaces(faces, 0.5f);
  // Walks the lists by index, so a filled list that either function forgets to change fails here.
  for (int l = 0; l < Face::kLists; ++l) {
    ASSERT_EQ(moved[0].list(l).size(), faces[0].list(l).size());
    for (std::size_t i = 0; i < faces[0].list(l).size(); ++i) {
      EXPECT_FLOAT_EQ(moved[0].list(l)[i].x, faces[0].list(l)[i].x - 10);
      EXPECT_FLOAT_EQ(moved[0].list(l)[i].y, faces[0].list(l)[i].y + 5);
      EXPECT_FLOAT_EQ(scaled[0].list(l)[i].x, faces[0].list(l)[i].x * 0.5f);
    }
  }
}

}  // namespace
