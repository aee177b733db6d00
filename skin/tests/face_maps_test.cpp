#include "skin/face_maps.h"

#include "face_landmarks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using kvskin::Face;
using kvskin::FaceData;
using kvskin::FacePt;
using kvskin::testing::LandmarkFace;
using Plane = std::vector<float>;

int row_count(const Plane& p, int W, int y, int& first, int& last) {
  int n = 0;
  first = -1, last = -1;
  for (int x = 0; x < W; ++x) {
    if (p[y * W + x] == 1.0f) {
      if (first < 0) first = x;
      last = x;
      ++n;
    }
  }
  return n;
}

TEST(SkinFaceMaps, PolygonFillsPixelCentresInside) {
  const int W = 30, H = 30;
  Plane p(W * H, 0.0f);
  kvskin::FillPolygon(p.data(), W, H, {{10, 10}, {20, 10}, {15, 20}});
  int first, last;
  EXPECT_EQ(row_count(p, W, 10, first, last), 10);
  EXPECT_EQ(first, 10);
  EXPECT_EQ(last, 19);
  EXPECT_EQ(row_count(p, W, 18, first, last), 2);
  EXPECT_EQ(first, 14);
  EXPECT_EQ(last, 15);
  EXPECT_EQ(row_count(p, W, 19, first, last), 0);
  EXPECT_EQ(row_count(p, W, 9, first, last), 0);

  // Fewer than three points fill nothing; shapes beyond the plane are clipped.
  Plane q(W * H, 0.0f);
  kvskin::FillPolygon(q.data(), W, H, {{1, 1}, {20, 20}});
  EXPECT_EQ(std::count(q.begin(), q.end(), 1.0f), 0);
  kvskin::FillPolygon(q.data(), W, H, {{-50, -50}, {80, -40}, {60, 90}, {-1e30f, 1e30f}});
  kvskin::FillPolygon(q.data(), W, H, {{-50, -50}, {80, -40}, {60, 90}});
  EXPECT_GT(std::count(q.begin(), q.end(), 1.0f), 400);
}

TEST(SkinFaceMaps, StrokesPaintPixelsWithinTheRadius) {
  const int W = 20, H = 20;
  Plane p(W * H, 0.0f);
  kvskin::DrawStroke(p.data(), W, H, {{10, 10}}, false, 2);
  EXPECT_EQ(std::count(p.begin(), p.end(), 1.0f), 12);

  // An open stroke of two points is a capsule; closing a triangle adds its third side.
  Plane open(W * H, 0.0f), closed(W * H, 0.0f);
  const kvskin::FacePts tri{{3, 3}, {15, 3}, {9, 15}};
  kvskin::DrawStroke(open.data(), W, H, tri, false, 1);
  kvskin::DrawStroke(closed.data(), W, H, tri, true, 1);
  EXPECT_EQ(open[9 * W + 5], 0.0f);    // beside the missing side
  EXPECT_EQ(closed[9 * W + 5], 1.0f);  // on it
  EXPECT_EQ(closed[8 * W + 9], 0.0f);  // the inside stays clear

  Plane none(W * H, 0.0f);
  kvskin::DrawStroke(none.data(), W, H, tri, true, 0);
  kvskin::DrawStroke(none.data(), W, H, {}, true, 3);
  kvskin::DrawStroke(none.data(), W, H, {{-100, -100}, {-90, -100}}, false, 3);
  EXPECT_EQ(std::count(none.begin(), none.end(), 1.0f), 0);
}

TEST(SkinFaceMaps, SoftSegmentRaisesToItsProfile) {
  const int W = 40, H = 20;
  Plane p(W * H, 0.0f);
  p[10 * W + 35] = 0.9f;
  kvskin::SoftSegment(p.data(), W, H, {10, 10}, {30, 10}, 4);
  EXPECT_FLOAT_EQ(p[9 * W + 20], 1.0f);  // centre 0.5 from the segment
  EXPECT_FLOAT_EQ(p[2 * W + 20], 0.0f);  // 7.5 away, beyond 1.15 r
  const float mid = p[6 * W + 20];       // 3.5 away: between 0.55 r and 1.15 r
  EXPECT_GT(mid, 0.0f);
  EXPECT_LT(mid, 1.0f);
  EXPECT_FLOAT_EQ(p[10 * W + 35], 0.9f);  // raised only, never lowered
}

TEST(SkinFaceMaps, FaceMapsCoverFaceAndFeatures) {
  const int W = 200, H = 200;
  Plane FR(W * H, 0.7f), FF(W * H, 0.7f), T(W * H);
  kvskin::BuildFaceMaps({}, FR.data(), FF.data(), T.data(), W, H);
  EXPECT_EQ(std::count(FR.begin(), FR.end(), 0.0f), W * H);
  EXPECT_EQ(std::count(FF.begin(), FF.end(), 0.0f), W * H);

  const FaceData faces{LandmarkFace(100, 90, 100)};
  kvskin::BuildFaceMaps(faces, FR.data(), FF.data(), T.data(), W, H);
  const auto at = [&](const Plane& p, float x, float y) { return p[static_cast<int>(y) * W + static_cast<int>(x)]; };
  EXPECT_GT(at(FR, 100, 100), 0.99f);  // face centre
  EXPECT_GT(at(FR, 100, 45), 0.9f);    // forehead, inside the arc
  EXPECT_LT(at(FR, 5, 195), 0.01f);    // far corner
  EXPECT_GT(at(FF, 120, 78), 0.9f);    // left eye
  EXPECT_GT(at(FF, 100, 120), 0.9f);   // lips
  EXPECT_LT(at(FF, 70, 100), 0.05f);   // cheek
  EXPECT_LT(at(FF, 100, 60), 0.05f);   // forehead

  // A contour of three points has no outline, but its features are painted.
  Face few = faces[0];
  few.contour = {few.contour[0], few.contour[8], few.contour[16]};
  kvskin::BuildFaceMaps({few}, FR.data(), FF.data(), T.data(), W, H);
  EXPECT_EQ(*std::max_element(FR.begin(), FR.end()), 0.0f);
  EXPECT_GT(at(FF, 120, 78), 0.9f);
}

TEST(SkinFaceMaps, LipMapsCutTheMouthOpeningAndMarkTheCorners) {
  const int W = 200, H = 200;
  Plane Lp(W * H, 0.5f), UC(W * H, 0.5f), inner(W * H), T(W * H);
  const FaceData faces{LandmarkFace(100, 90, 100)};  // lips centred (100, 120), 32 x 12
  kvskin::BuildLipMaps(faces, Lp.data(), UC.data(), inner.data(), T.data(), W, H);
  const auto at = [&](const Plane& p, int x, int y) { return p[y * W + x]; };
  EXPECT_LT(at(Lp, 100, 120), 0.05f);  // mouth opening
  EXPECT_GT(at(Lp, 100, 115), 0.5f);   // upper lip
  EXPECT_LT(at(Lp, 100, 140), 0.01f);  // chin
  // Corner strokes run outwards and down from (84, 120) and (116, 120).
  EXPECT_GT(at(UC, 80, 126), 0.5f);
  EXPECT_GT(at(UC, 120, 126), 0.5f);
  EXPECT_LT(at(UC, 100, 120), 0.01f);
  EXPECT_LT(at(UC, 80, 110), 0.05f);

  // Inner lips of two points: no lip map for the face, yet the corners are still drawn.
  Face two = faces[0];
  two.innerLips.resize(2);
  kvskin::BuildLipMaps({two}, Lp.data(), UC.data(), inner.data(), T.data(), W, H);
  EXPECT_EQ(*std::max_element(Lp.begin(), Lp.end()), 0.0f);
  EXPECT_GT(at(UC, 80, 126), 0.5f);

  // Either map may be left out.
  Plane onlyCorners(W * H, 0.3f);
  kvskin::BuildLipMaps(faces, nullptr, onlyCorners.data(), nullptr, T.data(), W, H);
  EXPECT_EQ(onlyCorners, UC);
}

}  // namespace
