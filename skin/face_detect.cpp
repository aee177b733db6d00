#include "skin/face_detect.h"

#include "platform/vision/face_detector.h"
#include "skin/parallel.h"
#include "skin/pixel_curve.h"
#include "skin/skin_entry.h"

#include <opencv2/core/mat.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace kvskin {

namespace {

using korvel::platform::FaceDetector;
using korvel::platform::FaceLandmarker;
using korvel::platform::FaceLandmarks;

constexpr int kMaxSide = 720;

// A failure that costs the retouch its faces: to the skin log and the standard error, so that it is
// seen in the editor's logs and by the command-line tool's user alike.
void report(const std::string& text) {
  SkinLog(text);
  std::fprintf(stderr, "skin: %s\n", text.c_str());
}

// The landmark model, loaded by the first caller; every later caller shares it.
const FaceLandmarker* landmarker() {
  static const std::expected<FaceLandmarker, std::string> model = [] {
    try {
      auto loaded = FaceLandmarker::load();
      if (!loaded) report("face landmarks unavailable: " + loaded.error());
      return loaded;
    } catch (const std::exception& e) {
      report(std::string("face landmarks unavailable: ") + e.what());
      return std::expected<FaceLandmarker, std::string>(std::unexpected(std::string(e.what())));
    }
  }();
  return model ? &*model : nullptr;
}

// A detector holds scratch memory, so each thread keeps its own.
FaceDetector* detector() {
  thread_local std::optional<std::expected<FaceDetector, std::string>> mine;
  if (!mine) mine.emplace(FaceDetector::create());
  return *mine ? &**mine : nullptr;
}

// Appends landmarks first..last (inclusive) to a list, in pixels of the full frame. Landmarks are
// whole pixels of the reduced picture; their centres are scaled.
void add_region(const FaceLandmarks& marks, int first, int last, FacePts& list, float scaleX, float scaleY) {
  for (int i = first; i <= last; ++i) {
    list.push_back({static_cast<float>((marks[i].x + 0.5) * scaleX), static_cast<float>((marks[i].y + 0.5) * scaleY)});
  }
}

// The landmarks of the face in `box`, mapped onto the seven lists in pixels of the W x H frame;
// none when the model cannot place them or the contour is too short to use.
std::optional<Face> place_in(const FaceLandmarker& marker, const cv::Mat& image, const DetectionPicture& picture, int W,
                             int H, const FaceBox& box) {
  if (!(box.width > 0 && box.height > 0)) return std::nullopt;
  const auto marks = marker.landmarks(image, {box.x, box.y, box.width, box.height});
  if (!marks) return std::nullopt;
  const float sx = static_cast<float>(W) / static_cast<float>(picture.width);
  const float sy = static_cast<float>(H) / static_cast<float>(picture.height);
  Face face;
  add_region(*marks, 0, 16, face.contour, sx, sy);
  add_region(*marks, 42, 47, face.leftEye, sx, sy);
  add_region(*marks, 36, 41, face.rightEye, sx, sy);
  add_region(*marks, 22, 26, face.leftBrow, sx, sy);
  add_region(*marks, 17, 21, face.rightBrow, sx, sy);
  add_region(*marks, 48, 59, face.outerLips, sx, sy);
  add_region(*marks, 60, 67, face.innerLips, sx, sy);
  if (face.contour.size() < 5) return std::nullopt;
  return face;
}

}  // namespace

DetectionPicture ReduceForDetection(const float* pixels, int W, int H, const korvel::platform::CurveTable* encode) {
  DetectionPicture picture;
  if (!pixels || W <= 0 || H <= 0) return picture;
  const double o = std::max(static_cast<double>(std::max(W, H)) / kMaxSide, 1.0);
  const int sw = std::max(static_cast<int>(W / o), 1);
  const int sh = std::max(static_cast<int>(H / o), 1);
  picture.width = sw;
  picture.height = sh;
  picture.rgbx.resize(static_cast<std::size_t>(sw) * sh * 4);
  std::vector<int> columns(static_cast<std::size_t>(sw));
  for (int j = 0; j < sw; ++j) columns[j] = std::min(static_cast<int>((j + 0.5) * W / sw), W - 1);
  // The content hash: FNV-1a over red, green and blue of each row (rows hashed on the workers as
  // they are made), then over the row hashes in row order, seeded with the frame size.
  constexpr std::uint64_t basis = 0xcbf29ce484222325ULL;
  constexpr std::uint64_t prime = 0x100000001b3ULL;
  std::vector<std::uint64_t> rowHashes(static_cast<std::size_t>(sh));
  korvel_parallel::ForRows(sh, [&](int i) {
    const int sy = std::min(static_cast<int>((i + 0.5) * H / sh), H - 1);
    const float* source = pixels + static_cast<std::ptrdiff_t>(sy) * W * 4;
    std::uint8_t* out = picture.rgbx.data() + static_cast<std::ptrdiff_t>(i) * sw * 4;
    std::uint64_t rowHash = basis;
    for (int j = 0; j < sw; ++j, out += 4) {
      const float* p = source + static_cast<std::ptrdiff_t>(columns[j]) * 4;
      float curved[4];
      if (encode != nullptr) {
        CurvedPixel(p, curved, *encode);
        p = curved;
      }
      const float k = p[3] > 0.0001f ? 1.0f / p[3] : 0.0f;
      for (int c = 0; c < 3; ++c) {
        const float v = std::clamp(k * p[c], 0.0f, 1.0f);  // NaN passes the clamp and becomes 0 here
        out[c] = static_cast<std::uint8_t>(std::isfinite(v) ? static_cast<int>(v * 255.0f + 0.5f) : 0);
        rowHash = (rowHash ^ out[c]) * prime;
      }
      out[3] = 255;
    }
    rowHashes[static_cast<std::size_t>(i)] = rowHash;
  });
  std::uint64_t hash = 0x14650fb0739d0383ULL ^ static_cast<std::uint64_t>(static_cast<unsigned>(H)) ^
                       (31ULL * static_cast<std::uint64_t>(static_cast<unsigned>(W)));
  for (const std::uint64_t rowHash : rowHashes) {
    for (int shift = 0; shift < 64; shift += 8) hash = (hash ^ ((rowHash >> shift) & 0xffU)) * prime;
  }
  picture.hash = hash;
  return picture;
}

void PreloadFaceModels() {
  static std::once_flag started;
  std::call_once(started, [] {
    try {
      // Each first use builds what every later one shares; a failure is reported by the first use
      // itself, here or on a frame.
      std::thread([] { (void)landmarker(); }).detach();
      std::thread([] { (void)detector(); }).detach();
    } catch (const std::exception&) {
      // No thread could start: the first frame loads them as before.
    }
  });
}

FaceData FacesOf(const FoundFaces& found) {
  FaceData faces;
  faces.reserve(found.size());
  for (const FoundFace& f : found) faces.push_back(f.face);
  return faces;
}

FoundFaces FindFacesInBoxes(const DetectionPicture& picture, int W, int H) {
  FoundFaces faces;
  if (picture.width <= 0 || picture.height <= 0) return faces;
  const FaceLandmarker* marker = landmarker();
  FaceDetector* finder = detector();
  if (!marker || !finder) return faces;
  const cv::Mat image(picture.height, picture.width, CV_8UC4, const_cast<std::uint8_t*>(picture.rgbx.data()));
  const auto found = finder->detect(image);
  if (!found) return faces;
  for (const auto& detection : *found) {
    const FaceBox box{static_cast<float>(detection.rect.x), static_cast<float>(detection.rect.y),
                      static_cast<float>(detection.rect.width), static_cast<float>(detection.rect.height)};
    if (auto face = place_in(*marker, image, picture, W, H, box)) faces.push_back({box, std::move(*face)});
  }
  return faces;
}

FaceData FindFacesWithLandmarks(const DetectionPicture& picture, int W, int H) {
  return FacesOf(FindFacesInBoxes(picture, W, H));
}

std::optional<Face> PlaceLandmarks(const DetectionPicture& picture, int W, int H, const FaceBox& box) {
  if (picture.width <= 0 || picture.height <= 0) return std::nullopt;
  const FaceLandmarker* marker = landmarker();
  if (!marker) return std::nullopt;
  const cv::Mat image(picture.height, picture.width, CV_8UC4, const_cast<std::uint8_t*>(picture.rgbx.data()));
  return place_in(*marker, image, picture, W, H, box);
}

FaceCache::FaceCache(FaceFinder finder)
    : FaceCache(BoxedFaceFinder([finder = std::move(finder)](const DetectionPicture& picture, int W, int H) {
        FoundFaces found;
        for (Face& face : finder(picture, W, H)) found.push_back({FaceBox{}, std::move(face)});
        return found;
      })) {}

FaceCache::FaceCache(BoxedFaceFinder finder) : finder_(std::move(finder)), entries_(kEntries) {}

bool FaceCache::detect(const float* pixels, int W, int H, FaceData& faces) {
  faces.clear();
  if (!pixels || W < 32 || H < 32) return false;
  faces = FacesOf(detect(ReduceForDetection(pixels, W, H), W, H));
  return !faces.empty();
}

void FaceCache::clear() {
  std::lock_guard lock(mutex_);
  std::fill(entries_.begin(), entries_.end(), Entry{});
  next_ = 0;
}

std::optional<FoundFaces> FaceCache::lookup(const DetectionPicture& picture, int W, int H) {
  std::lock_guard lock(mutex_);
  const auto hit = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
    return e.hash == picture.hash && e.width == W && e.height == H;
  });
  if (hit == entries_.end()) return std::nullopt;
  return hit->faces;
}

FoundFaces FaceCache::detect(const DetectionPicture& picture, int W, int H) {
  {
    std::unique_lock lock(mutex_);
    for (;;) {
      const auto hit = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.hash == picture.hash && e.width == W && e.height == H;
      });
      if (hit != entries_.end()) return hit->faces;
      if (std::find(pending_.begin(), pending_.end(), picture.hash) == pending_.end()) break;
      finished_.wait(lock);
    }
    pending_.push_back(picture.hash);
  }

  // However the detection ends, its hash leaves the pending list and every waiter wakes, so no
  // caller waits for a result that will never come.
  struct Release {
    FaceCache& cache;
    std::uint64_t hash;
    ~Release() {
      {
        std::lock_guard lock(cache.mutex_);
        std::erase(cache.pending_, hash);
      }
      cache.finished_.notify_all();
    }
  };
  FoundFaces found;
  {
    Release release{*this, picture.hash};
    found = finder_(picture, W, H);  // a throw leaves the cache as it was
    std::lock_guard lock(mutex_);
    entries_[static_cast<std::size_t>(next_)] = Entry{W, H, picture.hash, found};
    next_ = (next_ + 1) % kEntries;
  }
  return found;
}

FaceCache& SharedFaceCache() {
  static FaceCache cache(FindFacesInBoxes);
  return cache;
}

void ReportDetectionFailure(std::string_view detail) { report("face detection failed" + std::string(detail)); }

bool DetectFaces(const float* pixels, int W, int H, FaceData& faces) {
  try {
    return SharedFaceCache().detect(pixels, W, H, faces);
  } catch (const std::exception& e) {
    ReportDetectionFailure(std::string(": ") + e.what());
    faces.clear();
    return false;
  } catch (...) {
    ReportDetectionFailure("");
    faces.clear();
    return false;
  }
}

}  // namespace kvskin
