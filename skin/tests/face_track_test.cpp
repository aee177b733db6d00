// Faces of video frames: a photo of the landmark library's examples moved across a canvas frame by
// frame (made here, with OpenCV), followed between detections; and the bookkeeping of runs (when
// the detector runs again) with a stand-in detector and landmark model.

#include "skin/face_track.h"

#include "skin/cpu_pipeline.h"
#include "skin/skin_settings.h"
#include "skin/tests/face_landmarks.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using kvskin::DetectionPicture;
using kvskin::Face;
using kvskin::FaceBox;
using kvskin::FaceCache;
using kvskin::FaceData;
using kvskin::FacePt;
using kvskin::FoundFaces;
using kvskin::VideoFaceOptions;
using kvskin::VideoFaces;

const std::filesystem::path kPortrait = "/usr/share/doc/libdlib19.1/examples/faces/Tom_Cruise_avp_2014_4.jpg";
const std::filesystem::path kGroup = "/usr/share/doc/libdlib19.1/examples/faces/2008_002506.jpg";

constexpr int kW = 960;
constexpr int kH = 540;

// The photo scaled by `scale` with its top-left corner at (x, y) (sub-pixel, bilinear) over a plain
// blue-grey canvas, as premultiplied float RGBA.
std::vector<float> PhotoFrame(const cv::Mat& photo, double scale, double x, double y) {
  cv::Mat canvas(kH, kW, CV_8UC3, cv::Scalar(128, 110, 90));
  const cv::Mat move = (cv::Mat_<double>(2, 3) << scale, 0, x, 0, scale, y);
  cv::warpAffine(photo, canvas, move, canvas.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
  std::vector<float> px(static_cast<std::size_t>(kW) * kH * 4);
  for (int r = 0; r < kH; ++r) {
    for (int c = 0; c < kW; ++c) {
      const auto v = canvas.at<cv::Vec3b>(r, c);
      float* p = &px[(static_cast<std::size_t>(r) * kW + c) * 4];
      p[0] = v[2] / 255.0f, p[1] = v[1] / 255.0f, p[2] = v[0] / 255.0f, p[3] = 1;
    }
  }
  return px;
}

FacePt AllCentre(const Face& f) {
  FacePt sum{};
  int n = 0;
  for (int l = 0; l < Face::kLists; ++l) {
    for (const FacePt& p : f.list(l)) sum = sum + p, ++n;
  }
  return n > 0 ? sum * (1.0f / static_cast<float>(n)) : sum;
}

// Median distance between the same landmarks of two faces.
float MedianDistance(const Face& a, const Face& b) {
  std::vector<float> d;
  for (int l = 0; l < Face::kLists; ++l) {
    const auto& pa = a.list(l);
    const auto& pb = b.list(l);
    for (std::size_t i = 0; i < std::min(pa.size(), pb.size()); ++i) d.push_back(kvskin::length(pa[i] - pb[i]));
  }
  if (d.empty()) return 1e9f;
  std::nth_element(d.begin(), d.begin() + d.size() / 2, d.end());
  return d[d.size() / 2];
}

TEST(SkinFaceTrack, AMovingFaceIsFollowedWithFewerDetectionsThanFrames) {
  const cv::Mat photo = cv::imread(kPortrait.string(), cv::IMREAD_COLOR);
  ASSERT_FALSE(photo.empty()) << "the landmark library's example photos are missing";
  std::atomic<int> detections{0};
  FaceCache cache([&](const DetectionPicture& p, int W, int H) {
    ++detections;
    return kvskin::FindFacesInBoxes(p, W, H);
  });
  VideoFaces video(cache, kvskin::PlaceLandmarks);

  constexpr int kFrames = 30;
  FacePt firstCentre{};
  for (int k = 0; k < kFrames; ++k) {
    SCOPED_TRACE(testing::Message() << "frame " << k);
    // About four pixels a frame to the right and a little down, in steps that are not whole pixels.
    const double dx = 3.7 * k, dy = 1.3 * k;
    const auto frame = PhotoFrame(photo, 0.6, 120 + dx, 20 + dy);
    FaceData faces;
    ASSERT_TRUE(video.find(frame.data(), kW, kH, k, faces));
    ASSERT_EQ(faces.size(), 1U);
    // What the detector finds on this very frame.
    const DetectionPicture picture = kvskin::ReduceForDetection(frame.data(), kW, kH);
    const FoundFaces truth = kvskin::FindFacesInBoxes(picture, kW, kH);
    ASSERT_EQ(truth.size(), 1U);
    const float width = kvskin::faceWidth(truth[0].face);
    ASSERT_GT(width, 100.0f);
    const float error = MedianDistance(faces[0], truth[0].face) / width;
    EXPECT_LT(error, 0.03f) << "followed landmarks stray from the detected ones";
    // The face follows the photo's own move.
    const FacePt centre = AllCentre(faces[0]);
    if (k == 0) firstCentre = centre;
    const FacePt moved = centre - firstCentre;
    EXPECT_LT(kvskin::length(moved - FacePt{static_cast<float>(dx), static_cast<float>(dy)}), 0.03f * width)
        << "moved " << moved.x << "," << moved.y << " instead of " << dx << "," << dy;
  }
  EXPECT_LT(detections.load(), kFrames);
  EXPECT_EQ(detections.load(), 3) << "frames 0, 10 and 20";
  const auto counts = video.counts();
  EXPECT_EQ(counts.detected, 3);
  EXPECT_EQ(counts.beside, 2) << "frames 10 and 20 are followed while the detector looks at them";
  EXPECT_EQ(counts.followed, kFrames - 1);
}

// How far two retouched frames lie apart: the mean and the largest difference of a channel.
struct Apart {
  double mean = 0;
  double worst = 0;
};
Apart Difference(const std::vector<float>& a, const std::vector<float>& b) {
  Apart d;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const double v = std::abs(a[i] - b[i]);
    d.mean += v;
    d.worst = std::max(d.worst, v);
  }
  d.mean /= static_cast<double>(a.size());
  return d;
}

// The detector itself does not place a face the same way on two frames that differ by noise no eye
// sees (its box even jumps between sizes), so the retouch of a video frame already moved by that
// much from one detection to the next. Followed faces must stay within that.
TEST(SkinFaceTrack, FollowedFacesRetouchAsCloseAsTheDetectorAgreesWithItself) {
  const cv::Mat photo = cv::imread(kPortrait.string(), cv::IMREAD_COLOR);
  ASSERT_FALSE(photo.empty());
  FaceCache cache(kvskin::FindFacesInBoxes);
  VideoFaces video(cache, kvskin::PlaceLandmarks);
  kvskin::Scratch scratch;
  const nlohmann::json params = {{"forehead", 70}, {"underEye", 70}, {"lipColor", 60}, {"faceLight", 60}};
  Apart followed, noise;
  constexpr int kFrames = 10;
  for (int k = 0; k < kFrames; ++k) {
    const auto frame = PhotoFrame(photo, 0.6, 120 + 3.7 * k, 20 + 1.3 * k);
    auto noisy = frame;
    unsigned h = 12345u + static_cast<unsigned>(k);
    for (std::size_t i = 0; i < noisy.size(); i += 4) {
      h = h * 1664525u + 1013904223u;
      const float step = static_cast<float>(static_cast<int>((h >> 16) % 3) - 1) / 255.0f;
      for (int c = 0; c < 3; ++c) noisy[i + c] = std::clamp(noisy[i + c] + step, 0.0f, 1.0f);
    }
    FaceData mine;
    ASSERT_TRUE(video.find(frame.data(), kW, kH, k, mine));
    const FaceData detected = kvskin::FindFacesWithLandmarks(kvskin::ReduceForDetection(frame.data(), kW, kH), kW, kH);
    const FaceData again = kvskin::FindFacesWithLandmarks(kvskin::ReduceForDetection(noisy.data(), kW, kH), kW, kH);
    ASSERT_EQ(detected.size(), 1U);
    ASSERT_EQ(again.size(), 1U);
    const kvskin::Settings s = kvskin::MakeSettings(params, kW, kH, k);
    auto retouch = [&](const FaceData& faces) {
      std::vector<float> out(frame.size());
      kvskin::Process(frame.data(), out.data(), kW, kH, s, scratch, &faces);
      return out;
    };
    const auto byDetection = retouch(detected);
    const Apart a = Difference(retouch(mine), byDetection);
    const Apart b = Difference(retouch(again), byDetection);
    followed.mean += a.mean / kFrames;
    followed.worst = std::max(followed.worst, a.worst);
    noise.mean += b.mean / kFrames;
    noise.worst = std::max(noise.worst, b.worst);
  }
  ASSERT_GT(noise.mean, 0.0) << "the noise moved no detection: the comparison would prove nothing";
  EXPECT_LE(followed.mean, 2 * noise.mean);
  EXPECT_LE(followed.worst, 2 * noise.worst);
}

TEST(SkinFaceTrack, ACutOrACoveredFaceBringsTheDetectorBack) {
  const cv::Mat portrait = cv::imread(kPortrait.string(), cv::IMREAD_COLOR);
  const cv::Mat group = cv::imread(kGroup.string(), cv::IMREAD_COLOR);
  ASSERT_FALSE(portrait.empty());
  ASSERT_FALSE(group.empty());
  std::atomic<int> detections{0};
  FaceCache cache([&](const DetectionPicture& p, int W, int H) {
    ++detections;
    return kvskin::FindFacesInBoxes(p, W, H);
  });
  struct Step {
    const char* what;
    std::vector<float> frame;
    bool detects;  // the detector runs on this frame
    std::size_t faces;
  };
  auto covered = PhotoFrame(portrait, 0.6, 130, 24);
  // A flat patch over the face only: the picture as a whole hardly changes, the face is gone.
  for (int y = 60; y < 330; ++y) {
    for (int x = 150; x < 420; ++x) {
      float* p = &covered[(static_cast<std::size_t>(y) * kW + x) * 4];
      p[0] = 0.45f, p[1] = 0.4f, p[2] = 0.35f;
    }
  }
  std::vector<Step> steps;
  steps.push_back({"first frame", PhotoFrame(portrait, 0.6, 120, 20), true, 1});
  steps.push_back({"moved", PhotoFrame(portrait, 0.6, 124, 21), false, 1});
  steps.push_back({"moved again", PhotoFrame(portrait, 0.6, 127, 23), false, 1});
  steps.push_back({"face covered", std::move(covered), true, 0});
  // A face that comes back is found by the next regular detection, ten frames after the last.
  for (int k = 4; k < 13; ++k)
    steps.push_back({"back, not looked for yet", PhotoFrame(portrait, 0.6, 130, 25), false, 0});
  steps.push_back({"back, found again", PhotoFrame(portrait, 0.6, 131, 25), true, 1});
  steps.push_back({"cut to a group", PhotoFrame(group, 1.6, 80, 0), true, 0});
  steps.push_back({"group moved", PhotoFrame(group, 1.6, 83, 1), false, 0});
  const std::size_t cut = steps.size() - 2;
  // The faces the detector finds on the group photo at this size (a cache of its own, so that the
  // clip below detects that frame itself).
  FaceCache check(kvskin::FindFacesInBoxes);
  FaceData groupFaces;
  ASSERT_TRUE(check.detect(steps[cut].frame.data(), kW, kH, groupFaces));
  EXPECT_GE(groupFaces.size(), 2U);
  steps[cut].faces = steps[cut + 1].faces = groupFaces.size();
  VideoFaces clip(cache, kvskin::PlaceLandmarks);
  for (std::size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE(steps[k].what);
    const int was = detections.load();
    FaceData faces;
    clip.find(steps[k].frame.data(), kW, kH, static_cast<int>(k), faces);
    EXPECT_EQ(detections.load() - was, steps[k].detects ? 1 : 0);
    EXPECT_EQ(faces.size(), steps[k].faces);
  }
}

// Stand-ins: a textured picture (so that a box has a look to compare), a detector that finds one
// face in a fixed box and counts its runs, and a landmark model that lays out a face inside any box.
std::vector<float> Pattern(int k, float dark, float light) {
  constexpr int side = 64;
  std::vector<float> px(static_cast<std::size_t>(side) * side * 4);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      float* p = &px[(static_cast<std::size_t>(y) * side + x) * 4];
      const float v = ((x / 4 + y / 3) % 2) != 0 ? light : dark;
      p[0] = p[1] = p[2] = v;
      p[3] = 1;
    }
  }
  // A mark in the top row tells frame numbers apart, so that no two frames share a picture.
  px[static_cast<std::size_t>(k % side) * 4] = 0.5f + 0.001f * static_cast<float>(k / side);
  px[static_cast<std::size_t>(k % side) * 4 + 1] = 0.123f;
  return px;
}

struct StandIns {
  int detections = 0;
  int placements = 0;
  FaceCache cache{[this](const DetectionPicture&, int, int) {
    ++detections;
    return FoundFaces{{FaceBox{16, 16, 32, 32}, kvskin::testing::LandmarkFace(32, 28, 26)}};
  }};
  VideoFaces video{cache, [this](const DetectionPicture&, int, int, const FaceBox& b) -> std::optional<Face> {
                     ++placements;
                     return kvskin::testing::LandmarkFace(b.x + 16, b.y + 12, 26);
                   }};
};

TEST(SkinFaceTrack, TheDetectorRunsOnRunStartsEveryTenFramesAndNewPictures) {
  struct Frame {
    int index;
    char layer;  // 'a' and 'b' look different; 's' is one picture shown again and again
  };
  struct Case {
    const char* name;
    std::vector<Frame> frames;
    int detectEvery;
    int detections;
    int beside;  // of the detections, those beside a followed frame
  };
  auto run = [](int from, int to, char layer) {
    std::vector<Frame> frames;
    for (int k = from; k <= to; ++k) frames.push_back({k, layer});
    return frames;
  };
  auto joined = [](std::vector<Frame> a, const std::vector<Frame>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  auto interleaved = [] {
    std::vector<Frame> frames;
    for (int k = 0; k < 8; ++k) frames.insert(frames.end(), {{k, 'a'}, {k, 'b'}});
    return frames;
  };
  const std::vector<Case> cases = {
      {"25 frames in a row", run(0, 24, 'a'), 10, 3, 2},
      {"a gap of three frames starts a new run", joined(run(0, 2, 'a'), run(5, 6, 'a')), 10, 2, 0},
      {"a gap of two frames continues", joined(run(0, 2, 'a'), run(4, 6, 'a')), 10, 1, 0},
      {"frames asked out of order", {{7, 'a'}, {3, 'a'}, {4, 'a'}}, 10, 2, 0},
      {"the same frame asked again", {{3, 'a'}, {4, 'a'}, {4, 'a'}}, 10, 2, 0},
      {"a still shown for 12 frames", run(0, 11, 's'), 10, 1, 0},
      {"two layers taking turns", interleaved(), 10, 2, 0},
      {"a cut to another picture", joined(run(0, 3, 'a'), run(4, 6, 'b')), 10, 2, 0},
      {"detecting every other frame", run(0, 5, 'a'), 2, 3, 2},
      {"detecting every frame holds each frame up", run(0, 5, 'a'), 1, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandIns s;
    s.video.setOptions(VideoFaceOptions{.detectEvery = c.detectEvery});
    for (const Frame& f : c.frames) {
      const auto picture = f.layer == 's'   ? Pattern(0, 0.1f, 0.4f)
                           : f.layer == 'a' ? Pattern(f.index, 0.1f, 0.4f)
                                            : Pattern(f.index, 0.6f, 0.9f);
      FaceData faces;
      EXPECT_TRUE(s.video.find(picture.data(), 64, 64, f.index, faces));
      EXPECT_EQ(faces.size(), 1U);
    }
    s.video.settle();
    EXPECT_EQ(s.detections, c.detections);
    const auto counts = s.video.counts();
    EXPECT_EQ(counts.detected, c.detections);
    EXPECT_EQ(counts.beside, c.beside);
    // Every frame is answered once: detected on itself, followed, or from the cache.
    EXPECT_EQ(counts.detected - counts.beside + counts.followed + counts.reused, static_cast<long>(c.frames.size()));
  }
}

// The regular detection of a followed run: the frame it is due on is answered with followed faces
// while the detector looks at that picture on another thread, and the faces it finds there carry
// the run from the next frame on.
TEST(SkinFaceTrack, ARegularDetectionRunsBesideItsFrameAndCarriesTheRunOn) {
  int detections = 0;
  std::thread::id secondOn;
  FaceCache cache([&](const DetectionPicture&, int, int) {
    ++detections;
    if (detections == 2) secondOn = std::this_thread::get_id();
    const float x = detections == 1 ? 16.0f : 8.0f;  // the second look finds the face 8 pixels to the left
    return FoundFaces{{FaceBox{x, 16, 32, 32}, kvskin::testing::LandmarkFace(x + 16, 28, 26)}};
  });
  VideoFaces video(cache, [](const DetectionPicture&, int, int, const FaceBox& b) -> std::optional<Face> {
    return kvskin::testing::LandmarkFace(b.x + 16, b.y + 12, 26);
  });
  std::vector<float> centres;
  for (int k = 0; k <= 12; ++k) {
    const auto picture = Pattern(k, 0.1f, 0.4f);
    FaceData faces;
    ASSERT_TRUE(video.find(picture.data(), 64, 64, k, faces));
    ASSERT_EQ(faces.size(), 1U);
    centres.push_back(AllCentre(faces[0]).x);
  }
  EXPECT_EQ(detections, 2);
  EXPECT_NE(secondOn, std::this_thread::get_id());
  EXPECT_NEAR(centres[0], 32, 0.5f);
  EXPECT_NEAR(centres[10], 32, 0.5f) << "the frame the detection is due on keeps the followed faces";
  EXPECT_NEAR(centres[11], 24, 0.5f) << "the next frame follows the faces that detection found";
  EXPECT_NEAR(centres[12], 24, 0.5f);
  const auto counts = video.counts();
  EXPECT_EQ(counts.beside, 1);
  EXPECT_EQ(counts.followed, 12);
}

TEST(SkinFaceTrack, FacesFoundWithoutABoxAndTinyFramesAreNeverFollowed) {
  int detections = 0;
  FaceCache cache([&](const DetectionPicture&, int, int) {
    ++detections;
    return FaceData{kvskin::testing::LandmarkFace(32, 28, 26)};
  });
  int placements = 0;
  VideoFaces video(cache, [&](const DetectionPicture&, int, int, const FaceBox&) -> std::optional<Face> {
    ++placements;
    return std::nullopt;
  });
  for (int k = 0; k < 3; ++k) {
    const auto picture = Pattern(k, 0.1f, 0.4f);
    FaceData faces;
    EXPECT_TRUE(video.find(picture.data(), 64, 64, k, faces));
  }
  EXPECT_EQ(detections, 3);
  EXPECT_EQ(placements, 0);
  const std::vector<float> narrow(31 * 100 * 4, 0.5f);
  FaceData faces = {kvskin::testing::LandmarkFace(10, 10, 10)};
  EXPECT_FALSE(video.find(narrow.data(), 31, 100, 3, faces));
  EXPECT_TRUE(faces.empty());
  EXPECT_FALSE(video.find(nullptr, 64, 64, 4, faces));
  EXPECT_EQ(detections, 3);
}

}  // namespace
