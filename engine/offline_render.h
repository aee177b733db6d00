#pragma once

#include "engine/composition_builder.h"
#include "engine/composition_records.h"
#include "platform/image/image.h"
#include "platform/media/movie_writer.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvel::engine {

// Decodes the pictures a composition's tracks show and composes output frames from them. Keeps
// one decoder per (track, file) so that consecutive frames read on without seeking; at most
// `max_open_decoders` stay open, the least recently used closed first. Each decoder reads and
// converts on a thread of its own, so the sources of a frame decode side by side; when frames are
// asked for one after another on the frame grid, the next two frames' pictures are read while the
// current one is composed. Keeps references to the composition and the video composition, which
// must outlive it. One thread at a time.
class CompositionFrameSource {
 public:
  CompositionFrameSource(const Composition& composition, const VideoComposition& video,
                         std::size_t max_open_decoders = 16);
  ~CompositionFrameSource();
  CompositionFrameSource(const CompositionFrameSource&) = delete;
  CompositionFrameSource& operator=(const CompositionFrameSource&) = delete;

  // The composed output frame at a composition time (output signal values, premultiplied unless the
  // instruction asks for straight output). A source that cannot be decoded fails the frame with a
  // message naming its file.
  [[nodiscard]] std::expected<platform::Image, std::string> frameAt(double seconds);

  // An output frame as an encoder takes it: the composed picture, or the source frame that the
  // output frame is but for a curve per channel (`unchanged_source`), left uncomposed, with the
  // table to read it through.
  struct Output {
    std::optional<platform::Image> picture;
    std::shared_ptr<const SourceFrame> unchanged;
    std::span<const float> tone;
  };
  using TakesUnchanged = std::function<bool(const SourceFrame&, std::span<const float> tone)>;
  // The output frame at a time as `frameAt` composes it, except that a frame that is a source frame
  // read through a table which `takes` accepts comes back as that frame. From the first such call
  // on, the working pictures of frames to come that may be unchanged are not prepared ahead.
  [[nodiscard]] std::expected<Output, std::string> outputAt(double seconds, const TakesUnchanged& takes);

  // Composes `composition` with `video` from now on (both must outlive the source, as the first
  // pair must). The open decoders of files the new composition shows stay open, at their place and
  // with the pictures they hold, while a file keeps its modification time and size: a frame that
  // shows a source time decoded already is composed without decoding again, and one a little
  // further on reads forward. Decoders of other files are closed.
  void rebind(const Composition& composition, const VideoComposition& video);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Length a movie of the plan is exported with: the plan's `duration`, except that a duration that
// runs less than a quarter second past the last video ends with that video; none means the whole
// composition.
[[nodiscard]] std::optional<double> export_length(const CompositionPlan& plan, const Composition& composition);

// Renders a whole plan to a QuickTime movie: ProRes 4444 with alpha for transparent plans and
// `codec` "prores4444", ProRes 422 otherwise; no sound. The movie is written beside the output and
// moved over it only when complete: a failed render leaves an existing file untouched. Blocks.
[[nodiscard]] std::expected<void, std::string> render_plan_to_file(std::string_view plan_text,
                                                                   const std::filesystem::path& output);

// A movie the engine encodes for delivery itself, instead of an intermediate that FFmpeg encodes
// again: the codec and its quality, the container, and the exact picture size and frame count the
// file must have.
struct DeliveryEncoding {
  platform::VideoCodec codec = platform::VideoCodec::h264;
  int crf = 18;
  std::string preset = "medium";
  std::string container = "mp4";
  int width = 0;
  int height = 0;
  std::int64_t frames = 0;
  // Called with the number of frames handed to the encoder after each one; may be empty.
  std::function<void(std::int64_t)> progress;
};

// Renders the plan to a movie encoded as `encoding` says, without sound, at exactly its frame count:
// frames past the plan's picture are black. A plan whose render size differs from the asked size is
// refused (the file would need scaling). The file is written beside the output and moved over it
// only when complete. Blocks.
[[nodiscard]] std::expected<void, std::string> render_plan_to_file(std::string_view plan_text,
                                                                   const std::filesystem::path& output,
                                                                   const DeliveryEncoding& encoding);

// Renders the frame shown at (or just before) `seconds` as an opaque RGB PNG of the render size.
[[nodiscard]] std::expected<void, std::string> render_frame_to_png(std::string_view plan_text,
                                                                   const std::filesystem::path& output, double seconds);

// The frame as a picture instead of a file (same rules as `render_frame_to_png`). The process keeps
// one session: a request for the plan text of the one before reuses its composition and its open
// decoders while the files it shows keep their modification time and size. Any thread; a request
// made while another is being served builds its own.
[[nodiscard]] std::expected<platform::Image, std::string> render_frame(std::string_view plan_text, double seconds);

}  // namespace korvel::engine
