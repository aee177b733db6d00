#include "platform/media/frame_convert.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <tuple>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "platform/image/row_pool.h"
#include "platform/media/ffmpeg_support.h"

#include <fmt/format.h>

namespace korvel::platform {

using namespace media_detail;

namespace {

AVPixelFormat av_format_of(PixelLayout layout) {
  switch (layout) {
    case PixelLayout::rgba8:
      return AV_PIX_FMT_RGBA;
    case PixelLayout::bgra8:
      return AV_PIX_FMT_BGRA;
    case PixelLayout::rgb8:
      return AV_PIX_FMT_RGB24;
    case PixelLayout::gray8:
      return AV_PIX_FMT_GRAY8;
  }
  return AV_PIX_FMT_RGBA;
}

// One scaler per thread, rebuilt when the conversion changes; decoding a stream converts many
// frames the same way.
class ScalerCache {
 public:
  SwsContext* get(const AVFrame* frame, int width, int height, AVPixelFormat target) {
    const Key key{frame->format, frame->width, frame->height,     width,
                  height,        target,       frame->colorspace, frame->color_range};
    if (context_ && key == key_) return context_.get();
    context_.reset(sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width, height,
                                  target, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                                  nullptr));
    if (!context_) return nullptr;
    const bool source_full = frame->color_range == AVCOL_RANGE_JPEG ||
                             (frame->color_range == AVCOL_RANGE_UNSPECIFIED && is_rgb_or_jpeg(frame->format));
    const int* source_table = sws_getCoefficients(sws_colorspace_for(frame->colorspace, frame->height));
    sws_setColorspaceDetails(context_.get(), source_table, source_full ? 1 : 0, sws_getCoefficients(SWS_CS_DEFAULT), 1,
                             0, 1 << 16, 1 << 16);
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

// Planar Y'CbCr of 8 to 16 bits, with or without an alpha plane, straight to float pixels: the
// matrix and range are undone per pixel over row bands. Chroma is interpolated horizontally
// between co-sited samples and taken from the nearest row vertically.
struct PlanarLayout {
  int bits = 8;
  int chroma_shift_x = 0;
  int chroma_shift_y = 0;
  bool alpha = false;
};

std::optional<PlanarLayout> planar_layout(int format) {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
  if (d == nullptr || (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BE |
                                   AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_FLOAT)) != 0) {
    return std::nullopt;
  }
  if ((d->flags & AV_PIX_FMT_FLAG_PLANAR) == 0 || d->nb_components < 3) return std::nullopt;
  const int bits = d->comp[0].depth;
  if (bits < 8 || bits > 16) return std::nullopt;
  for (int i = 0; i < d->nb_components; ++i) {
    // Plane i holds component i, samples of one size, no shift or packing.
    if (d->comp[i].plane != i || d->comp[i].depth != bits || d->comp[i].shift != 0 || d->comp[i].offset != 0 ||
        d->comp[i].step != (bits > 8 ? 2 : 1)) {
      return std::nullopt;
    }
  }
  return PlanarLayout{bits, d->log2_chroma_w, d->log2_chroma_h, d->nb_components == 4};
}

template <typename Sample>
void planar_to_image(const AVFrame* f, const PlanarLayout& layout, Image& image) {
  const int w = f->width;
  const int h = f->height;
  const bool full = f->color_range == AVCOL_RANGE_JPEG || f->format == AV_PIX_FMT_YUVJ420P ||
                    f->format == AV_PIX_FMT_YUVJ422P || f->format == AV_PIX_FMT_YUVJ444P;
  const float unit = static_cast<float>(1 << (layout.bits - 8));
  const float max_code = static_cast<float>((1 << layout.bits) - 1);
  const float y_offset = full ? 0.0f : 16.0f * unit;
  const float y_scale = 1.0f / (full ? max_code : 219.0f * unit);
  const float c_offset = 128.0f * unit;
  const float c_scale = 1.0f / (full ? max_code : 224.0f * unit);
  const float a_scale = 1.0f / max_code;
  float kr = 0.299f, kb = 0.114f;
  switch (sws_colorspace_for(f->colorspace, h)) {
    case SWS_CS_ITU709:
      kr = 0.2126f;
      kb = 0.0722f;
      break;
    case SWS_CS_BT2020:
      kr = 0.2627f;
      kb = 0.0593f;
      break;
    case SWS_CS_SMPTE240M:
      kr = 0.212f;
      kb = 0.087f;
      break;
    case SWS_CS_FCC:
      kr = 0.30f;
      kb = 0.11f;
      break;
    default:
      break;
  }
  const float kg = 1.0f - kr - kb;
  const float cr_to_r = 2.0f * (1.0f - kr);
  const float cb_to_b = 2.0f * (1.0f - kb);
  const float cr_to_g = -cr_to_r * kr / kg;
  const float cb_to_g = -cb_to_b * kb / kg;
  const int sx = layout.chroma_shift_x;
  const int sy = layout.chroma_shift_y;
  const int chroma_w = (w + (1 << sx) - 1) >> sx;
  parallel_rows(h, [&](int first, int end) {
    std::vector<float> cb_row(static_cast<size_t>(w)), cr_row(static_cast<size_t>(w));
    for (int y = first; y < end; ++y) {
      const auto* py = reinterpret_cast<const Sample*>(f->data[0] + static_cast<std::ptrdiff_t>(y) * f->linesize[0]);
      const int cy = y >> sy;
      const auto* pu = reinterpret_cast<const Sample*>(f->data[1] + static_cast<std::ptrdiff_t>(cy) * f->linesize[1]);
      const auto* pv = reinterpret_cast<const Sample*>(f->data[2] + static_cast<std::ptrdiff_t>(cy) * f->linesize[2]);
      const Sample* pa =
          layout.alpha ? reinterpret_cast<const Sample*>(f->data[3] + static_cast<std::ptrdiff_t>(y) * f->linesize[3])
                       : nullptr;
      if (sx == 0) {
        for (int x = 0; x < w; ++x) {
          cb_row[x] = (static_cast<float>(pu[x]) - c_offset) * c_scale;
          cr_row[x] = (static_cast<float>(pv[x]) - c_offset) * c_scale;
        }
      } else {
        const int step = 1 << sx;
        for (int x = 0; x < w; ++x) {
          const int i = x >> sx;
          const int j = std::min(i + 1, chroma_w - 1);
          const float u = static_cast<float>(x & (step - 1)) / static_cast<float>(step);
          cb_row[x] = ((static_cast<float>(pu[i]) * (1.0f - u) + static_cast<float>(pu[j]) * u) - c_offset) * c_scale;
          cr_row[x] = ((static_cast<float>(pv[i]) * (1.0f - u) + static_cast<float>(pv[j]) * u) - c_offset) * c_scale;
        }
      }
      Rgba* out = image.row(y);
      for (int x = 0; x < w; ++x) {
        const float luma = (static_cast<float>(py[x]) - y_offset) * y_scale;
        const float cb = cb_row[x];
        const float cr = cr_row[x];
        out[x].r = std::clamp(luma + cr_to_r * cr, 0.0f, 1.0f);
        out[x].g = std::clamp(luma + cr_to_g * cr + cb_to_g * cb, 0.0f, 1.0f);
        out[x].b = std::clamp(luma + cb_to_b * cb, 0.0f, 1.0f);
        out[x].a = pa != nullptr ? static_cast<float>(pa[x]) * a_scale : 1.0f;
      }
    }
  });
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
  if (auto layout = planar_layout(f->format)) {
    image = Image::create_unset(w, h);
    if (!image) return image;
    if (layout->bits > 8) {
      planar_to_image<std::uint16_t>(f, *layout, *image);
    } else {
      planar_to_image<std::uint8_t>(f, *layout, *image);
    }
  } else if (deep) {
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
    if (auto done = scale_into(f, w, h, AV_PIX_FMT_RGBA, buffer.data(), w * 4); !done)
      return std::unexpected(done.error());
    image = import_rgba8(buffer.data(), w, h);
  }
  if (image && premultiply && frame.has_alpha()) platform::premultiply(*image);
  return image;
}

}  // namespace korvel::platform
