#include "skin/face_detect.h"

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using kvskin::DetectionPicture;
using kvskin::Face;
using kvskin::FaceCache;
using kvskin::FaceData;
using kvskin::FacePt;

const std::filesystem::path kExamples = "/usr/share/doc/libdlib19.1/examples/faces";

// One annotated face of the example set: its 68 points in pixels of the photo.
struct Annotated {
  std::array<FacePt, 68> points{};
};
struct AnnotatedPhoto {
  std::string file;
  std::vector<Annotated> faces;
};

std::string attribute(const std::string& tag, const std::string& name) {
  const auto at = tag.find(" " + name + "='");
  if (at == std::string::npos) return {};
  const auto begin = at + name.size() + 3;
  return tag.substr(begin, tag.find('\'', begin) - begin);
}

// The photos of the example annotation files, each with the faces that have all 68 points.
std::vector<AnnotatedPhoto> read_annotations() {
  std::vector<AnnotatedPhoto> photos;
  for (const char* name : {"testing_with_face_landmarks.xml", "training_with_face_landmarks.xml"}) {
    std::ifstream in(kExamples / name);
    std::string line;
    Annotated face;
    int parts = 0;
    while (std::getline(in, line)) {
      if (line.find("<image ") != std::string::npos) {
        photos.push_back({attribute(line, "file"), {}});
      } else if (line.find("<box ") != std::string::npos) {
        parts = 0;
      } else if (line.find("<part ") != std::string::npos && !photos.empty()) {
        const int k = std::stoi(attribute(line, "name"));
        if (k >= 0 && k < 68) {
          face.points[k] = {std::stof(attribute(line, "x")), std::stof(attribute(line, "y"))};
          ++parts;
        }
      } else if (line.find("</box>") != std::string::npos && parts == 68) {
        photos.back().faces.push_back(face);
      }
    }
  }
  return photos;
}

// A photo scaled by `scale` as premultiplied float RGBA (opaque).
std::vector<float> float_frame(const cv::Mat& bgr, double scale, int& W, int& H) {
  cv::Mat big;
  cv::resize(bgr, big, cv::Size(), scale, scale, cv::INTER_LINEAR);
  W = big.cols;
  H = big.rows;
  std::vector<float> px(static_cast<std::size_t>(W) * H * 4);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const auto c = big.at<cv::Vec3b>(y, x);
      float* p = &px[(static_cast<std::size_t>(y) * W + x) * 4];
      p[0] = c[2] / 255.0f;
      p[1] = c[1] / 255.0f;
      p[2] = c[0] / 255.0f;
      p[3] = 1;
    }
  }
  return px;
}

// The detected lists in landmark order: jaw, brows (the image's left first), eyes likewise, lips.
std::vector<FacePt> as_landmark_order(const Face& f) {
  std::vector<FacePt> out;
  for (const auto* list : {&f.contour, &f.rightBrow, &f.leftBrow}) out.insert(out.end(), list->begin(), list->end());
  for (const auto* list : {&f.rightEye, &f.leftEye, &f.outerLips, &f.innerLips})
    out.insert(out.end(), list->begin(), list->end());
  return out;
}

std::vector<int> annotated_indices() {
  std::vector<int> idx;
  for (int i = 0; i < 27; ++i) idx.push_back(i);   // jaw and brows
  for (int i = 36; i < 68; ++i) idx.push_back(i);  // eyes and lips (the nose has no list)
  return idx;
}

// The median distance between detected and annotated points, over the width of the annotated face.
double median_error(const Face& found, const Annotated& truth, double scale) {
  const auto got = as_landmark_order(found);
  const auto idx = annotated_indices();
  if (got.size() != idx.size()) return 1e9;
  std::vector<double> errors;
  for (std::size_t k = 0; k < idx.size(); ++k) {
    const FacePt want = truth.points[idx[k]] * static_cast<float>(scale);
    // Annotations count whole pixels; the detector answers pixel centres.
    errors.push_back(kvskin::length(got[k] - (want + FacePt{0.5f, 0.5f})));
  }
  std::nth_element(errors.begin(), errors.begin() + errors.size() / 2, errors.end());
  const double width = kvskin::length(truth.points[16] - truth.points[0]) * scale;
  return errors[errors.size() / 2] / width;
}

TEST(SkinFaceDetect, FindsTheAnnotatedFacesOfExamplePhotos) {
  const auto photos = read_annotations();
  ASSERT_FALSE(photos.empty()) << "the landmark library's example annotations are missing";
  for (const char* name : {"2008_002506.jpg", "2009_004587.jpg"}) {
    SCOPED_TRACE(name);
    const auto photo = std::find_if(photos.begin(), photos.end(), [&](const auto& p) { return p.file == name; });
    ASSERT_NE(photo, photos.end());
    const cv::Mat bgr = cv::imread((kExamples / name).string(), cv::IMREAD_COLOR);
    ASSERT_FALSE(bgr.empty());
    // Scaled up, so the detector sees the picture through its reduction to 720 pixels.
    constexpr double scale = 2.0;
    int W = 0, H = 0;
    const auto frame = float_frame(bgr, scale, W, H);
    FaceData faces;
    ASSERT_TRUE(kvskin::DetectFaces(frame.data(), W, H, faces));
    EXPECT_GE(faces.size(), 2U);
    for (const Face& f : faces) {
      EXPECT_EQ(f.contour.size(), 17U);
      EXPECT_EQ(f.leftEye.size(), 6U);
      EXPECT_EQ(f.rightEye.size(), 6U);
      EXPECT_EQ(f.leftBrow.size(), 5U);
      EXPECT_EQ(f.rightBrow.size(), 5U);
      EXPECT_EQ(f.outerLips.size(), 12U);
      EXPECT_EQ(f.innerLips.size(), 8U);
      // The person's left eye lies on the image's right.
      EXPECT_GT(kvskin::Centroid(f.leftEye).x, kvskin::Centroid(f.rightEye).x);
      // The annotated face nearest to this one (by jaw centre) must match it closely.
      double best = 1e9;
      for (const auto& truth : photo->faces) best = std::min(best, median_error(f, truth, scale));
      EXPECT_LT(best, 0.05) << "median landmark error over face width";
    }
  }
}

TEST(SkinFaceDetect, ReductionKeepsTheLongerSideWithin720) {
  struct Case {
    int W, H, sw, sh;
  };
  for (const Case c : {Case{1440, 960, 720, 480}, Case{1920, 1080, 720, 405}, Case{500, 300, 500, 300},
                       Case{1080, 1920, 405, 720}, Case{8192, 40, 720, 3}}) {
    SCOPED_TRACE(testing::Message() << c.W << "x" << c.H);
    const std::vector<float> frame(static_cast<std::size_t>(c.W) * c.H * 4, 0.5f);
    const DetectionPicture p = kvskin::ReduceForDetection(frame.data(), c.W, c.H);
    EXPECT_EQ(p.width, c.sw);
    EXPECT_EQ(p.height, c.sh);
    EXPECT_EQ(p.rgbx.size(), static_cast<std::size_t>(c.sw) * c.sh * 4);
  }
}

TEST(SkinFaceDetect, ReductionUnpremultipliesAndHashesContent) {
  const int W = 40, H = 40;
  std::vector<float> frame(W * H * 4, 0.0f);  // transparent black
  float* p = &frame[(5 * W + 7) * 4];
  p[0] = 0.25f, p[1] = 0.1f, p[2] = 2.0f, p[3] = 0.5f;
  const DetectionPicture a = kvskin::ReduceForDetection(frame.data(), W, H);
  const std::uint8_t* q = &a.rgbx[(5 * W + 7) * 4];
  EXPECT_EQ(q[0], 128);  // 0.25 / 0.5
  EXPECT_EQ(q[1], 51);   // 0.2 * 255 rounded
  EXPECT_EQ(q[2], 255);  // clamped
  EXPECT_EQ(q[3], 255);
  EXPECT_EQ(a.rgbx[0], 0);

  // Equal content hashes alike; a changed pixel or another size does not.
  EXPECT_EQ(kvskin::ReduceForDetection(frame.data(), W, H).hash, a.hash);
  frame[0] = 1, frame[3] = 1;
  EXPECT_NE(kvskin::ReduceForDetection(frame.data(), W, H).hash, a.hash);
  const std::vector<float> wide(80 * 20 * 4, 0.0f), tall(20 * 80 * 4, 0.0f);
  EXPECT_NE(kvskin::ReduceForDetection(wide.data(), 80, 20).hash, kvskin::ReduceForDetection(tall.data(), 20, 80).hash);
}

// An opaque frame of one grey level, so frames differ by content.
std::vector<float> grey_frame(int W, int H, float level) {
  std::vector<float> px(static_cast<std::size_t>(W) * H * 4, level);
  for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 1;
  return px;
}

FaceData one_face() {
  Face f;
  f.contour = {{1, 1}, {2, 5}, {3, 6}, {4, 5}, {5, 1}};
  return {f};
}

TEST(SkinFaceDetect, CacheDetectsAPictureOnce) {
  std::atomic<int> calls{0};
  FaceCache cache([&](const DetectionPicture&, int, int) {
    ++calls;
    return one_face();
  });
  const auto frame = grey_frame(64, 48, 0.3f);
  FaceData faces;
  EXPECT_TRUE(cache.detect(frame.data(), 64, 48, faces));
  EXPECT_EQ(faces.size(), 1U);
  faces.clear();
  EXPECT_TRUE(cache.detect(frame.data(), 64, 48, faces));
  EXPECT_EQ(faces.size(), 1U);
  EXPECT_EQ(calls.load(), 1);

  // Too small: no detection, no cache entry.
  const auto narrow = grey_frame(31, 1000, 0.3f);
  faces = one_face();
  EXPECT_FALSE(cache.detect(narrow.data(), 31, 1000, faces));
  EXPECT_TRUE(faces.empty());
  EXPECT_FALSE(cache.detect(nullptr, 64, 48, faces));
  EXPECT_EQ(calls.load(), 1);
}

TEST(SkinFaceDetect, PicturesWithoutFacesAreCachedToo) {
  std::atomic<int> calls{0};
  FaceCache cache([&](const DetectionPicture&, int, int) {
    ++calls;
    return FaceData{};
  });
  const auto frame = grey_frame(64, 64, 0.5f);
  FaceData faces;
  EXPECT_FALSE(cache.detect(frame.data(), 64, 64, faces));
  EXPECT_FALSE(cache.detect(frame.data(), 64, 64, faces));
  EXPECT_EQ(calls.load(), 1);
}

TEST(SkinFaceDetect, OldestEntryIsOverwrittenAfterSixtyFourOthers) {
  std::atomic<int> calls{0};
  FaceCache cache([&](const DetectionPicture&, int, int) {
    ++calls;
    return one_face();
  });
  FaceData faces;
  const auto first = grey_frame(32, 32, 0.0f);
  cache.detect(first.data(), 32, 32, faces);
  for (int k = 1; k <= FaceCache::kEntries - 1; ++k) {
    const auto other = grey_frame(32, 32, static_cast<float>(k) / 255.0f);
    cache.detect(other.data(), 32, 32, faces);
  }
  cache.detect(first.data(), 32, 32, faces);  // still held: 64 entries in all
  EXPECT_EQ(calls.load(), FaceCache::kEntries);
  const auto last = grey_frame(32, 32, 200.0f / 255.0f);
  cache.detect(last.data(), 32, 32, faces);  // overwrites the first
  cache.detect(first.data(), 32, 32, faces);
  EXPECT_EQ(calls.load(), FaceCache::kEntries + 2);
}

TEST(SkinFaceDetect, TwoThreadsAskingAtOnceDetectOnce) {
  std::atomic<int> calls{0};
  std::atomic<bool> release{false};
  FaceCache cache([&](const DetectionPicture&, int, int) {
    ++calls;
    while (!release.load()) std::this_thread::yield();
    return one_face();
  });
  const auto frame = grey_frame(1920, 1080, 0.4f);
  FaceData a, b;
  bool ra = false, rb = false;
  std::thread first([&] { ra = cache.detect(frame.data(), 1920, 1080, a); });
  while (calls.load() == 0) std::this_thread::yield();  // the first detection is running
  std::thread second([&] { rb = cache.detect(frame.data(), 1920, 1080, b); });
  // Give the second caller a moment to reach the cache; it waits either way, or finds the result.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  release = true;
  first.join();
  second.join();
  EXPECT_TRUE(ra);
  EXPECT_TRUE(rb);
  EXPECT_EQ(a.size(), 1U);
  EXPECT_EQ(b.size(), 1U);
  EXPECT_EQ(calls.load(), 1);
}

TEST(SkinFaceDetect, AThrowingDetectionNeverLeavesOthersWaiting) {
  std::atomic<int> calls{0};
  std::atomic<bool> release{false};
  FaceCache cache([&](const DetectionPicture&, int, int) -> FaceData {
    if (++calls == 1) {
      while (!release.load()) std::this_thread::yield();
      throw std::runtime_error("detector failed");
    }
    return one_face();
  });
  const auto frame = grey_frame(640, 480, 0.6f);
  FaceData a, b;
  bool threw = false, rb = false;
  std::atomic<bool> secondDone{false};
  std::thread first([&] {
    try {
      cache.detect(frame.data(), 640, 480, a);
    } catch (const std::runtime_error&) {
      threw = true;
    }
  });
  while (calls.load() == 0) std::this_thread::yield();
  std::thread second([&] {
    rb = cache.detect(frame.data(), 640, 480, b);
    secondDone = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  release = true;
  first.join();
  // The waiting caller wakes and detects the picture itself; a generous bound turns a hang into a
  // failure instead of a stuck test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!secondDone.load() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
  ASSERT_TRUE(secondDone.load()) << "a caller was left waiting for a failed detection";
  second.join();
  EXPECT_TRUE(threw);
  EXPECT_TRUE(rb);
  EXPECT_EQ(b.size(), 1U);
  EXPECT_EQ(calls.load(), 2);
  // The failure was not cached; the success was.
  FaceData c;
  EXPECT_TRUE(cache.detect(frame.data(), 640, 480, c));
  EXPECT_EQ(calls.load(), 2);
}

}  // namespace
