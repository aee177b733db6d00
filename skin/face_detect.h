#pragma once

// Face detection for the skin engine: faces with landmarks, found on a reduced 8-bit copy of a
// float frame (longer side at most 720 pixels) and answered in pixels of the full frame. Results
// are cached by a content hash of the reduced picture, so a still frame or repeated frames are
// detected once, even when several threads ask at the same moment.

#include "platform/image/colour_transfer.h"
#include "skin/face_data.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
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

// The reduced picture of a W x H frame of premultiplied float RGBA (rows top first, stride W). With
// `encode`, each sample is first taken through that curve as `CurvedPixel` does: the picture is the
// one of the frame encoded whole, made without encoding the frame.
[[nodiscard]] DetectionPicture ReduceForDetection(const float* pixels, int W, int H,
                                                  const korvel::platform::CurveTable* encode = nullptr);

// The box a face was found in, in pixels of the reduced picture (origin top-left): the landmark
// model places a face's points from such a box.
struct FaceBox {
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
};

// One face the detector found: its box and its landmarks (in pixels of the full frame).
struct FoundFace {
  FaceBox box;
  Face face;
};
using FoundFaces = std::vector<FoundFace>;

[[nodiscard]] FaceData FacesOf(const FoundFaces& found);

// Finds faces on a reduced picture and answers them in pixels of the W x H frame it came from. It
// may throw; the cache then stores nothing and lets the next caller try again.
using FaceFinder = std::function<FaceData(const DetectionPicture& picture, int W, int H)>;
// The same with the box each face was found in.
using BoxedFaceFinder = std::function<FoundFaces(const DetectionPicture& picture, int W, int H)>;

// The finder of the product: the platform's face detector and 68-point landmark model, mapped onto
// the seven lists (jaw 17 points, eyes 6 and 6, brows 5 and 5, outer lips 12, inner lips 8). The
// model is loaded once per process, on first use; when it cannot be loaded, a message goes to the
// standard error once and no faces are found.
[[nodiscard]] FoundFaces FindFacesInBoxes(const DetectionPicture& picture, int W, int H);
[[nodiscard]] FaceData FindFacesWithLandmarks(const DetectionPicture& picture, int W, int H);

// Starts loading the product's landmark model and unpacking its detector on threads of their own
// and returns at once, so that a render whose plan carries the skin effect has them ready by its
// first frame instead of loading them on it (about a second). Later calls do nothing. Any thread.
void PreloadFaceModels();

// The landmarks the product's model places inside `box` of the reduced picture, in pixels of the
// W x H frame, without running the detector (a few milliseconds instead of the detector's tens);
// none when the model is missing or the box is empty. Any thread.
[[nodiscard]] std::optional<Face> PlaceLandmarks(const DetectionPicture& picture, int W, int H, const FaceBox& box);

// A cache of the last 64 detection results, shared by all threads. A thread that asks for a
// picture whose detection is running on another thread waits for that result instead of detecting
// again; if that detection throws, the waiters are woken and one of them detects it itself.
class FaceCache {
 public:
  static constexpr int kEntries = 64;

  explicit FaceCache(FaceFinder finder);
  explicit FaceCache(BoxedFaceFinder finder);

  // Clears `faces` and fills it; true when at least one face was found. Frames smaller than 32
  // pixels on a side (or null) find nothing and do not touch the cache.
  bool detect(const float* pixels, int W, int H, FaceData& faces);

  // The faces of a picture already reduced from a W x H frame (at least 32 pixels a side), from the
  // cache or found and stored.
  [[nodiscard]] FoundFaces detect(const DetectionPicture& picture, int W, int H);
  // Forgets every stored result (a detection running now still stores its own).
  void clear();
  // The stored result of a picture, if there is one; never detects and never waits.
  [[nodiscard]] std::optional<FoundFaces> lookup(const DetectionPicture& picture, int W, int H);

 private:
  struct Entry {
    int width = 0;
    int height = 0;
    std::uint64_t hash = 0;
    FoundFaces faces;
  };

  BoxedFaceFinder finder_;
  std::mutex mutex_;
  std::condition_variable finished_;
  std::vector<Entry> entries_;
  int next_ = 0;
  std::vector<std::uint64_t> pending_;
};

// The process-wide cache over the product's finder.
[[nodiscard]] FaceCache& SharedFaceCache();

// Faces of a frame through the process-wide cache and the product's finder. Any thread may call.
bool DetectFaces(const float* pixels, int W, int H, FaceData& faces);

// Sends "face detection failed" followed by `detail` to the skin log and the standard error.
void ReportDetectionFailure(std::string_view detail);

}  // namespace kvskin
