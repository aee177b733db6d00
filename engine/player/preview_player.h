#pragma once

#include "engine/composition_builder.h"
#include "engine/composition_plan.h"
#include "engine/composition_records.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::engine {

// A composed frame ready for the screen: 8-bit premultiplied B, G, R, A rows (the native layout
// of Cairo's ARGB32 surfaces on little-endian machines), opaque over black.
struct PreviewPicture {
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes a row
  std::vector<std::uint8_t> pixels;
};

// One frame of the player's output: which item (generation) it belongs to, where it lies on the
// composition's time line, and its picture.
struct PreviewFrame {
  std::uint64_t generation = 0;
  std::int64_t index = 0;  // frame number at the composition's frame rate
  double time = 0;         // composition seconds
  std::shared_ptr<const PreviewPicture> picture;
};

// Item status and transport state as the page reads them.
enum class PreviewItemStatus : std::int32_t { none = 0, unknown = 1, ready = 2, failed = 3 };
enum class PreviewControl : std::int32_t { paused = 0, waiting = 1, playing = 2 };
// Where the sound goes: not tried yet, the desktop's sound server, or nowhere (no sound server —
// the player then runs silently on the system clock).
enum class PreviewSoundOutput : std::int32_t { pending = 0, server = 1, none = 2 };

struct PreviewPlayerState {
  double seconds = 0;  // the clock's position
  double rate = 0;
  // The time of the frame on screen, when it is one of the position's own (none before the first
  // frame after a jump, a new item or a refresh): while playing this is the picture the viewer
  // sees, which lags the clock when composing falls behind.
  std::optional<double> shownSeconds;
  PreviewItemStatus status = PreviewItemStatus::none;
  PreviewControl control = PreviewControl::paused;
  PreviewSoundOutput sound = PreviewSoundOutput::pending;
};

// Counters of playback since the player was made, for diagnostics and benchmarks.
struct PreviewPlaybackStats {
  std::uint64_t composed = 0;  // frames the compositor made
  std::uint64_t shown = 0;     // frames handed to the screen
  std::uint64_t dropped = 0;   // frames due while playing that were never shown
};

// What the player built from one plan: the composition (media layout), the video composition (may
// be none: then nothing is drawn) and the audio mix.
struct PreviewItemParts {
  std::shared_ptr<const Composition> composition;
  std::shared_ptr<const VideoComposition> video;
  std::shared_ptr<const AudioMix> mix;
};

// Builds the parts of an item from a plan. The full build makes a composition; the light one
// (same media key) only a video composition and audio mix against the current composition.
struct PreviewItemBuilder {
  std::function<std::expected<PreviewItemParts, std::string>(const CompositionPlan&)> full;
  std::function<PreviewItemParts(const CompositionPlan&, const Composition&)> light;
};

// The default builder: the player's own composition builder (its own asset cache and track ids,
// so still frames rendered elsewhere in the process never disturb the item's lanes).
[[nodiscard]] PreviewItemBuilder default_preview_item_builder();

struct PreviewPlayerOptions {
  PreviewItemBuilder builder = default_preview_item_builder();
  // Connect to the sound server; false keeps the player silent on the system clock (tests, benches).
  bool sound = true;
  int sampleRate = 48000;
  // Keep the open decoders (and the pictures they hold) when the plan or the picture size changes;
  // false makes a new frame source each time (benchmarks compare the two).
  bool keepDecoders = true;
};

// The preview's one media player: holds the loaded item, runs the playback clock, composes frames
// ahead of the clock on its own thread (through the engine's frame source: per-source decode
// threads and the compositor) and plays the item's sound on another, clocked by the sound server
// so that the picture follows the sound. Every public member may be called from any thread and
// returns without waiting for decoding or the sound server; the screen takes frames with
// `frameToShow`. Frames past the end of the item pause the player there.
class PreviewPlayer {
 public:
  explicit PreviewPlayer(PreviewPlayerOptions options = {});
  ~PreviewPlayer();
  PreviewPlayer(const PreviewPlayer&) = delete;
  PreviewPlayer& operator=(const PreviewPlayer&) = delete;

  // Loads a plan. A plan whose media key equals the loaded item's swaps only the video composition
  // and audio mix (position, rate and open decoders stay); any other builds a new item that takes
  // over the position and rate. Fails with "invalid timeline json", the build's message or
  // "timeline build failed"; the loaded item stays then.
  [[nodiscard]] std::expected<void, std::string> setTimeline(std::string_view planText);
  // Drops the item (detach): paused, no item, no media key.
  void clearItem();

  // Plays from `atSeconds` (negative: from where it is) at `rate` (1 when not above 0); seeks
  // only when the position is more than 0.02 s from `atSeconds`.
  void play(double atSeconds, double rate);
  void pause();
  // Moves to max(seconds, 0); an exact seek shows the frame at that time, an inexact one may show
  // a frame up to 0.05 s away.
  void seek(bool exact, double seconds);
  void setVolume(bool muted, double volume);
  // Makes the paused frame again (the screen woke up).
  void refresh();

  [[nodiscard]] PreviewPlayerState state() const;
  [[nodiscard]] PreviewPlaybackStats stats() const;
  [[nodiscard]] bool hasItem() const;
  [[nodiscard]] std::string mediaKey() const;

  // Size in device pixels the pictures should have (the screen's view of the video rectangle);
  // 0 × 0 keeps the render size.
  void setPictureSize(int width, int height);

  // The frame to show now: while playing the latest composed frame whose time has come (frames
  // passed over count as dropped), while paused the frame at the position. None when nothing new
  // is due since the last call; `shown` is the frame returned last.
  [[nodiscard]] std::optional<PreviewFrame> frameToShow();
  // The frame last returned by `frameToShow` (none before the first or after the item went).
  [[nodiscard]] std::optional<PreviewFrame> shownFrame() const;

  // Called on the producer thread whenever a new frame is ready for `frameToShow`.
  void onFrameReady(std::function<void()> callback);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvel::engine
