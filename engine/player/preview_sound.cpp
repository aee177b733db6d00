#include "engine/player/preview_sound.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace korvel::engine {

// One segment's file, decoded into a window of samples around the place being played.
struct PreviewSoundMix::Voice {
  std::optional<platform::AudioReader> reader;  // none: the file cannot be read
  std::vector<float> samples;                   // interleaved stereo
  double first = 0;                             // source time of samples[0]
  bool ended = false;
  int rate = 48000;

  [[nodiscard]] double end() const noexcept { return first + static_cast<double>(samples.size() / 2) / rate; }

  // Makes sure the window holds `seconds` (and one sample after it for interpolation).
  bool reach(double seconds) {
    if (!reader) return false;
    const double sample = 1.0 / rate;
    if (samples.empty() || seconds < first - sample || seconds > end() + 1.0) {
      samples.clear();
      ended = false;
      if (!reader->seek(std::max(seconds - 0.05, 0.0))) {
        reader.reset();
        return false;
      }
      first = -1;
    }
    while (!ended && (first < 0 || end() <= seconds + sample)) {
      auto block = reader->next_block();
      if (!block) {
        reader.reset();
        return false;
      }
      if (!*block) {
        ended = true;
        break;
      }
      if (first < 0) {
        first = (*block)->time;
        // A block that starts after the place asked for (a seek that landed late) is used from its
        // start; the missing part is silent.
      }
      samples.insert(samples.end(), (*block)->samples.begin(), (*block)->samples.end());
    }
    // Keep half a second behind the place being played; drop the rest.
    const double keep_from = seconds - 0.5;
    if (keep_from > first + 1.0) {
      const auto drop = static_cast<std::size_t>((keep_from - first) * rate) * 2;
      if (drop < samples.size()) {
        samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(drop));
        first += static_cast<double>(drop / 2) / rate;
      }
    }
    return first >= 0;
  }

  // The interpolated stereo sample at a source time; silence outside the window.
  void sample_at(double seconds, float& left, float& right) const {
    const double position = (seconds - first) * rate;
    if (position < 0) {
      left = right = 0;
      return;
    }
    const auto index = static_cast<std::size_t>(position);
    const std::size_t count = samples.size() / 2;
    if (index >= count) {
      left = right = 0;
      return;
    }
    const auto fraction = static_cast<float>(position - static_cast<double>(index));
    const std::size_t next = std::min(index + 1, count - 1);
    left = samples[index * 2] + (samples[next * 2] - samples[index * 2]) * fraction;
    right = samples[index * 2 + 1] + (samples[next * 2 + 1] - samples[index * 2 + 1]) * fraction;
  }
};

PreviewSoundMix::PreviewSoundMix(std::shared_ptr<const Composition> composition, int sample_rate)
    : composition_(std::move(composition)), rate_(std::clamp(sample_rate, 8000, 192000)) {}

PreviewSoundMix::~PreviewSoundMix() = default;

bool PreviewSoundMix::silent() const noexcept { return composition_->audioTracks.empty(); }

PreviewSoundMix::Voice* PreviewSoundMix::voiceFor(std::size_t track, std::size_t segment) {
  auto key = std::pair{track, segment};
  auto it = voices_.find(key);
  if (it != voices_.end()) return it->second.get();
  auto voice = std::make_unique<Voice>();
  voice->rate = rate_;
  const CompositionSegment& s = composition_->audioTracks[track].segments[segment];
  if (auto reader = platform::AudioReader::open(*s.path, rate_)) voice->reader.emplace(std::move(*reader));
  return voices_.emplace(key, std::move(voice)).first->second.get();
}

void PreviewSoundMix::render(double start, double step, const AudioMix* mix, std::span<float> out) {
  std::fill(out.begin(), out.end(), 0.0f);
  const std::size_t frames = out.size() / 2;
  if (frames == 0) return;
  const double end = start + step * static_cast<double>(frames);
  const double lo = std::min(start, end);
  const double hi = std::max(start, end);
  for (std::size_t t = 0; t < composition_->audioTracks.size(); ++t) {
    const CompositionTrack& track = composition_->audioTracks[t];
    const AudioMixLane* lane = nullptr;
    if (mix != nullptr) {
      for (const AudioMixLane& candidate : mix->lanes) {
        if (candidate.trackID == track.trackID) lane = &candidate;
      }
    }
    for (std::size_t k = 0; k < track.segments.size(); ++k) {
      const CompositionSegment& segment = track.segments[k];
      if (!segment.path || segment.duration <= 0) continue;
      const double seg_start = seconds_from_ticks(segment.start);
      const double seg_end = seconds_from_ticks(segment.start + segment.duration);
      if (seg_end <= lo || seg_start >= hi) continue;
      Voice* voice = voiceFor(t, k);
      const double stretch = segment.sourceDuration / seconds_from_ticks(segment.duration);
      // The source range this block needs, to fill the voice's window once.
      const double from = std::clamp(lo, seg_start, seg_end);
      const double to = std::clamp(hi, seg_start, seg_end);
      const double source_from = segment.sourceStart + (from - seg_start) * stretch;
      const double source_to = segment.sourceStart + (to - seg_start) * stretch;
      if (!voice->reach(step >= 0 ? source_from : source_to)) continue;
      voice->reach(step >= 0 ? source_to : source_from);
      constexpr std::size_t kGainChunk = 64;
      float gain = -1;  // worked out at the first sample of the segment in the block
      for (std::size_t i = 0; i < frames; ++i) {
        const double time = start + step * static_cast<double>(i);
        if (time < seg_start || time >= seg_end) continue;
        if (i % kGainChunk == 0 || gain < 0) gain = lane != nullptr ? lane->gainAt(time) : 1.0f;
        float left = 0;
        float right = 0;
        voice->sample_at(segment.sourceStart + (time - seg_start) * stretch, left, right);
        out[i * 2] += left * gain;
        out[i * 2 + 1] += right * gain;
      }
    }
  }
}

}  // namespace korvel::engine
