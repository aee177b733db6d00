#pragma once

// Small helpers shared by the media sources; not part of the public interface.

#include <filesystem>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include "platform/media/media_reader.h"

namespace korvel::platform::media_detail {

[[nodiscard]] std::string av_error_text(int code);

// The name to hand the libraries for a local file. They read a leading "name:" as a protocol
// ("http:", "pipe:", "a:" of a file called "a:b.mov"); the explicit "file:" makes every path
// name exactly the local file it spells.
[[nodiscard]] std::string local_file_url(const std::filesystem::path& file);

// The libraries report to standard error by default; only real errors are worth a line there.
void quiet_library_logs();

struct FormatContextCloser {
  void operator()(AVFormatContext* context) const noexcept { avformat_close_input(&context); }
};
struct OutputFormatFreer {
  void operator()(AVFormatContext* context) const noexcept { avformat_free_context(context); }
};
struct CodecContextFreer {
  void operator()(AVCodecContext* context) const noexcept { avcodec_free_context(&context); }
};
struct FrameFreer {
  void operator()(AVFrame* frame) const noexcept { av_frame_free(&frame); }
};
struct PacketFreer {
  void operator()(AVPacket* packet) const noexcept { av_packet_free(&packet); }
};
struct SwsFreer {
  void operator()(SwsContext* context) const noexcept { sws_freeContext(context); }
};

using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextCloser>;
using OutputFormatPtr = std::unique_ptr<AVFormatContext, OutputFormatFreer>;
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFreer>;

[[nodiscard]] ColorTags tags_of(AVColorPrimaries primaries, AVColorTransferCharacteristic transfer, AVColorSpace matrix,
                                AVColorRange range) noexcept;
[[nodiscard]] bool pixel_format_has_alpha(int format) noexcept;

// The swscale colour-matrix table for an H.273 matrix code
// (an unknown matrix is read as unspecified).
// Unspecified: BT.709 for HD pictures (720 lines and more), BT.601 below.
[[nodiscard]] int sws_colorspace_for(int matrix, int height) noexcept;

}  // namespace korvel::platform::media_detail
