#include "skin/zone_maps.h"

#include "face_landmarks.h"
#include "skin/face_maps.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using kvskin::Face;
using kvskin::FaceData;
using kvskin::testing::LandmarkFace;
using Plane = std::vector<float>;

constexpr int W = 240, H = 240;

float at(const Plane& p, float x, float y) { return p[static_cast<int>(y) * W + static_cast<int>(x)]; }
float peak(const Plane& p) { return *std::max_element(p.begin(), p.end()); }

// The largest values left and right of the face's middle (x = 120).
std::pair<float, float> side_peaks(const Plane& p) {
  float left = 0, right = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      float& side = x < 120 ? left : right;
      side = std::max(side, p[y * W + x]);
    }
  }
  return {left, right};
}

// Face of width 120 with its contour midpoint at (120, 110) and chin at (120, 182): eyes at
// (144, 95.6) and (96, 95.6), brows about y 83, lips centred (120, 146).
Face face() { return LandmarkFace(120, 110, 120); }

TEST(SkinZoneMaps, NoAmountsStillClearTheZones) {
  Plane Z(W * H, 0.4f), Zs(W * H, 0.4f), T(W * H);
  kvskin::BuildRetouchZones({face()}, 0, 0, 0, Z.data(), Zs.data(), T.data(), W, H);
  EXPECT_EQ(peak(Z), 0.0f);
  EXPECT_EQ(peak(Zs), 0.0f);
  // An invalid face (contour of 4 points) paints nothing either.
  Face bad = face();
  bad.contour.resize(4);
  kvskin::BuildRetouchZones({bad}, 1, 1, 1, Z.data(), Zs.data(), T.data(), W, H);
  EXPECT_EQ(peak(Z), 0.0f);
}

TEST(SkinZoneMaps, ForeheadZoneLiesAboveTheBrowLine) {
  Plane Z(W * H), Zs(W * H), T(W * H);
  kvskin::BuildRetouchZones({face()}, 1, 0, 0, Z.data(), Zs.data(), T.data(), W, H);
  EXPECT_GT(at(Z, 120, 55), 0.95f);  // high on the forehead
  EXPECT_NEAR(at(Zs, 120, 55), 0.3f * at(Z, 120, 55), 0.01f);
  EXPECT_LT(at(Z, 120, 110), 0.01f);  // the face centre, below the brows
  EXPECT_LT(at(Z, 120, 20), 0.01f);   // above the face outline

  // One brow point: a straight brow line at its height across the whole face.
  Face one = face();
  one.leftBrow = {{130, 80}};
  one.rightBrow.clear();
  kvskin::BuildRetouchZones({one}, 1, 0, 0, Z.data(), Zs.data(), T.data(), W, H);
  EXPECT_NEAR(at(Z, 90, 66), at(Z, 150, 66), 1e-4);
  EXPECT_GT(at(Z, 90, 60), 0.9f);
  EXPECT_LT(at(Z, 90, 82), 0.01f);

  // No brow points: no forehead zone.
  Face none = face();
  none.leftBrow.clear();
  none.rightBrow.clear();
  kvskin::BuildRetouchZones({none}, 1, 0, 0, Z.data(), Zs.data(), T.data(), W, H);
  EXPECT_EQ(peak(Z), 0.0f);
}

TEST(SkinZoneMaps, UnderEyeZoneIsFullAtItsCentre) {
  Plane Z(W * H), Zs(W * H), T(W * H);
  kvskin::BuildRetouchZones({face()}, 0, 1, 0, Z.data(), Zs.data(), T.data(), W, H);
  // Eye length 19.2 (6 points on an ellipse 9.6 across); A = max(19.2, 18) = 19.2; the zone centre
  // lies 0.45 A below the eye centre.
  const float cy = 95.6f + 0.45f * 19.2f;
  EXPECT_NEAR(at(Z, 144, cy), 1.0f, 0.01f);
  // Zs holds 0.8 there before its wider blur lowers the peak a little.
  EXPECT_NEAR(at(Zs, 144, cy), 0.8f, 0.1f);
  EXPECT_LT(at(Zs, 144, cy), at(Z, 144, cy));
  EXPECT_NEAR(at(Z, 96, cy), 1.0f, 0.01f);
  EXPECT_LT(at(Z, 120, 146), 0.01f);
}

TEST(SkinZoneMaps, SmileLineSideWithoutAnEyeIsSkipped) {
  Plane Z(W * H), Zs(W * H), T(W * H);
  kvskin::BuildRetouchZones({face()}, 0, 0, 1, Z.data(), Zs.data(), T.data(), W, H);
  // The folds run from beside the nose down to just outside each mouth corner, in both maps.
  EXPECT_GT(peak(Zs), 0.7f);
  auto [leftSide, rightSide] = side_peaks(Z);
  EXPECT_GT(leftSide, 0.9f);
  EXPECT_GT(rightSide, 0.9f);

  // Both eyes moved to the image's left: only that side keeps its fold.
  Face shifted = face();
  for (auto& p : shifted.leftEye) p.x -= 60;
  kvskin::BuildRetouchZones({shifted}, 0, 0, 1, Z.data(), Zs.data(), T.data(), W, H);
  std::tie(leftSide, rightSide) = side_peaks(Z);
  EXPECT_GT(leftSide, 0.9f);
  EXPECT_LT(rightSide, 1e-3f);
}

TEST(SkinZoneMaps, TearTroughsNeedBothEyes) {
  Plane TR(W * H, 0.3f), T(W * H);
  kvskin::BuildTearZones({face()}, 0.7f, TR.data(), T.data(), W, H);
  // The thin strokes reach the amount before their blur, a little less after it.
  EXPECT_GT(peak(TR), 0.55f);
  EXPECT_LE(peak(TR), 0.7f);
  // Below each eye, not on it.
  EXPECT_GT(at(TR, 144, 95.6f + 0.5f * 19.2f), 0.5f);
  EXPECT_LT(at(TR, 144, 95.6f), 0.05f);
  Face oneEye = face();
  oneEye.rightEye.resize(2);
  kvskin::BuildTearZones({oneEye}, 0.7f, TR.data(), T.data(), W, H);
  EXPECT_EQ(peak(TR), 0.0f);
}

TEST(SkinZoneMaps, LightMapsFollowTheEyesAndTheLightDirection) {
  Plane L0(W * H), L1(W * H), L2(W * H), T(W * H);
  kvskin::BuildLightMaps({face()}, true, true, 1, L0.data(), L1.data(), L2.data(), T.data(), W, H);
  const float G = 19.2f;
  EXPECT_GT(at(L0, 144, 95.6f + 0.42f * G), 0.75f);  // the dark circle below the eye
  EXPECT_GT(at(L1, 144, 95.6f + 1.05f * G), 0.9f);   // the reference skin further down
  EXPECT_LT(at(L1, 144, 95.6f + 0.42f * G), 0.05f);
  // Face light from the front: symmetric about the face's up axis, brightest near the centre.
  for (int y = 60; y < 170; y += 11) {
    for (int x = 70; x < 120; x += 7) ASSERT_NEAR(at(L2, x, y), at(L2, 239 - x, y), 1e-4) << x << "," << y;
  }
  // The ellipse is centred on the outline's spans, (120, 110): there the shade is the light's
  // component towards the viewer.
  const float lz = 0.95f / std::sqrt(0.3f * 0.3f + 0.95f * 0.95f);
  EXPECT_NEAR(at(L2, 120, 110), lz, 0.01f);

  Plane right(W * H);
  kvskin::BuildLightMaps({face()}, false, true, 2, nullptr, nullptr, right.data(), T.data(), W, H);
  EXPECT_GT(at(right, 160, 100), at(right, 80, 100) + 0.2f);
  Plane left(W * H);
  kvskin::BuildLightMaps({face()}, false, true, 0, nullptr, nullptr, left.data(), T.data(), W, H);
  EXPECT_GT(at(left, 80, 100), at(left, 160, 100) + 0.2f);
}

// Writes every map of one face as grey PNGs (white = 1) for a person to look at, under the build
// folder's skin-maps/ when the test runs from the build, else the test's temporary folder.
TEST(SkinZoneMaps, MapsOfAFaceAreWrittenAsPictures) {
  const char* build = std::getenv("KORVEL_BUILD_DIR");
  const std::filesystem::path folder = std::filesystem::path(build ? build : ::testing::TempDir()) / "skin-maps";
  std::filesystem::create_directories(folder);
  const FaceData faces{face()};
  Plane FR(W * H), FF(W * H), Lp(W * H), UC(W * H), inner(W * H), Z(W * H), Zs(W * H), TR(W * H), L0(W * H), L1(W * H),
      L2(W * H), T(W * H);
  kvskin::BuildFaceMaps(faces, FR.data(), FF.data(), T.data(), W, H);
  kvskin::BuildLipMaps(faces, Lp.data(), UC.data(), inner.data(), T.data(), W, H);
  kvskin::BuildRetouchZones(faces, 1, 1, 1, Z.data(), Zs.data(), T.data(), W, H);
  kvskin::BuildTearZones(faces, 1, TR.data(), T.data(), W, H);
  kvskin::BuildLightMaps(faces, true, true, 0, L0.data(), L1.data(), L2.data(), T.data(), W, H);
  const std::pair<const char*, const Plane*> maps[] = {
      {"face-region", &FR},   {"features", &FF},     {"lips", &Lp},
      {"mouth-corners", &UC}, {"zones", &Z},         {"zones-second", &Zs},
      {"tear", &TR},          {"dark-circles", &L0}, {"dark-circle-reference", &L1},
      {"face-light", &L2}};
  for (const auto& [name, plane] : maps) {
    cv::Mat grey(H, W, CV_8UC1);
    for (int i = 0; i < W * H; ++i)
      grey.data[i] = static_cast<unsigned char>(std::clamp((*plane)[i], 0.0f, 1.0f) * 255 + 0.5f);
    // Landmarks as dots, so a map can be judged against the face it came from.
    for (int l = 0; l < Face::kLists; ++l) {
      for (const auto& p : faces[0].list(l)) {
        const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
        if (x >= 0 && x < W && y >= 0 && y < H) grey.at<unsigned char>(y, x) = 128;
      }
    }
    const auto file = folder / (std::string(name) + ".png");
    ASSERT_TRUE(cv::imwrite(file.string(), grey)) << file;
    EXPECT_GT(peak(*plane), 0.5f) << name;
  }
}

}  // namespace
