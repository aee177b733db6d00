#include "skin/face_track.h"

#include "skin/parallel.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

namespace kvskin {
namespace {

// The grey thumbnail two frames are compared by to notice a cut.
constexpr int kThumbW = 32;
constexpr int kThumbH = 18;
// Mean difference of two thumbnails (0..255) above which the second frame starts a new shot.
constexpr float kCutDifference = 20.0f;
// The grey look of a face's box, compared with its look when it was found.
constexpr int kLookSide = 24;
constexpr float kMinLikeness = 0.6f;
// How far a face may move between two frames (in box widths) and how much its box may grow or
// shrink since it was found, before the detector is asked again.
constexpr float kMaxStep = 0.5f;
constexpr float kMaxGrowth = 1.25f;
// The share of a box that must stay inside the picture.
constexpr float kMinInside = 0.75f;
// Placements of the landmark model per face and frame: the box moves with the landmarks until it
// stays within a pixel.
constexpr int kPlacements = 3;

float Grey(const DetectionPicture& p, int x, int y) {
  const std::uint8_t* q = p.rgbx.data() + (static_cast<std::size_t>(y) * p.width + x) * 4;
  return 0.299f * q[0] + 0.587f * q[1] + 0.114f * q[2];
}

std::vector<std::uint8_t> Thumbnail(const DetectionPicture& p) {
  std::vector<std::uint8_t> thumb(static_cast<std::size_t>(kThumbW) * kThumbH, 0);
  korvel_parallel::ForRows(
      kThumbH,
      [&](int j) {
        const int y0 = j * p.height / kThumbH;
        const int y1 = std::max(y0 + 1, (j + 1) * p.height / kThumbH);
        for (int i = 0; i < kThumbW; ++i) {
          const int x0 = i * p.width / kThumbW;
          const int x1 = std::max(x0 + 1, (i + 1) * p.width / kThumbW);
          float sum = 0;
          int n = 0;
          for (int y = y0; y < std::min(y1, p.height); ++y) {
            for (int x = x0; x < std::min(x1, p.width); ++x, ++n) sum += Grey(p, x, y);
          }
          thumb[static_cast<std::size_t>(j) * kThumbW + i] = static_cast<std::uint8_t>(n > 0 ? sum / n + 0.5f : 0);
        }
      },
      1);
  return thumb;
}

float ThumbDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 255.0f;
  long sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
  return static_cast<float>(sum) / static_cast<float>(a.size());
}

// The grey samples of a box (nearest, clamped to the picture) with their mean taken out and scaled
// to unit length; empty when the box shows one flat grey.
std::vector<float> Look(const DetectionPicture& p, const FaceBox& box) {
  std::vector<float> look(static_cast<std::size_t>(kLookSide) * kLookSide);
  double sum = 0;
  for (int j = 0; j < kLookSide; ++j) {
    const float fy = box.y + (static_cast<float>(j) + 0.5f) * box.height / kLookSide;
    const int y = std::clamp(static_cast<int>(std::floor(fy)), 0, p.height - 1);
    for (int i = 0; i < kLookSide; ++i) {
      const float fx = box.x + (static_cast<float>(i) + 0.5f) * box.width / kLookSide;
      const int x = std::clamp(static_cast<int>(std::floor(fx)), 0, p.width - 1);
      const float g = Grey(p, x, y);
      look[static_cast<std::size_t>(j) * kLookSide + i] = g;
      sum += g;
    }
  }
  const float mean = static_cast<float>(sum / static_cast<double>(look.size()));
  double norm = 0;
  for (float& v : look) {
    v -= mean;
    norm += static_cast<double>(v) * v;
  }
  if (norm < 1e-3) return {};
  const float k = static_cast<float>(1.0 / std::sqrt(norm));
  for (float& v : look) v *= k;
  return look;
}

float Likeness(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.empty() || a.size() != b.size()) return 0;
  double dot = 0;
  for (std::size_t i = 0; i < a.size(); ++i) dot += static_cast<double>(a[i]) * b[i];
  return static_cast<float>(dot);
}

// Centre and spread (root mean square distance from the centre) of all landmarks of a face, in
// pixels of the reduced picture.
struct Spread {
  FacePt centre;
  float size = 0;
};

Spread SpreadOf(const Face& face, float toPictureX, float toPictureY) {
  double sx = 0, sy = 0;
  int n = 0;
  for (int l = 0; l < Face::kLists; ++l) {
    for (const FacePt& p : face.list(l)) {
      sx += p.x * toPictureX;
      sy += p.y * toPictureY;
      ++n;
    }
  }
  if (n == 0) return {};
  const FacePt c{static_cast<float>(sx / n), static_cast<float>(sy / n)};
  double s = 0;
  for (int l = 0; l < Face::kLists; ++l) {
    for (const FacePt& p : face.list(l)) {
      const float dx = p.x * toPictureX - c.x, dy = p.y * toPictureY - c.y;
      s += static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
    }
  }
  return {c, static_cast<float>(std::sqrt(s / n))};
}

FaceBox Rounded(const FaceBox& b) {
  return {std::round(b.x), std::round(b.y), std::max(1.0f, std::round(b.width)), std::max(1.0f, std::round(b.height))};
}

float InsideShare(const FaceBox& b, int w, int h) {
  const float x0 = std::max(b.x, 0.0f), y0 = std::max(b.y, 0.0f);
  const float x1 = std::min(b.x + b.width, static_cast<float>(w)), y1 = std::min(b.y + b.height, static_cast<float>(h));
  if (x1 <= x0 || y1 <= y0 || b.width <= 0 || b.height <= 0) return 0;
  return (x1 - x0) * (y1 - y0) / (b.width * b.height);
}

}  // namespace

VideoFaces::VideoFaces(FaceCache& cache, LandmarkPlacer place, VideoFaceOptions options)
    : cache_(cache), place_(std::move(place)), options_(options) {}

VideoFaces::~VideoFaces() { settle(); }

void VideoFaces::setOptions(VideoFaceOptions options) {
  settle();
  {
    std::lock_guard lock(mutex_);
    options_ = options;
    runs_.clear();
  }
  cache_.clear();
}

VideoFaceCounts VideoFaces::counts() const {
  std::lock_guard lock(mutex_);
  return counts_;
}

VideoFaces::Run VideoFaces::seeded(const DetectionPicture& picture, int W, int H, int frameIndex,
                                   std::vector<std::uint8_t> thumb, const FoundFaces& found) const {
  Run run;
  run.W = W;
  run.H = H;
  run.last = frameIndex;
  run.detectedAt = frameIndex;
  run.thumb = std::move(thumb);
  const float tx = static_cast<float>(picture.width) / static_cast<float>(W);
  const float ty = static_cast<float>(picture.height) / static_cast<float>(H);
  for (const FoundFace& f : found) {
    Followed followed;
    followed.box = f.box;
    followed.face = f.face;
    const Spread s = SpreadOf(f.face, tx, ty);
    followed.look = Look(picture, f.box);
    if (s.size > 0 && f.box.width > 0 && f.box.height > 0) {
      followed.ax = (f.box.x - s.centre.x) / s.size;
      followed.ay = (f.box.y - s.centre.y) / s.size;
      followed.aw = f.box.width / s.size;
      followed.ah = f.box.height / s.size;
    }
    run.faces.push_back(std::move(followed));
  }
  return run;
}

std::optional<VideoFaces::Followed> VideoFaces::followFace(const Followed& f, const DetectionPicture& picture, int W,
                                                           int H) const {
  if (!(f.aw > 0 && f.ah > 0) || f.look.empty()) return std::nullopt;  // found without a box: cannot follow
  const float tx = static_cast<float>(picture.width) / static_cast<float>(W);
  const float ty = static_cast<float>(picture.height) / static_cast<float>(H);
  FaceBox box = f.box;
  std::optional<Face> placed;
  for (int k = 0; k < kPlacements; ++k) {
    placed = place_(picture, W, H, box);
    if (!placed) return std::nullopt;
    const Spread s = SpreadOf(*placed, tx, ty);
    if (!(s.size > 0)) return std::nullopt;
    const FaceBox next =
        Rounded({s.centre.x + f.ax * s.size, s.centre.y + f.ay * s.size, f.aw * s.size, f.ah * s.size});
    const bool settled = std::abs(next.x - box.x) <= 1 && std::abs(next.y - box.y) <= 1 &&
                         std::abs(next.width - box.width) <= 1 && std::abs(next.height - box.height) <= 1;
    if (settled) break;
    // Too fast a step is more likely a wrong placement than a move: let the detector look.
    const float stepX = (next.x + next.width / 2) - (f.box.x + f.box.width / 2);
    const float stepY = (next.y + next.height / 2) - (f.box.y + f.box.height / 2);
    if (std::hypot(stepX, stepY) > kMaxStep * f.box.width) return std::nullopt;
    box = next;
    if (k + 1 == kPlacements) placed = place_(picture, W, H, box);
    if (!placed) return std::nullopt;
  }
  const float growth = box.width / f.box.width;
  if (growth > kMaxGrowth || growth < 1.0f / kMaxGrowth) return std::nullopt;
  if (InsideShare(box, picture.width, picture.height) < kMinInside) return std::nullopt;
  if (Likeness(f.look, Look(picture, box)) < kMinLikeness) return std::nullopt;
  Followed next = f;
  next.box = box;
  next.face = std::move(*placed);
  return next;
}

bool VideoFaces::follow(Run& run, const DetectionPicture& picture) const {
  for (Followed& f : run.faces) {
    auto next = followFace(f, picture, run.W, run.H);
    if (!next) return false;
    f = std::move(*next);
  }
  return true;
}

void VideoFaces::store(Run run) {
  std::lock_guard lock(mutex_);
  if (run.id == 0) run.id = ++ids_;
  run.used = ++uses_;
  if (static_cast<int>(runs_.size()) >= kRuns) {
    const auto oldest =
        std::min_element(runs_.begin(), runs_.end(), [](const Run& a, const Run& b) { return a.used < b.used; });
    runs_.erase(oldest);
  }
  runs_.push_back(std::move(run));
}

bool VideoFaces::detectBeside(std::uint64_t id, const DetectionPicture& picture, int W, int H, int frameIndex,
                              const std::vector<std::uint8_t>& thumb) {
  Beside beside{id, std::make_shared<const DetectionPicture>(picture), W, H, frameIndex, thumb, {}};
  try {
    beside.found =
        std::async(std::launch::async, [this, shown = beside.picture, W, H] { return cache_.detect(*shown, W, H); });
  } catch (const std::system_error&) {
    return false;
  }
  std::lock_guard lock(mutex_);
  beside_.push_back(std::move(beside));
  return true;
}

void VideoFaces::settle() {
  std::vector<Beside> pending;
  {
    std::lock_guard lock(mutex_);
    pending.swap(beside_);
  }
  for (Beside& beside : pending) {
    FoundFaces found;
    try {
      found = beside.found.get();
    } catch (const std::exception& e) {
      ReportDetectionFailure(std::string(": ") + e.what());
      continue;
    } catch (...) {
      ReportDetectionFailure("");
      continue;
    }
    Run fresh = seeded(*beside.picture, beside.W, beside.H, beside.frameIndex, std::move(beside.thumb), found);
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(runs_.begin(), runs_.end(), [&](const Run& r) { return r.id == beside.run; });
    if (it == runs_.end() || it->last != beside.frameIndex) continue;  // gone, or followed past that frame
    fresh.id = it->id;
    fresh.used = it->used;
    *it = std::move(fresh);
  }
}

bool VideoFaces::find(const float* pixels, int W, int H, int frameIndex, FaceData& faces) {
  faces.clear();
  if (!pixels || W < 32 || H < 32) return false;
  return find(ReduceForDetection(pixels, W, H), W, H, frameIndex, faces);
}

bool VideoFaces::find(const DetectionPicture& picture, int W, int H, int frameIndex, FaceData& faces) {
  faces.clear();
  if (W < 32 || H < 32 || picture.width <= 0 || picture.height <= 0) return false;
  settle();
  std::vector<std::uint8_t> thumb = Thumbnail(picture);

  // The run this frame continues, taken out of the list while it is followed.
  std::optional<Run> run;
  int detectEvery = 1;
  bool besideOn = false;
  {
    std::lock_guard lock(mutex_);
    detectEvery = std::max(1, options_.detectEvery);
    besideOn = DetectsBeside(options_);
    auto best = runs_.end();
    float bestDifference = kCutDifference;
    for (auto it = runs_.begin(); it != runs_.end(); ++it) {
      const long gap = static_cast<long>(frameIndex) - it->last;
      if (it->W != W || it->H != H || gap < 1 || gap > kMaxGap) continue;
      const float difference = ThumbDifference(it->thumb, thumb);
      if (difference < bestDifference) {
        bestDifference = difference;
        best = it;
      }
    }
    if (best != runs_.end()) {
      run = std::move(*best);
      runs_.erase(best);
    }
  }

  // A picture seen before keeps the faces found on it, as a still does.
  if (auto known = cache_.lookup(picture, W, H)) {
    store(seeded(picture, W, H, frameIndex, std::move(thumb), *known));
    {
      std::lock_guard lock(mutex_);
      ++counts_.reused;
    }
    faces = FacesOf(*known);
    return !faces.empty();
  }

  // A regular detection of a run with faces runs beside this frame, whose faces are followed; a
  // run without faces has nothing to follow and is detected on the frame itself.
  const bool due = run && static_cast<long>(frameIndex) - run->detectedAt >= detectEvery;
  const bool beside = due && besideOn && !run->faces.empty();
  if (run && (!due || beside) && follow(*run, picture)) {
    run->last = frameIndex;
    const bool started = beside && detectBeside(run->id, picture, W, H, frameIndex, thumb);
    run->thumb = std::move(thumb);
    for (const Followed& f : run->faces) faces.push_back(f.face);
    store(std::move(*run));
    std::lock_guard lock(mutex_);
    ++counts_.followed;
    if (started) {
      ++counts_.detected;
      ++counts_.beside;
    }
    return !faces.empty();
  }

  const FoundFaces found = cache_.detect(picture, W, H);
  store(seeded(picture, W, H, frameIndex, std::move(thumb), found));
  {
    std::lock_guard lock(mutex_);
    ++counts_.detected;
  }
  faces = FacesOf(found);
  return !faces.empty();
}

namespace {

VideoFaces& SharedVideoFaces() {
  static VideoFaces faces(SharedFaceCache(), PlaceLandmarks);
  return faces;
}

// Runs one look-up of the process-wide follower; a failure is logged and finds nothing.
template <class Find>
bool Guarded(FaceData& faces, Find&& find) {
  try {
    return find(SharedVideoFaces());
  } catch (const std::exception& e) {
    ReportDetectionFailure(std::string(": ") + e.what());
  } catch (...) {
    ReportDetectionFailure("");
  }
  faces.clear();
  return false;
}

}  // namespace

bool FindFrameFaces(const float* pixels, int W, int H, int frameIndex, FaceData& faces) {
  return Guarded(faces, [&](VideoFaces& video) { return video.find(pixels, W, H, frameIndex, faces); });
}

bool FindFrameFaces(const DetectionPicture& picture, int W, int H, int frameIndex, FaceData& faces) {
  return Guarded(faces, [&](VideoFaces& video) { return video.find(picture, W, H, frameIndex, faces); });
}

void SettleFrameFaces() noexcept {
  try {
    SharedVideoFaces().settle();
  } catch (...) {
    // Out of memory while seeding a run from its faces: the run keeps the faces it followed.
  }
}

void SetVideoFaceOptions(VideoFaceOptions options) { SharedVideoFaces().setOptions(options); }

VideoFaceCounts FrameFaceCounts() { return SharedVideoFaces().counts(); }

}  // namespace kvskin
