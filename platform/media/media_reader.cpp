/*
 * Opens local media files through FFmpeg, describes their streams and decodes the first video
 * stream into read-only frames that share their pixel buffers. Opening a reader picks the stream
 * and sets up the decoder; after that one decoding loop serves both reading in sequence and
 * reading by time. Both ways share the current frame, an optional lookahead frame and the draining
 * and finished flags, and a successful seek resets all of these together. Frame times count from
 * the stream's own start, so the start time is subtracted on decoding and added back on seeking.
 */
#include "platform/media/media_reader.h"

#include <cmath>
#include <mutex>
#include <utility>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

#include "platform/media/ffmpeg_support.h"

#include <fmt/format.h>

namespace korvel::platform {

namespace media_detail {

// av_strerror writes a generic text even for a code it doesn't know, so its result needs no check.
std::string av_error_text(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// FFmpeg's enum values are the H.273 code points, so they pass through as plain integers. Code 0
// is reserved for primaries and transfer and becomes unspecified, but as a matrix it means RGB and
// has to be kept.
ColorTags tags_of(AVColorPrimaries primaries, AVColorTransferCharacteristic transfer, AVColorSpace matrix,
                  AVColorRange range) noexcept {
  ColorTags tags;
  tags.primaries = primaries == AVCOL_PRI_RESERVED0 ? h273::unspecified : static_cast<int>(primaries);
  tags.transfer = transfer == AVCOL_TRC_RESERVED0 ? h273::unspecified : static_cast<int>(transfer);
  tags.matrix = static_cast<int>(matrix);
  tags.range = range == AVCOL_RANGE_MPEG   ? ColorRange::limited
               : range == AVCOL_RANGE_JPEG ? ColorRange::full
                                           : ColorRange::unspecified;
  return tags;
}

// An unknown format (-1) has no descriptor and counts as having no alpha.
bool pixel_format_has_alpha(int format) noexcept {
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
  return descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
}

// Codes without a case here, unspecified included, are decided by picture height: 1080 rows give
// BT.709, 576 rows give BT.601.
int sws_colorspace_for(int matrix, int height) noexcept {
  switch (matrix) {
    case h273::matrix_bt709:
      return SWS_CS_ITU709;
    case 4:
      return SWS_CS_FCC;
    case 5:
    case h273::matrix_bt601:
      return SWS_CS_ITU601;
    case 7:
      return SWS_CS_SMPTE240M;
    case h273::matrix_bt2020:
    case 10:
      return SWS_CS_BT2020;
    default:
      return height >= 720 ? SWS_CS_ITU709 : SWS_CS_ITU601;
  }
}

// The explicit scheme stops FFmpeg from reading a protocol out of the file name: "concat:a"
// becomes "file:concat:a" and names one plain file.
std::string local_file_url(const std::filesystem::path& file) { return "file:" + file.string(); }

// The log level is global to the process. Setting it only once means that a level chosen elsewhere
// later isn't overwritten by the next open.
void quiet_library_logs() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

}  // namespace media_detail

using namespace media_detail;

namespace {

double seconds_of(int64_t value, AVRational base) { return static_cast<double>(value) * av_q2d(base); }

// Clockwise degrees, one of 0/90/180/270, from the stream's display matrix. The matrix's own
// angle turns counter-clockwise, so its sign is flipped.
int rotation_of(const AVStream* stream) {
  size_t size = 0;
  const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  // A display matrix is nine 32-bit integers (36 bytes); anything shorter can't be read as one and
  // counts as no rotation.
  if (data == nullptr || size < 9 * sizeof(int32_t)) return 0;
  const double angle = -av_display_rotation_get(reinterpret_cast<const int32_t*>(data));
  if (!std::isfinite(angle)) return 0;
  // Rounds to the nearest quarter turn: 88 gives 1, so 90 degrees. The remainder keeps its sign in
  // C++, so -90 gives -1, which the next line turns into 3, so 270 degrees.
  long quarter = std::lround(angle / 90.0) % 4;
  if (quarter < 0) quarter += 4;
  return static_cast<int>(quarter * 90);
}

std::expected<FormatContextPtr, std::string> open_input(const std::filesystem::path& file) {
  quiet_library_logs();
  AVFormatContext* raw = nullptr;
  // Only local files: a path such as "concat:a|b", "http:…" or "pipe:" must never make FFmpeg
  // open something other than the file it names.
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  int status = avformat_open_input(&raw, local_file_url(file).c_str(), nullptr, &options);
  // FFmpeg leaves the options it didn't use in the dictionary, so it is freed whether or not the
  // open succeeded.
  av_dict_free(&options);
  if (status < 0) return std::unexpected(fmt::format("cannot open {}: {}", file.string(), av_error_text(status)));
  // Ownership is taken only after success, because avformat_open_input frees the context itself
  // when it fails. From here on every return closes the input.
  FormatContextPtr context(raw);
  // Reads some packets ahead to fill in stream parameters that the file header may not give, such
  // as frame rate or pixel format.
  status = avformat_find_stream_info(context.get(), nullptr);
  if (status < 0) return std::unexpected(fmt::format("cannot read {}: {}", file.string(), av_error_text(status)));
  return context;
}

int first_stream(const AVFormatContext* context, AVMediaType type) {
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* stream = context->streams[i];
    if (stream->codecpar->codec_type != type) continue;
    // Cover art in audio files appears as a video stream; skipping it makes a song with a cover
    // count as having no video.
    if (type == AVMEDIA_TYPE_VIDEO && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0) continue;
    return static_cast<int>(i);
  }
  return -1;
}

VideoStreamInfo video_info_of(const AVFormatContext* context, const AVStream* stream) {
  const AVCodecParameters* par = stream->codecpar;
  VideoStreamInfo info;
  // Width and height are those before rotation; a picture with rotation 90 or 270 is shown with
  // the two swapped.
  info.width = par->width;
  info.height = par->height;
  info.rotation = rotation_of(stream);
  info.has_alpha = pixel_format_has_alpha(par->format);
  // The average rate is preferred, with r_frame_rate as the fallback. If neither is usable fps is
  // 0, which frame_seconds turns into a frame length of 0 rather than a division by zero.
  const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
  info.fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
    info.duration = seconds_of(stream->duration, stream->time_base);
  } else if (context->duration != AV_NOPTS_VALUE && context->duration > 0) {
    info.duration = static_cast<double>(context->duration) / AV_TIME_BASE;
  }
  // Kept because decode_next subtracts it and seek_to adds it: with a start of 1.0 s, a frame
  // stamped 3.0 s is reported at 2.0 s.
  info.start_time = stream->start_time != AV_NOPTS_VALUE ? seconds_of(stream->start_time, stream->time_base) : 0.0;
  info.frame_count = stream->nb_frames;
  const AVCodecDescriptor* codec = avcodec_descriptor_get(par->codec_id);
  info.codec = codec != nullptr ? codec->name : "unknown";
  info.color = tags_of(par->color_primaries, par->color_trc, par->color_space, par->color_range);
  return info;
}

}  // namespace

std::expected<MediaInfo, std::string> probe_media(const std::filesystem::path& file) {
  auto context = open_input(file);
  if (!context) return std::unexpected(context.error());
  MediaInfo info;
  const AVFormatContext* format = context->get();
  // The container's duration is in AV_TIME_BASE units, microseconds, so 12500000 becomes 12.5 s.
  // Without one the value stays at its default until the fallback at the end.
  if (format->duration != AV_NOPTS_VALUE && format->duration > 0) {
    info.duration = static_cast<double>(format->duration) / AV_TIME_BASE;
  }
  if (const int index = first_stream(format, AVMEDIA_TYPE_VIDEO); index >= 0) {
    info.video = video_info_of(format, format->streams[index]);
  }
  if (const int index = first_stream(format, AVMEDIA_TYPE_AUDIO); index >= 0) {
    const AVStream* stream = format->streams[index];
    AudioStreamInfo audio;
    audio.sample_rate = stream->codecpar->sample_rate;
    audio.channels = stream->codecpar->ch_layout.nb_channels;
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
      audio.duration = seconds_of(stream->duration, stream->time_base);
    } else {
      audio.duration = info.duration;
    }
    const AVCodecDescriptor* codec = avcodec_descriptor_get(stream->codecpar->codec_id);
    audio.codec = codec != nullptr ? codec->name : "unknown";
    info.audio = audio;
  }
  if (info.duration <= 0 && info.video) info.duration = info.video->duration;
  return info;
}

// Any multiple of 90 is first brought into 0..359, negative ones too: -90 becomes 270 and gives 8,
// 450 becomes 90 and gives 6. Angles that aren't a quarter turn give 1, as 0 does.
int orientation_code_for_rotation(int rotation) noexcept {
  switch (((rotation % 360) + 360) % 360) {
    case 90:
      return 6;
    case 180:
      return 3;
    case 270:
      return 8;
    default:
      return 1;
  }
}

// ---- VideoFrame ----

int VideoFrame::width() const noexcept { return frame_ ? frame_->width : 0; }
int VideoFrame::height() const noexcept { return frame_ ? frame_->height : 0; }
bool VideoFrame::has_alpha() const noexcept { return frame_ && pixel_format_has_alpha(frame_->format); }
ColorTags VideoFrame::color() const noexcept {
  if (!frame_) return {};
  return tags_of(frame_->color_primaries, frame_->color_trc, frame_->colorspace, frame_->color_range);
}

// Takes ownership of `frame`. Copies of the result share the one AVFrame, which is freed with the
// last copy, so keeping a frame as `current` while handing it out copies no pixels.
VideoFrame VideoFrame::adopt(AVFrame* frame, double time, double duration) {
  VideoFrame result;
  result.frame_ = std::shared_ptr<const AVFrame>(frame, [](const AVFrame* f) {
    AVFrame* owned = const_cast<AVFrame*>(f);
    av_frame_free(&owned);
  });
  result.time_ = time;
  result.duration_ = duration;
  return result;
}

// ---- VideoReader ----

struct VideoReader::Impl {
  // Declared before the decoder, so it is destroyed after it.
  FormatContextPtr format;
  CodecContextPtr decoder;
  PacketPtr packet{av_packet_alloc()};
  int stream_index = -1;
  AVRational time_base{1, 1};
  VideoStreamInfo info;
  std::filesystem::path file;
  bool draining = false;                // the demuxer is at its end and the decoder has been told
  bool finished = false;                // the decoder gave its last frame
  VideoFrame current;                   // the last frame handed out by frame_at
  std::optional<VideoFrame> lookahead;  // a frame read past `current`, kept for the next call

  double frame_seconds() const { return info.fps > 0 ? 1.0 / info.fps : 0.0; }

  // Returns the next frame in output order, an empty optional at the end, or an error. It asks the
  // decoder for a frame first and feeds a packet only when the decoder wants more input, since one
  // packet may yield no frame or several.
  std::expected<std::optional<VideoFrame>, std::string> decode_next() {
    if (finished) return std::nullopt;
    // A new frame for each call, because its ownership passes to the caller's VideoFrame.
    FramePtr frame(av_frame_alloc());
    if (!frame) return std::unexpected("out of memory");
    for (;;) {
      int status = avcodec_receive_frame(decoder.get(), frame.get());
      if (status == 0) {
        int64_t pts = frame->best_effort_timestamp;
        if (pts == AV_NOPTS_VALUE) pts = frame->pts;
        const double time = pts == AV_NOPTS_VALUE ? (current.empty() ? 0.0 : current.time() + frame_seconds())
                                                  : seconds_of(pts, time_base) - info.start_time;
        double duration = frame->pkt_duration > 0 ? seconds_of(frame->pkt_duration, time_base) : frame_seconds();
        return VideoFrame::adopt(frame.release(), time, duration);
      }
      if (status == AVERROR_EOF) {
        finished = true;
        return std::nullopt;
      }
      if (status != AVERROR(EAGAIN)) {
        return std::unexpected(fmt::format("cannot decode {}: {}", file.filename().string(), av_error_text(status)));
      }
      // No more input can follow once draining has begun, so a decoder still asking for some is
      // treated as finished; otherwise the loop would go on reading.
      if (draining) {
        finished = true;
        return std::nullopt;
      }
      // Feed the decoder the next packet of our stream.
      for (;;) {
        status = av_read_frame(format.get(), packet.get());
        if (status < 0) {
          // Any failed read counts as the end of the input. The null packet makes the decoder
          // release the frames it still holds back, which the outer loop then collects.
          draining = true;
          avcodec_send_packet(decoder.get(), nullptr);
          break;
        }
        // Other streams are set to be discarded in open, but a demuxer may still deliver their
        // packets.
        if (packet->stream_index != stream_index) {
          av_packet_unref(packet.get());
          continue;
        }
        status = avcodec_send_packet(decoder.get(), packet.get());
        av_packet_unref(packet.get());
        // A broken packet is skipped; the decoder carries on with the next one.
        if (status < 0 && status != AVERROR(EAGAIN) && status != AVERROR_INVALIDDATA) {
          return std::unexpected(fmt::format("cannot decode {}: {}", file.filename().string(), av_error_text(status)));
        }
        break;
      }
    }
  }

  std::expected<void, std::string> seek_to(double seconds) {
    // Negative times go to the stream's start. With a time base of 1/12800 and a start of 0, 2.5 s
    // becomes tick 32000.
    const double target = std::max(seconds, 0.0) + info.start_time;
    // Times past what a 64-bit stream timestamp holds (or NaN) seek to the end instead of
    // overflowing the conversion.
    const double ticks = std::floor(target / av_q2d(time_base));
    const auto timestamp = std::isfinite(ticks) && ticks < 9.0e18 ? static_cast<int64_t>(ticks) : INT64_MAX / 2;
    // Seeking backward lands on a keyframe at or before the time, so decoding can start cleanly;
    // the frames up to the wanted one have to be read and dropped.
    int status = av_seek_frame(format.get(), stream_index, timestamp, AVSEEK_FLAG_BACKWARD);
    if (status < 0) {
      // Some files seek only by byte or from the start; reopening the stream position at 0 works for all.
      status = avformat_seek_file(format.get(), stream_index, INT64_MIN, timestamp, timestamp, 0);
      if (status < 0)
        return std::unexpected(fmt::format("cannot seek {}: {}", file.filename().string(), av_error_text(status)));
    }
    // Flushing drops frames from the old position and also lets a drained decoder accept packets
    // again. The flags and kept frames belong to the old position too. If the seek failed, none of
    // this has been touched.
    avcodec_flush_buffers(decoder.get());
    draining = false;
    finished = false;
    current = VideoFrame{};
    lookahead.reset();
    return {};
  }
};

VideoReader::VideoReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
VideoReader::VideoReader(VideoReader&&) noexcept = default;
VideoReader& VideoReader::operator=(VideoReader&&) noexcept = default;
VideoReader::~VideoReader() = default;

std::expected<VideoReader, std::string> VideoReader::open(const std::filesystem::path& file,
                                                          const VideoReaderOptions& options) {
  auto format = open_input(file);
  if (!format) return std::unexpected(format.error());
  auto impl = std::make_unique<Impl>();
  impl->file = file;
  impl->format = std::move(*format);
  impl->stream_index = first_stream(impl->format.get(), AVMEDIA_TYPE_VIDEO);
  if (impl->stream_index < 0) return std::unexpected(fmt::format("no video stream in {}", file.string()));
  AVStream* stream = impl->format->streams[impl->stream_index];
  impl->time_base = stream->time_base;
  impl->info = video_info_of(impl->format.get(), stream);
  // Tells the demuxer to drop the packets of the other streams, which saves reading work.
  for (unsigned i = 0; i < impl->format->nb_streams; ++i) {
    if (static_cast<int>(i) != impl->stream_index) impl->format->streams[i]->discard = AVDISCARD_ALL;
  }

  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (codec == nullptr) return std::unexpected(fmt::format("no decoder for {} in {}", impl->info.codec, file.string()));
  impl->decoder.reset(avcodec_alloc_context3(codec));
  // The packet is allocated by Impl's member initializer, so its failure is noticed only here.
  if (!impl->decoder || !impl->packet) return std::unexpected("out of memory");
  int status = avcodec_parameters_to_context(impl->decoder.get(), stream->codecpar);
  if (status < 0)
    return std::unexpected(fmt::format("cannot set up decoder for {}: {}", file.string(), av_error_text(status)));
  // The thread count and packet time base have to be set before avcodec_open2, which configures
  // the decoder from them.
  impl->decoder->thread_count = options.threads;
  impl->decoder->pkt_timebase = stream->time_base;
  status = avcodec_open2(impl->decoder.get(), codec, nullptr);
  if (status < 0)
    return std::unexpected(fmt::format("cannot open decoder for {}: {}", file.string(), av_error_text(status)));
  return VideoReader(std::move(impl));
}

const VideoStreamInfo& VideoReader::info() const noexcept { return impl_->info; }

std::expected<std::optional<VideoFrame>, std::string> VideoReader::next_frame() {
  // A frame that frame_at read too far is handed out first; otherwise switching from frame_at to
  // next_frame would skip it.
  if (impl_->lookahead) {
    auto frame = std::move(*impl_->lookahead);
    impl_->lookahead.reset();
    impl_->current = frame;
    return frame;
  }
  auto frame = impl_->decode_next();
  if (frame && *frame) impl_->current = **frame;
  return frame;
}

// The next frame read may be earlier than `seconds`, as reading resumes at a keyframe; frame_at
// does the skipping itself.
std::expected<void, std::string> VideoReader::seek(double seconds) { return impl_->seek_to(seconds); }

// Returns the last frame whose time is at or before `seconds`. With frames at 0, 0.04 and 0.08,
// asking for 0.05 returns 0.04 and keeps 0.08 as lookahead, so a following request for 0.06 is
// answered without decoding.
std::expected<VideoFrame, std::string> VideoReader::frame_at(double seconds) {
  Impl& s = *impl_;
  // Absorbs rounding in computed times: a request for 0.07999 still gets the frame at 0.08.
  constexpr double tolerance = 1e-4;
  const double target = seconds + tolerance;
  // How far ahead reading on is cheaper than a seek.
  const double read_ahead = std::max(2.0, 30 * s.frame_seconds());

  if (!s.current.empty()) {
    const bool before_current = target < s.current.time();
    const bool far_ahead = target > s.current.time() + read_ahead;
    // The time falls between the current frame and the one after it, so the current frame is still
    // the one shown.
    if (!before_current && s.lookahead && target < s.lookahead->time()) return s.current;
    if (!before_current && !s.lookahead && s.finished) return s.current;
    if (before_current || far_ahead) {
      if (auto moved = s.seek_to(seconds); !moved) return std::unexpected(moved.error());
    }
  } else if (seconds > read_ahead) {
    // A newly opened reader stands at the start, so a time within the read-ahead is reached by
    // decoding from there.
    if (auto moved = s.seek_to(seconds); !moved) return std::unexpected(moved.error());
  }

  for (int attempt = 0;; ++attempt) {
    VideoFrame kept;
    for (;;) {
      std::optional<VideoFrame> next;
      if (s.lookahead) {
        next = std::move(*s.lookahead);
        s.lookahead.reset();
      } else {
        auto decoded = s.decode_next();
        if (!decoded) return std::unexpected(decoded.error());
        next = std::move(*decoded);
      }
      if (!next) break;
      // Each frame not later than the target replaces the one kept before; the first later frame
      // ends the search and is saved for the next call.
      if (next->time() <= target) {
        kept = std::move(*next);
        continue;
      }
      s.lookahead = std::move(next);
      break;
    }
    if (!kept.empty()) {
      s.current = kept;
      return kept;
    }
    if (!s.current.empty() && !s.lookahead) return s.current;  // past the end: the last frame
    // The first frame read is already later than the time: either the time lies before the
    // stream's first frame, or the seek landed too late; step back once before settling.
    if (s.lookahead && attempt == 0 && seconds > s.frame_seconds() && s.lookahead->time() > 0) {
      // The seek also clears the lookahead, so the late frame isn't met again before the earlier
      // ones. For 10 s with a 2 s read-ahead it goes back to 8 s, and the attempt count allows
      // this only once.
      if (auto moved = s.seek_to(std::max(0.0, seconds - read_ahead)); !moved) return std::unexpected(moved.error());
      continue;
    }
    if (s.lookahead) {
      // A time before the stream's first frame gets that first frame instead of an error.
      s.current = *s.lookahead;
      s.lookahead.reset();
      return s.current;
    }
    return std::unexpected(fmt::format("no frame in {}", s.file.filename().string()));
  }
}

}  // namespace korvel::platform
