#include "engine/player/preview_player.h"

#include "engine/engine_context.h"
#include "engine/offline_render.h"
#include "engine/player/playback_clock.h"
#include "engine/player/preview_sound.h"
#include "platform/audio/audio_output.h"
#include "platform/image/row_pool.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace korvel::engine {

namespace {

using Clock = PlaybackClock::Clock;

// Frames composed ahead of the clock while playing: as many as fit in this many bytes of pictures,
// within the bounds below. A deep ring lets frames that take longer than a frame's time to make
// (the seconds of a plug-in transition, a clip's first frames) draw on the lead the cheap frames
// before them built up.
constexpr std::size_t kAheadBytes = std::size_t{96} << 20;
constexpr std::size_t kFewestAhead = 3;
constexpr std::size_t kMostAhead = 16;
// Play asked for on a held position composes this many frames from there before the clock starts,
// or starts it after this long, whichever comes first: playback begins with frames in hand.
constexpr std::size_t kPrerollFrames = 6;
constexpr auto kPrerollLimit = std::chrono::milliseconds(300);

std::size_t frames_ahead(int width, int height) noexcept {
  const std::size_t bytes =
      static_cast<std::size_t>(std::max(width, 1)) * static_cast<std::size_t>(std::max(height, 1)) * 4;
  return std::clamp(kAheadBytes / bytes, kFewestAhead, kMostAhead);
}
// Stereo pairs the sound thread mixes and hands to the server at a time (about 21 ms at 48 kHz).
constexpr std::size_t kSoundBlock = 1024;
// How long a player without a sound server waits before asking for one again.
constexpr auto kSoundRetry = std::chrono::seconds(10);

// The nearest code of a 0..1 value, halves rounded up (as `std::lround`, without the library call:
// the fraction of a value below 255 is exact in float).
std::uint8_t to_byte(float value) noexcept {
  if (!(value > 0)) return 0;
  if (value >= 1) return 255;
  const float scaled = value * 255.0f;
  const auto whole = static_cast<int>(scaled);
  return static_cast<std::uint8_t>(whole + (scaled - static_cast<float>(whole) >= 0.5f ? 1 : 0));
}

// The composed picture as screen pixels of `width` × `height` (the picture's own size when either
// is 0): premultiplied values over black, averaged over each target pixel's footprint when
// shrinking, interpolated when enlarging.
PreviewPicture to_screen_picture(const platform::Image& image, int width, int height) {
  PreviewPicture picture;
  if (width <= 0 || height <= 0) {
    width = image.width();
    height = image.height();
  }
  picture.width = width;
  picture.height = height;
  picture.stride = width * 4;
  picture.pixels.resize(static_cast<std::size_t>(picture.stride) * static_cast<std::size_t>(height));
  if (image.empty()) return picture;
  const double sx = static_cast<double>(image.width()) / width;
  const double sy = static_cast<double>(image.height()) / height;
  const int taps_x = std::max(1, static_cast<int>(std::ceil(sx)));
  const int taps_y = std::max(1, static_cast<int>(std::ceil(sy)));
  const bool same = image.width() == width && image.height() == height;
  if (same) {
    // Composed at the shown size (the usual case): only the conversion to bytes.
    platform::parallel_rows(height, [&](int first, int end) {
      for (int y = first; y < end; ++y) {
        const platform::Rgba* in = image.row(y);
        std::uint8_t* out = picture.pixels.data() + static_cast<std::size_t>(y) * picture.stride;
        for (int x = 0; x < width; ++x) {
          out[x * 4 + 0] = to_byte(in[x].b);
          out[x * 4 + 1] = to_byte(in[x].g);
          out[x * 4 + 2] = to_byte(in[x].r);
          out[x * 4 + 3] = 255;
        }
      }
    });
    return picture;
  }
  platform::parallel_rows(height, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      std::uint8_t* out = picture.pixels.data() + static_cast<std::size_t>(y) * picture.stride;
      for (int x = 0; x < width; ++x) {
        float r = 0;
        float g = 0;
        float b = 0;
        if (sx > 1 || sy > 1) {
          // Box average over the source pixels the target pixel covers.
          const double x0 = x * sx;
          const double y0 = y * sy;
          int count = 0;
          for (int j = 0; j < taps_y; ++j) {
            const int yy = std::min(image.height() - 1, static_cast<int>(y0 + (j + 0.5) * sy / taps_y));
            const platform::Rgba* row = image.row(yy);
            for (int i = 0; i < taps_x; ++i) {
              const int xx = std::min(image.width() - 1, static_cast<int>(x0 + (i + 0.5) * sx / taps_x));
              r += row[xx].r;
              g += row[xx].g;
              b += row[xx].b;
              ++count;
            }
          }
          r /= static_cast<float>(count);
          g /= static_cast<float>(count);
          b /= static_cast<float>(count);
        } else {
          const double fx = std::clamp((x + 0.5) * sx - 0.5, 0.0, image.width() - 1.0);
          const double fy = std::clamp((y + 0.5) * sy - 0.5, 0.0, image.height() - 1.0);
          const int x0 = static_cast<int>(fx);
          const int y0 = static_cast<int>(fy);
          const int x1 = std::min(x0 + 1, image.width() - 1);
          const int y1 = std::min(y0 + 1, image.height() - 1);
          const auto ax = static_cast<float>(fx - x0);
          const auto ay = static_cast<float>(fy - y0);
          const platform::Rgba& p00 = image.at(x0, y0);
          const platform::Rgba& p10 = image.at(x1, y0);
          const platform::Rgba& p01 = image.at(x0, y1);
          const platform::Rgba& p11 = image.at(x1, y1);
          auto mix = [&](float a, float b1, float c, float d) {
            return (a * (1 - ax) + b1 * ax) * (1 - ay) + (c * (1 - ax) + d * ax) * ay;
          };
          r = mix(p00.r, p10.r, p01.r, p11.r);
          g = mix(p00.g, p10.g, p01.g, p11.g);
          b = mix(p00.b, p10.b, p01.b, p11.b);
        }
        out[x * 4 + 0] = to_byte(b);
        out[x * 4 + 1] = to_byte(g);
        out[x * 4 + 2] = to_byte(r);
        out[x * 4 + 3] = 255;
      }
    }
  });
  return picture;
}

// The size a picture of `width` × `height` is shown at inside a box: the largest size of its
// aspect ratio that fits, never larger than the picture itself (the screen enlarges it). A box
// of 0 keeps the picture's size.
std::pair<int, int> fitted_size(int width, int height, int box_width, int box_height) {
  if (box_width <= 0 || box_height <= 0 || width <= 0 || height <= 0) return {width, height};
  const double scale =
      std::min({1.0, static_cast<double>(box_width) / width, static_cast<double>(box_height) / height});
  return {std::max(1, static_cast<int>(std::lround(width * scale))),
          std::max(1, static_cast<int>(std::lround(height * scale)))};
}

}  // namespace

PreviewItemBuilder default_preview_item_builder() {
  auto builder = std::make_shared<CompositionBuilder>();
  PreviewItemBuilder result;
  result.full = [builder](const CompositionPlan& plan) -> std::expected<PreviewItemParts, std::string> {
    auto composition = builder->buildComposition(plan);
    if (!composition) return std::unexpected(composition.error());
    PreviewItemParts parts;
    auto shared = std::make_shared<const Composition>(std::move(*composition));
    if (auto video = builder->buildVideoComposition(plan, shared.get())) {
      parts.video = std::make_shared<const VideoComposition>(std::move(*video));
    }
    if (auto mix = builder->buildAudioMix(plan)) parts.mix = std::make_shared<const AudioMix>(std::move(*mix));
    parts.composition = std::move(shared);
    return parts;
  };
  result.light = [builder](const CompositionPlan& plan, const Composition& composition) {
    PreviewItemParts parts;
    if (auto video = builder->buildVideoComposition(plan, &composition)) {
      parts.video = std::make_shared<const VideoComposition>(std::move(*video));
    }
    if (auto mix = builder->buildAudioMix(plan)) parts.mix = std::make_shared<const AudioMix>(std::move(*mix));
    return parts;
  };
  return result;
}

struct PreviewPlayer::Impl {
  PreviewPlayerOptions options;
  std::mutex buildMutex;  // one plan load at a time; never held with `mutex` waited on elsewhere

  mutable std::mutex mutex;
  std::condition_variable produceWake;
  std::condition_variable soundWake;
  bool stopping = false;

  // The item.
  bool hasItem = false;
  std::string mediaKey;
  std::shared_ptr<const Composition> composition;
  std::shared_ptr<const VideoComposition> video;
  std::shared_ptr<const AudioMix> mix;
  PreviewItemStatus status = PreviewItemStatus::none;

  // Transport.
  PlaybackClock clock;
  bool playRequested = false;
  double requestedRate = 1;
  bool muted = false;
  double volume = 1;

  // Frames. The generation changes whenever frames made before no longer fit: a jump, a new item
  // or video composition, a new picture size, a refresh.
  std::uint64_t generation = 1;
  std::deque<PreviewFrame> ready;  // composed, not yet shown, of the current generation, in time order
  std::optional<PreviewFrame> shown;
  std::int64_t nextIndex = -1;  // next frame the producer makes while playing; -1: from the clock
  bool stillWanted = false;     // a frame at the held position is wanted
  bool prerolling = false;      // play is asked for and frames from the held position are being made
  Clock::time_point prerollSince{};
  int pictureWidth = 0;
  int pictureHeight = 0;
  PreviewPlaybackStats stats;
  // How long composing a frame for playback takes (a running average, seconds): the producer aims
  // that far ahead of the clock, so a frame is ready when it is due rather than after.
  double composeSeconds = 0;
  std::function<void()> frameReady;

  // Sound: the generation changes at every jump of the clock, so the sound thread starts again there.
  std::uint64_t soundGeneration = 1;
  PreviewSoundOutput soundOutput = PreviewSoundOutput::pending;

  std::thread producer;
  std::thread sound;

  [[nodiscard]] double duration() const noexcept { return composition ? composition->duration() : 0.0; }

  // Frames made before are of no use any more.
  void newGeneration() {
    ++generation;
    ready.clear();
    nextIndex = -1;
    prerolling = false;
  }

  // Moves the held or running position to `seconds` (within the item).
  void jumpTo(double seconds, Clock::time_point now) {
    clock.set(std::clamp(seconds, 0.0, duration()), now);
    newGeneration();
    ++soundGeneration;
    stillWanted = !clock.running();
  }

  // Starts the clock when play is asked for and the item can show its first frame.
  void startIfWanted(Clock::time_point now) {
    if (!playRequested || clock.running() || status != PreviewItemStatus::ready) return;
    if (video) {
      const double fps = video->fps;
      if (!prerolling) {
        prerolling = true;
        prerollSince = now;
        const auto first = std::clamp(static_cast<std::int64_t>(std::floor(clock.position(now) * fps + 1e-6)),
                                      std::int64_t{0}, std::max(lastIndex(), std::int64_t{0}));
        // The frame at the held position, when it is waiting already, is the first one.
        if (!ready.empty() && ready.back().index == first) {
          ready.erase(ready.begin(), ready.end() - 1);
          nextIndex = first + 1;
        } else {
          ready.clear();
          nextIndex = first;
        }
      }
      if (ready.size() < kPrerollFrames && nextIndex <= lastIndex() && now - prerollSince < kPrerollLimit) {
        produceWake.notify_all();
        return;
      }
    }
    prerolling = false;
    clock.start(clock.position(now), requestedRate, now);
    nextIndex = ready.empty() ? -1 : ready.back().index + 1;
    ++soundGeneration;
  }

  // The last frame of the item on the output's frame grid.
  [[nodiscard]] std::int64_t lastIndex() const noexcept {
    return video ? static_cast<std::int64_t>(std::ceil(duration() * video->fps - 1e-6)) - 1 : -1;
  }

  // Playing past the end of the item pauses at its end, showing its last frame.
  void pauseAtEnd(Clock::time_point now) {
    if (!clock.running() || clock.position(now) < duration()) return;
    clock.stop(now);
    clock.set(duration(), now);
    playRequested = false;
    newGeneration();
    ++soundGeneration;
    stillWanted = true;
  }

  struct Job {
    std::uint64_t generation = 0;
    std::int64_t index = 0;
    double time = 0;
    bool still = false;
    std::shared_ptr<const Composition> composition;
    std::shared_ptr<const VideoComposition> video;
    int width = 0;
    int height = 0;
  };

  // The frame to compose next, or none (with the time to look again, when it depends on the clock).
  std::optional<Job> nextJob(Clock::time_point now, std::optional<Clock::time_point>& lookAgain) {
    if (!hasItem || !video || status == PreviewItemStatus::failed) return std::nullopt;
    const double fps = video->fps;
    const double length = duration();
    Job job;
    job.generation = generation;
    job.composition = composition;
    job.video = video;
    job.width = pictureWidth;
    job.height = pictureHeight;
    if (clock.running()) {
      const double position = clock.position(now);
      const double lead = std::min(composeSeconds * std::abs(clock.rate()), 0.5);
      const auto due = static_cast<std::int64_t>(std::floor((position + lead) * fps + 1e-6));
      if (nextIndex < due) {
        // Frames the producer did not reach in time are never shown.
        if (nextIndex >= 0) stats.dropped += static_cast<std::uint64_t>(due - nextIndex);
        nextIndex = due;
      }
      const auto last = static_cast<std::int64_t>(std::ceil(length * fps - 1e-6)) - 1;
      if (nextIndex > last) {
        lookAgain = now + std::chrono::milliseconds(10);
        return std::nullopt;
      }
      // Frames the screen let pass (hidden, or slower than the clock) are dropped once a later one
      // is due as well; the latest frame due stays for the screen, however late it came.
      while (ready.size() >= 2 && ready[1].time <= position + 0.0005) {
        ready.pop_front();
        ++stats.dropped;
      }
      const PreviewPicture* first = ready.empty() ? nullptr : ready.front().picture.get();
      if (ready.size() >= (first != nullptr ? frames_ahead(first->width, first->height) : kFewestAhead)) {
        // Look again when the first waiting frame is due, or one frame later if it already is.
        double wait = ready.front().time - position;
        if (wait <= 0) wait += 1.0 / fps;
        wait /= clock.rate();
        lookAgain = now + std::chrono::microseconds(static_cast<std::int64_t>(std::clamp(wait, 0.002, 0.1) * 1e6));
        return std::nullopt;
      }
      job.index = nextIndex;
      job.time = static_cast<double>(nextIndex) / fps;
      return job;
    }
    if (prerolling) {
      if (nextIndex > lastIndex() || ready.size() >= kPrerollFrames) return std::nullopt;
      job.index = nextIndex;
      job.time = static_cast<double>(nextIndex) / fps;
      return job;
    }
    if (!stillWanted) return std::nullopt;
    // The frame presented at (or just before) the held position, as a still render finds it.
    const double target = std::max(std::min(clock.position(now), length - 0.05), 0.0);
    job.index = static_cast<std::int64_t>(std::max(0.0, std::floor((target + 0.0001) * fps)));
    job.time = static_cast<double>(job.index) / fps;
    job.still = true;
    return job;
  }

  void produce() {
    std::shared_ptr<const Composition> sourceComposition;
    std::shared_ptr<const VideoComposition> sourceVideo;
    std::shared_ptr<const VideoComposition> shownVideo;  // what `source` draws: the video at the shown size
    int sourceWidth = 0;
    int sourceHeight = 0;
    std::unique_ptr<CompositionFrameSource> source;  // last: goes before what it keeps references to
    std::unique_lock lock(mutex);
    while (!stopping) {
      const auto now = Clock::now();
      pauseAtEnd(now);
      std::optional<Clock::time_point> lookAgain;
      std::optional<Job> job = nextJob(now, lookAgain);
      if (!job) {
        if (lookAgain) {
          produceWake.wait_until(lock, *lookAgain);
        } else if (clock.running()) {
          // Nothing to draw (no picture in the item): still watch for the end.
          produceWake.wait_for(lock, std::chrono::milliseconds(20));
        } else {
          produceWake.wait(lock);
        }
        continue;
      }
      if (job->still) stillWanted = false;
      const auto started = Clock::now();
      lock.unlock();
      // Frames are composed at the size they are shown at (never above the render size): a
      // composition drawn smaller places, resamples and converts only the pixels the screen gets.
      const auto [shownWidth, shownHeight] =
          fitted_size(job->video->pixelWidth(), job->video->pixelHeight(), job->width, job->height);
      if (sourceComposition != job->composition || sourceVideo != job->video || shownWidth != sourceWidth ||
          shownHeight != sourceHeight) {
        if (!options.keepDecoders) source.reset();
        std::shared_ptr<const VideoComposition> drawn = job->video;
        if (shownWidth != job->video->pixelWidth() || shownHeight != job->video->pixelHeight()) {
          auto smaller = std::make_shared<VideoComposition>(*job->video);
          smaller->renderWidth = shownWidth;
          smaller->renderHeight = shownHeight;
          drawn = std::move(smaller);
        }
        // A plan that shows the same files (a transform, opacity or effect changed) composes from
        // the pictures decoded already, or reads on from them.
        if (source) {
          source->rebind(*job->composition, *drawn);
        } else {
          source = std::make_unique<CompositionFrameSource>(*job->composition, *drawn);
        }
        shownVideo = std::move(drawn);
        sourceComposition = job->composition;
        sourceVideo = job->video;
        sourceWidth = shownWidth;
        sourceHeight = shownHeight;
      }
      std::expected<platform::Image, std::string> image = std::unexpected(std::string("no frame"));
      try {
        image = source->frameAt(job->time);
      } catch (const std::exception& e) {
        image = std::unexpected(std::string(e.what()));
      }
      std::shared_ptr<const PreviewPicture> picture;
      if (image) {
        const auto [width, height] = fitted_size(image->width(), image->height(), job->width, job->height);
        picture = std::make_shared<const PreviewPicture>(to_screen_picture(*image, width, height));
      }
      lock.lock();
      ++stats.composed;
      if (!job->still) {
        const double took = std::chrono::duration<double>(Clock::now() - started).count();
        composeSeconds = composeSeconds == 0 ? took : composeSeconds * 0.8 + took * 0.2;
      }
      if (job->generation != generation) continue;  // made for a state that has gone
      if (!image) {
        // The item cannot be drawn: it fails and stops, as a player does with an item it cannot decode.
        append_engine_log(fmt::format("preview: {}", image.error()));
        status = PreviewItemStatus::failed;
        clock.stop(Clock::now());
        playRequested = false;
        ++soundGeneration;
        continue;
      }
      if (status == PreviewItemStatus::unknown) status = PreviewItemStatus::ready;
      ready.push_back({job->generation, job->index, job->time, std::move(picture)});
      if (!job->still) nextIndex = job->index + 1;
      startIfWanted(Clock::now());
      if (job->still && clock.running()) nextIndex = job->index + 1;
      soundWake.notify_all();
      auto callback = frameReady;
      lock.unlock();
      if (callback) callback();
      lock.lock();
    }
  }

  void playSound() {
    std::optional<platform::AudioOutput> output;
    std::unique_ptr<PreviewSoundMix> mixer;
    std::uint64_t playing = 0;  // sound generation being played; 0: none
    double position = 0;
    Clock::time_point retryAt{};
    std::vector<float> block(kSoundBlock * 2);
    const int rate = options.sampleRate;
    std::unique_lock lock(mutex);
    while (!stopping) {
      const bool wanted = options.sound && clock.running() && composition && !composition->audioTracks.empty();
      if (!wanted) {
        if (output && playing != 0) {
          playing = 0;
          lock.unlock();
          (void)output->flush();
          lock.lock();
          continue;
        }
        soundWake.wait(lock);
        continue;
      }
      if (!output) {
        const auto now = Clock::now();
        if (soundOutput == PreviewSoundOutput::none && now < retryAt) {
          soundWake.wait_until(lock, retryAt);
          continue;
        }
        lock.unlock();
        auto connected = platform::AudioOutput::connect("柯維迅裁", "預覽", rate);
        lock.lock();
        if (!connected) {
          if (soundOutput != PreviewSoundOutput::none) append_engine_log(fmt::format("preview: {}", connected.error()));
          soundOutput = PreviewSoundOutput::none;
          retryAt = Clock::now() + kSoundRetry;
          continue;
        }
        output.emplace(std::move(*connected));
        soundOutput = PreviewSoundOutput::server;
        continue;
      }
      if (!mixer || &mixer->composition() != composition.get()) {
        mixer = std::make_unique<PreviewSoundMix>(composition, rate);
      }
      const bool restart = playing != soundGeneration;
      if (restart) {
        playing = soundGeneration;
        position = clock.position(Clock::now());
      }
      const std::uint64_t generationPlayed = playing;
      const double speed = clock.rate();
      const auto gain = static_cast<float>(muted ? 0.0 : std::max(volume, 0.0));
      auto currentMix = mix;
      lock.unlock();
      if (restart) (void)output->flush();
      mixer->render(position, speed / rate, currentMix.get(), block);
      for (float& sample : block) sample *= gain;
      auto written = output->write(block);
      auto latency = written ? output->latency() : std::expected<double, std::string>(0.0);
      lock.lock();
      if (!written) {
        append_engine_log(fmt::format("preview: {}", written.error()));
        output.reset();
        soundOutput = PreviewSoundOutput::none;
        retryAt = Clock::now() + kSoundRetry;
        playing = 0;
        continue;
      }
      position += static_cast<double>(kSoundBlock) * speed / rate;
      // The picture follows what is heard.
      if (generationPlayed == soundGeneration && latency) clock.follow(position - *latency * speed, Clock::now());
    }
  }
};

PreviewPlayer::PreviewPlayer(PreviewPlayerOptions options) : impl_(std::make_unique<Impl>()) {
  impl_->options = std::move(options);
  if (!impl_->options.sound) impl_->soundOutput = PreviewSoundOutput::none;
  impl_->producer = std::thread([impl = impl_.get()] { impl->produce(); });
  impl_->sound = std::thread([impl = impl_.get()] { impl->playSound(); });
}

PreviewPlayer::~PreviewPlayer() {
  {
    std::lock_guard lock(impl_->mutex);
    impl_->stopping = true;
  }
  impl_->produceWake.notify_all();
  impl_->soundWake.notify_all();
  impl_->producer.join();
  impl_->sound.join();
}

std::expected<void, std::string> PreviewPlayer::setTimeline(std::string_view planText) {
  Impl& s = *impl_;
  auto plan = parse_composition_plan(planText);
  if (!plan) return std::unexpected(std::string("invalid timeline json"));
  std::lock_guard build(s.buildMutex);
  std::shared_ptr<const Composition> current;
  {
    std::lock_guard lock(s.mutex);
    if (s.hasItem && s.mediaKey == plan->media_key) current = s.composition;
  }
  if (current) {
    // Same media layout: new drawing and gains on the loaded item.
    PreviewItemParts parts;
    try {
      parts = s.options.builder.light(*plan, *current);
    } catch (const std::exception& e) {
      return std::unexpected(std::string(e.what()));
    }
    std::lock_guard lock(s.mutex);
    if (s.composition != current) return {};  // detached meanwhile
    s.video = std::move(parts.video);
    s.mix = std::move(parts.mix);
    s.newGeneration();
    s.stillWanted = !s.clock.running();
    s.produceWake.notify_all();
    s.soundWake.notify_all();
    return {};
  }
  std::expected<PreviewItemParts, std::string> parts = std::unexpected(std::string());
  try {
    parts = s.options.builder.full(*plan);
  } catch (const std::exception& e) {
    parts = std::unexpected(std::string(e.what()));
  }
  if (!parts || !parts->composition) {
    const std::string message = parts ? std::string() : parts.error();
    return std::unexpected(message.empty() ? std::string("timeline build failed") : message);
  }
  std::lock_guard lock(s.mutex);
  const auto now = Clock::now();
  double position = s.hasItem ? s.clock.position(now) : 0.0;
  if (!std::isfinite(position) || position < 0) position = 0;
  const bool keepPlaying = s.playRequested;
  s.clock.stop(now);
  s.hasItem = true;
  s.mediaKey = plan->media_key;
  s.composition = std::move(parts->composition);
  s.video = std::move(parts->video);
  s.mix = std::move(parts->mix);
  s.status = s.video ? PreviewItemStatus::unknown : PreviewItemStatus::ready;
  s.clock.set(std::min(position, s.duration()), now);
  s.newGeneration();
  ++s.soundGeneration;
  s.stillWanted = true;
  s.playRequested = keepPlaying;
  s.startIfWanted(now);
  s.produceWake.notify_all();
  s.soundWake.notify_all();
  return {};
}

void PreviewPlayer::clearItem() {
  Impl& s = *impl_;
  std::lock_guard lock(s.mutex);
  const auto now = Clock::now();
  s.clock.stop(now);
  s.clock.set(0, now);
  s.playRequested = false;
  s.hasItem = false;
  s.mediaKey.clear();
  s.composition.reset();
  s.video.reset();
  s.mix.reset();
  s.status = PreviewItemStatus::none;
  s.newGeneration();
  ++s.soundGeneration;
  s.shown.reset();
  s.stillWanted = false;
  s.produceWake.notify_all();
  s.soundWake.notify_all();
}

void PreviewPlayer::play(double atSeconds, double rate) {
  Impl& s = *impl_;
  std::lock_guard lock(s.mutex);
  if (!s.hasItem) return;
  const auto now = Clock::now();
  const double position = s.clock.position(now);
  if (atSeconds >= 0 && (!std::isfinite(position) || std::abs(position - atSeconds) > 0.02)) s.jumpTo(atSeconds, now);
  const double wanted = rate > 0 ? rate : 1.0;
  if (s.clock.running() && wanted != s.clock.rate()) {
    s.clock.start(s.clock.position(now), wanted, now);
    ++s.soundGeneration;
  }
  s.requestedRate = wanted;
  s.playRequested = true;
  s.stillWanted = false;
  s.startIfWanted(now);
  // Not ready yet: the first frame of the item starts the clock.
  if (!s.clock.running()) s.stillWanted = true;
  s.produceWake.notify_all();
  s.soundWake.notify_all();
}

void PreviewPlayer::pause() {
  Impl& s = *impl_;
  std::lock_guard lock(s.mutex);
  s.playRequested = false;
  if (!s.clock.running()) return;
  s.clock.stop(Clock::now());
  s.newGeneration();
  ++s.soundGeneration;
  s.stillWanted = true;
  s.produceWake.notify_all();
  s.soundWake.notify_all();
}

void PreviewPlayer::seek(bool exact, double seconds) {
  (void)exact;  // frames are composed at the asked time, so an inexact seek lands exactly too
  Impl& s = *impl_;
  std::lock_guard lock(s.mutex);
  if (!s.hasItem) return;
  s.jumpTo(std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0, Clock::now());
  s.produceWake.notify_all();
  s.soundWake.notify_all();
}

void PreviewPlayer::setVolume(bool muted, double volume) {
  Impl& s = *impl_;
  std::lock_guard lock(s.mutex);
  s.muted = muted;
  s.volume = std::isfinite(volume) ? volume : 1.0;
}

void PreviewPlayer::refresh() {
  Impl& s = *impl_;
  std::lock_guard lock(s.mutex);
  if (!s.hasItem || s.playRequested || s.clock.running()) return;
  s.newGeneration();
  s.stillWanted = true;
  s.produceWake.notify_all();
}

PreviewPlayerState PreviewPlayer::state() const {
  const Impl& s = *impl_;
  std::lock_guard lock(s.mutex);
  PreviewPlayerState state;
  state.sound = s.soundOutput;
  if (!s.hasItem) return state;
  const double position = std::min(s.clock.position(Clock::now()), s.duration());
  state.seconds = std::isfinite(position) ? std::max(position, 0.0) : 0.0;
  state.rate = s.playRequested ? s.requestedRate : 0.0;
  state.status = s.status;
  if (s.shown && s.shown->generation == s.generation) state.shownSeconds = s.shown->time;
  state.control = !s.playRequested    ? PreviewControl::paused
                  : s.clock.running() ? PreviewControl::playing
                                      : PreviewControl::waiting;
  return state;
}

PreviewPlaybackStats PreviewPlayer::stats() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->stats;
}

bool PreviewPlayer::hasItem() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->hasItem;
}

std::string PreviewPlayer::mediaKey() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->mediaKey;
}

void PreviewPlayer::setPictureSize(int width, int height) {
  Impl& s = *impl_;
  std::lock_guard lock(s.mutex);
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == s.pictureWidth && height == s.pictureHeight) return;
  s.pictureWidth = width;
  s.pictureHeight = height;
  s.newGeneration();
  s.stillWanted = !s.clock.running();
  s.produceWake.notify_all();
}

std::optional<PreviewFrame> PreviewPlayer::frameToShow() {
  Impl& s = *impl_;
  std::lock_guard lock(s.mutex);
  // Frames made ahead of a start are kept for it.
  if (!s.hasItem || s.ready.empty() || s.prerolling) return std::nullopt;
  std::optional<PreviewFrame> pick;
  if (s.clock.running()) {
    const double position = s.clock.position(Clock::now());
    while (!s.ready.empty() && s.ready.front().time <= position + 0.0005) {
      if (pick) ++s.stats.dropped;
      pick = std::move(s.ready.front());
      s.ready.pop_front();
    }
  } else {
    pick = std::move(s.ready.back());
    s.ready.clear();
  }
  if (!pick) return std::nullopt;
  ++s.stats.shown;
  s.shown = pick;
  s.produceWake.notify_all();
  return pick;
}

std::optional<PreviewFrame> PreviewPlayer::shownFrame() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->shown;
}

void PreviewPlayer::onFrameReady(std::function<void()> callback) {
  std::lock_guard lock(impl_->mutex);
  impl_->frameReady = std::move(callback);
}

}  // namespace korvel::engine
