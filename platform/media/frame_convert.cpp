/*
 * Turns decoded video frames into packed 8-bit pictures or float pictures, as signal values or
 * through a transfer table. Packed output goes through swscale and is then turned. Float output
 * reads planar Y'CbCr straight from the planes over bands of rows and uses swscale for other
 * formats. For planar frames `convert_frame_to_linear` picks between averaged blocks, integer
 * tables and float rows. `TableRows` offers the integer tables row by row, with a table of the
 * caller's choice. The scaler and the staging buffers are kept per thread, so concurrent
 * conversions do not share them.
 */
#include "platform/media/frame_convert.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>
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

// Each target is a packed format in a single plane, which `scale_into` relies on when it passes
// one pointer and one stride.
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
    // Colour matrix and range belong to the key as well as sizes and formats, since two frames of
    // the same shape may differ there and would otherwise get the wrong conversion.
    const Key key{frame->format, frame->width, frame->height,     width,
                  height,        target,       frame->colorspace, frame->color_range};
    if (context_ && key == key_) return context_.get();
    context_.reset(sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), width, height,
                                  target, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                                  nullptr));
    // A failed build leaves `context_` empty and the old key in place. The test of `context_`
    // above then forces a new try, so the old key cannot match by itself.
    if (!context_) return nullptr;
    // An unspecified range counts as full for RGB and for the YUVJ formats, which are full range
    // by definition, and as limited for the rest.
    const bool source_full = frame->color_range == AVCOL_RANGE_JPEG ||
                             (frame->color_range == AVCOL_RANGE_UNSPECIFIED && is_rgb_or_jpeg(frame->format));
    const int* source_table = sws_getCoefficients(sws_colorspace_for(frame->colorspace, frame->height));
    // The source is read with its own matrix and range, and the output is full range. The last
    // three values are neutral brightness, contrast and saturation, where 1 << 16 stands for 1.0
    // in fixed point.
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

// A scaler holds working state and cannot serve two threads at once. The pointer from `get` stays
// valid until this thread asks for a different conversion.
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
  // `out` must have room for `height` rows of `out_stride` bytes. The call returns the number of
  // rows written, so a short result and a negative error code are both caught by one comparison.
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
  // `rotation` has to be 0, 90, 180 or 270, as `convert_frame` prepares it. Another value would
  // copy the pixels unturned.
  const bool quarter = rotation == 90 || rotation == 270;
  out.width = quarter ? h : w;
  out.height = quarter ? w : h;
  // A turn only moves pixels, so the byte count stays the same. This and the offsets below assume
  // rows without padding.
  out.pixels.resize(source.pixels.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int dx = x, dy = y;
      // Each source pixel is sent to its target place. In a 3 × 2 picture turned by 90, pixel (0,
      // 0) goes to (2 − 1 − 0, 0) = (1, 0), the top right corner of the 2 × 3 result.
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
  // Bits per sample, the same in each plane; above 8 a sample takes two bytes.
  int bits = 8;
  // Log2 of how many luma columns share a chroma sample; the next field is the same for rows. 1
  // and 1 is 4:2:0, 1 and 0 is 4:2:2, 0 and 0 is 4:4:4.
  int chroma_shift_x = 0;
  int chroma_shift_y = 0;
  bool alpha = false;
};

// Accepts a format only if the readers below can index its planes directly; for others the caller
// has to take another route. NV12, for example, passes the flag tests but fails in the loop,
// because its two chroma components share a plane.
std::optional<PlanarLayout> planar_layout(int format) {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
  if (d == nullptr || (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BE |
                                   AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_FLOAT)) != 0) {
    return std::nullopt;
  }
  // Grey formats have fewer than three components, so there would be no chroma planes to read.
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

// Converts rows of a planar Y'CbCr frame to signal values, one row at a time.
template <typename Sample>
class PlanarRows {
 public:
  PlanarRows(const AVFrame* f, const PlanarLayout& layout) : f_(f), layout_(layout) {
    const bool full = f->color_range == AVCOL_RANGE_JPEG || f->format == AV_PIX_FMT_YUVJ420P ||
                      f->format == AV_PIX_FMT_YUVJ422P || f->format == AV_PIX_FMT_YUVJ444P;
    // Limited-range levels are defined for 8 bits and grow with the depth. At 10 bits `unit` is 4,
    // so black is 16 × 4 = 64 and white is 64 + 219 × 4 = 940, while full range runs from 0 to
    // 1023.
    const float unit = static_cast<float>(1 << (layout.bits - 8));
    const float max_code = static_cast<float>((1 << layout.bits) - 1);
    y_offset_ = full ? 0.0f : 16.0f * unit;
    y_scale_ = 1.0f / (full ? max_code : 219.0f * unit);
    // The middle code means no colour difference in both ranges. In limited range the 224 units
    // around it map to −0.5..0.5: code 16 at 8 bits gives (16 − 128) / 224 = −0.5.
    c_offset_ = 128.0f * unit;
    c_scale_ = 1.0f / (full ? max_code : 224.0f * unit);
    a_scale_ = 1.0f / max_code;
    // The weights of red and blue in luma. The BT.601 values set here stay for tables the switch
    // does not list.
    float kr = 0.299f, kb = 0.114f;
    switch (sws_colorspace_for(f->colorspace, f->height)) {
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
    // These factors undo the luma weighting. With BT.709 weights, Cr adds 2 × (1 − 0.2126) =
    // 1.5748 of itself to red and takes 1.5748 × 0.2126 / 0.7152 ≈ 0.468 from green.
    cr_to_r_ = 2.0f * (1.0f - kr);
    cb_to_b_ = 2.0f * (1.0f - kb);
    cr_to_g_ = -cr_to_r_ * kr / kg;
    cb_to_g_ = -cb_to_b_ * kb / kg;
    // Rounds up, because an odd last column still has a chroma sample: 5 columns at shift 1 give
    // (5 + 1) >> 1 = 3.
    chroma_w_ = (f->width + (1 << layout.chroma_shift_x) - 1) >> layout.chroma_shift_x;
  }

  // The signal value of a luma code, and the shares of a chroma code in red, green and blue.
  [[nodiscard]] float luma_of(float code) const { return (code - y_offset_) * y_scale_; }
  [[nodiscard]] float chroma_of(float code) const { return (code - c_offset_) * c_scale_; }
  [[nodiscard]] float cr_to_r() const { return cr_to_r_; }
  [[nodiscard]] float cr_to_g() const { return cr_to_g_; }
  [[nodiscard]] float cb_to_g() const { return cb_to_g_; }
  [[nodiscard]] float cb_to_b() const { return cb_to_b_; }

  // Straight signal values of one pixel from its (possibly averaged) sample codes.
  [[nodiscard]] Rgba from_codes(float y, float cb_code, float cr_code) const {
    const float luma = (y - y_offset_) * y_scale_;
    const float cb = (cb_code - c_offset_) * c_scale_;
    const float cr = (cr_code - c_offset_) * c_scale_;
    // Clamping follows the sum because many combinations of valid codes lie outside the RGB range.
    return Rgba{std::clamp(luma + cr_to_r_ * cr, 0.0f, 1.0f),
                std::clamp(luma + cr_to_g_ * cr + cb_to_g_ * cb, 0.0f, 1.0f),
                std::clamp(luma + cb_to_b_ * cb, 0.0f, 1.0f), 1.0f};
  }

  // Row `y` as straight signal values 0..1; `chroma` is scratch of two rows of width floats.
  void row(int y, Rgba* out, float* chroma) const {
    const AVFrame* f = f_;
    const int w = f->width;
    const int sx = layout_.chroma_shift_x;
    // Line sizes count bytes, can exceed the picture width and can be negative for bottom-up
    // frames. The offset is therefore taken as a signed byte distance before the cast to samples.
    const auto* py = reinterpret_cast<const Sample*>(f->data[0] + static_cast<std::ptrdiff_t>(y) * f->linesize[0]);
    const int cy = y >> layout_.chroma_shift_y;
    const auto* pu = reinterpret_cast<const Sample*>(f->data[1] + static_cast<std::ptrdiff_t>(cy) * f->linesize[1]);
    const auto* pv = reinterpret_cast<const Sample*>(f->data[2] + static_cast<std::ptrdiff_t>(cy) * f->linesize[2]);
    const Sample* pa =
        layout_.alpha ? reinterpret_cast<const Sample*>(f->data[3] + static_cast<std::ptrdiff_t>(y) * f->linesize[3])
                      : nullptr;
    // The first `w` floats hold Cb and the next `w` hold Cr. Both are brought to full width first,
    // so the final loop is the same for each kind of subsampling.
    float* cb_row = chroma;
    float* cr_row = chroma + w;
    if (sx == 0) {
      for (int x = 0; x < w; ++x) {
        cb_row[x] = (static_cast<float>(pu[x]) - c_offset_) * c_scale_;
        cr_row[x] = (static_cast<float>(pv[x]) - c_offset_) * c_scale_;
      }
    } else if (sx == 1) {
      // Half-width chroma: even columns sit on a sample, odd ones halfway to the next.
      for (int x = 0; x < w; x += 2) {
        const int i = x >> 1;
        // The last sample is repeated at the right edge instead of reading past the plane. At
        // width 4 there are two samples, and column 3 averages sample 1 with itself.
        const int j = std::min(i + 1, chroma_w_ - 1);
        const float u0 = static_cast<float>(pu[i]), u1 = static_cast<float>(pu[j]);
        const float v0 = static_cast<float>(pv[i]), v1 = static_cast<float>(pv[j]);
        cb_row[x] = (u0 - c_offset_) * c_scale_;
        cr_row[x] = (v0 - c_offset_) * c_scale_;
        // At an odd width the last even column has no partner. Without this check `cb_row[w]`
        // would be written, which is `cr_row[0]` in the shared scratch.
        if (x + 1 < w) {
          cb_row[x + 1] = (0.5f * (u0 + u1) - c_offset_) * c_scale_;
          cr_row[x + 1] = (0.5f * (v0 + v1) - c_offset_) * c_scale_;
        }
      }
    } else {
      const int step = 1 << sx;
      for (int x = 0; x < w; ++x) {
        const int i = x >> sx;
        const int j = std::min(i + 1, chroma_w_ - 1);
        // The share of the next sample. At shift 2, column 6 has i = 1 and u = 2/4, so it takes
        // the mean of samples 1 and 2.
        const float u = static_cast<float>(x & (step - 1)) / static_cast<float>(step);
        cb_row[x] = ((static_cast<float>(pu[i]) * (1.0f - u) + static_cast<float>(pu[j]) * u) - c_offset_) * c_scale_;
        cr_row[x] = ((static_cast<float>(pv[i]) * (1.0f - u) + static_cast<float>(pv[j]) * u) - c_offset_) * c_scale_;
      }
    }
    for (int x = 0; x < w; ++x) {
      const float luma = (static_cast<float>(py[x]) - y_offset_) * y_scale_;
      const float cb = cb_row[x];
      const float cr = cr_row[x];
      out[x].r = std::clamp(luma + cr_to_r_ * cr, 0.0f, 1.0f);
      out[x].g = std::clamp(luma + cr_to_g_ * cr + cb_to_g_ * cb, 0.0f, 1.0f);
      out[x].b = std::clamp(luma + cb_to_b_ * cb, 0.0f, 1.0f);
      // Alpha is scaled over all codes even when the colour is limited range. The colour is left
      // as stored, whether straight or premultiplied.
      out[x].a = pa != nullptr ? static_cast<float>(pa[x]) * a_scale_ : 1.0f;
    }
  }

 private:
  // Borrowed, so the frame has to outlive this object.
  const AVFrame* f_;
  PlanarLayout layout_;

 public:
  [[nodiscard]] const AVFrame* frame() const noexcept { return f_; }
  [[nodiscard]] const PlanarLayout& layout() const noexcept { return layout_; }

 private:
  float y_offset_ = 0, y_scale_ = 0, c_offset_ = 0, c_scale_ = 0, a_scale_ = 0;
  float cr_to_r_ = 0, cb_to_b_ = 0, cr_to_g_ = 0, cb_to_g_ = 0;
  int chroma_w_ = 0;
};

template <typename Sample>
void planar_to_image(const AVFrame* f, const PlanarLayout& layout, Image& image) {
  const PlanarRows<Sample> rows(f, layout);
  parallel_rows(f->height, [&](int first, int end) {
    // The scratch belongs to the band, so bands on different threads share only the constant
    // `rows` and write separate rows of the picture.
    std::vector<float> chroma(static_cast<size_t>(f->width) * 2);
    for (int y = first; y < end; ++y) rows.row(y, image.row(y), chroma.data());
  });
}

// The transfer table of a form read at the nearest entry, the exact curve outside 0..1.
class TransferLookup {
 public:
  // Keeps a reference to the form and a pointer into its table, so the form must outlive this
  // object. With fewer than two entries there is no table, and values pass through unchanged.
  explicit TransferLookup(const LinearForm& form)
      : form_(form),
        table_(form.table.data()),
        has_table_(form.table.size() >= 2),
        last_(has_table_ ? static_cast<float>(form.table.size() - 1) : 0.0f) {}

  [[gnu::always_inline]] float operator()(float v) const {
    if (!has_table_) return v;
    // Adding 0.5 before the cut to an integer picks the nearest entry. With 1024 entries, 0.5
    // becomes 0.5 × 1023 + 0.5 = 512 and reads entry 512.
    if (v >= 0.0f && v <= 1.0f) [[likely]]
      return table_[static_cast<int>(v * last_ + 0.5f)];
    // `v == v` fails only for NaN, which skips the curve and reads entry 0 below. Without a curve,
    // values above 1 read the last entry and those below 0 read the first.
    if (form_.outside != nullptr && v == v) return form_.outside(v);
    return table_[v > 1.0f ? form_.table.size() - 1 : 0];
  }

 private:
  const LinearForm& form_;
  const float* table_;
  bool has_table_;
  float last_;
};

// A planar frame without alpha reduced before conversion: the sample codes of each block (and the
// chroma samples under it) are averaged, and only the averages are converted and decoded.
template <typename Sample>
std::expected<Image, std::string> reduced_planar_linear(const PlanarRows<Sample>& rows, const LinearForm& form) {
  // The average is taken over coded values, before the transfer table. `linear_rows` averages
  // after it, so the two can differ for blocks that contain contrast.
  const AVFrame* f = rows.frame();
  const PlanarLayout& layout = rows.layout();
  const int width = f->width;
  const int height = f->height;
  const int kx = std::max(form.reduce_x, 1);
  const int ky = std::max(form.reduce_y, 1);
  // Rounds up so that a cut block at the edge still gets a pixel: width 5 halved gives 3, the last
  // one made from a single column.
  const int out_w = (width + kx - 1) / kx;
  const int out_h = (height + ky - 1) / ky;
  const int sx = layout.chroma_shift_x;
  const int sy = layout.chroma_shift_y;
  const int chroma_w = (width + (1 << sx) - 1) >> sx;
  // The loops below write each pixel of the result, so nothing depends on what it holds at first.
  auto image = Image::create_unset(out_w, out_h);
  if (!image) return image;
  const TransferLookup decode(form);
  auto plane_row = [f](int plane, int y) {
    return reinterpret_cast<const Sample*>(f->data[plane] + static_cast<std::ptrdiff_t>(y) * f->linesize[plane]);
  };
  if (kx == 2 && ky == 2 && sx == 1 && sy == 1) {
    // Halved both ways over chroma halved both ways, the usual case: each block has the one chroma
    // sample under it, so the codes are summed where they lie instead of through rows of sums. The
    // sums and the divisions are those of the general loop below, so the pictures are the same.
    parallel_rows(out_h, [&](int first, int end) {
      for (int oy = first; oy < end; ++oy) {
        const int y0 = oy * 2;
        // With an odd height the last block has one row, and `py1` stays null and unread.
        const bool two_rows = y0 + 1 < height;
        const Sample* py0 = plane_row(0, y0);
        const Sample* py1 = two_rows ? plane_row(0, y0 + 1) : nullptr;
        const Sample* pu = plane_row(1, oy);
        const Sample* pv = plane_row(2, oy);
        Rgba* out = image->row(oy);
        for (int ox = 0; ox < out_w; ++ox) {
          const int x0 = ox * 2;
          const bool two_columns = x0 + 1 < width;
          std::uint32_t y_sum = py0[x0];
          if (two_columns) y_sum += py0[x0 + 1];
          if (two_rows) {
            y_sum += py1[x0];
            if (two_columns) y_sum += py1[x0 + 1];
          }
          // The number of luma samples summed: 4 inside the picture, 2 at an odd edge and 1 in the
          // corner where both sides are odd.
          const float y_count = static_cast<float>((two_columns ? 2 : 1) * (two_rows ? 2 : 1));
          const Rgba p = rows.from_codes(static_cast<float>(y_sum) / y_count, static_cast<float>(pu[ox]),
                                         static_cast<float>(pv[ox]));
          out[ox] = Rgba{decode(p.r), decode(p.g), decode(p.b), 1.0f};
        }
      }
    });
    return image;
  }
  parallel_rows(out_h, [&](int first, int end) {
    // The rows of a block are first added up per column, and the columns are then added per block.
    // A 32-bit sum holds 65537 rows of the largest 16-bit code; the sums across use 64 bits.
    std::vector<std::uint32_t> luma(static_cast<size_t>(width)), cb(static_cast<size_t>(chroma_w)),
        cr(static_cast<size_t>(chroma_w));
    for (int oy = first; oy < end; ++oy) {
      const int y0 = oy * ky;
      const int y1 = std::min(y0 + ky, height);
      // The chroma rows under luma rows y0 to y1 − 1. With blocks of 3 at shift 1, rows 3 to 5
      // take chroma rows 1 and 2, and chroma row 1 also counts in the block of rows 0 to 2.
      const int cy0 = y0 >> sy;
      const int cy1 = ((y1 - 1) >> sy) + 1;
      std::fill(luma.begin(), luma.end(), 0U);
      std::fill(cb.begin(), cb.end(), 0U);
      std::fill(cr.begin(), cr.end(), 0U);
      for (int y = y0; y < y1; ++y) {
        const Sample* py = plane_row(0, y);
        for (int x = 0; x < width; ++x) luma[x] += py[x];
      }
      for (int y = cy0; y < cy1; ++y) {
        const Sample* pu = plane_row(1, y);
        const Sample* pv = plane_row(2, y);
        for (int x = 0; x < chroma_w; ++x) {
          cb[x] += pu[x];
          cr[x] += pv[x];
        }
      }
      Rgba* out = image->row(oy);
      for (int ox = 0; ox < out_w; ++ox) {
        const int x0 = ox * kx;
        const int x1 = std::min(x0 + kx, width);
        const int cx0 = x0 >> sx;
        const int cx1 = ((x1 - 1) >> sx) + 1;
        std::uint64_t y_sum = 0, cb_sum = 0, cr_sum = 0;
        for (int x = x0; x < x1; ++x) y_sum += luma[x];
        for (int x = cx0; x < cx1; ++x) {
          cb_sum += cb[x];
          cr_sum += cr[x];
        }
        // Luma and chroma have separate counts because different numbers of samples lie in a
        // block. Both count only what was summed, so blocks cut by the right or bottom edge are
        // not darkened.
        const float y_count = static_cast<float>((x1 - x0) * (y1 - y0));
        const float c_count = static_cast<float>((cx1 - cx0) * (cy1 - cy0));
        const Rgba p = rows.from_codes(static_cast<float>(y_sum) / y_count, static_cast<float>(cb_sum) / c_count,
                                       static_cast<float>(cr_sum) / c_count);
        out[ox] = Rgba{decode(p.r), decode(p.g), decode(p.b), 1.0f};
      }
    }
  });
  return image;
}

// A planar frame without alpha, whole size, through integer tables: each sample code maps to its
// share of red, green and blue in fixed point (1/16 of a table step), so a pixel costs additions,
// a clamp and one table read per channel. Chroma between two co-sited samples is their mean. Any
// table of the same size may be read at the steps found (`row`).
template <typename Sample>
class IntegerPlanar {
 public:
  // Fills the tables from the float conversion of `PlanarRows`, one entry per possible code, so
  // 4096 each at 12 bits. The frame is only borrowed. `table_size` fixes the scale of the entries,
  // so tables passed to `row` and `span` must have that size.
  IntegerPlanar(const AVFrame* f, const PlanarLayout& layout, std::size_t table_size) : f_(f), layout_(layout) {
    const PlanarRows<Sample> rows(f, layout);
    steps_ = static_cast<int>(table_size) - 1;
    // The signal value 1.0 in fixed point: a table of 1024 entries has 1023 steps, which makes
    // 1023 × 16 = 16368.
    const float unit = static_cast<float>(steps_) * 16.0f;
    const int codes = 1 << layout.bits;
    luma_.resize(codes);
    cr_r_.resize(codes);
    cr_g_.resize(codes);
    cb_g_.resize(codes);
    cb_b_.resize(codes);
    for (int c = 0; c < codes; ++c) {
      const auto code = static_cast<float>(c);
      luma_[c] = static_cast<std::int32_t>(std::lround(rows.luma_of(code) * unit));
      const float chroma = rows.chroma_of(code);
      cr_r_[c] = static_cast<std::int32_t>(std::lround(rows.cr_to_r() * chroma * unit));
      cr_g_[c] = static_cast<std::int32_t>(std::lround(rows.cr_to_g() * chroma * unit));
      cb_g_[c] = static_cast<std::int32_t>(std::lround(rows.cb_to_g() * chroma * unit));
      cb_b_[c] = static_cast<std::int32_t>(std::lround(rows.cb_to_b() * chroma * unit));
    }
  }

  // Row `y` as the entries of `table` (of the size given) at each channel's step, alpha 1.
  void row(int y, const float* table, Rgba* out) const { span(y, 0, f_->width, table, out); }

  // Columns [x0, x1) of row `y` likewise into out[0..x1 − x0) (x0 even when chroma is halved).
  void span(int y, int x0, int x1, const float* table, Rgba* out) const {
    const AVFrame* f = f_;
    // The end column of the span, not the width of the frame.
    const int width = x1;
    const std::int32_t top = steps_;
    // Adding 8, half of 16, rounds to the nearest step: 40 is step 2.5 and gives (40 + 8) >> 4 =
    // 3. The clamp also stands in for the colour clamp, since sums out of range read the first or
    // last entry.
    auto read = [&](std::int32_t fixed) { return table[std::clamp((fixed + 8) >> 4, 0, top)]; };
    const int sx = layout_.chroma_shift_x;
    // Taken from the frame and not from `x1`, so a span that ends inside the row averages its last
    // odd column with the real next sample, as a whole row would.
    const int chroma_w = (f->width + (1 << sx) - 1) >> sx;
    const std::int32_t* luma = luma_.data();
    const std::int32_t* cr_r = cr_r_.data();
    const std::int32_t* cr_g = cr_g_.data();
    const std::int32_t* cb_g = cb_g_.data();
    const std::int32_t* cb_b = cb_b_.data();
    const auto* py = reinterpret_cast<const Sample*>(f->data[0] + static_cast<std::ptrdiff_t>(y) * f->linesize[0]);
    const int cy = y >> layout_.chroma_shift_y;
    const auto* pu = reinterpret_cast<const Sample*>(f->data[1] + static_cast<std::ptrdiff_t>(cy) * f->linesize[1]);
    const auto* pv = reinterpret_cast<const Sample*>(f->data[2] + static_cast<std::ptrdiff_t>(cy) * f->linesize[2]);
    auto put = [&](int x, std::int32_t r_share, std::int32_t g_share, std::int32_t b_share) {
      const std::int32_t l = luma[py[x]];
      out[x - x0] = Rgba{read(l + r_share), read(l + g_share), read(l + b_share), 1.0f};
    };
    if (sx == 0) {
      for (int x = x0; x < width; ++x) put(x, cr_r[pv[x]], cr_g[pv[x]] + cb_g[pu[x]], cb_b[pu[x]]);
      return;
    }
    // The shares of each chroma sample are looked up once: the odd pixel between two samples takes
    // the mean of this pair's and the next pair's, which the next pair then starts from.
    int i = x0 >> 1;
    // The loop steps in pairs from here, so an odd `x0` would be treated as the first column of a
    // pair and get the wrong chroma.
    std::int32_t r_here = cr_r[pv[i]];
    std::int32_t g_here = cr_g[pv[i]] + cb_g[pu[i]];
    std::int32_t b_here = cb_b[pu[i]];
    for (int x = x0; x < width; x += 2, ++i) {
      put(x, r_here, g_here, b_here);
      if (x + 1 >= width) break;
      const int j = std::min(i + 1, chroma_w - 1);
      const std::int32_t r_next = cr_r[pv[j]];
      const std::int32_t g_next = cr_g[pv[j]] + cb_g[pu[j]];
      const std::int32_t b_next = cb_b[pu[j]];
      // Averaging the shares equals averaging the codes, as each share is linear in its code,
      // apart from rounding. The division loses at most half a unit, 1/32 of a table step.
      put(x + 1, (r_here + r_next) / 2, (g_here + g_next) / 2, (b_here + b_next) / 2);
      r_here = r_next;
      g_here = g_next;
      b_here = b_next;
    }
  }

 private:
  const AVFrame* f_;
  PlanarLayout layout_;
  // The index of the last table entry, used as the upper bound of the clamp.
  int steps_ = 1;
  // Each is indexed by sample code: luma, the red and green shares of Cr, and the green and blue
  // shares of Cb.
  std::vector<std::int32_t> luma_, cr_r_, cr_g_, cb_g_, cb_b_;
};

// Whether a planar layout goes through the integer tables (whole size, no alpha, at most 12 bits,
// chroma at most halved across).
bool integer_layout(const PlanarLayout& layout) noexcept {
  // The depth limit keeps each table at 4096 entries or fewer. The shift limit matches `span`,
  // which treats a nonzero shift as pairs of columns.
  return !layout.alpha && layout.bits <= 12 && layout.chroma_shift_x <= 1;
}

template <typename Sample>
std::expected<Image, std::string> integer_planar_linear(const PlanarRows<Sample>& rows, const LinearForm& form) {
  const AVFrame* f = rows.frame();
  auto image = Image::create_unset(f->width, f->height);
  if (!image) return image;
  // Needs a table of at least two entries, which the caller checks. The form's curve outside 0..1
  // plays no part, because `span` clamps to the ends of the table.
  const IntegerPlanar<Sample> planar(f, rows.layout(), form.table.size());
  const float* table = form.table.data();
  parallel_rows(f->height, [&](int first, int end) {
    for (int y = first; y < end; ++y) planar.row(y, table, image->row(y));
  });
  return image;
}

// Signal rows to working values: the transfer table applied to each colour channel, alpha
// premultiplied, and blocks of reduce_x × reduce_y pixels averaged (the last blocks over what is
// left). `signal_row(y, out, scratch)` writes source row y.
template <typename SignalRow>
std::expected<Image, std::string> linear_rows(int width, int height, const LinearForm& form,
                                              const SignalRow& signal_row) {
  const int kx = std::max(form.reduce_x, 1);
  const int ky = std::max(form.reduce_y, 1);
  const int out_w = (width + kx - 1) / kx;
  const int out_h = (height + ky - 1) / ky;
  auto image = Image::create_unset(out_w, out_h);
  if (!image) return image;
  const TransferLookup decode(form);
  parallel_rows(out_h, [&](int first, int end) {
    // These buffers belong to one band and are reused for its rows, so bands do not share them.
    std::vector<Rgba> row(static_cast<size_t>(width));
    std::vector<Rgba> sum(static_cast<size_t>(out_w));
    std::vector<float> scratch(static_cast<size_t>(width) * 2);
    for (int oy = first; oy < end; ++oy) {
      const int y0 = oy * ky;
      const int y1 = std::min(y0 + ky, height);
      Rgba* out = image->row(oy);
      const bool reduced = kx > 1 || ky > 1;
      if (reduced) std::fill(sum.begin(), sum.end(), Rgba{});
      for (int y = y0; y < y1; ++y) {
        // At full size the signal is written into the output row and converted there. A reduction
        // needs the separate row, because the output row is too short for the source.
        Rgba* pixels = reduced ? row.data() : out;
        signal_row(y, pixels, scratch.data());
        for (int x = 0; x < width; ++x) {
          Rgba& p = pixels[x];
          const float a = p.a;
          if (a >= 1.0f) [[likely]] {
            p = Rgba{decode(p.r), decode(p.g), decode(p.b), 1.0f};
          } else if (a <= 1e-6f) {
            // Dividing by an alpha this small would give huge or infinite colour, so the pixel
            // becomes fully clear.
            p = Rgba{};
          } else {
            // Straight colour is decoded as stored; premultiplied colour is divided back first.
            const float k = form.straight ? 1.0f : 1.0f / a;
            // The curve is not linear, so it has to see the straight value. A premultiplied 0.25
            // at alpha 0.5 is decoded as 0.25 × 2 = 0.5, and the result is multiplied by 0.5
            // again.
            p = Rgba{decode(p.r * k) * a, decode(p.g * k) * a, decode(p.b * k) * a, a};
          }
        }
        if (!reduced) continue;
        // `x` runs on from block to block and only `stop` moves. The values summed are
        // premultiplied, so clear pixels add no colour to the average.
        for (int bx = 0, x = 0; bx < out_w; ++bx) {
          Rgba& s = sum[bx];
          for (const int stop = std::min(x + kx, width); x < stop; ++x) {
            s.r += row[x].r;
            s.g += row[x].g;
            s.b += row[x].b;
            s.a += row[x].a;
          }
        }
      }
      if (!reduced) continue;
      const int rows = y1 - y0;
      for (int x = 0; x < out_w; ++x) {
        // The last block may be narrower: width 5 with blocks of 2 leaves min(2, 5 − 4) = 1
        // column.
        const int columns = std::min(kx, width - x * kx);
        const float k = 1.0f / static_cast<float>(rows * columns);
        const Rgba& s = sum[x];
        out[x] = Rgba{s.r * k, s.g * k, s.b * k, s.a * k};
      }
    }
  });
  return image;
}

}  // namespace

std::expected<PackedImage, std::string> convert_frame(const VideoFrame& frame, const ConvertOptions& options) {
  if (frame.empty()) return std::unexpected("no picture");
  // Brings the angle to 0, 90, 180 or 270, negative ones included: −90 becomes 270, and 100 is cut
  // down to 90.
  const int rotation = ((options.rotation % 360) + 360) % 360 / 90 * 90;
  const bool quarter = rotation == 90 || rotation == 270;
  const int display_w = quarter ? frame.height() : frame.width();
  const int display_h = quarter ? frame.width() : frame.height();
  // The requested size is that of the turned picture. Zero or less keeps the frame's own side, and
  // each side is decided separately, so giving only one changes the proportions.
  const int out_w = options.width > 0 ? options.width : display_w;
  const int out_h = options.height > 0 ? options.height : display_h;
  // Scale to the size before turning, then turn.
  PackedImage scaled;
  scaled.layout = options.layout;
  // A quarter turn swaps the sides afterwards, so the scaler is given them swapped: for a 1080 ×
  // 1920 result it makes 1920 × 1080.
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

// Each row is copied out first, because `linear_rows` decodes in place and `signal` has to stay as
// it is.
std::expected<Image, std::string> linear_from_signal(const Image& signal, const LinearForm& form) {
  return linear_rows(signal.width(), signal.height(), form,
                     [&](int y, Rgba* out, float*) { std::copy_n(signal.row(y), signal.width(), out); });
}

std::expected<Image, std::string> convert_frame_to_linear(const VideoFrame& frame, const LinearForm& form) {
  if (frame.empty()) return std::unexpected("no picture");
  const AVFrame* f = frame.get();
  if (auto layout = planar_layout(f->format)) {
    // Averaging codes ignores alpha, so frames with an alpha plane are reduced in `linear_rows`,
    // which premultiplies before it sums.
    const bool reduced = !layout->alpha && (form.reduce_x > 1 || form.reduce_y > 1);
    // Whole-size pictures of up to 12 bits, with a transfer table, go through integer tables.
    const bool integer = !reduced && form.table.size() >= 2 && integer_layout(*layout);
    // The depth picks the sample type: above 8 bits each code takes two bytes. The order of the
    // returns is the same for both types, and `linear_rows` takes what the faster routes do not
    // cover.
    if (layout->bits > 8) {
      const PlanarRows<std::uint16_t> rows(f, *layout);
      if (reduced) return reduced_planar_linear(rows, form);
      if (integer) return integer_planar_linear(rows, form);
      return linear_rows(f->width, f->height, form,
                         [&](int y, Rgba* out, float* scratch) { rows.row(y, out, scratch); });
    }
    const PlanarRows<std::uint8_t> rows(f, *layout);
    if (reduced) return reduced_planar_linear(rows, form);
    if (integer) return integer_planar_linear(rows, form);
    return linear_rows(f->width, f->height, form, [&](int y, Rgba* out, float* scratch) { rows.row(y, out, scratch); });
  }
  // Fetched without premultiplying, because `linear_rows` multiplies by alpha itself after
  // decoding and `form.straight` describes the colour as the frame stores it.
  auto signal = convert_frame_to_image(frame, false);
  if (!signal) return signal;
  return linear_from_signal(*signal, form);
}

std::expected<Image, std::string> convert_frame_to_image(const VideoFrame& frame, bool premultiply) {
  if (frame.empty()) return std::unexpected("no picture");
  const AVFrame* f = frame.get();
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
  // Deeper sources that are not planar Y'CbCr go through 16-bit RGBA, as 8-bit staging would lose
  // their extra levels.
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
    // The buffer keeps its capacity between calls, so frames of one size do not allocate it again
    // on the same thread.
    thread_local std::vector<std::uint16_t> buffer;
    buffer.resize(static_cast<size_t>(w) * h * 4);
    // Four channels of two bytes make rows of w × 8 bytes. This format name means the machine's
    // own byte order, so the result can be read as 16-bit integers.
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
  // The parameter hides the function of the same name, hence the qualified call. Frames without
  // alpha are opaque, and multiplying them would change nothing.
  if (image && premultiply && frame.has_alpha()) platform::premultiply(*image);
  return image;
}

// Hides the sample type behind one virtual call per span, so `TableRows` can hold a reader for
// one-byte or two-byte samples.
struct TableRows::Reader {
  virtual ~Reader() = default;
  virtual void span(int y, int x0, int x1, const float* table, Rgba* out) const = 0;
};

namespace {

template <typename Sample>
struct TableReader final : TableRows::Reader {
  TableReader(const AVFrame* f, const PlanarLayout& layout, std::size_t size) : planar(f, layout, size) {}
  void span(int y, int x0, int x1, const float* table, Rgba* out) const override { planar.span(y, x0, x1, table, out); }
  IntegerPlanar<Sample> planar;
};

}  // namespace

// Gives nothing for an empty frame, a table of fewer than two entries or a layout the integer
// tables do not cover, and the caller then needs another conversion. The table is kept as a view,
// so its memory must last as long as the rows are read.
std::optional<TableRows> TableRows::open(const VideoFrame& frame, std::span<const float> table) {
  if (frame.empty() || table.size() < 2) return std::nullopt;
  const AVFrame* f = frame.get();
  const auto layout = planar_layout(f->format);
  if (!layout || !integer_layout(*layout)) return std::nullopt;
  TableRows rows;
  rows.frame_ = frame;
  rows.table_ = table;
  if (layout->bits > 8) {
    // Building the reader fills its code tables, so that cost is paid once here and not per row.
    // The reader keeps `f` without owning it.
    rows.reader_ = std::make_shared<const TableReader<std::uint16_t>>(f, *layout, table.size());
  } else {
    rows.reader_ = std::make_shared<const TableReader<std::uint8_t>>(f, *layout, table.size());
  }
  return rows;
}

void TableRows::row(int y, Rgba* out) const { reader_->span(y, 0, frame_.width(), table_.data(), out); }

// `other` must be as long as the table given to `open`, because the stored steps were scaled to
// that length. `out` receives x1 − x0 pixels from its start.
void TableRows::row_through(int y, int x0, int x1, std::span<const float> other, Rgba* out) const {
  if (x0 >= x1) return;
  // Pairs of columns share their chroma: an odd start reads from the column before it.
  const int even = x0 & ~1;
  if (even == x0) {
    reader_->span(y, x0, x1, other.data(), out);
    return;
  }
  Rgba pair[2];
  // For x0 = 5 this reads columns 4 and 5 and keeps only the second; the rest follows from the
  // even column 6. The pair ends at x0 itself, so it does not reach past the span.
  reader_->span(y, even, even + 2, other.data(), pair);
  out[0] = pair[1];
  if (x0 + 1 < x1) reader_->span(y, x0 + 1, x1, other.data(), out + 1);
}

int TableRows::width() const noexcept { return frame_.width(); }

int TableRows::height() const noexcept { return frame_.height(); }

}  // namespace korvel::platform
