#pragma once

#include "platform/media/media_reader.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::preview {

// The longest edge a grabbed picture may have; requests outside are clamped to this range.
inline constexpr std::uint32_t kGrabberMinEdge = 320;
inline constexpr std::uint32_t kGrabberMaxEdge = 3840;

[[nodiscard]] constexpr std::uint32_t clamp_grabber_edge(std::uint32_t edge) noexcept {
  return edge < kGrabberMinEdge ? kGrabberMinEdge : (edge > kGrabberMaxEdge ? kGrabberMaxEdge : edge);
}

// A frame is "at or after" a requested time when its presentation time plus this is not before it.
inline constexpr double kFrameTimeTolerance = 0.001;

// What a written picture is: its size, the presentation time of the decoded frame in seconds from
// the stream's start, and the rotation (0, 90, 180, 270) that was applied to stand it upright.
struct NativeDecodedFrameInfo {
  std::int32_t width = 0;
  std::int32_t height = 0;
  double ptsSeconds = 0;
  std::int32_t rotationDegrees = 0;
};

// The upright size of a picture of `width` × `height` (already turned) whose longest edge is
// brought down to `max_edge`; never enlarged, each side at least 2 pixels.
struct PictureSize {
  int width = 0;
  int height = 0;
};
[[nodiscard]] PictureSize grabbed_picture_size(int width, int height, std::uint32_t max_edge) noexcept;

// Grabs single frames of one video file as upright JPEG pictures. The file is opened on the first
// request and kept open, so later requests near the last one read on instead of seeking; a failed
// request closes it again so the next one starts afresh. Requests may go forwards or backwards in
// any order. Move-only; created, used and destroyed on one thread.
class FrameGrabber {
 public:
  // `max_edge` is clamped to 320..3840. Nothing is opened yet.
  [[nodiscard]] static FrameGrabber create(std::filesystem::path path, std::uint32_t max_edge);

  [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
  [[nodiscard]] std::uint32_t max_edge() const noexcept { return max_edge_; }
  // Rotation of the file's first video stream (0 until the file is opened).
  [[nodiscard]] int rotation_degrees() const noexcept { return rotation_; }

  // The first frame presented at or after `seconds` (negative taken as 0; 1 ms tolerance).
  // Fails with "來源檔案沒有影片軌。" for a file without video, the reader's message when the file
  // cannot be read, and "FFmpeg 沒有解出指定時間的畫格。" past the last frame.
  [[nodiscard]] std::expected<platform::VideoFrame, std::string> copy_frame_at(double seconds);

  // Decodes the frame at `seconds`, turns it upright at most `max_edge` on its longer side, and
  // writes it crash-safely as a JPEG (quality 88) to `output`.
  [[nodiscard]] std::expected<NativeDecodedFrameInfo, std::string> decode_jpeg(const std::filesystem::path& output,
                                                                               double seconds);

 private:
  FrameGrabber(std::filesystem::path path, std::uint32_t max_edge) : path_(std::move(path)), max_edge_(max_edge) {}
  [[nodiscard]] std::expected<void, std::string> open();
  void close() noexcept;

  std::filesystem::path path_;
  std::uint32_t max_edge_;
  int rotation_ = 0;
  std::optional<platform::VideoReader> reader_;
  // The frame handed out last, and the time of the frame read just before it in the same pass
  // (no frame of the stream lies strictly between the two).
  platform::VideoFrame last_;
  double before_last_ = 0;
};

}  // namespace korvel::preview

// The grabber's native entries, for the frame-decoder sessions: NUL-terminated UTF-8 in, a failure
// is false or null plus a message in the caller's buffer. One handle is used by one thread.
extern "C" {

typedef struct KorvelNativeVideoDecoder KorvelNativeVideoDecoder;

// Whether frames can be grabbed here: the FFmpeg libraries decode in software on every machine.
bool korvel_native_video_decoder_is_available(void);

// A new grabber for the file at `path` with the longest edge `max_edge` (clamped to 320..3840), or
// null with "影片路徑是空的。" for a null or empty path.
KorvelNativeVideoDecoder* korvel_native_video_decoder_create(const char* path, std::uint32_t max_edge, char* error,
                                                             std::size_t error_capacity);

// Writes the frame at `seconds` (negative taken as 0) as a JPEG at `output_path`, fills `info` when
// given, and answers true; false with the message otherwise.
bool korvel_native_video_decoder_decode_jpeg(KorvelNativeVideoDecoder* decoder, const char* output_path,
                                             korvel::preview::NativeDecodedFrameInfo* info, char* error,
                                             std::size_t error_capacity, double seconds);

// Frees the grabber; a null handle is ignored.
void korvel_native_video_decoder_destroy(KorvelNativeVideoDecoder* decoder);
}
