/*
 * Converts floating-point RGBA pictures to limited-range Y'CbCr planes, encodes them through
 * FFmpeg and writes the packets into a movie file. A writer is set up in one go: muxer, encoder,
 * stream, output file, header. After that, a picture is first converted into a frame from a shared
 * list of spares, then numbered, sent to the encoder and followed by whatever packets are ready.
 * Converting changes no writer state except the mutex-guarded spare list, so it can run beside
 * encoding on another thread. Presentation times follow the order in which converted frames are
 * written, not the order of conversion. Finishing flushes the encoder before the trailer is
 * written and the file closed.
 */
#include "platform/media/movie_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

extern "C" {
#include <libavutil/opt.h>
}

#include "platform/image/row_pool.h"
#include "platform/media/ffmpeg_support.h"
#include "platform/media/frame_convert.h"
#include "platform/system/process.h"

#include <fmt/format.h>

namespace korvel::platform {

using namespace media_detail;

namespace {

// Shares of red and blue in luma. Green is not stored because the three add up to one; YuvCoder
// derives it.
struct LumaWeights {
  float kr;
  float kb;
};

LumaWeights weights_for(int matrix) {
  switch (matrix) {
    case h273::matrix_bt2020:
    case 10:
      return {0.2627f, 0.0593f};
    case 5:
    case h273::matrix_bt601:
      return {0.299f, 0.114f};
    default:
      return {0.2126f, 0.0722f};
  }
}

// Encoded RGB signal → limited-range Y'CbCr codes at a bit depth.
struct YuvCoder {
  float kr, kg, kb, cb_scale, cr_scale;
  float y_offset, y_range, c_offset, c_range, max_code;

  // Scales the 8-bit limited ranges to the wanted depth, which must be at least 8 because of the
  // shift. At 8 bits unit is 1: luma runs 16 to 235 and chroma 128 ± 112. At 10 bits unit is 4:
  // luma runs 64 to 940, chroma 512 ± 448, and max_code is 1023.
  YuvCoder(LumaWeights w, int bits) {
    kr = w.kr;
    kb = w.kb;
    kg = 1.0f - kr - kb;
    // Brings b - y into -0.5..0.5. Pure blue has luma kb, so the difference peaks at 1 - kb; with
    // BT.709 that is 0.9278, the scale is about 0.539, and the 8-bit code becomes 128 + 224 * 0.5
    // = 240. The red scale works the same way.
    cb_scale = 0.5f / (1.0f - kb);
    cr_scale = 0.5f / (1.0f - kr);
    const float unit = static_cast<float>(1 << (bits - 8));
    y_offset = 16 * unit;
    y_range = 219 * unit;
    c_offset = 128 * unit;
    c_range = 224 * unit;
    max_code = static_cast<float>((1 << bits) - 1);
  }

  [[nodiscard]] float luma(float r, float g, float b) const { return kr * r + kg * g + kb * b; }
  [[nodiscard]] int code_y(float y) const { return clamp_code(y_offset + y_range * y); }
  [[nodiscard]] int code_cb(float y, float b) const { return clamp_code(c_offset + c_range * (b - y) * cb_scale); }
  [[nodiscard]] int code_cr(float y, float r) const { return clamp_code(c_offset + c_range * (r - y) * cr_scale); }
  // Adding 0.5 before the truncating cast rounds to nearest. The limit is the whole code range,
  // not the nominal one, so a signal above 1 keeps its headroom: luma 1.05 at 8 bits gives 245.95
  // and is stored as 246, not cut to 235.
  [[nodiscard]] int clamp_code(float v) const { return static_cast<int>(std::clamp(v + 0.5f, 0.0f, max_code)); }
};

// Straight colour of one pixel.
inline Rgba straight_of(const Rgba& p, bool premultiplied) {
  if (!premultiplied || p.a >= 1.0f) return p;
  // Nearly transparent pixels become transparent black, since dividing by such a small alpha would
  // blow up whatever is left in the colour.
  if (p.a <= 1e-6f) return {0, 0, 0, 0};
  const float inverse = 1.0f / p.a;
  return {p.r * inverse, p.g * inverse, p.b * inverse, p.a};
}

// Tells drain whether packets need their frame header patched.
bool is_prores(VideoCodec codec) {
  return codec == VideoCodec::prores_422 || codec == VideoCodec::prores_422_hq || codec == VideoCodec::prores_4444;
}

// Names are looked up by create, which reports an error when the FFmpeg in use was built without
// that encoder.
const char* encoder_name_of(VideoCodec codec) {
  switch (codec) {
    case VideoCodec::h264:
      return "libx264";
    case VideoCodec::hevc:
      return "libx265";
    case VideoCodec::av1:
      return "libsvtav1";
    default:
      // ProRes through the frame-threaded encoder: it spends about a quarter of the processor time
      // of the slice-searching one for a similar picture and a smaller file.
      return "prores_aw";
  }
}

}  // namespace

struct MovieWriter::Impl {
  OutputFormatPtr format;
  CodecContextPtr encoder;
  PacketPtr packet{av_packet_alloc()};
  // Belongs to the format context and is freed with it.
  AVStream* stream = nullptr;
  MovieSettings settings;
  // Number of the next picture, in encoder ticks of one frame each. It also serves as the count
  // frames_written reports.
  std::int64_t next_pts = 0;
  // Pictures already handed to the encoder, kept so that their memory is reused once the encoder
  // lets go of them (fresh frame-sized buffers cost a page fault per page). Shared by the
  // converting and the encoding thread.
  mutable std::mutex spare_mutex;
  mutable std::vector<FramePtr> spare;
  bool header_written = false;
  // Set as soon as finish starts, even if flushing then fails. It bars further pictures and tells
  // the destructor that the encoder has already been given its end.
  bool finished = false;

  ~Impl() {
    // An encoder dropped before its end is drained first: SVT-AV1 waits forever in its close for
    // the end of the stream it was never given.
    if (encoder && avcodec_is_open(encoder.get()) != 0 && !finished && packet) {
      // A null frame marks the end of the stream. The packets that come out are thrown away,
      // because a movie dropped at this point gets no trailer.
      if (avcodec_send_frame(encoder.get(), nullptr) >= 0) {
        while (avcodec_receive_packet(encoder.get(), packet.get()) >= 0) av_packet_unref(packet.get());
      }
    }
    // avio_closep leaves pb null, so a file already closed by finish is not closed twice. This
    // covers writers abandoned earlier, including those whose create failed after opening the
    // file.
    if (format && !(format->oformat->flags & AVFMT_NOFILE) && format->pb != nullptr) avio_closep(&format->pb);
  }

  // The ProRes frame header carries the movie's colour tags as they are, like the file's own colour
  // description: the encoder leaves out values outside its short list (sRGB among them), which a
  // decoder would then read as reserved. Header layout: frame size and "icpf" (8 bytes), header
  // size, version, vendor, width, height, flags, reserved, then primaries, transfer and matrix.
  std::expected<void, std::string> tag_prores_frame() {
    // Sum of the fields before it: 8 bytes of size and tag, 2 header size, 2 version, 4 vendor, 2
    // width, 2 height, 1 flags, 1 reserved.
    constexpr int kPrimaries = 22;
    // A packet too short for the three bytes, or without the tag at byte 4, passes through
    // unchanged and counts as success.
    if (packet->size < kPrimaries + 3 || std::memcmp(packet->data + 4, "icpf", 4) != 0) return {};
    // The packet's buffer may be shared with other references; this copies it if so, so that the
    // patch changes no one else's data. The data pointer may move, hence it is read again below.
    if (const int status = av_packet_make_writable(packet.get()); status < 0) {
      return std::unexpected(fmt::format("encoding failed: {}", av_error_text(status)));
    }
    packet->data[kPrimaries] = static_cast<std::uint8_t>(settings.color.primaries);
    packet->data[kPrimaries + 1] = static_cast<std::uint8_t>(settings.color.transfer);
    packet->data[kPrimaries + 2] = static_cast<std::uint8_t>(settings.color.matrix);
    return {};
  }

  // Writes out packets until the encoder wants more input (EAGAIN) or has given its last one
  // (EOF); both are normal ends. With flush set the encoder is told first that no more pictures
  // follow, so it releases those it held back for reordering or lookahead.
  std::expected<void, std::string> drain(bool flush) {
    if (flush) avcodec_send_frame(encoder.get(), nullptr);
    for (;;) {
      int status = avcodec_receive_packet(encoder.get(), packet.get());
      if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) return {};
      if (status < 0) return std::unexpected(fmt::format("encoding failed: {}", av_error_text(status)));
      // Has to happen before the write, which takes the packet's contents away.
      if (is_prores(settings.codec)) {
        if (auto tagged = tag_prores_frame(); !tagged) return tagged;
      }
      // The muxer may pick its own time base when the header is written. At 25 fps the encoder
      // counts in 1/25 s; if the stream uses 1/12800, picture 3 goes from timestamp 3 to 1536.
      av_packet_rescale_ts(packet.get(), encoder->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // Takes over the packet's reference and leaves the packet blank, so the loop reuses it
      // without an unref.
      status = av_interleaved_write_frame(format.get(), packet.get());
      if (status < 0) return std::unexpected(fmt::format("cannot write movie: {}", av_error_text(status)));
    }
  }

  // Colour tags of the movie on a picture handed to the encoder.
  void tag(AVFrame* frame) const {
    frame->color_primaries = encoder->color_primaries;
    frame->color_trc = encoder->color_trc;
    frame->colorspace = encoder->colorspace;
    frame->color_range = encoder->color_range;
  }

  // A picture of the encoder's layout to fill: a spare one the encoder has let go of, else a new one.
  std::expected<FramePtr, std::string> picture_buffer() const {
    {
      // The lock covers just the search; allocating a new picture below happens outside it, so the
      // other thread is not held up.
      std::lock_guard lock(spare_mutex);
      for (auto it = spare.begin(); it != spare.end(); ++it) {
        // A frame is writable when nobody else holds a reference to its buffers, which means the
        // encoder has let go of it. Filling it earlier would alter a picture still being encoded.
        if (av_frame_is_writable(it->get()) != 0) {
          // A spare keeps its format, size and colour tags from its first use. Its old timestamp
          // is replaced in write_converted.
          FramePtr frame = std::move(*it);
          spare.erase(it);
          return frame;
        }
      }
    }
    FramePtr frame(av_frame_alloc());
    if (!frame) return std::unexpected("out of memory");
    // Format and size must be set before av_frame_get_buffer, which works out the planes from
    // them.
    frame->format = encoder->pix_fmt;
    frame->width = settings.width;
    frame->height = settings.height;
    tag(frame.get());
    if (const int status = av_frame_get_buffer(frame.get(), 0); status < 0) {
      return std::unexpected(fmt::format("out of memory: {}", av_error_text(status)));
    }
    return frame;
  }

  void fill_planes(const Image& picture, bool premultiplied, AVFrame* f) const {
    // The whole picture is in memory, so row pointers stay valid and the second argument can be
    // ignored.
    fill_rows(
        picture.width(), picture.height(), [&](int y, int) { return picture.row(y); }, premultiplied, f);
  }

  // The encoder's planes from pictures rows: `rows(y, k)` gives row y of the picture, valid until the
  // same thread asks for another row with the same k (0 or 1).
  template <typename Rows>
  void fill_rows(int w, int h, const Rows& rows, bool premultiplied, AVFrame* f) const {
    // The weights follow the movie's matrix tag, so the samples match what a decoder is told for
    // the tagged matrices listed in weights_for.
    const LumaWeights weights = weights_for(settings.color.matrix);
    switch (settings.codec) {
      case VideoCodec::prores_422:
      case VideoCodec::prores_422_hq: {
        const YuvCoder coder(weights, 10);
        // Each range of rows writes its own rows of the planes, so the workers need no lock. This
        // layout has no alpha plane and does not look at premultiplied: a premultiplied picture
        // comes out as if laid over black.
        parallel_rows(h, [&](int first, int end) {
          for (int y = first; y < end; ++y) {
            const Rgba* in = rows(y, 0);
            // linesize counts bytes, so the row offset is added before the cast to 16-bit samples.
            auto* py = reinterpret_cast<std::uint16_t*>(f->data[0] + static_cast<std::ptrdiff_t>(y) * f->linesize[0]);
            auto* pu = reinterpret_cast<std::uint16_t*>(f->data[1] + static_cast<std::ptrdiff_t>(y) * f->linesize[1]);
            auto* pv = reinterpret_cast<std::uint16_t*>(f->data[2] + static_cast<std::ptrdiff_t>(y) * f->linesize[2]);
            for (int x = 0; x < w; x += 2) {
              const Rgba a = in[x];
              // With an odd width the last pixel is paired with itself. For w = 5, x = 4 writes
              // py[4] and pu[2] and leaves py[5] alone.
              const Rgba b = x + 1 < w ? in[x + 1] : a;
              const float ya = coder.luma(a.r, a.g, a.b);
              const float yb = coder.luma(b.r, b.g, b.b);
              py[x] = static_cast<std::uint16_t>(coder.code_y(ya));
              if (x + 1 < w) py[x + 1] = static_cast<std::uint16_t>(coder.code_y(yb));
              // Luma is a weighted sum, so the mean of two lumas equals the luma of the mean
              // colour and need not be computed again.
              const float ym = 0.5f * (ya + yb);
              pu[x / 2] = static_cast<std::uint16_t>(coder.code_cb(ym, 0.5f * (a.b + b.b)));
              pv[x / 2] = static_cast<std::uint16_t>(coder.code_cr(ym, 0.5f * (a.r + b.r)));
            }
          }
        });
        break;
      }
      case VideoCodec::prores_4444: {
        const YuvCoder coder(weights, 10);
        parallel_rows(h, [&](int first, int end) {
          for (int y = first; y < end; ++y) {
            const Rgba* in = rows(y, 0);
            std::uint16_t* planes[4];
            for (int p = 0; p < 4; ++p) {
              planes[p] =
                  reinterpret_cast<std::uint16_t*>(f->data[p] + static_cast<std::ptrdiff_t>(y) * f->linesize[p]);
            }
            for (int x = 0; x < w; ++x) {
              // Alpha goes into its own plane here, so the colour is stored undivided by it: a
              // premultiplied red of 0.25 at alpha 0.5 is written as 0.5.
              const Rgba s = straight_of(in[x], premultiplied);
              const float luma = coder.luma(s.r, s.g, s.b);
              planes[0][x] = static_cast<std::uint16_t>(coder.code_y(luma));
              planes[1][x] = static_cast<std::uint16_t>(coder.code_cb(luma, s.b));
              planes[2][x] = static_cast<std::uint16_t>(coder.code_cr(luma, s.r));
              // Alpha uses the full 10-bit range, unlike the colour planes: 0 is transparent, 1023
              // opaque, and 0.5 becomes 512.
              planes[3][x] = static_cast<std::uint16_t>(std::clamp(s.a * 1023.0f + 0.5f, 0.0f, 1023.0f));
            }
          }
        });
        break;
      }
      case VideoCodec::h264:
      case VideoCodec::hevc:
      case VideoCodec::av1: {
        const YuvCoder coder(weights, 8);
        // Work is split by chroma rows, each covering two luma rows, so no two workers write the
        // same chroma row. Rounding up keeps the last row of an odd height: h = 5 gives 3 chroma
        // rows, the last with y0 and y1 both 4.
        parallel_rows((h + 1) / 2, [&](int first, int end) {
          for (int cy = first; cy < end; ++cy) {
            const int y0 = cy * 2;
            const int y1 = std::min(y0 + 1, h - 1);
            const Rgba* r0 = rows(y0, 0);
            // Asked for with k = 1 so that it does not overwrite the row r0 points to, which is
            // still being read.
            const Rgba* r1 = rows(y1, 1);
            std::uint8_t* l0 = f->data[0] + static_cast<std::ptrdiff_t>(y0) * f->linesize[0];
            std::uint8_t* l1 = f->data[0] + static_cast<std::ptrdiff_t>(y1) * f->linesize[0];
            std::uint8_t* pu = f->data[1] + static_cast<std::ptrdiff_t>(cy) * f->linesize[1];
            std::uint8_t* pv = f->data[2] + static_cast<std::ptrdiff_t>(cy) * f->linesize[2];
            for (int x = 0; x < w; x += 2) {
              const int x1 = std::min(x + 1, w - 1);
              // Order is top left, top right, bottom left, bottom right. At an odd right or bottom
              // edge the last pixels are repeated, so the averages below can always divide by
              // four.
              const Rgba q[4] = {r0[x], r0[x1], r1[x], r1[x1]};
              float ys[4];
              float sr = 0, sb = 0;
              for (int k = 0; k < 4; ++k) {
                ys[k] = coder.luma(q[k].r, q[k].g, q[k].b);
                sr += q[k].r;
                sb += q[k].b;
              }
              l0[x] = static_cast<std::uint8_t>(coder.code_y(ys[0]));
              if (x + 1 < w) l0[x + 1] = static_cast<std::uint8_t>(coder.code_y(ys[1]));
              // When the last row is paired with itself, l1 is the same row as l0 and has already
              // been written.
              if (y1 != y0) {
                l1[x] = static_cast<std::uint8_t>(coder.code_y(ys[2]));
                if (x + 1 < w) l1[x + 1] = static_cast<std::uint8_t>(coder.code_y(ys[3]));
              }
              const float ym = 0.25f * (ys[0] + ys[1] + ys[2] + ys[3]);
              pu[x / 2] = static_cast<std::uint8_t>(coder.code_cb(ym, 0.25f * sb));
              pv[x / 2] = static_cast<std::uint8_t>(coder.code_cr(ym, 0.25f * sr));
            }
          }
        });
        break;
      }
    }
  }
};

MovieWriter::MovieWriter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
MovieWriter::MovieWriter(MovieWriter&&) noexcept = default;
MovieWriter& MovieWriter::operator=(MovieWriter&&) noexcept = default;
MovieWriter::~MovieWriter() = default;

// Each resource goes into impl as soon as it exists, so any early return releases what was made up
// to then. The order matters: encoder settings before opening it, stream parameters after opening,
// and the header last.
std::expected<MovieWriter, std::string> MovieWriter::create(const std::filesystem::path& file,
                                                            const MovieSettings& settings) {
  if (settings.width < 1 || settings.height < 1) return std::unexpected("invalid movie size");
  if (settings.fps_num < 1 || settings.fps_den < 1) return std::unexpected("invalid frame rate");
  quiet_library_logs();
  auto impl = std::make_unique<Impl>();
  impl->settings = settings;
  if (!impl->packet) return std::unexpected("out of memory");

  AVFormatContext* raw = nullptr;
  int status = avformat_alloc_output_context2(&raw, nullptr, settings.container.c_str(), file.c_str());
  if (status < 0 || raw == nullptr) {
    return std::unexpected(fmt::format("cannot make a {} file: {}", settings.container, av_error_text(status)));
  }
  impl->format = OutputFormatPtr(raw);

  const char* encoder_name = encoder_name_of(settings.codec);
  const AVCodec* codec = avcodec_find_encoder_by_name(encoder_name);
  if (codec == nullptr) return std::unexpected(fmt::format("encoder {} is not available", encoder_name));
  impl->encoder.reset(avcodec_alloc_context3(codec));
  if (!impl->encoder) return std::unexpected("out of memory");
  AVCodecContext* enc = impl->encoder.get();
  enc->width = settings.width;
  enc->height = settings.height;
  // One tick is one frame, so timestamps are plain picture numbers. For 30000/1001 fps the tick is
  // 1001/30000 s.
  enc->time_base = AVRational{settings.fps_den, settings.fps_num};
  enc->framerate = AVRational{settings.fps_num, settings.fps_den};
  enc->sample_aspect_ratio = AVRational{1, 1};
  // Left at 0 the encoder starts fewer workers than the machine has; ask for one per usable processor.
  // libx264 is the exception: left to itself it runs half as many frame threads again as the processors
  // the process may use, plus lookahead threads, as FFmpeg leaves it, which keeps it fed and busier
  // on a shared machine (5.1 s against 5.5 s for the export bench plan).
  const bool threads_of_its_own = settings.codec == VideoCodec::h264;
  enc->thread_count = settings.threads > 0 ? settings.threads
                      : threads_of_its_own ? 0
                                           : static_cast<int>(usable_cpu_count());
  enc->color_primaries = static_cast<AVColorPrimaries>(settings.color.primaries);
  enc->color_trc = static_cast<AVColorTransferCharacteristic>(settings.color.transfer);
  enc->colorspace = static_cast<AVColorSpace>(settings.color.matrix);
  // Limited range, matching the codes YuvCoder produces.
  enc->color_range = AVCOL_RANGE_MPEG;
  AVDictionary* options = nullptr;
  switch (settings.codec) {
    case VideoCodec::prores_422:
    case VideoCodec::prores_422_hq:
      enc->pix_fmt = AV_PIX_FMT_YUV422P10LE;
      enc->profile = settings.codec == VideoCodec::prores_422_hq ? FF_PROFILE_PRORES_HQ : FF_PROFILE_PRORES_STANDARD;
      av_dict_set(&options, "vendor", "apl0", 0);
      break;
    case VideoCodec::prores_4444:
      // Four planes at full chroma resolution, the last one alpha, as the prores_4444 branch of
      // fill_rows fills them.
      enc->pix_fmt = AV_PIX_FMT_YUVA444P10LE;
      enc->profile = FF_PROFILE_PRORES_4444;
      av_dict_set(&options, "vendor", "apl0", 0);
      break;
    case VideoCodec::h264:
    case VideoCodec::hevc:
    case VideoCodec::av1:
      enc->pix_fmt = AV_PIX_FMT_YUV420P;
      av_dict_set(&options, "crf", std::to_string(settings.crf).c_str(), 0);
      av_dict_set(&options, "preset", settings.preset.c_str(), 0);
      if (settings.codec == VideoCodec::hevc) av_dict_set(&options, "x265-params", "log-level=error", 0);
      break;
  }
  // Formats with this flag want the codec headers once for the whole file instead of inside the
  // stream. It must be set before the encoder is opened.
  if (impl->format->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  status = avcodec_open2(enc, codec, &options);
  // avcodec_open2 leaves the options it did not use in the dictionary, which has to be freed on
  // success and failure alike.
  av_dict_free(&options);
  if (status < 0)
    return std::unexpected(fmt::format("cannot open encoder {}: {}", encoder_name, av_error_text(status)));

  impl->stream = avformat_new_stream(impl->format.get(), nullptr);
  if (impl->stream == nullptr) return std::unexpected("out of memory");
  impl->stream->time_base = enc->time_base;
  impl->stream->avg_frame_rate = enc->framerate;
  // Copied after opening, because the encoder produces its global headers at that point.
  status = avcodec_parameters_from_context(impl->stream->codecpar, enc);
  if (status < 0) return std::unexpected(fmt::format("cannot set up the movie: {}", av_error_text(status)));
  // HEVC carries its parameter sets in the sample description, the form Apple's players read.
  if (settings.codec == VideoCodec::hevc) impl->stream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');

  if (!(impl->format->oformat->flags & AVFMT_NOFILE)) {
    // Only the local file named: never a network or pipe target spelled like a path.
    AVDictionary* io_options = nullptr;
    av_dict_set(&io_options, "protocol_whitelist", "file", 0);
    status = avio_open2(&impl->format->pb, local_file_url(file).c_str(), AVIO_FLAG_WRITE, nullptr, &io_options);
    av_dict_free(&io_options);
    if (status < 0) return std::unexpected(fmt::format("cannot write {}: {}", file.string(), av_error_text(status)));
  }
  // May change the stream's time base, which is why drain rescales each packet instead of relying
  // on the value set above.
  status = avformat_write_header(impl->format.get(), nullptr);
  if (status < 0) return std::unexpected(fmt::format("cannot write {}: {}", file.string(), av_error_text(status)));
  impl->header_written = true;

  return MovieWriter(std::move(impl));
}

// The source is left null, so a frame has one owner and is freed once.
MovieWriter::ConvertedFrame::ConvertedFrame(ConvertedFrame&& other) noexcept
    : frame_(std::exchange(other.frame_, nullptr)) {}

MovieWriter::ConvertedFrame& MovieWriter::ConvertedFrame::operator=(ConvertedFrame&& other) noexcept {
  if (this != &other) {
    // The inner exchange empties the source, the outer one installs its frame here and hands back
    // the old one to be freed.
    auto* old = static_cast<AVFrame*>(std::exchange(frame_, std::exchange(other.frame_, nullptr)));
    av_frame_free(&old);
  }
  return *this;
}

MovieWriter::ConvertedFrame::~ConvertedFrame() {
  auto* frame = static_cast<AVFrame*>(frame_);
  // Does nothing for a null frame, as left behind by a move or by write_converted keeping the
  // picture as a spare.
  av_frame_free(&frame);
}

std::expected<MovieWriter::ConvertedFrame, std::string> MovieWriter::convert(const Image& picture,
                                                                             bool premultiplied) const {
  const Impl& s = *impl_;
  // The encoder's size is fixed once opened and the pictures are not scaled, so a different size
  // is refused.
  if (picture.width() != s.settings.width || picture.height() != s.settings.height) {
    return std::unexpected(fmt::format("picture is {}x{}, movie is {}x{}", picture.width(), picture.height(),
                                       s.settings.width, s.settings.height));
  }
  auto frame = s.picture_buffer();
  if (!frame) return std::unexpected(frame.error());
  s.fill_planes(picture, premultiplied, frame->get());
  return ConvertedFrame(frame->release());
}

// Tells whether convert_stored will accept the frame: same size as the movie, a codec other than
// prores_4444, and samples that TableRows can open with this table. The opened rows are dropped
// again; convert_stored opens its own.
bool MovieWriter::takes_stored(const VideoFrame& frame, std::span<const float> table) const {
  const Impl& s = *impl_;
  if (frame.empty() || frame.width() != s.settings.width || frame.height() != s.settings.height ||
      s.settings.codec == VideoCodec::prores_4444) {
    return false;
  }
  return TableRows::open(frame, table).has_value();
}

std::expected<MovieWriter::ConvertedFrame, std::string> MovieWriter::convert_stored(
    const VideoFrame& frame, std::span<const float> table) const {
  const Impl& s = *impl_;
  if (!takes_stored(frame, table)) return std::unexpected("frame cannot be encoded from its stored samples");
  const std::optional<TableRows> stored = TableRows::open(frame, table);
  auto made = s.picture_buffer();
  if (!made) return std::unexpected(made.error());
  const int w = s.settings.width;
  const auto rows = [&](int y, int k) {
    // One pair of row buffers per worker thread, kept between calls. Two are needed because the
    // 4:2:0 branch reads two rows at once; they grow to the widest movie seen and are not shrunk.
    thread_local std::vector<Rgba> scratch[2];
    std::vector<Rgba>& row = scratch[k];
    if (row.size() < static_cast<std::size_t>(w)) row.resize(static_cast<std::size_t>(w));
    stored->row(y, row.data());
    return static_cast<const Rgba*>(row.data());
  };
  // The premultiplied flag has no effect here: only the prores_4444 branch reads it, and
  // takes_stored has ruled that codec out.
  s.fill_rows(w, s.settings.height, rows, true, made->get());
  return ConvertedFrame(made->release());
}

// Call in display order, with a frame that has not been moved from, since it is dereferenced
// without a check. The argument is owned here and freed on return unless it becomes a spare.
std::expected<void, std::string> MovieWriter::write_converted(ConvertedFrame converted) {
  Impl& s = *impl_;
  if (s.finished) return std::unexpected("movie already finished");
  auto* frame = static_cast<AVFrame*>(converted.frame_);
  frame->pts = s.next_pts++;
  // The encoder takes its own reference and may hold it for many pictures. Draining after each
  // send leaves it ready to accept the next one.
  const int status = avcodec_send_frame(s.encoder.get(), frame);
  if (status < 0) return std::unexpected(fmt::format("encoding failed: {}", av_error_text(status)));
  {
    constexpr std::size_t kSpares = 12;
    std::lock_guard lock(s.spare_mutex);
    // Beyond 12 spares the frame stays with converted and is freed on return; the encoder's own
    // reference keeps the samples alive as long as it needs them.
    if (s.spare.size() < kSpares) s.spare.emplace_back(static_cast<AVFrame*>(std::exchange(converted.frame_, nullptr)));
  }
  return s.drain(false);
}

std::expected<void, std::string> MovieWriter::write_frame(const Image& picture, bool premultiplied) {
  // Checked before converting, so no work is spent on a picture that would be refused.
  if (impl_->finished) return std::unexpected("movie already finished");
  auto converted = convert(picture, premultiplied);
  if (!converted) return std::unexpected(converted.error());
  return write_converted(std::move(*converted));
}

std::expected<void, std::string> MovieWriter::finish() {
  Impl& s = *impl_;
  // A repeated call does nothing and returns success, whatever the first one returned.
  if (s.finished) return {};
  s.finished = true;
  // The delayed packets must be in the file before the trailer, which completes the index over
  // them.
  if (auto drained = s.drain(true); !drained) return drained;
  int status = av_write_trailer(s.format.get());
  if (status < 0) return std::unexpected(fmt::format("cannot finish movie: {}", av_error_text(status)));
  if (!(s.format->oformat->flags & AVFMT_NOFILE)) {
    // Closing writes out what is still buffered, so a full disk may show up here; the result is
    // therefore checked instead of leaving the close to the destructor.
    status = avio_closep(&s.format->pb);
    if (status < 0) return std::unexpected(fmt::format("cannot finish movie: {}", av_error_text(status)));
  }
  return {};
}

// Counts pictures given a timestamp, including those the encoder has not yet turned into packets.
std::int64_t MovieWriter::frames_written() const noexcept { return impl_->next_pts; }

}  // namespace korvel::platform
