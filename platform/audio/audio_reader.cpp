/*
 * Turns one audio stream of a file into timed blocks of stereo float, using FFmpeg's demuxer,
 * decoder and resampler in a row. `open` builds that chain, and the later calls share its state
 * through `Impl`. `next_block` pulls: it asks the decoder for a frame, feeds it packets until one
 * comes out, and lets `convert` resample the frame and work out its time. `seek` moves the demuxer
 * and resets the decoder and the end flags along with it, so that reading can go on even after the
 * end was reached.
 */
#include "platform/audio/audio_reader.h"

#include "platform/media/ffmpeg_support.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace korvel::platform {

namespace {

using namespace media_detail;

// `swr_free` wants the address of the pointer so that it can null it; here it nulls only the
// parameter's own copy.
struct SwrFreer {
  void operator()(SwrContext* context) const noexcept { swr_free(&context); }
};
using SwrPtr = std::unique_ptr<SwrContext, SwrFreer>;

}  // namespace

struct AudioReader::Impl {
  FormatContextPtr format;
  CodecContextPtr codec;
  SwrPtr resampler;
  PacketPtr packet{av_packet_alloc()};
  FramePtr frame{av_frame_alloc()};
  int stream = -1;
  int rate = 48000;
  double duration = 0;
  // Seconds per tick of the stream's time stamps.
  double time_base = 0;
  // The stream's first time stamp in seconds; taken off in `convert` and added back in `seek`, so
  // callers count from 0.
  double start_time = 0;
  // Set once the file has no more packets; the decoder may still hold frames then.
  bool draining = false;
  // Set once the decoder is empty too; `next_block` gives nullopt from then on, until `seek`
  // clears it.
  bool ended = false;
  // Time of the next converted sample when the decoder gives no time stamp.
  double next_time = 0;

  std::expected<std::optional<AudioBlock>, std::string> convert() {
    const std::int64_t stamp = frame->best_effort_timestamp;
    // With a time base of 1/1000, a start of 1.4 s and a stamp of 3400, the frame lies at 3.4 -
    // 1.4 = 2.0 s.
    double time = stamp == AV_NOPTS_VALUE ? next_time : static_cast<double>(stamp) * time_base - start_time;
    // The resampler holds a few samples back; its delay moves the block's start earlier.
    time -= static_cast<double>(swr_get_delay(resampler.get(), rate)) / rate;
    // An upper bound that counts samples still held in the resampler, so the block is made this
    // large first and cut to `made` frames afterwards. Each frame takes two floats: 1000 frames
    // need 2000.
    const int room = swr_get_out_samples(resampler.get(), frame->nb_samples);
    AudioBlock block;
    block.time = time;
    block.samples.resize(static_cast<std::size_t>(std::max(room, 0)) * 2);
    // Interleaved output has a single plane, so one pointer stands for the whole array of planes.
    auto* out = reinterpret_cast<std::uint8_t*>(block.samples.data());
    const int made = swr_convert(resampler.get(), &out, room, const_cast<const std::uint8_t**>(frame->extended_data),
                                 frame->nb_samples);
    // Released before the result is checked, so the frame is free for the next receive on failure
    // too.
    av_frame_unref(frame.get());
    if (made < 0) return std::unexpected(fmt::format("failed to convert sound: {}", av_error_text(made)));
    block.samples.resize(static_cast<std::size_t>(made) * 2);
    next_time = time + static_cast<double>(made) / rate;
    return block;
  }
};

AudioReader::AudioReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
AudioReader::AudioReader(AudioReader&&) noexcept = default;
AudioReader& AudioReader::operator=(AudioReader&&) noexcept = default;
AudioReader::~AudioReader() = default;

std::expected<AudioReader, std::string> AudioReader::open(const std::filesystem::path& file, int sample_rate) {
  quiet_library_logs();
  auto impl = std::make_unique<Impl>();
  // The rate may differ from the one asked for: 4000 becomes 8000. Callers should take it from
  // `sample_rate()`.
  impl->rate = std::clamp(sample_rate, 8000, 192000);
  AVFormatContext* raw = nullptr;
  if (int code = avformat_open_input(&raw, local_file_url(file).c_str(), nullptr, nullptr); code < 0) {
    return std::unexpected(fmt::format("cannot open {}: {}", file.filename().string(), av_error_text(code)));
  }
  // Owned only from here on: when opening fails, FFmpeg frees the context itself.
  impl->format.reset(raw);
  if (int code = avformat_find_stream_info(raw, nullptr); code < 0) {
    return std::unexpected(fmt::format("cannot read {}: {}", file.filename().string(), av_error_text(code)));
  }
  const AVCodec* decoder = nullptr;
  // FFmpeg picks the stream it rates best, which need not be the first one. A stream without a
  // usable decoder ends in the same "has no sound" error.
  impl->stream = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (impl->stream < 0 || decoder == nullptr) {
    return std::unexpected(fmt::format("{} has no sound", file.filename().string()));
  }
  AVStream* stream = raw->streams[impl->stream];
  impl->codec.reset(avcodec_alloc_context3(decoder));
  if (!impl->codec) return std::unexpected(std::string("failed to allocate a sound decoder"));
  if (int code = avcodec_parameters_to_context(impl->codec.get(), stream->codecpar); code < 0) {
    return std::unexpected(fmt::format("cannot decode sound of {}: {}", file.filename().string(), av_error_text(code)));
  }
  if (int code = avcodec_open2(impl->codec.get(), decoder, nullptr); code < 0) {
    return std::unexpected(fmt::format("cannot decode sound of {}: {}", file.filename().string(), av_error_text(code)));
  }
  AVChannelLayout in_layout;
  if (impl->codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || impl->codec->ch_layout.nb_channels <= 0) {
    // A source that gives only a channel count gets the usual layout for that count; a count of 0
    // is taken as mono.
    av_channel_layout_default(&in_layout, std::max(impl->codec->ch_layout.nb_channels, 1));
  } else {
    av_channel_layout_copy(&in_layout, &impl->codec->ch_layout);
  }
  AVChannelLayout out_layout = AV_CHANNEL_LAYOUT_STEREO;
  SwrContext* swr = nullptr;
  int code = swr_alloc_set_opts2(&swr, &out_layout, AV_SAMPLE_FMT_FLT, impl->rate, &in_layout, impl->codec->sample_fmt,
                                 impl->codec->sample_rate, 0, nullptr);
  av_channel_layout_uninit(&in_layout);
  if (code < 0 || swr == nullptr) return std::unexpected(std::string("failed to set up sound conversion"));
  // Handed over before `swr_init`, so a failed start still frees the context.
  impl->resampler.reset(swr);
  if (code = swr_init(swr); code < 0) {
    return std::unexpected(fmt::format("failed to set up sound conversion: {}", av_error_text(code)));
  }
  impl->time_base = av_q2d(stream->time_base);
  impl->start_time =
      stream->start_time == AV_NOPTS_VALUE ? 0 : static_cast<double>(stream->start_time) * impl->time_base;
  // The stream's own length counts in its time base, the container's in AV_TIME_BASE units. 44100
  // ticks of 1/22050 s give 2 s. When neither is known, the duration stays 0.
  if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
    impl->duration = static_cast<double>(stream->duration) * impl->time_base;
  } else if (raw->duration > 0) {
    impl->duration = static_cast<double>(raw->duration) / AV_TIME_BASE;
  }
  if (!impl->packet || !impl->frame) return std::unexpected(std::string("failed to allocate sound buffers"));
  return AudioReader(std::move(impl));
}

int AudioReader::sample_rate() const noexcept { return impl_->rate; }
double AudioReader::duration() const noexcept { return impl_->duration; }

std::expected<void, std::string> AudioReader::seek(double seconds) {
  Impl& s = *impl_;
  const double target = std::max(seconds, 0.0) + s.start_time;
  // Rounded down so that the stamp does not pass the target: at a time base of 1/1000, 1.0006 s
  // becomes 1000, not 1001.
  const auto stamp = static_cast<std::int64_t>(std::floor(target / s.time_base));
  if (int code = av_seek_frame(s.format.get(), s.stream, stamp, AVSEEK_FLAG_BACKWARD); code < 0) {
    // Streams that cannot seek by time are read again from the start.
    if (int again = av_seek_frame(s.format.get(), s.stream, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_BYTE); again < 0) {
      return std::unexpected(fmt::format("cannot seek in the sound: {}", av_error_text(code)));
    }
  }
  // Also takes the decoder out of draining, without which it would accept no packets after the end
  // was reached.
  avcodec_flush_buffers(s.codec.get());
  // Drop what the resampler still holds from before the seek.
  swr_init(s.resampler.get());
  s.draining = false;
  s.ended = false;
  s.next_time = std::max(seconds, 0.0);
  return {};
}

std::expected<std::optional<AudioBlock>, std::string> AudioReader::next_block() {
  Impl& s = *impl_;
  for (;;) {
    if (s.ended) return std::nullopt;
    // The decoder is asked before it is fed, because one packet may hold several frames and it
    // must be emptied before it takes more.
    int received = avcodec_receive_frame(s.codec.get(), s.frame.get());
    if (received == 0) {
      auto block = s.convert();
      if (!block) return std::unexpected(block.error());
      // The resampler may keep all of a short frame to itself; an empty block is passed over so
      // that callers never get one.
      if ((*block)->samples.empty()) continue;
      return block;
    }
    if (received == AVERROR_EOF) {
      s.ended = true;
      return std::nullopt;
    }
    if (received != AVERROR(EAGAIN)) {
      return std::unexpected(fmt::format("cannot decode the sound: {}", av_error_text(received)));
    }
    if (s.draining) {
      s.ended = true;
      return std::nullopt;
    }
    int read = av_read_frame(s.format.get(), s.packet.get());
    if (read == AVERROR_EOF) {
      s.draining = true;
      // A null packet tells the decoder that no more input comes, so it gives out the frames it
      // has held back.
      avcodec_send_packet(s.codec.get(), nullptr);
      continue;
    }
    if (read < 0) return std::unexpected(fmt::format("cannot read the sound: {}", av_error_text(read)));
    // The demuxer returns packets of all the file's streams in turn; those of video or other sound
    // are dropped.
    if (s.packet->stream_index == s.stream) {
      int sent = avcodec_send_packet(s.codec.get(), s.packet.get());
      // The decoder keeps its own reference to the data, so the packet can be reused at once.
      av_packet_unref(s.packet.get());
      // A damaged packet is skipped; the stream goes on.
      if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
        return std::unexpected(fmt::format("cannot decode the sound: {}", av_error_text(sent)));
      }
    } else {
      av_packet_unref(s.packet.get());
    }
  }
}

}  // namespace korvel::platform
