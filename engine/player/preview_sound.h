#pragma once

#include "engine/composition_builder.h"
#include "platform/audio/audio_reader.h"

#include <map>
#include <memory>
#include <span>
#include <string>

namespace korvel::engine {

// The sound of a composition as the preview plays it: every audio track's segments decoded from
// their files, stretched to their composition length, scaled by the lane's gain curve of the
// audio mix and summed into interleaved stereo float. Keeps one open reader per segment and reads
// on from where the last block ended; a jump further than a second seeks. A file that cannot be
// read is silent. One thread at a time.
class PreviewSoundMix {
 public:
  PreviewSoundMix(std::shared_ptr<const Composition> composition, int sample_rate);
  ~PreviewSoundMix();
  PreviewSoundMix(const PreviewSoundMix&) = delete;
  PreviewSoundMix& operator=(const PreviewSoundMix&) = delete;

  [[nodiscard]] const Composition& composition() const noexcept { return *composition_; }
  [[nodiscard]] bool silent() const noexcept;  // no audio track

  // Fills `out` (stereo pairs) with the mix from composition time `start` on, each pair `step`
  // composition seconds after the one before (1 / rate at normal speed). Time outside every
  // segment is silence. `mix` may be null (unit gain).
  void render(double start, double step, const AudioMix* mix, std::span<float> out);

 private:
  struct Voice;
  Voice* voiceFor(std::size_t track, std::size_t segment);

  std::shared_ptr<const Composition> composition_;
  int rate_;
  std::map<std::pair<std::size_t, std::size_t>, std::unique_ptr<Voice>> voices_;
};

}  // namespace korvel::engine
