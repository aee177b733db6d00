#include "platform/media/frame_convert.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <fmt/format.h>

#include "platform/media/ffmpeg_support.h"

namespace korvel::platform {

using namespace media_detail;

namespace {

AVPixelFormat av_format_of(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::rgba8: return AV_PIX_FMT_RGBA;
    case PixelLayout::bgra8: return AV_PIX_FMT_BGRA;
    case PixelLayout::rgb8: return AV_PIX_FMT_RGB24;
    case PixelLayout::gray8: return AV_PIX_FMT_GRAY8;
  }
  return AV_PIX_FMT_RGBA;
}

// One scaler per thread, rebuilt when the conversion changes; decoding a stream converts many
// frames the same way.
class ScalerCache {
public:
  SwsContext* get(const AVFrame* frame, int width, int height, AVPixelFormat target) {
    const Key key{frame->format, frame->width, frame->height, width, height, target, frame->colorspace,
                  frame->color_range};
    if (context_ && key == key_) return context_.get();
    context_.reset(sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width, height,
                                  target, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                                  nullptr));
    if (!context_) return nullptr;
    const bool source_full = frame->color_range == AVCOL_RANGE_JPEG ||
                             (frame->color_range == AVCOL_RANGE_UNSPECIFIED && is_rgb_or_jpeg(frame->format));
    const int* source_table = sws_getCoefficients(sws_colorspace_for(frame->colorspace, frame->height));
    sws_setColorspaceDetails(context_.get(), source_table, source_full ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0,
                             1 << 16, 1 << 16);
    key_ = key;
    return context_.get();
  }

private:
  static bool is_rgb_or_jpeg(int format) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    if (descriptor == nullptr) return false;
    if ((descriptor->flags & AV_PIX_FMT_FLAG_RGB) != 0) return true;
    const auto f = static_cast<AVPixelFormat>(format);
    return f == AV_PIX_FMT_YUVJ420P || f == AV_PIX_FMT_YUVJ422P || f == AV_PIX_FMT_YUVJ444P || f == AV_PIX_FMT_YUVJ440P;
  }

  using Key = std::tuple<int, int, int, int, int, AVPixelFormat, AVColorSpace, AVColorRange>;
  Key key_{};
  SwsPtr context_;
};

thread_local ScalerCache scaler_cache;

std::expected<void, std::string> scale_into(const AVFrame* frame, int width, int height, AVPixelFormat target,
                                            std::uint8_t* out, int out_stride) {
  SwsContext* context = scaler_cache.get(frame, width, height, target);
  if (context == nullptr) {
    const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame->format));
    return std::unexpected(fmt::format("cannot convert {} pictures", name != nullptr ? name : "unknown"));
  }
  std::array<std::uint8_t*, 4> planes{out, nullptr, nullptr, nullptr};
  std::array<int, 4> strides{out_stride, 0, 0, 0};
  const int rows = sws_scale(context, frame->data, frame->linesize, 0, frame->height, planes.data(), strides.data());
  if (rows != height) return std::unexpected("picture conversion failed");
  return {};
}

// Turns a packed picture clockwise by a quarter turn count.
PackedImage rotate_packed(const PackedImage& source, int rotation) {
  const int bpp = bytes_per_pixel(source.layout);
  const int w = source.width;
  const int h = source.height;
  PackedImage out;
  out.layout = source.layout;
  const bool quarter = rotation == 90 || rotation == 270;
  out.width = quarter ? h : w;
  out.height = quarter ? w : h;
  out.pixels.resize(source.pixels.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int dx = x, dy = y;
      if (rotation == 90) {
        dx = h - 1 - y;
        dy = x;
      } else if (rotation == 180) {
        dx = w - 1 - x;
        dy = h - 1 - y;
      } else if (rotation == 270) {
        dx = y;
        dy = w - 1 - x;
      }
      std::memcpy(&out.pixels[(static_cast<size_t>(dy) * out.width + dx) * bpp],
                  &source.pixels[(static_cast<size_t>(y) * w + x) * bpp], bpp);
    }
  }
  return out;
}

}  // namespace

std::expected<PackedImage, std::string> convert_frame(const VideoFrame& frame, const ConvertOptions& options) {
  if (frame.empty()) return std::unexpected("no picture");
  const int rotation = ((options.rotation % 360) + 360) % 360 / 90 * 90;
  const bool quarter = rotation == 90 || rotation == 270;
  const int display_w = quarter ? frame.height() : frame.width();
  const int display_h = quarter ? frame.width() : frame.height();
  const int out_w = options.width > 0 ? options.width : display_w;
  const int out_h = options.height > 0 ? options.height : display_h;
  // Scale to the size before turning, then turn.
  PackedImage scaled;
  scaled.layout = options.layout;
  scaled.width = quarter ? out_h : out_w;
  scaled.height = quarter ? out_w : out_h;
  const int stride = scaled.width * bytes_per_pixel(options.layout);
  scaled.pixels.resize(static_cast<size_t>(stride) * scaled.height);
  if (auto done = scale_into(frame.get(), scaled.width, scaled.height, av_format_of(options.layout),
                             scaled.pixels.data(), stride);
      !done) {
    return std::unexpected(done.error());
  }
  if (rotation == 0) return scaled;
  return rotate_packed(scaled, rotation);
}

std::expected<Image, std::string> convert_frame_to_image(const VideoFrame& frame, bool premultiply) {
  if (frame.empty()) return std::unexpected("no picture");
  const AVFrame* f = frame.get();
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
  const bool deep = descriptor != nullptr && descriptor->comp[0].depth > 8;
  const int w = f->width;
  const int h = f->height;
  std::expected<Image, std::string> image;
  if (deep) {
    thread_local std::vector<std::uint16_t> buffer;
    buffer.resize(static_cast<size_t>(w) * h * 4);
    if (auto done = scale_into(f, w, h, AV_PIX_FMT_RGBA64, reinterpret_cast<std::uint8_t*>(buffer.data()), w * 8);
        !done) {
      return std::unexpected(done.error());
    }
    image = import_rgba16(buffer.data(), w, h);
  } else {
    thread_local std::vector<std::uint8_t> buffer;
    buffer.resize(static_cast<size_t>(w) * h * 4);
    if (auto done = scale_into(f, w, h, AV_PIX_FMT_RGBA, buffer.data(), w * 4); !done) return std::unexpected(done.error());
    image = import_rgba8(buffer.data(), w, h);
  }
  if (image && premultiply && frame.has_alpha()) platform::premultiply(*image);
  return image;
}

}  // namespace korvel::platform
