/*
 * Decodes one frame of a video file near a requested time and writes it as an upright JPEG, for
 * C++ callers and through C entries with an opaque handle. The file opens on the first request;
 * frames are then read forward until one reaches the wanted time. The reader and the last frame
 * handed out are kept between requests, so a close request can reuse that frame or read on from
 * it, and others seek. The C entries turn failures, including standard exceptions, into a message
 * in the caller's buffer.
 */
#include "preview/frame_grabber.h"

#include "engine/entry_text.h"
#include "platform/image/jpeg_codec.h"
#include "platform/media/frame_convert.h"
#include "platform/system/atomic_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <exception>

namespace korvel::preview {
namespace {

constexpr int kJpegQuality = 88;

// How far ahead of the last frame reading on is cheaper than seeking to a key frame.
double read_on_limit(double fps) { return std::max(2.0, fps > 0 ? 30.0 / fps : 0.0); }

}  // namespace

// Both sides share one scale, so the shape is kept: 4000×3000 at an edge of 1000 scales by 0.25 to
// 1000×750. The floor of 2 matters for very thin pictures: 5000×1 at 320 would otherwise round to
// a height of 0.
PictureSize grabbed_picture_size(int width, int height, std::uint32_t max_edge) noexcept {
  const double w = std::abs(width);
  const double h = std::abs(height);
  const double longest = std::max(w, h);
  const double scale = longest > max_edge ? max_edge / longest : 1.0;
  return {std::max(2, static_cast<int>(std::lround(w * scale))), std::max(2, static_cast<int>(std::lround(h * scale)))};
}

FrameGrabber FrameGrabber::create(std::filesystem::path path, std::uint32_t max_edge) {
  return FrameGrabber(std::move(path), clamp_grabber_edge(max_edge));
}

// Probes before opening the reader, so that a file without video gets its own message. The members
// change only once the reader has opened.
std::expected<void, std::string> FrameGrabber::open() {
  auto info = platform::probe_media(path_);
  if (!info) return std::unexpected(info.error());
  if (!info->video) return std::unexpected(std::string("來源檔案沒有影片軌。"));
  auto reader = platform::VideoReader::open(path_);
  if (!reader) return std::unexpected(reader.error());
  rotation_ = reader->info().rotation;
  reader_.emplace(std::move(*reader));
  last_ = {};
  return {};
}

// Drops the frame together with the reader: a non-empty last_ means that the reader stands just
// behind it, which reading on relies on.
void FrameGrabber::close() noexcept {
  reader_.reset();
  last_ = {};
}

std::expected<platform::VideoFrame, std::string> FrameGrabber::copy_frame_at(double seconds) {
  // NaN and the infinities become 0, so the comparisons below always work on a finite time.
  const double wanted = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
  if (!reader_) {
    if (auto opened = open(); !opened) return std::unexpected(opened.error());
  }
  platform::VideoReader& reader = *reader_;
  // Two seconds at common rates; below 15 fps the span grows to 30 frames, for instance 3 seconds
  // at 10 fps.
  const double read_on = read_on_limit(reader.info().fps);
  const auto reached = [&](const platform::VideoFrame& frame) { return frame.time() + kFrameTimeTolerance >= wanted; };

  // The frame handed out last is still the answer when nothing lies between the frame before it
  // and the wanted time.
  if (!last_.empty() && reached(last_) && before_last_ + kFrameTimeTolerance < wanted) return last_;

  // Negative means that no earlier frame was seen in this pass.
  double previous = -1;
  bool after_seek = false;
  // With last_ at 1.0 s and 30 fps, a request for 2.5 s reads on, while 3.5 s, or a time before
  // last_ that it cannot answer, seeks.
  if (!last_.empty() && !reached(last_) && wanted <= last_.time() + read_on) {
    previous = last_.time();  // read on from the frame handed out last
  } else {
    if (auto moved = reader.seek(wanted); !moved) {
      close();
      return std::unexpected(moved.error());
    }
    after_seek = true;
  }
  for (bool stepped_back = false;;) {
    auto next = reader.next_frame();
    if (!next) {
      close();
      return std::unexpected(next.error());
    }
    // End of the stream. The reader stays open, but the emptied last_ makes the next request seek
    // instead of reading on from the end.
    if (!*next) {
      last_ = {};
      return std::unexpected(std::string("FFmpeg 沒有解出指定時間的畫格。"));
    }
    platform::VideoFrame frame = std::move(**next);
    if (!reached(frame)) {
      previous = frame.time();
      // A frame before the wanted time proves the seek landed early enough, so the next frame that
      // reaches it is the right one.
      after_seek = false;
      continue;
    }
    // The first frame after a seek already lies past the wanted time: the seek landed late (or the
    // time is before the stream's first frame). Start once more from well before it.
    if (after_seek && !stepped_back && wanted > 0 && frame.time() > wanted + kFrameTimeTolerance) {
      // Allows one retry per request, so a time before the first frame ends with that first frame
      // instead of looping.
      stepped_back = true;
      if (auto moved = reader.seek(std::max(0.0, wanted - read_on)); !moved) {
        close();
        return std::unexpected(moved.error());
      }
      continue;
    }
    // Without a known predecessor, the value is set 2 ms back, so the reuse test above accepts
    // only times within about 1 ms of this frame: a frame at 5.000 stores 4.998 and answers
    // requests above 4.999 up to 5.001.
    before_last_ = previous >= 0 ? previous : frame.time() - 2 * kFrameTimeTolerance;
    last_ = frame;
    return frame;
  }
}

std::expected<NativeDecodedFrameInfo, std::string> FrameGrabber::decode_jpeg(const std::filesystem::path& output,
                                                                             double seconds) {
  auto frame = copy_frame_at(seconds);
  if (!frame) return std::unexpected(frame.error());
  // Read after copy_frame_at, because the first request opens the file and only then sets the
  // rotation.
  const int rotation = rotation_;
  const bool turned = rotation % 180 != 0;
  // The size is worked out for the turned picture: a 1920×1080 frame with rotation 90 counts as
  // 1080×1920 and becomes 540×960 at an edge of 960.
  const PictureSize size = grabbed_picture_size(turned ? frame->height() : frame->width(),
                                                turned ? frame->width() : frame->height(), max_edge_);
  auto picture = platform::convert_frame(
      *frame,
      {.layout = platform::PixelLayout::rgb8, .width = size.width, .height = size.height, .rotation = rotation});
  if (!picture) return std::unexpected(fmt::format("畫格無法轉成 RGB 影像：{}", picture.error()));
  auto jpeg = platform::encode_jpeg(picture->pixels, picture->width, picture->height, kJpegQuality);
  if (!jpeg || jpeg->empty()) return std::unexpected(std::string("JPEG 編碼器無法產生預覽畫格。"));
  if (auto written = platform::write_file_atomically(output, std::string_view(*jpeg)); !written) {
    return std::unexpected(written.error().empty() ? std::string("無法寫入預覽畫格。") : written.error());
  }
  // Reports the time of the frame found, which can lie after the requested seconds.
  return NativeDecodedFrameInfo{picture->width, picture->height, frame->time(), rotation};
}

}  // namespace korvel::preview

// The handle the entries hand out is the grabber itself.
struct KorvelNativeVideoDecoder {
  // Held by value, so deleting the handle also destroys the grabber and its open reader.
  korvel::preview::FrameGrabber grabber;
};

extern "C" {

bool korvel_native_video_decoder_is_available(void) { return true; }

KorvelNativeVideoDecoder* korvel_native_video_decoder_create(const char* path, std::uint32_t max_edge, char* error,
                                                             std::size_t error_capacity) {
  if (path == nullptr || *path == '\0') {
    korvel::engine::copy_error_message(error, error_capacity, "影片路徑是空的。");
    return nullptr;
  }
  // A C caller cannot handle a C++ exception, so it is turned into a message and null here.
  try {
    return new KorvelNativeVideoDecoder{korvel::preview::FrameGrabber::create(path, max_edge)};
  } catch (const std::exception& failure) {
    korvel::engine::copy_error_message(error, error_capacity,
                                       fmt::format("無法建立原生影片解碼器：{}", failure.what()));
  }
  return nullptr;
}

bool korvel_native_video_decoder_decode_jpeg(KorvelNativeVideoDecoder* decoder, const char* output_path,
                                             korvel::preview::NativeDecodedFrameInfo* info, char* error,
                                             std::size_t error_capacity, double seconds) {
  if (decoder == nullptr || output_path == nullptr || *output_path == '\0') {
    korvel::engine::copy_error_message(error, error_capacity, "原生解碼器或輸出路徑無效。");
    return false;
  }
  try {
    // NaN passes through this max unchanged and becomes 0 in copy_frame_at.
    auto written = decoder->grabber.decode_jpeg(output_path, std::max(seconds, 0.0));
    if (!written) {
      korvel::engine::copy_error_message(error, error_capacity,
                                         written.error().empty() ? std::string("解碼畫格失敗。") : written.error());
      return false;
    }
    // Written only on success; after a failure the caller's struct keeps its old contents.
    if (info != nullptr) *info = *written;
    return true;
  } catch (const std::exception& failure) {
    korvel::engine::copy_error_message(error, error_capacity, fmt::format("解碼畫格失敗：{}", failure.what()));
  }
  return false;
}

void korvel_native_video_decoder_destroy(KorvelNativeVideoDecoder* decoder) { delete decoder; }
}
