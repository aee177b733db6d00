#pragma once

#include "platform/image/image.h"
#include "platform/media/media_reader.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace korvel::platform {

enum class VideoCodec : std::uint8_t {
  prores_422,     // ProRes 422 Standard (prores_aw), 10-bit 4:2:2
  prores_4444,    // ProRes 4444 (prores_aw), 10-bit 4:4:4 with alpha
  h264,           // H.264 (libx264), 8-bit 4:2:0
  prores_422_hq,  // ProRes 422 HQ (prores_aw), 10-bit 4:2:2
  hevc,           // HEVC (libx265), 8-bit 4:2:0, tagged hvc1
  av1,            // AV1 (libsvtav1), 8-bit 4:2:0
};

struct MovieSettings {
  int width = 0;
  int height = 0;
  int fps_num = 30;  // frame rate as a fraction
  int fps_den = 1;
  VideoCodec codec = VideoCodec::prores_422;
  ColorTags color{h273::primaries_bt709, h273::transfer_bt709, h273::matrix_bt709, ColorRange::limited};
  std::string container = "mov";  // muxer name; the file name's extension is not consulted
  // Constant quality and speed preset of the H.264, HEVC and AV1 encoders (SVT-AV1 takes a number).
  int crf = 18;
  std::string preset = "medium";
  int threads = 0;  // encoder threads; 0 means one per hardware thread
};

// Encodes pictures into a new movie file. The file is written where it is named: callers that must
// not disturb an existing file write to a temporary path and move it into place afterwards.
// Move-only; one thread at a time. A writer dropped without `finish` leaves an unusable file.
class MovieWriter {
 public:
  [[nodiscard]] static std::expected<MovieWriter, std::string> create(const std::filesystem::path& file,
                                                                      const MovieSettings& settings);
  MovieWriter(MovieWriter&&) noexcept;
  MovieWriter& operator=(MovieWriter&&) noexcept;
  MovieWriter(const MovieWriter&) = delete;
  MovieWriter& operator=(const MovieWriter&) = delete;
  ~MovieWriter();

  // Appends one frame of signal values (0..1, already in the output's transfer and primaries) of
  // the movie's size. `premultiplied` says whether colour is multiplied by alpha; codecs with
  // alpha store it straight.
  [[nodiscard]] std::expected<void, std::string> write_frame(const Image& picture, bool premultiplied);

  // The two halves of `write_frame`, for callers that convert pictures on another thread than the
  // one that encodes: `convert` may run on any thread (it only reads the writer's settings),
  // `write_converted` runs on the writer's thread in frame order.
  class ConvertedFrame {
   public:
    ConvertedFrame(ConvertedFrame&&) noexcept;
    ConvertedFrame& operator=(ConvertedFrame&&) noexcept;
    ~ConvertedFrame();

   private:
    friend class MovieWriter;
    explicit ConvertedFrame(void* frame) noexcept : frame_(frame) {}
    void* frame_ = nullptr;
  };
  [[nodiscard]] std::expected<ConvertedFrame, std::string> convert(const Image& picture, bool premultiplied) const;

  // The picture of a decoded frame read through a table (`TableRows`: each channel's signal value
  // at the nearest of the table's steps, mapped to that entry), converted as `convert` converts an
  // opaque picture, without making the picture: for a frame the output shows unchanged but for a
  // per-channel curve. `takes_stored` tells whether a frame can be read so (its size is the movie's,
  // `TableRows` reads it, the codec has no alpha). Any thread, like `convert`; the table must stay
  // until the call returns.
  [[nodiscard]] bool takes_stored(const VideoFrame& frame, std::span<const float> table) const;
  [[nodiscard]] std::expected<ConvertedFrame, std::string> convert_stored(const VideoFrame& frame,
                                                                          std::span<const float> table) const;
  [[nodiscard]] std::expected<void, std::string> write_converted(ConvertedFrame frame);

  // Flushes the encoder and closes the file.
  [[nodiscard]] std::expected<void, std::string> finish();

  [[nodiscard]] std::int64_t frames_written() const noexcept;

 private:
  struct Impl;
  explicit MovieWriter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvel::platform
