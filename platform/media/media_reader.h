#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

struct AVFrame;

namespace korvel::platform {

// Colour description of a picture, as the code points of ITU-T H.273 (the numbers video files
// carry): primaries 1 BT.709, 9 BT.2020; transfer 1 BT.709, 13 sRGB, 16 PQ, 18 HLG; matrix 0 RGB,
// 1 BT.709, 5/6 BT.601, 9 BT.2020. 2 means unspecified for all three.
namespace h273 {
inline constexpr int unspecified = 2;
inline constexpr int primaries_bt709 = 1;
inline constexpr int primaries_bt2020 = 9;
inline constexpr int transfer_bt709 = 1;
inline constexpr int transfer_srgb = 13;
inline constexpr int transfer_pq = 16;
inline constexpr int transfer_hlg = 18;
inline constexpr int matrix_rgb = 0;
inline constexpr int matrix_bt709 = 1;
inline constexpr int matrix_bt601 = 6;
inline constexpr int matrix_bt2020 = 9;
}  // namespace h273

enum class ColorRange : std::uint8_t { unspecified, limited, full };

struct ColorTags {
  int primaries = h273::unspecified;
  int transfer = h273::unspecified;
  int matrix = h273::unspecified;
  ColorRange range = ColorRange::unspecified;

  friend bool operator==(const ColorTags&, const ColorTags&) = default;
};

// What a file's first video stream holds.
struct VideoStreamInfo {
  int width = 0;  // stored picture size, before any rotation
  int height = 0;
  int rotation = 0;              // clockwise quarter turns in degrees (0, 90, 180, 270) that stand the picture upright
  bool has_alpha = false;        // the decoded pixel format carries an alpha channel
  double fps = 0;                // average frame rate; 0 when the file does not say
  double duration = 0;           // seconds
  double start_time = 0;         // presentation time of the stream's start, seconds
  std::int64_t frame_count = 0;  // as the container says; 0 when unknown
  std::string codec;             // decoder name ("h264", "prores", …)
  ColorTags color;

  [[nodiscard]] int display_width() const noexcept { return rotation % 180 == 0 ? width : height; }
  [[nodiscard]] int display_height() const noexcept { return rotation % 180 == 0 ? height : width; }
};

struct AudioStreamInfo {
  int sample_rate = 0;
  int channels = 0;
  double duration = 0;  // seconds
  std::string codec;
};

struct MediaInfo {
  std::optional<VideoStreamInfo> video;  // the first video stream (cover pictures are not video)
  std::optional<AudioStreamInfo> audio;  // the first audio stream
  double duration = 0;                   // of the whole file, seconds
};

// Reads the stream layout of a media file without decoding more than the probe needs.
[[nodiscard]] std::expected<MediaInfo, std::string> probe_media(const std::filesystem::path& file);

// Image-orientation code (1 upright, 3 half turn, 6 quarter turn clockwise, 8 counter-clockwise
// needed to stand upright) of a clockwise rotation in degrees.
[[nodiscard]] int orientation_code_for_rotation(int rotation) noexcept;

// One decoded picture. Cheap to copy: copies share the pixels, which never change.
class VideoFrame {
 public:
  VideoFrame() = default;
  [[nodiscard]] bool empty() const noexcept { return frame_ == nullptr; }
  [[nodiscard]] int width() const noexcept;
  [[nodiscard]] int height() const noexcept;
  [[nodiscard]] double time() const noexcept { return time_; }          // seconds from the stream's start
  [[nodiscard]] double duration() const noexcept { return duration_; }  // seconds; 0 when unknown
  [[nodiscard]] bool has_alpha() const noexcept;
  [[nodiscard]] ColorTags color() const noexcept;
  [[nodiscard]] const AVFrame* get() const noexcept { return frame_.get(); }

  // Takes over a decoded frame (the caller's reference moves in).
  static VideoFrame adopt(AVFrame* frame, double time, double duration);

 private:
  std::shared_ptr<const AVFrame> frame_;
  double time_ = 0;
  double duration_ = 0;
};

struct VideoReaderOptions {
  int threads = 0;  // decoder threads; 0 lets the decoder choose
};

// Decodes the first video stream of one file. Move-only; one thread at a time.
class VideoReader {
 public:
  [[nodiscard]] static std::expected<VideoReader, std::string> open(const std::filesystem::path& file,
                                                                    const VideoReaderOptions& options = {});
  VideoReader(VideoReader&&) noexcept;
  VideoReader& operator=(VideoReader&&) noexcept;
  VideoReader(const VideoReader&) = delete;
  VideoReader& operator=(const VideoReader&) = delete;
  ~VideoReader();

  [[nodiscard]] const VideoStreamInfo& info() const noexcept;

  // The frame shown at `seconds` from the stream's start: the last frame presented at or before it
  // (within 0.1 ms); the first frame for a time before it and the last one past the end. Reads on
  // from the current position when the time lies ahead, seeks otherwise.
  [[nodiscard]] std::expected<VideoFrame, std::string> frame_at(double seconds);

  // The next frame in presentation order; nullopt at the end of the stream.
  [[nodiscard]] std::expected<std::optional<VideoFrame>, std::string> next_frame();

  // Moves to the key frame at or before `seconds`; the next frame read is the first one after it.
  [[nodiscard]] std::expected<void, std::string> seek(double seconds);

 private:
  struct Impl;
  explicit VideoReader(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace korvel::platform
