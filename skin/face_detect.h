#pragma once

// Face detection for the skin engine: faces with landmarks, found on a reduced 8-bit copy of a
// float frame (longer side at most 720 pixels) and answered in pixels of the full frame. Results
// are cached by a content hash of the reduced picture, so a still frame or repeated frames are
// detected once, even when several threads ask at the same moment.

#include "skin/face_data.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace kvskin {

// The reduced picture detection runs on: width x height pixels of 4 bytes (red, green, blue,
// 255), un-premultiplied, sampled nearest from the frame; and its content hash.
struct DetectionPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgbx;
  std::uint64_t hash = 0;
};

// The reduced picture of a W x H frame of premultiplied float RGBA (rows top first, stride W).
[[nodiscard]] DetectionPicture ReduceForDetection(const float* pixels, int W, int H);

// Finds faces on a reduced picture and answers them in pixels of the W x H frame it came from. It
// may throw; the cache then stores nothing and lets the next caller try again.
using FaceFinder = std::function<FaceData(const DetectionPicture& picture, int W, int H)>;

// The finder of the product: the platform's face detector and 68-point landmark model, mapped onto
// the seven lists (jaw 17 points, eyes 6 and 6, brows 5 and 5, outer lips 12, inner lips 8). The
// model is loaded once per process, on first use; when it cannot be loaded, a message goes to the
// standard error once and no faces are found.
[[nodiscard]] FaceData FindFacesWithLandmarks(const DetectionPicture& picture, int W, int H);

// A cache of the last 64 detection results, shared by all threads. A thread that asks for a
// picture whose detection is running on another thread waits for that result instead of detecting
// again; if that detection throws, the waiters are woken and one of them detects it itself.
class FaceCache {
 public:
  static constexpr int kEntries = 64;

  explicit FaceCache(FaceFinder finder);

  // Clears `faces` and fills it; true when at least one face was found. Frames smaller than 32
  // pixels on a side (or null) find nothing and do not touch the cache.
  bool detect(const float* pixels, int W, int H, FaceData& faces);

 private:
  struct Entry {
    int width = 0;
    int height = 0;
    std::uint64_t hash = 0;
    FaceData faces;
  };

  FaceFinder finder_;
  std::mutex mutex_;
  std::condition_variable finished_;
  std::vector<Entry> entries_;
  int next_ = 0;
  std::vector<std::uint64_t> pending_;
};

// Faces of a frame through the process-wide cache and the product's finder. Any thread may call.
bool DetectFaces(const float* pixels, int W, int H, FaceData& faces);

}  // namespace kvskin
