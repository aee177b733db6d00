#pragma once

// Faces of video frames. Running the face detector on every frame of a video costs more than the
// retouch of a face-sized crop, so a frame that continues the frames before it has its faces
// followed instead: the landmark model is run again inside each face's box of the previous frame,
// and the box moves with the landmarks it finds. The detector runs again every few frames, on a
// picture that differs much from the previous one (a cut), and whenever a face is lost (its box
// leaves the picture, changes size sharply, or no longer shows what it showed when it was found).
// A frame that does not continue a run (a still, a single frame, the first frame after a seek)
// goes through the detection cache exactly as `DetectFaces` does. The regular detection of a run
// whose faces can still be followed does not hold its frame up: that frame's faces are followed,
// the detector looks at the same picture on a thread of its own while the frame is retouched, and
// its faces carry the run from the next frame on (`settle` waits for it).

#include "skin/face_data.h"
#include "skin/face_detect.h"

#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace kvskin {

struct VideoFaceOptions {
  // A run of frames has its faces detected on its first frame and again once this many frames have
  // passed since; 1 detects every new picture.
  int detectEvery = 10;
};

// Whether a regular detection runs beside its frame (above): with detections every frame or
// fewer, each detection holds up its own frame as the first one of a run does.
[[nodiscard]] constexpr bool DetectsBeside(const VideoFaceOptions& options) noexcept { return options.detectEvery > 1; }

// What happened to the frames asked about so far.
struct VideoFaceCounts {
  long detected = 0;  // the detector ran (or a detection of the same picture on another thread was awaited)
  long followed = 0;  // faces followed from the previous frame, no detector
  long reused = 0;    // the picture's faces were in the detection cache
  long beside = 0;    // of the detections, those that ran beside a frame whose faces were followed
};

// The landmark model placed inside a box of the reduced picture: what the follower runs.
using LandmarkPlacer = std::function<std::optional<Face>(const DetectionPicture&, int W, int H, const FaceBox&)>;

// The faces of video frames over a detection cache. Keeps up to `kRuns` runs (a layer each, told
// apart by frame number and picture), so that interleaved layers keep their own faces. Any thread;
// calls that follow the same run take turns.
class VideoFaces {
 public:
  static constexpr int kRuns = 4;
  // A frame continues a run when its number is at most this many past the run's last frame.
  static constexpr int kMaxGap = 2;

  VideoFaces(FaceCache& cache, LandmarkPlacer place, VideoFaceOptions options = {});
  ~VideoFaces();
  VideoFaces(const VideoFaces&) = delete;
  VideoFaces& operator=(const VideoFaces&) = delete;

  // Clears `faces` and fills it with the faces of frame `frameIndex` (W x H premultiplied RGBA
  // floats, rows top first); true when there is at least one. Frames under 32 pixels a side (or
  // null) find nothing.
  bool find(const float* pixels, int W, int H, int frameIndex, FaceData& faces);
  // The same for a frame already reduced (`ReduceForDetection` of the W x H frame).
  bool find(const DetectionPicture& picture, int W, int H, int frameIndex, FaceData& faces);

  // Waits for the detections running beside frames and lets their faces carry their runs (a run
  // followed meanwhile keeps its faces). `find` settles first; the caller of a frame settles
  // before it answers, so that no detection outlives the frame that started it.
  void settle();

  // Sets the options and starts afresh: the runs and the detection cache are forgotten.
  void setOptions(VideoFaceOptions options);
  [[nodiscard]] VideoFaceCounts counts() const;

 private:
  // One face being followed: its box in the reduced picture, its landmarks in frame pixels, where
  // the box lies relative to the landmarks' centre and spread when it was found, and the grey
  // look of the box then.
  struct Followed {
    FaceBox box;
    Face face;
    float ax = 0, ay = 0, aw = 0, ah = 0;
    std::vector<float> look;
  };
  struct Run {
    std::uint64_t id = 0;
    int W = 0, H = 0;
    int last = 0;        // frame number of the last frame
    int detectedAt = 0;  // frame number of the last detection
    std::vector<std::uint8_t> thumb;
    std::vector<Followed> faces;
    std::uint64_t used = 0;
  };

  [[nodiscard]] Run seeded(const DetectionPicture& picture, int W, int H, int frameIndex,
                           std::vector<std::uint8_t> thumb, const FoundFaces& found) const;
  [[nodiscard]] bool follow(Run& run, const DetectionPicture& picture) const;
  [[nodiscard]] std::optional<Followed> followFace(const Followed& f, const DetectionPicture& picture, int W,
                                                   int H) const;
  void store(Run run);
  // Starts the detector on `picture` (frame `frameIndex` of run `id`) beside the caller; false when
  // no thread could be started.
  bool detectBeside(std::uint64_t id, const DetectionPicture& picture, int W, int H, int frameIndex,
                    const std::vector<std::uint8_t>& thumb);

  // A detection running beside its frame.
  struct Beside {
    std::uint64_t run = 0;
    std::shared_ptr<const DetectionPicture> picture;
    int W = 0, H = 0, frameIndex = 0;
    std::vector<std::uint8_t> thumb;
    std::future<FoundFaces> found;
  };

  FaceCache& cache_;
  LandmarkPlacer place_;
  mutable std::mutex mutex_;
  VideoFaceOptions options_;
  VideoFaceCounts counts_;
  std::vector<Run> runs_;
  std::uint64_t uses_ = 0;
  std::uint64_t ids_ = 0;
  std::vector<Beside> beside_;  // under mutex_; waited for outside it
};

// Faces of frame `frameIndex` of a layer through the process-wide follower (over the detection
// cache of `DetectFaces` and the product's landmark model). Failures are logged and find nothing.
bool FindFrameFaces(const float* pixels, int W, int H, int frameIndex, FaceData& faces);
// The same for a frame already reduced for detection.
bool FindFrameFaces(const DetectionPicture& picture, int W, int H, int frameIndex, FaceData& faces);

// Settles the process-wide follower (`VideoFaces::settle`): the skin entry calls it before it
// answers a frame. Never throws.
void SettleFrameFaces() noexcept;

// The process-wide follower's options (benchmarks compare detecting every frame; setting them
// forgets the runs and the cached detections) and its counts.
void SetVideoFaceOptions(VideoFaceOptions options);
[[nodiscard]] VideoFaceCounts FrameFaceCounts();

}  // namespace kvskin
