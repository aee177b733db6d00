#include "engine/offline_render.h"

#include "engine/compositor.h"
#include "platform/image/image_file.h"
#include "platform/media/movie_writer.h"
#include "platform/system/atomic_file.h"
#include "platform/system/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <utility>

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

struct CompositionFrameSource::Impl {
  // One open file. Several may read the same file at different places (two tracks showing it at
  // different times); tracks showing the same frame share the decoded picture.
  struct Decoder {
    std::string path;
    platform::VideoReader reader;
    double position = -1;               // source time of the last frame asked for; -1 before the first
    std::shared_ptr<SourceFrame> last;  // the picture handed out for it
    std::uint64_t usedInFrame = 0;
  };

  const Composition& composition;
  const VideoComposition& video;
  std::size_t maxOpen;
  std::list<Decoder> decoders;  // most recently used first
  std::uint64_t frameNumber = 0;

  // The decoder that reaches `seconds` of `path` with the least work: one already there, else the
  // nearest one behind it within reading distance that no other track moved in this frame; else
  // a new one.
  std::expected<Decoder*, std::string> decoderFor(const std::string& path, double seconds) {
    constexpr double kReadAhead = 2.0;
    auto best = decoders.end();
    for (auto it = decoders.begin(); it != decoders.end(); ++it) {
      if (it->path != path) continue;
      if (it->position == seconds) {
        best = it;
        break;
      }
      const bool reachable = it->position < 0 || (it->position < seconds && seconds - it->position <= kReadAhead);
      if (!reachable || it->usedInFrame == frameNumber) continue;
      if (best == decoders.end() || it->position > best->position) best = it;
    }
    if (best == decoders.end()) {
      auto reader = platform::VideoReader::open(path);
      if (!reader) return std::unexpected(reader.error());
      decoders.push_front(Decoder{path, std::move(*reader)});
      while (decoders.size() > maxOpen) decoders.pop_back();
    } else {
      decoders.splice(decoders.begin(), decoders, best);
    }
    return &decoders.front();
  }

  std::expected<std::shared_ptr<SourceFrame>, std::string> pictureFor(const std::string& path, double seconds) {
    auto decoder = decoderFor(path, seconds);
    if (!decoder) return std::unexpected(decoder.error());
    Decoder& d = **decoder;
    d.usedInFrame = frameNumber;
    if (d.position == seconds && d.last) return d.last;
    auto frame = d.reader.frame_at(seconds);
    if (!frame) return std::unexpected(frame.error());
    d.position = seconds;
    // Consecutive times that show the same stored frame keep the converted picture.
    if (!d.last || d.last->source_time() != frame->time() || d.last->width() != frame->width()) {
      d.last = std::make_shared<SourceFrame>(*frame, frame->time());
    }
    return d.last;
  }
};

CompositionFrameSource::CompositionFrameSource(const Composition& composition, const VideoComposition& video,
                                               std::size_t max_open_decoders)
    : impl_(std::make_unique<Impl>(Impl{composition, video, std::max<std::size_t>(max_open_decoders, 1), {}, 0})) {}

CompositionFrameSource::~CompositionFrameSource() = default;

std::expected<platform::Image, std::string> CompositionFrameSource::frameAt(double seconds) {
  Impl& s = *impl_;
  ++s.frameNumber;
  const KVInstruction* instruction = s.video.instructionAt(seconds);
  DecodedFrameRequest request(seconds, instruction);
  if (instruction != nullptr) {
    for (const std::int32_t trackID : instruction->requiredSourceTrackIDs) {
      auto source = s.composition.sourceAt(trackID, seconds);
      if (!source) continue;
      auto picture = s.pictureFor(*source->path, source->sourceTime);
      if (!picture) {
        return std::unexpected(
            fmt::format("video {}: {}", std::filesystem::path(*source->path).filename().string(), picture.error()));
      }
      request.add(trackID, std::move(*picture));
    }
  }
  return compose_frame(request, s.video.colorState, s.video.pixelWidth(), s.video.pixelHeight());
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

std::expected<void, std::string> render_plan_to_file(std::string_view plan_text, const std::filesystem::path& output) {
  auto prepared = prepare(plan_text);
  if (!prepared) return std::unexpected(prepared.error());
  const Prepared& p = *prepared;
  if (!platform::is_valid_utf8(output.string())) return std::unexpected("export failed");

  const double whole = p.composition.duration();
  const double length = std::min(export_length(p.plan, p.composition).value_or(whole), whole);
  const double fps = p.video.fps;
  const auto frame_count = static_cast<std::int64_t>(std::ceil(length * fps - 1e-6));
  if (frame_count <= 0) return std::unexpected("nothing to render");

  auto file = platform::AtomicFile::begin(output);
  if (!file) return std::unexpected(file.error());
  const auto [fps_num, fps_den] = rate_fraction(fps);
  platform::MovieSettings settings;
  settings.width = p.video.pixelWidth();
  settings.height = p.video.pixelHeight();
  settings.fps_num = fps_num;
  settings.fps_den = fps_den;
  const bool with_alpha = p.plan.transparent || p.plan.codec_prores4444;
  settings.codec = with_alpha ? platform::VideoCodec::prores_4444 : platform::VideoCodec::prores_422;
  settings.color = p.video.colorTags;
  // With a viewer target the compositor writes sRGB-encoded values; the file says so.
  if (p.video.colorState.viewTarget != ViewTarget::none) settings.color.transfer = platform::h273::transfer_srgb;
  auto writer = platform::MovieWriter::create(file->temporary_path(), settings);
  if (!writer) return std::unexpected(writer.error());

  // Frames are composed and converted to the encoder's layout on a second thread while the
  // encoder works on the previous ones.
  const bool straight = p.plan.transparent && p.plan.straight_output;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<platform::MovieWriter::ConvertedFrame> ready;
  std::optional<std::string> failure;
  bool producer_done = false;
  bool stop = false;
  constexpr std::size_t kQueued = 4;

  std::jthread producer([&] {
    CompositionFrameSource source(p.composition, p.video);
    for (std::int64_t k = 0; k < frame_count; ++k) {
      auto frame = source.frameAt(static_cast<double>(k) / fps);
      std::expected<platform::MovieWriter::ConvertedFrame, std::string> converted =
          frame ? writer->convert(*frame, !straight) : std::unexpected(frame.error());
      std::unique_lock lock(mutex);
      if (!converted) {
        failure = converted.error();
        break;
      }
      changed.wait(lock, [&] { return ready.size() < kQueued || stop; });
      if (stop) break;
      ready.push_back(std::move(*converted));
      changed.notify_all();
    }
    std::lock_guard lock(mutex);
    producer_done = true;
    changed.notify_all();
  });

  std::optional<std::string> encode_failure;
  for (;;) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return !ready.empty() || producer_done; });
    if (ready.empty()) break;
    platform::MovieWriter::ConvertedFrame frame = std::move(ready.front());
    ready.pop_front();
    changed.notify_all();
    lock.unlock();
    if (auto written = writer->write_converted(std::move(frame)); !written) {
      encode_failure = written.error();
      std::lock_guard stop_lock(mutex);
      stop = true;
      changed.notify_all();
      break;
    }
  }
  producer.join();
  if (failure) return std::unexpected(*failure);
  if (encode_failure) return std::unexpected(*encode_failure);
  if (auto finished = writer->finish(); !finished) return std::unexpected(finished.error());
  if (auto committed = file->commit(); !committed) return std::unexpected(committed.error());
  return {};
}

// ---- single frame ----

std::expected<platform::Image, std::string> render_frame(std::string_view plan_text, double seconds) {
  auto prepared = prepare(plan_text);
  if (!prepared) return std::unexpected(prepared.error());
  const Prepared& p = *prepared;
  const double duration = p.composition.duration();
  const double target = std::max(std::min(seconds, duration - 0.05), 0.0);
  // The frame presented at or before the time (within 0.1 ms) on the output's frame grid.
  const double index = std::max(0.0, std::floor((target + 0.0001) * p.video.fps));
  CompositionFrameSource source(p.composition, p.video);
  auto frame = source.frameAt(index / p.video.fps);
  if (!frame) return std::unexpected(frame.error().empty() ? "no frame" : frame.error());
  return frame;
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
