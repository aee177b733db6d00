/*
 * Turns an edit plan into what playback needs: tracks of timed source segments, a list of video
 * instructions with their layers, and an audio mix. buildComposition has to run first for a plan,
 * because it assigns the track numbers and records the orientations and alpha flag that
 * buildVideoComposition, layerSpecFor and buildAudioMix look up afterwards. Media details come
 * from a bounded cache of probed files that is shared by successive builds. Times are kept as
 * integer ticks while segments are laid end to end, and are turned back into seconds for the
 * results.
 */
#include "engine/composition_builder.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace korvel::engine {

// NaN and infinities become 0. The clamp bounds the value before llround, whose result is
// unspecified when it doesn't fit.
std::int64_t ticks_from_seconds(double seconds) noexcept {
  if (!std::isfinite(seconds)) return 0;
  return static_cast<std::int64_t>(std::llround(std::clamp(seconds, -1.0e12, 1.0e12) * kTicksPerSecond));
}

// Reading the last segment is enough because segments are appended in time order without overlap.
std::int64_t CompositionTrack::end() const noexcept {
  return segments.empty() ? 0 : segments.back().start + segments.back().duration;
}

// Audio counts too, so sound that outlasts the picture lengthens the composition.
std::int64_t Composition::durationTicks() const noexcept {
  std::int64_t longest = 0;
  for (const auto* tracks : {&videoTracks, &audioTracks}) {
    for (const CompositionTrack& track : *tracks) longest = std::max(longest, track.end());
  }
  return longest;
}

// Empty time has no path and is passed over, so filler at the end of a track doesn't count.
double Composition::lastVideoEnd() const noexcept {
  std::int64_t latest = 0;
  for (const CompositionTrack& track : videoTracks) {
    for (const CompositionSegment& segment : track.segments) {
      if (segment.path && segment.duration > 0) latest = std::max(latest, segment.start + segment.duration);
    }
  }
  return seconds_from_ticks(latest);
}

const CompositionTrack* Composition::videoTrack(std::int32_t trackID) const noexcept {
  for (const CompositionTrack& track : videoTracks) {
    if (track.trackID == trackID) return &track;
  }
  return nullptr;
}

// Finds the file and source time a track shows at `seconds`. Gaps, times outside the track and
// unknown tracks give nothing. The result points at the path inside this composition, so it must
// not outlive it.
std::optional<TrackSource> Composition::sourceAt(std::int32_t trackID, double seconds) const noexcept {
  const CompositionTrack* track = videoTrack(trackID);
  if (track == nullptr || track->segments.empty()) return std::nullopt;
  const std::int64_t t = ticks_from_seconds(seconds);
  // Finds the first segment starting after t, so the one before it is the only one that can hold
  // t. A time exactly on a cut belongs to the later segment.
  auto it = std::upper_bound(track->segments.begin(), track->segments.end(), t,
                             [](std::int64_t value, const CompositionSegment& s) { return value < s.start; });
  if (it == track->segments.begin()) return std::nullopt;
  const CompositionSegment& segment = *std::prev(it);
  if (t >= segment.start + segment.duration || !segment.path || segment.duration <= 0) return std::nullopt;
  const double into = seconds - seconds_from_ticks(segment.start);
  // Source seconds per timeline second. If 4 s of source fill 2 s of timeline the rate is 2, and
  // 0.5 s into the segment reads sourceStart + 1.0.
  const double rate = segment.sourceDuration / seconds_from_ticks(segment.duration);
  // Rounding to ticks can place t on the segment start while `seconds` is still just before it;
  // the max keeps the source time from falling before sourceStart.
  return TrackSource{&*segment.path, segment.sourceStart + std::max(0.0, into) * rate};
}

// The newest change that has begun decides the gain; before the first one it is 1. A change at 2 s
// lasting 4 s from 1.0 to 0.5 gives u = 0.25 at 3 s, so 0.875. After its duration the end gain
// holds until another change begins.
float AudioMixLane::gainAt(double seconds) const noexcept {
  // Changes apply in time order; a later change at the same time wins.
  const VolumeChange* last = nullptr;
  for (const VolumeChange& change : changes) {
    if (change.time <= seconds && (last == nullptr || change.time >= last->time)) last = &change;
  }
  if (last == nullptr) return 1.0f;
  if (last->duration <= 0 || seconds >= last->time + last->duration) return last->endGain;
  const double u = (seconds - last->time) / last->duration;
  return static_cast<float>(last->startGain + (last->endGain - last->startGain) * u);
}

CompositorClass compositor_class_for(ColorKind output, bool alpha, bool deep) noexcept {
  // For HDR output `deep` makes no difference; just alpha chooses between the two classes.
  if (output != ColorKind::sdr) {
    return alpha ? CompositorClass::KVPreviewCompositorAlphaHDR : CompositorClass::KVPreviewCompositorHDR;
  }
  if (alpha) return deep ? CompositorClass::KVPreviewCompositorAlphaDeep : CompositorClass::KVPreviewCompositorAlpha;
  return deep ? CompositorClass::KVPreviewCompositorDeep : CompositorClass::KVPreviewCompositor;
}

namespace {

constexpr std::int64_t kInsertTolerance = 30;  // 0.0005 s in ticks

// Source length in seconds of the stream the track plays.
double source_end(const platform::MediaInfo& info, bool video) {
  if (video) return info.video ? info.video->duration : 0.0;
  // An audio stream without a duration of its own falls back to the length of the whole file.
  return info.audio ? (info.audio->duration > 0 ? info.audio->duration : info.duration) : 0.0;
}

// Appends one plan segment to a track: gaps before it become empty time, overlaps are pushed back
// to the track's end, the source range is cut at the end of the source and stretched by speed.
void insert_segment(CompositionTrack& track, const std::string& path, double source_length, double source_start,
                    double duration, double timeline_start, double speed) {
  if (duration <= 0.0005) return;
  if (source_start >= source_length) return;
  // With 6 s of source, a start at 3 s and a wanted duration of 5 s, 3 s are taken.
  const double take = std::min(duration, source_length - source_start);
  std::int64_t at = track.end();
  const std::int64_t wanted = ticks_from_seconds(timeline_start);
  // Differences up to the tolerance are treated as touching, so rounding in the plan doesn't leave
  // tiny gaps between clips.
  if (wanted - at > kInsertTolerance) {
    track.segments.push_back({at, wanted - at, std::nullopt, 0, 0});
    at = wanted;
  }
  const bool scaled = std::abs(speed - 1.0) > 0.001 && speed > 0;
  // Speed shortens or lengthens the timeline part while `take` stays in source seconds: 4 s at
  // speed 2 fill 2 s. sourceAt gets the playback rate back from these two numbers.
  const std::int64_t length = ticks_from_seconds(scaled ? take / speed : take);
  if (length <= 0) return;
  track.segments.push_back({at, length, path, source_start, take});
}

// Adds a track once and keeps the order of first use.
void require(std::vector<std::int32_t>& required, std::int32_t trackID) {
  if (std::find(required.begin(), required.end(), trackID) == required.end()) required.push_back(trackID);
}

// One level is enough, because a spec used as a matte carries no matte of its own.
void require_layer(std::vector<std::int32_t>& required, const KVLayerSpec& layer) {
  require(required, layer.trackID);
  if (layer.matte) require(required, layer.matte->trackID);
}

platform::ColorTags output_tags(ColorKind kind) {
  using namespace platform::h273;
  switch (kind) {
    case ColorKind::hlg:
      return {primaries_bt2020, transfer_hlg, matrix_bt2020, platform::ColorRange::limited};
    case ColorKind::pq:
      return {primaries_bt2020, transfer_pq, matrix_bt2020, platform::ColorRange::limited};
    case ColorKind::sdr:
      break;
  }
  return {primaries_bt709, transfer_bt709, matrix_bt709, platform::ColorRange::limited};
}

}  // namespace

// Room for at least one entry is needed: assetForPath returns a pointer to the entry it has just
// added, and a limit of 0 would evict that one.
CompositionBuilder::CompositionBuilder(std::size_t max_assets) : maxAssets_(std::max<std::size_t>(max_assets, 1)) {}

CompositionBuilder& CompositionBuilder::shared() {
  static CompositionBuilder builder;
  return builder;
}

// The methods here change the maps and colour state without taking this mutex themselves, so
// callers sharing a builder between threads must hold it around the whole sequence of calls.
std::mutex& CompositionBuilder::lock() {
  static std::mutex mutex;
  return mutex;
}

// Returns cached media details while the file's time and size are unchanged, and otherwise probes
// it. The pointer refers to the cache, and a later call may evict or replace the entry, so use it
// before asking for another path. A failed probe isn't remembered, so the next call tries again.
const MediaAsset* CompositionBuilder::assetForPath(const std::string& path) {
  std::error_code error;
  const auto modified = std::filesystem::last_write_time(path, error);
  if (error) return nullptr;
  const auto size = std::filesystem::file_size(path, error);
  if (error) return nullptr;
  if (auto it = assets_.find(path); it != assets_.end()) {
    if (it->second.modified == modified && it->second.size == size) {
      // splice moves the list node to the front without invalidating the iterator stored in the
      // entry.
      recency_.splice(recency_.begin(), recency_, it->second.recency);
      return &it->second.asset;
    }
    // The file changed on disk: read it again.
    recency_.erase(it->second.recency);
    assets_.erase(it);
  }
  auto info = platform::probe_media(path);
  if (!info) return nullptr;
  CachedAsset entry;
  entry.asset.info = std::move(*info);
  if (entry.asset.info.video) {
    entry.asset.orientation =
        static_cast<std::uint32_t>(platform::orientation_code_for_rotation(entry.asset.info.video->rotation));
    entry.asset.hasAlpha = entry.asset.info.video->has_alpha;
  }
  entry.modified = modified;
  entry.size = size;
  recency_.push_front(path);
  entry.recency = recency_.begin();
  auto [it, inserted] = assets_.emplace(path, std::move(entry));
  // The least recently used path is at the back and the new one at the front, so the new entry
  // survives.
  while (assets_.size() > maxAssets_) {
    assets_.erase(recency_.back());
    recency_.pop_back();
  }
  return &it->second.asset;
}

// Gives each lane a video track and each audio lane with usable sound an audio track, numbered
// from 1 in one shared sequence. Segments whose file is missing or lacks the needed stream are
// left out; the next segment's start then opens a gap in their place.
std::expected<Composition, std::string> CompositionBuilder::buildComposition(const CompositionPlan& plan) {
  Composition composition;
  std::vector<std::int32_t> laneTrackIDs;
  std::map<std::int64_t, std::int32_t> audioLaneTrackIDs;
  bool hasAlpha = false;
  std::int32_t nextTrackID = 1;

  for (const PlanLane& lane : plan.lanes) {
    CompositionTrack track;
    track.trackID = nextTrackID++;
    // Recorded even when the lane ends up without segments, so that a lane index always finds its
    // own track number.
    laneTrackIDs.push_back(track.trackID);
    for (const PlanSegment& segment : lane.segments) {
      if (!segment.path) continue;
      const MediaAsset* asset = assetForPath(*segment.path);
      if (asset == nullptr || !asset->info.video) continue;
      orientations_[*segment.path] = asset->orientation;
      insert_segment(track, *segment.path, source_end(asset->info, true), segment.source_start, segment.duration,
                     segment.timeline_start, segment.speed);
      if (asset->hasAlpha) hasAlpha = true;
    }
    const std::int64_t wanted = ticks_from_seconds(plan.duration);
    // Pads the track with empty time up to the plan's duration; a shortfall of a millisecond or
    // less is left as it is.
    if (plan.duration - seconds_from_ticks(track.end()) > 0.001) {
      track.segments.push_back({track.end(), wanted - track.end(), std::nullopt, 0, 0});
    }
    composition.videoTracks.push_back(std::move(track));
  }

  for (const PlanAudioSegment& entry : plan.audio) {
    if (!entry.path) continue;
    const MediaAsset* asset = assetForPath(*entry.path);
    if (asset == nullptr || !asset->info.audio) continue;
    CompositionTrack* track = nullptr;
    if (auto it = audioLaneTrackIDs.find(entry.lane); it != audioLaneTrackIDs.end()) {
      // The track is looked up by number each time, because push_back on audioTracks can move the
      // tracks and leave an older pointer dangling.
      for (CompositionTrack& t : composition.audioTracks) {
        if (t.trackID == it->second) track = &t;
      }
    }
    if (track == nullptr) {
      composition.audioTracks.push_back({nextTrackID++, {}});
      track = &composition.audioTracks.back();
      audioLaneTrackIDs[entry.lane] = track->trackID;
    }
    insert_segment(*track, *entry.path, source_end(asset->info, false), entry.source_start, entry.duration,
                   entry.timeline_start, entry.speed);
  }

  // These replace the values of the previous plan together, and the other build methods read them
  // from here on.
  laneTrackIDs_ = std::move(laneTrackIDs);
  audioLaneTrackIDs_ = std::move(audioLaneTrackIDs);
  planHasAlpha_ = hasAlpha;
  return composition;
}

std::optional<KVLayerSpec> CompositionBuilder::layerSpecFor(const CompositionPlan& plan, const PlanSegmentRef& ref,
                                                            double fps) const {
  return layerSpec(plan, ref, fps, true);
}

// Describes one plan segment as a drawable layer. With `followMatte` the matte segment is
// described by a second call that has the flag off, so segments that name each other as mattes
// can't recurse forever.
std::optional<KVLayerSpec> CompositionBuilder::layerSpec(const CompositionPlan& plan, const PlanSegmentRef& ref,
                                                         double fps, bool followMatte) const {
  // The lane is checked against the plan and against the last built composition, because the two
  // may differ in lane count.
  if (ref.lane >= plan.lanes.size() || ref.lane >= laneTrackIDs_.size()) return std::nullopt;
  const PlanSegment* segment = plan.segment(ref);
  if (segment == nullptr) return std::nullopt;
  KVLayerSpec layer;
  layer.trackID = laneTrackIDs_[ref.lane];
  if (segment->path) {
    // Codes below 2 leave the layer's default orientation in place.
    if (auto it = orientations_.find(*segment->path); it != orientations_.end() && it->second >= 2) {
      layer.orientation = it->second;
    }
  }
  layer.startFrame = segment->transform_start_frame;
  layer.fps = fps;
  layer.transforms = segment->transforms;
  layer.colorKind = segment->color_source;
  layer.straightAlpha = segment->straight_alpha;
  layer.blend = segment->blend;
  if (segment->curves.size() > 5) layer.curves = segment->curves;
  layer.dips = segment->dips;
  layer.effects = segment->effects;
  layer.effectStart = segment->effects.empty() ? 0.0 : segment->effect_start;
  if (segment->matte && followMatte) {
    const PlanMatte& m = *segment->matte;
    layer.matteLuma = m.luma;
    layer.matteInvert = m.inverted;
    // A segment that names itself as its matte is handled like a missing one.
    const bool self = m.lane >= 0 && m.segment >= 0 && static_cast<std::uint64_t>(m.lane) == ref.lane &&
                      static_cast<std::uint64_t>(m.segment) == ref.segment;
    if (m.lane < 0 || m.segment < 0 || self) {
      layer.matteMissing = true;
    } else {
      auto matte =
          layerSpec(plan, {static_cast<std::uint64_t>(m.lane), static_cast<std::uint64_t>(m.segment)}, fps, false);
      if (!matte) {
        layer.matteMissing = true;
      } else {
        layer.matte = std::make_shared<const KVLayerSpec>(std::move(*matte));
      }
    }
  }
  return layer;
}

// Lays the instructions end to end over the composition and resolves the layers of each. Nothing
// comes back without a composition, a positive length or an instruction of its own length. The
// colour state is updated before these checks, so it changes even then.
std::optional<VideoComposition> CompositionBuilder::buildVideoComposition(const CompositionPlan& plan,
                                                                          const Composition* composition) {
  colorState_.viewTarget = plan.view_target;
  colorState_.showOverRange = plan.show_over_range;
  colorState_.hdrMode = plan.hdr_output;
  // The viewer emulation belongs to SDR output, so HDR output switches it off.
  if (colorState_.hdrMode != ColorKind::sdr) colorState_.viewTarget = ViewTarget::none;

  const double fps = std::max(plan.fps, 1.0);
  if (composition == nullptr) return std::nullopt;
  const std::int64_t durationTicks = composition->durationTicks();
  if (durationTicks <= 0 || plan.instructions.empty()) return std::nullopt;
  const double duration = seconds_from_ticks(durationTicks);

  VideoComposition video;
  std::int64_t cursor = 0;
  for (size_t i = 0; i < plan.instructions.size(); ++i) {
    const PlanInstruction& source = plan.instructions[i];
    const bool last = i + 1 == plan.instructions.size();
    // Each instruction starts where the previous one ended, so there are no gaps, and the last one
    // reaches the end. With 10 s of composition and ends at 4, 4 and 12 s, the result is 0–4 and
    // 4–10; the second has no length and is dropped.
    std::int64_t end = last ? durationTicks : std::min(ticks_from_seconds(source.end), durationTicks);
    if (end <= cursor) continue;
    KVInstruction instruction;
    instruction.start = seconds_from_ticks(cursor);
    instruction.end = seconds_from_ticks(end);
    instruction.transparentBackground = plan.transparent;
    instruction.straightOutput = plan.straight_output;
    auto& required = instruction.requiredSourceTrackIDs;
    for (const PlanLayerRef& ref : source.layers) {
      if (const auto* matted = std::get_if<PlanMattedRef>(&ref)) {
        auto picture = layerSpecFor(plan, matted->picture, fps);
        auto matte = layerSpecFor(plan, matted->matte, fps);
        if (!picture || !matte) continue;
        // The matte's own matte is dropped, so the picture gets exactly one level. The matted
        // reference also replaces whatever matte settings the picture's segment had.
        matte->matte.reset();
        matte->matteMissing = false;
        picture->matte = std::make_shared<const KVLayerSpec>(std::move(*matte));
        picture->matteLuma = true;
        picture->matteInvert = matted->inverted;
        picture->matteMissing = false;
        picture->dips.clear();
        require(required, picture->trackID);
        require(required, picture->matte->trackID);
        instruction.layers.emplace_back(std::move(*picture));
      } else if (const auto* transitionRef = std::get_if<PlanTransitionRef>(&ref)) {
        if (!plan.transitions || transitionRef->index >= plan.transitions->size()) continue;
        const PlanTransition& transition = (*plan.transitions)[transitionRef->index];
        KVTransitionSpec spec;
        if (transition.from) spec.from = layerSpecFor(plan, *transition.from, fps);
        if (transition.to) spec.to = layerSpecFor(plan, *transition.to, fps);
        // A transition may have just one side, for example at the start of a clip; it is dropped
        // when neither side can be resolved.
        if (!spec.from && !spec.to) continue;
        spec.pluginId = transition.plugin;
        spec.params = transition.params;
        spec.startFrame = transition.start_frame;
        spec.frames = std::max(transition.frames, 1.0);
        spec.easing = transition.easing;
        spec.fps = fps;
        if (spec.from) require_layer(required, *spec.from);
        if (spec.to) require_layer(required, *spec.to);
        instruction.layers.emplace_back(std::move(spec));
      } else if (const auto* segmentRef = std::get_if<PlanSegmentRef>(&ref)) {
        auto layer = layerSpecFor(plan, *segmentRef, fps);
        if (!layer) continue;
        require_layer(required, *layer);
        instruction.layers.emplace_back(std::move(*layer));
      }
    }
    for (const PlanSegmentRef& ref : source.prefetch) {
      // Prefetched segments add their track to the required list without becoming a layer, so
      // nothing is drawn for them here.
      if (auto layer = layerSpecFor(plan, ref, fps)) require(required, layer->trackID);
    }
    video.instructions.push_back(std::move(instruction));
    cursor = end;
  }
  if (video.instructions.empty()) return std::nullopt;
  video.instructions.back().end = duration;

  video.compositor = compositor_class_for(plan.hdr_output, planHasAlpha_, plan.wants_deep());
  video.fps = fps;
  video.renderWidth = std::max(plan.render_width, 16.0);
  video.renderHeight = std::max(plan.render_height, 16.0);
  video.colorTags = output_tags(plan.hdr_output);
  video.colorState = colorState_;
  return video;
}

// Collects the volume changes of all segments on an audio lane into one list for its track. Lanes
// that got no track in buildComposition are skipped, and without any lane there is no mix.
std::optional<AudioMix> CompositionBuilder::buildAudioMix(const CompositionPlan& plan) const {
  AudioMix mix;
  for (const PlanAudioSegment& entry : plan.audio) {
    auto track = audioLaneTrackIDs_.find(entry.lane);
    if (track == audioLaneTrackIDs_.end()) continue;
    auto lane = std::find_if(mix.lanes.begin(), mix.lanes.end(),
                             [&](const AudioMixLane& l) { return l.trackID == track->second; });
    if (lane == mix.lanes.end()) {
      mix.lanes.push_back({track->second, {}});
      lane = std::prev(mix.lanes.end());
    }
    if (entry.has_volume_points) {
      const auto& points = entry.volume_points;
      if (points.size() == 1) {
        lane->changes.push_back(
            {points[0].seconds, 0, static_cast<float>(points[0].gain), static_cast<float>(points[0].gain)});
        continue;
      }
      // Each pair of neighbouring points becomes a ramp, or a fixed gain when the two differ by
      // less than 0.0005. Points at 0 s, 1 s and 3 s with gains 0, 1 and 1 give a ramp over the
      // first second and a fixed 1 from then on. With an empty list nothing is added.
      for (size_t j = 0; j + 1 < points.size(); ++j) {
        const PlanVolumePoint& a = points[j];
        const PlanVolumePoint& b = points[j + 1];
        // Points at the same time or out of order make no ramp, so no ramp has a zero or negative
        // duration.
        if (!(b.seconds > a.seconds)) continue;
        const auto gain = static_cast<float>(a.gain);
        if (std::abs(b.gain - a.gain) < 0.0005) {
          lane->changes.push_back({a.seconds, 0, gain, gain});
        } else {
          lane->changes.push_back({a.seconds, b.seconds - a.seconds, gain, static_cast<float>(b.gain)});
        }
      }
    } else {
      const auto gain = static_cast<float>(entry.volume);
      lane->changes.push_back({entry.timeline_start, 0, gain, gain});
    }
  }
  if (mix.lanes.empty()) return std::nullopt;
  return mix;
}

}  // namespace korvel::engine
