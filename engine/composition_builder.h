#pragma once

#include "engine/composition_plan.h"
#include "engine/composition_records.h"
#include "platform/media/media_reader.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace korvel::engine {

// Composition times are kept in ticks of 1/60000 s, so that segment edges add up exactly.
inline constexpr std::int64_t kTicksPerSecond = 60000;
[[nodiscard]] std::int64_t ticks_from_seconds(double seconds) noexcept;
[[nodiscard]] constexpr double seconds_from_ticks(std::int64_t ticks) noexcept {
  return static_cast<double>(ticks) / kTicksPerSecond;
}

// One piece of a composition track: a source range played over a composition range, or empty time.
struct CompositionSegment {
  std::int64_t start = 0;           // composition ticks
  std::int64_t duration = 0;        // composition ticks
  std::optional<std::string> path;  // none: empty time
  double sourceStart = 0;           // seconds into the source's stream
  double sourceDuration = 0;        // seconds of source played over `duration`
};

struct CompositionTrack {
  std::int32_t trackID = 0;
  std::vector<CompositionSegment> segments;  // consecutive from 0
  [[nodiscard]] std::int64_t end() const noexcept;
};

// Where a track's picture comes from at one composition time.
struct TrackSource {
  const std::string* path = nullptr;
  double sourceTime = 0;  // seconds from the source stream's start
};

// Video and audio tracks built from a plan. Plain value; read-only once built.
struct Composition {
  std::vector<CompositionTrack> videoTracks;
  std::vector<CompositionTrack> audioTracks;

  [[nodiscard]] std::int64_t durationTicks() const noexcept;  // the longest track
  [[nodiscard]] double duration() const noexcept { return seconds_from_ticks(durationTicks()); }
  // The latest end of a non-empty segment of any video track, seconds.
  [[nodiscard]] double lastVideoEnd() const noexcept;
  [[nodiscard]] const CompositionTrack* videoTrack(std::int32_t trackID) const noexcept;
  // The source shown on a video track at `seconds`; none when the track holds empty time there.
  [[nodiscard]] std::optional<TrackSource> sourceAt(std::int32_t trackID, double seconds) const noexcept;
  void removeAudioTracks() noexcept { audioTracks.clear(); }
};

// A change of one audio lane's gain: a step at `time` (duration 0) or a linear ramp.
struct VolumeChange {
  double time = 0;
  double duration = 0;
  float startGain = 1;
  float endGain = 1;
};

struct AudioMixLane {
  std::int32_t trackID = 0;
  std::vector<VolumeChange> changes;  // in the order they were set
  // The gain at `seconds`: 1 before the first change; a step holds until the next one; a ramp
  // ends on its end gain.
  [[nodiscard]] float gainAt(double seconds) const noexcept;
};

struct AudioMix {
  std::vector<AudioMixLane> lanes;
};

// A media file as the builder knows it: its streams and what the layers need of them.
struct MediaAsset {
  platform::MediaInfo info;
  std::uint32_t orientation = 1;  // of the first video stream
  bool hasAlpha = false;
};

// Builds compositions, video compositions and audio mixes from plans, keeping what a sequence of
// builds shares: opened media (refreshed when the file on disk changes, at most `max_assets` kept,
// least recently used dropped first), the track ids of the last composition build and whether it
// used a source with alpha. The three builds are used in that order for one plan; the last two
// read the state of the last successful composition build. Not thread-safe: one caller at a time
// (the shared builder is guarded by `lock()`).
class CompositionBuilder {
 public:
  explicit CompositionBuilder(std::size_t max_assets = 256);

  // Fails with "video <file>: <message>" or "audio <file>: <message>" when media cannot be inserted.
  [[nodiscard]] std::expected<Composition, std::string> buildComposition(const CompositionPlan& plan);
  // None when there is nothing to show (no composition length, no instruction kept).
  [[nodiscard]] std::optional<VideoComposition> buildVideoComposition(const CompositionPlan& plan,
                                                                      const Composition* composition);
  [[nodiscard]] std::optional<AudioMix> buildAudioMix(const CompositionPlan& plan) const;

  // The layer record of a reference, or none when it does not resolve against the plan and the
  // last composition build.
  [[nodiscard]] std::optional<KVLayerSpec> layerSpecFor(const CompositionPlan& plan, const PlanSegmentRef& ref,
                                                        double fps) const;

  // The media of a path (probed on first use or when the file changed); none when it cannot be read.
  [[nodiscard]] const MediaAsset* assetForPath(const std::string& path);

  // Output colour state of the last video-composition build (set even when none resulted).
  [[nodiscard]] const OutputColorState& lastColorState() const noexcept { return colorState_; }
  [[nodiscard]] bool lastBuildHasAlpha() const noexcept { return planHasAlpha_; }

  // The builder the preview and offline render share, and the lock its callers hold around a build.
  [[nodiscard]] static CompositionBuilder& shared();
  [[nodiscard]] static std::mutex& lock();

 private:
  struct CachedAsset {
    MediaAsset asset;
    std::filesystem::file_time_type modified;
    std::uintmax_t size = 0;
    std::list<std::string>::iterator recency;
  };

  std::optional<KVLayerSpec> layerSpec(const CompositionPlan& plan, const PlanSegmentRef& ref, double fps,
                                       bool followMatte) const;

  std::size_t maxAssets_;
  std::unordered_map<std::string, CachedAsset> assets_;
  std::list<std::string> recency_;  // most recent first
  std::unordered_map<std::string, std::uint32_t> orientations_;
  std::vector<std::int32_t> laneTrackIDs_;
  std::map<std::int64_t, std::int32_t> audioLaneTrackIDs_;
  bool planHasAlpha_ = false;
  OutputColorState colorState_;
};

// The compositor class for an output kind, alpha sources and deep buffers.
[[nodiscard]] CompositorClass compositor_class_for(ColorKind output, bool alpha, bool deep) noexcept;

}  // namespace korvel::engine
