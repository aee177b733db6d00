#include "engine/offline_render.h"

#include "engine/compositor.h"
#include "platform/image/image_file.h"
#include "platform/image/row_pool.h"
#include "platform/media/movie_writer.h"
#include "platform/system/atomic_file.h"
#include "platform/system/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <list>
#include <mutex>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace korvel::engine {

namespace {

// The request the compositor reads for one output frame.
class DecodedFrameRequest final : public FrameRequest {
 public:
  DecodedFrameRequest(double time, const KVInstruction* instruction) : time_(time), instruction_(instruction) {}
  [[nodiscard]] double composition_time() const override { return time_; }
  [[nodiscard]] const KVInstruction* instruction() const override { return instruction_; }
  [[nodiscard]] const SourceFrame* source_frame(std::int32_t trackID) const override {
    for (const auto& [id, frame] : frames_) {
      if (id == trackID) return frame.get();
    }
    return nullptr;
  }
  void add(std::int32_t trackID, std::shared_ptr<const SourceFrame> frame) {
    frames_.emplace_back(trackID, std::move(frame));
  }
  // The shared picture behind a source frame of this request.
  [[nodiscard]] std::shared_ptr<const SourceFrame> shared(const SourceFrame* frame) const {
    for (const auto& entry : frames_) {
      if (entry.second.get() == frame) return entry.second;
    }
    return nullptr;
  }

 private:
  double time_;
  const KVInstruction* instruction_;
  std::vector<std::pair<std::int32_t, std::shared_ptr<const SourceFrame>>> frames_;
};

// The frame rate as a fraction, exact for whole rates and the NTSC family.
std::pair<int, int> rate_fraction(double fps) {
  for (int den : {1, 1001, 100, 1000}) {
    const double num = fps * den;
    if (std::abs(num - std::round(num)) < 1e-6 * den && num < 2.0e9) return {static_cast<int>(std::lround(num)), den};
  }
  return {static_cast<int>(std::lround(fps * 1000)), 1000};
}

struct Prepared {
  CompositionPlan plan;
  Composition composition;
  VideoComposition video;
};

// Reads the plan, builds its composition (without sound) and video composition with the shared
// builder.
std::expected<Prepared, std::string> prepare(std::string_view plan_text) {
  auto plan = parse_composition_plan(plan_text);
  if (!plan) return std::unexpected("invalid plan json");
  std::lock_guard guard(CompositionBuilder::lock());
  CompositionBuilder& builder = CompositionBuilder::shared();
  auto composition = builder.buildComposition(*plan);
  if (!composition) return std::unexpected(composition.error().empty() ? "composition failed" : composition.error());
  composition->removeAudioTracks();
  auto video = builder.buildVideoComposition(*plan, &*composition);
  if (!video) return std::unexpected("nothing to render");
  return Prepared{std::move(*plan), std::move(*composition), std::move(*video)};
}

}  // namespace

// ---- CompositionFrameSource ----

namespace {

// How long before a clip shows its decoder is opened, when frames are asked for in order.
constexpr double kOpenAhead = 0.5;

// Threads beside each decoder's converting thread that share its conversions: one thread alone
// turns about 80 frames of 1080p a second into working pictures, below an export's pace.
constexpr unsigned kConvertHelpers = 2;

// A thread that runs the jobs handed to it one after another, in order. Passes inside a job run
// beside the compositor's passes on the pool instead of queued behind them: on this thread alone, or
// spread over it and `helpers` threads of its own.
class DecodeThread {
 public:
  explicit DecodeThread(unsigned helpers = 0) : helpers_(helpers), thread_([this] { run(); }) {}
  ~DecodeThread() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  DecodeThread(const DecodeThread&) = delete;
  DecodeThread& operator=(const DecodeThread&) = delete;

  template <typename Job>
  std::shared_future<std::invoke_result_t<Job>> submit(Job job) {
    auto task = std::make_shared<std::packaged_task<std::invoke_result_t<Job>()>>(std::move(job));
    std::shared_future<std::invoke_result_t<Job>> result = task->get_future().share();
    {
      std::lock_guard lock(mutex_);
      jobs_.emplace_back([task] { (*task)(); });
    }
    wake_.notify_one();
    return result;
  }

 private:
  void run() {
    platform::SerialRowsScope serial;
    std::optional<platform::OwnRowsScope> own;
    if (helpers_ > 0) own.emplace(helpers_);
    for (;;) {
      std::function<void()> job;
      {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, with every job handed in done
        job = std::move(jobs_.front());
        jobs_.pop_front();
      }
      job();
    }
  }

  unsigned helpers_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;  // last: starts after the members above exist and stops before they go
};

using PictureResult = std::expected<std::shared_ptr<SourceFrame>, std::string>;

}  // namespace

struct CompositionFrameSource::Impl {
  // One open file with its own decoding thread and converting thread. Several may read the same file
  // at different places (two tracks showing it at different times); tracks showing the same frame
  // share the decoded picture. The reader belongs to the decoding thread, the pictures made from
  // its frames and their forms to the converting thread; the rest to the caller.
  struct Decoder {
    struct Reading {
      platform::VideoReader reader;
      std::shared_ptr<SourceFrame> last;        // the picture handed out last
      std::vector<platform::LinearForm> forms;  // the working forms the last used frames needed
    };
    std::string path;
    // The file as it was when opened: a decoder is kept for a new composition only while these hold.
    std::filesystem::file_time_type modified{};
    std::uintmax_t size = 0;
    std::unique_ptr<Reading> reading;
    double position = -1;  // source time of the last frame asked for; -1 before the first
    // Frames asked for, oldest first: the one in use and those read ahead.
    std::deque<std::pair<double, std::shared_future<PictureResult>>> asked;
    std::uint64_t usedInFrame = 0;

    // Times a microsecond apart name the same frame: a time reached by adding frame durations and
    // one computed from the frame number differ in their last bits.
    static bool same_time(double a, double b) noexcept { return std::abs(a - b) < 1e-6; }

    [[nodiscard]] bool holds(double seconds) const {
      return std::any_of(asked.begin(), asked.end(),
                         [&](const auto& entry) { return same_time(entry.first, seconds); });
    }

    // How far ahead of its place a decoder reads on rather than seeks.
    static constexpr double kReadAhead = 2.0;
    // Whether `seconds` lies ahead of the last frame asked for, within reading distance.
    [[nodiscard]] bool readsForwardTo(double seconds) const {
      return position >= 0 && position < seconds && seconds - position <= kReadAhead;
    }
    // Last: each finishes its jobs before what they use goes, the converting one first, as its jobs
    // wait for the decoding one's.
    std::unique_ptr<DecodeThread> thread;
    std::unique_ptr<DecodeThread> converting;

    // Decodes the frame at `seconds` on the decoder's thread; a new stored frame is then converted on
    // the converting thread to the working forms the previous frames were drawn with, ahead of its
    // use, while the decoding thread goes on to the next frame asked for.
    // Without `prepare` (a frame that may go out unchanged) nothing is converted ahead.
    std::shared_future<PictureResult> request(double seconds, bool prepare) {
      Reading* r = reading.get();
      auto decoded = thread->submit([r, seconds] { return r->reader.frame_at(seconds); });
      return converting->submit([r, decoded, prepare]() -> PictureResult {
        const auto& frame = decoded.get();
        if (!frame) return std::unexpected(frame.error());
        // Consecutive times that show the same stored frame keep the converted picture.
        if (r->last && r->last->source_time() == frame->time() && r->last->width() == frame->width()) return r->last;
        // A frame not drawn at all (read ahead, then skipped) says nothing about the forms needed.
        if (r->last && r->last->used()) r->forms = r->last->forms_used();
        auto next = std::make_shared<SourceFrame>(*frame, frame->time());
        if (prepare) {
          for (const platform::LinearForm& form : r->forms) next->prepare_working_picture(form);
        }
        r->last = next;
        return next;
      });
    }
  };

  const Composition* composition;
  const VideoComposition* video;
  std::size_t maxOpen;
  std::list<Decoder> decoders;  // most recently used first
  std::uint64_t frameNumber = 0;
  double lastSeconds = -1;
  bool unchangedWanted = false;  // frames that are a source frame unchanged are taken as such

  // Whether the pictures of the frame at `seconds` should be converted ahead of their use.
  [[nodiscard]] bool prepares(double seconds) const {
    return !unchangedWanted || !may_show_source_unchanged(video->instructionAt(seconds), seconds, video->colorState);
  }

  // The modification time and size of a file; none when it cannot be read.
  static std::pair<std::filesystem::file_time_type, std::uintmax_t> stamp_of(const std::string& path) {
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(path, error);
    if (error) return {};
    const auto size = std::filesystem::file_size(path, error);
    if (error) return {};
    return {modified, size};
  }

  // A new decoder of `path`, before its first frame.
  static std::expected<Decoder, std::string> openDecoder(const std::string& path) {
    const auto [modified, size] = stamp_of(path);
    auto reader = platform::VideoReader::open(path);
    if (!reader) return std::unexpected(reader.error());
    Decoder decoder;
    decoder.path = path;
    decoder.modified = modified;
    decoder.size = size;
    decoder.reading = std::make_unique<Decoder::Reading>(Decoder::Reading{std::move(*reader), nullptr, {}});
    decoder.thread = std::make_unique<DecodeThread>();
    decoder.converting = std::make_unique<DecodeThread>(kConvertHelpers);
    return decoder;
  }

  // The decoder that reaches `seconds` of `path` with the least work: one already there, else the
  // nearest one behind it within reading distance, else one that must seek, among those no other
  // track moved in this frame; else a new one.
  std::expected<Decoder*, std::string> decoderFor(const std::string& path, double seconds) {
    auto best = decoders.end();
    auto seeking = decoders.end();
    for (auto it = decoders.begin(); it != decoders.end(); ++it) {
      if (it->path != path) continue;
      if (it->holds(seconds)) {
        best = it;
        break;
      }
      if (it->usedInFrame == frameNumber) continue;
      const bool reachable = it->position < 0 || it->readsForwardTo(seconds);
      if (!reachable) {
        if (seeking == decoders.end()) seeking = it;
        continue;
      }
      if (best == decoders.end() || it->position > best->position) best = it;
    }
    if (best == decoders.end()) best = seeking;
    if (best == decoders.end()) {
      auto decoder = openDecoder(path);
      if (!decoder) return std::unexpected(decoder.error());
      decoders.push_front(std::move(*decoder));
      while (decoders.size() > maxOpen) decoders.pop_back();
    } else {
      decoders.splice(decoders.begin(), decoders, best);
    }
    return &decoders.front();
  }

  // Starts decoding the picture a track shows at a source time (or takes the one read ahead).
  std::expected<std::shared_future<PictureResult>, std::string> pictureFor(const std::string& path, double seconds,
                                                                           bool prepare) {
    auto decoder = decoderFor(path, seconds);
    if (!decoder) return std::unexpected(decoder.error());
    Decoder& d = **decoder;
    d.usedInFrame = frameNumber;
    // Frames asked for before this one are no longer needed; without this one asked for, none are.
    if (d.holds(seconds)) {
      while (!Decoder::same_time(d.asked.front().first, seconds)) d.asked.pop_front();
      return d.asked.front().second;
    }
    d.asked.clear();
    d.asked.emplace_back(seconds, d.request(seconds, prepare));
    d.position = seconds;
    return d.asked.back().second;
  }

  // Opens the decoders that an output frame a little later shows and no open decoder can reach
  // (a clip that starts soon), and starts decoding its first picture there, so that opening the
  // file and the decoder's first frame happen before that frame is due.
  void openAhead(double later) {
    const KVInstruction* instruction = video->instructionAt(later);
    if (instruction == nullptr) return;
    for (const std::int32_t trackID : instruction->requiredSourceTrackIDs) {
      auto source = composition->sourceAt(trackID, later);
      if (!source) continue;
      const double at = source->sourceTime;
      const bool reached = std::any_of(decoders.begin(), decoders.end(), [&](const Decoder& d) {
        return d.path == *source->path && (d.holds(at) || d.readsForwardTo(at));
      });
      if (reached || decoders.size() >= maxOpen) continue;
      auto opened = openDecoder(*source->path);
      if (!opened) continue;  // the frame that shows it reports the failure
      Decoder& decoder = *opened;
      decoder.asked.emplace_back(at, decoder.request(at, prepares(later)));
      decoder.position = at;
      decoders.push_back(std::move(*opened));
    }
  }

  // Starts reading the frames an output frame to come shows on the decoders this frame used, so that
  // decoding runs while this frame is composed.
  void readAhead(double next) {
    const KVInstruction* instruction = video->instructionAt(next);
    if (instruction == nullptr) return;
    const bool prepare = prepares(next);
    for (const std::int32_t trackID : instruction->requiredSourceTrackIDs) {
      auto source = composition->sourceAt(trackID, next);
      if (!source) continue;
      for (Decoder& d : decoders) {
        if (d.path != *source->path || d.usedInFrame != frameNumber) continue;
        if (d.holds(source->sourceTime)) break;  // already asked for
        if (d.position > source->sourceTime || source->sourceTime - d.position > 0.5) continue;
        d.asked.emplace_back(source->sourceTime, d.request(source->sourceTime, prepare));
        d.position = source->sourceTime;
        break;
      }
    }
  }
};

CompositionFrameSource::CompositionFrameSource(const Composition& composition, const VideoComposition& video,
                                               std::size_t max_open_decoders)
    : impl_(
          std::make_unique<Impl>(Impl{&composition, &video, std::max<std::size_t>(max_open_decoders, 1), {}, 0, -1})) {}

CompositionFrameSource::~CompositionFrameSource() = default;

void CompositionFrameSource::rebind(const Composition& composition, const VideoComposition& video) {
  Impl& s = *impl_;
  std::vector<const std::string*> paths;
  for (const CompositionTrack& track : composition.videoTracks) {
    for (const CompositionSegment& segment : track.segments) {
      if (segment.path) paths.push_back(&*segment.path);
    }
  }
  // A decoder that failed is opened afresh when asked again, as a new source would.
  const auto failed = [](const Impl::Decoder& d) {
    return std::any_of(d.asked.begin(), d.asked.end(), [](const auto& entry) {
      return entry.second.wait_for(std::chrono::seconds(0)) == std::future_status::ready && !entry.second.get();
    });
  };
  s.decoders.remove_if([&](const Impl::Decoder& d) {
    const bool shown =
        std::any_of(paths.begin(), paths.end(), [&](const std::string* path) { return *path == d.path; });
    return !shown || failed(d) || Impl::stamp_of(d.path) != std::pair{d.modified, d.size};
  });
  s.composition = &composition;
  s.video = &video;
}

std::expected<platform::Image, std::string> CompositionFrameSource::frameAt(double seconds) {
  auto output = outputAt(seconds, {});
  if (!output) return std::unexpected(output.error());
  return std::move(*output->picture);
}

std::expected<CompositionFrameSource::Output, std::string> CompositionFrameSource::outputAt(
    double seconds, const TakesUnchanged& takes) {
  Impl& s = *impl_;
  if (takes) s.unchangedWanted = true;
  ++s.frameNumber;
  const KVInstruction* instruction = s.video->instructionAt(seconds);
  DecodedFrameRequest request(seconds, instruction);
  if (instruction != nullptr) {
    const bool prepare = s.prepares(seconds);
    std::vector<std::tuple<std::int32_t, const std::string*, std::shared_future<PictureResult>>> pending;
    for (const std::int32_t trackID : instruction->requiredSourceTrackIDs) {
      auto source = s.composition->sourceAt(trackID, seconds);
      if (!source) continue;
      auto picture = s.pictureFor(*source->path, source->sourceTime, prepare);
      if (!picture) {
        return std::unexpected(
            fmt::format("video {}: {}", std::filesystem::path(*source->path).filename().string(), picture.error()));
      }
      pending.emplace_back(trackID, source->path, std::move(*picture));
    }
    // Frames requested one after another on the frame grid: the next two are read ahead.
    const double step = s.video->frameDuration();
    if (s.lastSeconds >= 0 && seconds > s.lastSeconds && seconds - s.lastSeconds < step * 1.5) {
      s.readAhead(seconds + step);
      s.readAhead(seconds + 2 * step);
      s.openAhead(seconds + kOpenAhead);
    }
    for (auto& [trackID, path, future] : pending) {
      const PictureResult& picture = future.get();
      if (!picture) {
        return std::unexpected(
            fmt::format("video {}: {}", std::filesystem::path(*path).filename().string(), picture.error()));
      }
      request.add(trackID, *picture);
    }
  }
  s.lastSeconds = seconds;
  const int width = s.video->pixelWidth();
  const int height = s.video->pixelHeight();
  if (takes) {
    if (const auto unchanged = unchanged_source(request, s.video->colorState, width, height);
        unchanged && takes(*unchanged->frame, unchanged->tone)) {
      return Output{std::nullopt, request.shared(unchanged->frame), unchanged->tone};
    }
  }
  auto composed = compose_frame(request, s.video->colorState, width, height);
  if (!composed) return std::unexpected(composed.error());
  return Output{std::move(*composed), nullptr, {}};
}

// ---- movie ----

std::optional<double> export_length(const CompositionPlan& plan, const Composition& composition) {
  const double asked = plan.duration;
  const double last_video = composition.lastVideoEnd();
  double length = asked;
  if (asked > last_video && asked - last_video < 0.25 && last_video > 0 && asked > 0) length = last_video;
  if (length > 0) return length;
  return std::nullopt;
}

namespace {

// A bounded queue that hands values from one thread to the next. `close` tells the taker that no
// more come; `cancel` stops both sides at once.
template <typename T>
class HandOver {
 public:
  explicit HandOver(std::size_t capacity) : capacity_(capacity) {}

  // Waits for room; false once cancelled.
  bool put(T value) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return values_.size() < capacity_ || cancelled_; });
    if (cancelled_) return false;
    values_.push_back(std::move(value));
    changed_.notify_all();
    return true;
  }

  // The next value; nothing once cancelled, or closed with nothing left.
  std::optional<T> take() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !values_.empty() || closed_ || cancelled_; });
    if (cancelled_ || values_.empty()) return std::nullopt;
    T value = std::move(values_.front());
    values_.pop_front();
    changed_.notify_all();
    return value;
  }

  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

  void cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<T> values_;
  std::size_t capacity_;
  bool closed_ = false;
  bool cancelled_ = false;
};

// Composes `frames` frames of the plan into a new movie with `settings`; frames past `rendered`
// are opaque black; `progress` hears the count of frames encoded after each. Three threads work on
// different frames at once: one composes, one converts composed frames to the encoder's layout and
// this one hands them to the encoder (whose own threads then encode).
std::expected<void, std::string> write_movie(const Prepared& p, const std::filesystem::path& output,
                                             const platform::MovieSettings& settings, std::int64_t rendered,
                                             std::int64_t frames,
                                             const std::function<void(std::int64_t)>& progress = {}) {
  auto file = platform::AtomicFile::begin(output);
  if (!file) return std::unexpected(file.error());
  auto writer = platform::MovieWriter::create(file->temporary_path(), settings);
  if (!writer) return std::unexpected(writer.error());

  const double fps = p.video.fps;
  const bool straight = p.plan.transparent && p.plan.straight_output;
  // A composed picture, or the source frame an output frame is but for a curve per channel, encoded
  // from its stored samples.
  struct Composed {
    std::shared_ptr<const platform::Image> picture;
    std::shared_ptr<const SourceFrame> unchanged;
    std::span<const float> tone;
  };
  HandOver<Composed> composed(2);
  HandOver<platform::MovieWriter::ConvertedFrame> ready(4);
  std::mutex failure_mutex;
  std::optional<std::string> failure;  // the first failure of any of the three
  auto fail = [&](std::string message) {
    {
      std::lock_guard lock(failure_mutex);
      if (!failure) failure = std::move(message);
    }
    composed.cancel();
    ready.cancel();
  };

  std::jthread composer([&] {
    CompositionFrameSource source(p.composition, p.video);
    const auto takes = [&](const SourceFrame& frame, std::span<const float> tone) {
      return writer->takes_stored(frame.stored_frame(), tone);
    };
    std::shared_ptr<const platform::Image> black;
    for (std::int64_t k = 0; k < frames; ++k) {
      Composed picture;
      if (k < rendered) {
        auto frame = source.outputAt(static_cast<double>(k) / fps, takes);
        if (!frame) return fail(frame.error());
        if (frame->unchanged) {
          picture.unchanged = std::move(frame->unchanged);
          picture.tone = frame->tone;
        } else {
          picture.picture = std::make_shared<const platform::Image>(std::move(*frame->picture));
        }
      } else {
        if (!black) {
          auto made = platform::Image::create_unset(settings.width, settings.height);
          if (!made) return fail(made.error());
          made->fill(platform::Rgba{0, 0, 0, 1});
          black = std::make_shared<const platform::Image>(std::move(*made));
        }
        picture.picture = black;
      }
      if (!composed.put(std::move(picture))) return;
    }
    composed.close();
  });

  std::jthread converter([&] {
    while (auto picture = composed.take()) {
      auto converted = picture->unchanged ? writer->convert_stored(picture->unchanged->stored_frame(), picture->tone)
                                          : writer->convert(*picture->picture, !straight);
      if (!converted) return fail(converted.error());
      if (!ready.put(std::move(*converted))) return;
    }
    ready.close();
  });

  while (auto frame = ready.take()) {
    if (auto written = writer->write_converted(std::move(*frame)); !written) {
      fail(written.error());
      break;
    }
    if (progress) progress(writer->frames_written());
  }
  composer.join();
  converter.join();
  if (failure) return std::unexpected(*failure);
  if (auto finished = writer->finish(); !finished) return std::unexpected(finished.error());
  if (auto committed = file->commit(); !committed) return std::unexpected(committed.error());
  return {};
}

// The frames of the plan that show its picture.
std::int64_t picture_frames(const Prepared& p) {
  const double whole = p.composition.duration();
  const double length = std::min(export_length(p.plan, p.composition).value_or(whole), whole);
  return static_cast<std::int64_t>(std::ceil(length * p.video.fps - 1e-6));
}

// The movie settings of the plan's size, rate and colour.
platform::MovieSettings movie_settings_of(const Prepared& p) {
  const auto [fps_num, fps_den] = rate_fraction(p.video.fps);
  platform::MovieSettings settings;
  settings.width = p.video.pixelWidth();
  settings.height = p.video.pixelHeight();
  settings.fps_num = fps_num;
  settings.fps_den = fps_den;
  settings.color = p.video.colorTags;
  // With a viewer target the compositor writes sRGB-encoded values; the file says so.
  if (p.video.colorState.viewTarget != ViewTarget::none) settings.color.transfer = platform::h273::transfer_srgb;
  return settings;
}

}  // namespace

std::expected<void, std::string> render_plan_to_file(std::string_view plan_text, const std::filesystem::path& output) {
  auto prepared = prepare(plan_text);
  if (!prepared) return std::unexpected(prepared.error());
  const Prepared& p = *prepared;
  if (!platform::is_valid_utf8(output.string())) return std::unexpected("export failed");
  const std::int64_t frame_count = picture_frames(p);
  if (frame_count <= 0) return std::unexpected("nothing to render");
  platform::MovieSettings settings = movie_settings_of(p);
  const bool with_alpha = p.plan.transparent || p.plan.codec_prores4444;
  settings.codec = with_alpha ? platform::VideoCodec::prores_4444 : platform::VideoCodec::prores_422;
  return write_movie(p, output, settings, frame_count, frame_count);
}

std::expected<void, std::string> render_plan_to_file(std::string_view plan_text, const std::filesystem::path& output,
                                                     const DeliveryEncoding& encoding) {
  if (encoding.codec == platform::VideoCodec::prores_4444) return std::unexpected("delivery codec has no alpha");
  if (encoding.frames <= 0) return std::unexpected("nothing to render");
  auto prepared = prepare(plan_text);
  if (!prepared) return std::unexpected(prepared.error());
  const Prepared& p = *prepared;
  if (!platform::is_valid_utf8(output.string())) return std::unexpected("export failed");
  platform::MovieSettings settings = movie_settings_of(p);
  if (settings.width != encoding.width || settings.height != encoding.height) {
    return std::unexpected(fmt::format("render size {}x{} differs from the asked {}x{}", settings.width,
                                       settings.height, encoding.width, encoding.height));
  }
  settings.codec = encoding.codec;
  settings.crf = encoding.crf;
  settings.preset = encoding.preset;
  settings.container = encoding.container;
  const std::int64_t frame_count = std::min(picture_frames(p), encoding.frames);
  if (frame_count <= 0) return std::unexpected("nothing to render");
  return write_movie(p, output, settings, frame_count, encoding.frames, encoding.progress);
}

// ---- single frame ----

namespace {

// What a still-frame request works with: the prepared plan and a frame source over it that keeps
// its decoders open between requests.
struct FrameSession {
  std::string planText;
  std::unique_ptr<Prepared> prepared;
  std::unique_ptr<CompositionFrameSource> source;
  std::vector<std::tuple<std::string, std::filesystem::file_time_type, std::uintmax_t>> files;
};

// The modification time and size of each file the composition shows.
std::vector<std::tuple<std::string, std::filesystem::file_time_type, std::uintmax_t>> file_stamps(
    const Composition& composition) {
  std::vector<std::tuple<std::string, std::filesystem::file_time_type, std::uintmax_t>> stamps;
  for (const CompositionTrack& track : composition.videoTracks) {
    for (const CompositionSegment& segment : track.segments) {
      if (!segment.path) continue;
      std::error_code error;
      const auto modified = std::filesystem::last_write_time(*segment.path, error);
      const auto size = std::filesystem::file_size(*segment.path, error);
      stamps.emplace_back(*segment.path, modified, error ? 0 : size);
    }
  }
  return stamps;
}

std::mutex& session_mutex() {
  static std::mutex mutex;
  return mutex;
}

FrameSession& frame_session() {
  static FrameSession session;
  return session;
}

std::expected<platform::Image, std::string> frame_of(const Prepared& p, CompositionFrameSource& source,
                                                     double seconds) {
  const double duration = p.composition.duration();
  const double target = std::max(std::min(seconds, duration - 0.05), 0.0);
  // The frame presented at or before the time (within 0.1 ms) on the output's frame grid.
  const double index = std::max(0.0, std::floor((target + 0.0001) * p.video.fps));
  auto frame = source.frameAt(index / p.video.fps);
  if (!frame) return std::unexpected(frame.error().empty() ? "no frame" : frame.error());
  return frame;
}

}  // namespace

std::expected<platform::Image, std::string> render_frame(std::string_view plan_text, double seconds) {
  // Requests for the same plan reuse the last one's composition and open decoders while its files
  // stay unchanged; a request that finds the session busy works on its own.
  std::unique_lock lock(session_mutex(), std::try_to_lock);
  if (!lock.owns_lock()) {
    auto prepared = prepare(plan_text);
    if (!prepared) return std::unexpected(prepared.error());
    CompositionFrameSource source(prepared->composition, prepared->video);
    return frame_of(*prepared, source, seconds);
  }
  FrameSession& session = frame_session();
  if (!session.prepared || session.planText != plan_text ||
      file_stamps(session.prepared->composition) != session.files) {
    session.source.reset();
    session.prepared.reset();
    auto prepared = prepare(plan_text);
    if (!prepared) return std::unexpected(prepared.error());
    session.planText = plan_text;
    session.prepared = std::make_unique<Prepared>(std::move(*prepared));
    session.source = std::make_unique<CompositionFrameSource>(session.prepared->composition, session.prepared->video);
    session.files = file_stamps(session.prepared->composition);
  }
  return frame_of(*session.prepared, *session.source, seconds);
}

std::expected<void, std::string> render_frame_to_png(std::string_view plan_text, const std::filesystem::path& output,
                                                     double seconds) {
  auto frame = render_frame(plan_text, seconds);
  if (!frame) return std::unexpected(frame.error());
  if (!platform::is_valid_utf8(output.string())) return std::unexpected("cannot write png");
  // The picture as composed, without alpha: transparent areas show as black.
  if (!platform::write_png(output, *frame, {.alpha = false})) return std::unexpected("cannot write png");
  return {};
}

}  // namespace korvel::engine
