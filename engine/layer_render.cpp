#include "engine/layer_render.h"

#include "engine/colour.h"
#include "engine/colour_cube.h"
#include "engine/engine_context.h"
#include "platform/image/colour_transfer.h"
#include "platform/image/row_pool.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>
#include <span>
#include <type_traits>

namespace korvel::engine {
namespace {

using platform::Image;
using platform::Rgba;
namespace h273 = platform::h273;

std::mutex& hook_mutex() {
  static std::mutex mutex;
  return mutex;
}

// One hook per effect kind (skin, plug-in, folder), each installed by the module that runs that kind.
std::array<LayerEffectHook, 3>& effect_hooks() {
  static std::array<LayerEffectHook, 3> hooks;
  return hooks;
}

bool is_hdr(const OutputColorState& colour) noexcept { return colour.hdrMode != ColorKind::sdr; }

// How the stored signal values of a source become working values.
enum class Decode { raw, srgb, bt709, pq, hlg };

struct SourceDecode {
  Decode curve = Decode::bt709;
  bool wide_primaries = false;  // BT.2020 primaries to convert into the working primaries
  bool straight = false;        // stored colour is straight: premultiply after decoding
};

// Repairs missing or wrong HDR tags of a YCbCr source whose layer says it is HLG or PQ, and logs what
// the decoder delivered when colour debugging is on.
platform::ColorTags conform_source_tags(const SourceFrame& frame, const KVLayerSpec& layer, double time) {
  platform::ColorTags tags = frame.tags();
  const bool debug = colour_debug_enabled();
  if (debug) {
    // Luma is sampled only from packed 8-bit RGB pixels; other layouts log −1.
    double sum = -1, minimum = -1;
    const Image* picture = frame.packed_rgb32() ? frame.signal_image() : nullptr;
    if (picture != nullptr) {
      sum = 0;
      minimum = 1e9;
      for (int j = 0; j < 16; ++j) {
        for (int k = 0; k < 16; ++k) {
          const int x = static_cast<int>((k + 0.5) * picture->width() * 0.0625);
          const int y = static_cast<int>((j + 0.5) * picture->height() * 0.0625);
          const Rgba& p = picture->at(x, y);
          const double luma = 255.0 * (0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b);
          sum += luma;
          minimum = std::min(minimum, luma);
        }
      }
      sum /= 256.0;
    }
    append_diagnostic_line(
        colour_debug_log_path(),
        colour_debug_line(time, sum, minimum, layer.trackID, layer.colorKind, frame.pixel_format_code(), tags));
  }
  if (layer.colorKind == ColorKind::sdr || tags.matrix == h273::matrix_rgb) return tags;
  const int expected = layer.colorKind == ColorKind::pq ? h273::transfer_pq : h273::transfer_hlg;
  if (tags.transfer == expected && tags.primaries == h273::primaries_bt2020) return tags;
  tags.primaries = h273::primaries_bt2020;
  tags.transfer = expected;
  tags.matrix = h273::matrix_bt2020;
  if (debug)
    append_diagnostic_line(colour_debug_log_path(),
                           fmt::format("t={:.4f} track={}  -> 補上 HDR 標記", time, layer.trackID));
  return tags;
}

SourceDecode decode_for(const platform::ColorTags& tags, const KVLayerSpec& layer, const OutputColorState& colour) {
  SourceDecode decode;
  decode.straight = layer.straightAlpha;
  if (layer.straightAlpha) {
    decode.curve = is_hdr(colour) ? Decode::raw : Decode::srgb;
    return decode;
  }
  if (is_hdr(colour)) {
    decode.curve = Decode::raw;
    return decode;
  }
  switch (tags.transfer) {
    case h273::transfer_pq:
      decode.curve = Decode::pq;
      break;
    case h273::transfer_hlg:
      decode.curve = Decode::hlg;
      break;
    case h273::transfer_srgb:
      decode.curve = Decode::srgb;
      break;
    default:
      decode.curve = Decode::bt709;
      break;
  }
  decode.wide_primaries =
      tags.primaries == h273::primaries_bt2020 && (decode.curve == Decode::srgb || decode.curve == Decode::bt709);
  return decode;
}

// The source picture in working values, premultiplied, on the stored pixel grid.
// Pixel decoders from stored signal values to premultiplied working values, shared by the whole-
// picture decode and the decode at sampling taps.
struct KeepPixel {
  [[gnu::always_inline]] Rgba operator()(const Rgba& s) const noexcept { return s; }
};

struct PremultiplyPixel {
  [[gnu::always_inline]] Rgba operator()(const Rgba& s) const noexcept {
    return Rgba{s.r * s.a, s.g * s.a, s.b * s.a, s.a};
  }
};

struct DecodeStraightPixel {
  const platform::CurveTable& curve;
  [[gnu::always_inline]] Rgba operator()(const Rgba& s) const noexcept {
    return Rgba{curve(s.r) * s.a, curve(s.g) * s.a, curve(s.b) * s.a, s.a};
  }
};

struct DecodePremultipliedPixel {
  const platform::CurveTable& curve;
  [[gnu::always_inline]] Rgba operator()(const Rgba& s) const noexcept {
    if (s.a == 1.0F) return Rgba{curve(s.r), curve(s.g), curve(s.b), 1.0F};
    if (s.a <= 1e-6F) return Rgba{};
    const float inverse = 1.0F / s.a;
    return Rgba{curve(s.r * inverse) * s.a, curve(s.g * inverse) * s.a, curve(s.b * inverse) * s.a, s.a};
  }
};

// Calls `body` with the decoder that a layer's decode settings call for.
template <typename Body>
void with_pixel_decoder(const platform::CurveTable* curve, bool straight, const Body& body) {
  if (curve == nullptr) {
    if (straight) {
      body(PremultiplyPixel{});
    } else {
      body(KeepPixel{});
    }
  } else if (straight) {
    body(DecodeStraightPixel{*curve});
  } else {
    body(DecodePremultipliedPixel{*curve});
  }
}

template <typename Fetch>
void decode_rows(const Image& signal, Image& picture, const Fetch& fetch) {
  platform::parallel_rows(signal.height(), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const Rgba* in = signal.row(y);
      Rgba* out = picture.row(y);
      for (int x = 0; x < signal.width(); ++x) out[x] = fetch(in[x]);
    }
  });
}

std::shared_ptr<Image> working_picture(const Image& signal, const SourceDecode& decode) {
  auto made = Image::create_unset(signal.width(), signal.height());
  if (!made) return nullptr;
  auto picture = std::make_shared<Image>(std::move(*made));
  const platform::CurveTable* table = decode.curve == Decode::srgb    ? &srgb_decode_curve()
                                      : decode.curve == Decode::bt709 ? &bt709_decode_curve()
                                                                      : nullptr;
  if (decode.curve == Decode::raw || (table != nullptr && !decode.wide_primaries)) {
    with_pixel_decoder(table, decode.straight, [&](const auto& fetch) { decode_rows(signal, *picture, fetch); });
    return picture;
  }
  // BT.2020 primaries, or an HDR transfer shown in SDR: exact per-pixel conversion.
  platform::parallel_rows(signal.height(), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const Rgba* in = signal.row(y);
      Rgba* out = picture->row(y);
      for (int x = 0; x < signal.width(); ++x) {
        const Rgba p = in[x];
        // Straight colour to decode: stored straight, or premultiplied and divided back here.
        float inverse = 1.0F;
        if (!decode.straight && p.a < 1.0F) inverse = p.a > 1e-6F ? 1.0F / p.a : 0.0F;
        platform::Rgb linear;
        if (table != nullptr) {
          linear = platform::multiply(platform::kBt2020ToBt709,
                                      {(*table)(p.r * inverse), (*table)(p.g * inverse), (*table)(p.b * inverse)});
        } else {
          linear = kind_to_working(decode.curve == Decode::pq ? ColorKind::pq : ColorKind::hlg,
                                   {p.r * inverse, p.g * inverse, p.b * inverse});
        }
        const float a = p.a;
        out[x] = Rgba{static_cast<float>(linear[0]) * a, static_cast<float>(linear[1]) * a,
                      static_cast<float>(linear[2]) * a, a};
      }
    }
  });
  return picture;
}

// Maps the stored pixel grid onto the upright picture for an image-orientation code.
Affine orientation_affine(std::uint32_t orientation, int stored_width, int stored_height) {
  const double w = stored_width;
  const double h = stored_height;
  switch (orientation) {
    case 3:
      return Affine{-1, 0, 0, -1, w, h};
    case 6:
      return Affine{0, 1, -1, 0, h, 0};  // a quarter turn clockwise
    case 8:
      return Affine{0, -1, 1, 0, 0, w};  // a quarter turn counter-clockwise
    default:
      return Affine{};
  }
}

// The picture turned upright for an image-orientation code: a plain remap of whole pixels.
std::shared_ptr<Image> upright_picture(const Image& stored, std::uint32_t orientation) {
  const Affine orient = orientation_affine(orientation, stored.width(), stored.height());
  const bool turned = orientation == 6 || orientation == 8;
  const int width = turned ? stored.height() : stored.width();
  const int height = turned ? stored.width() : stored.height();
  auto made = Image::create_unset(width, height);
  if (!made) return nullptr;
  auto out = std::make_shared<Image>(std::move(*made));
  const Affine back = orient.inverse();
  platform::parallel_rows(height, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      Rgba* row = out->row(y);
      for (int x = 0; x < width; ++x) {
        const int sx = std::clamp(static_cast<int>(std::floor(back.x(x + 0.5, y + 0.5))), 0, stored.width() - 1);
        const int sy = std::clamp(static_cast<int>(std::floor(back.y(x + 0.5, y + 0.5))), 0, stored.height() - 1);
        row[x] = stored.at(sx, sy);
      }
    }
  });
  return out;
}

void apply_curves(Image& picture, const std::vector<float>& curves, bool hdr) {
  const int entries = static_cast<int>(curves.size() / 3);
  if (entries < 2) return;
  const float last = static_cast<float>(entries - 1);
  auto lookup = [&](float v, int channel) {
    const float position = std::clamp(v, 0.0F, 1.0F) * last;
    const int i = std::min(static_cast<int>(position), entries - 2);
    const float u = position - static_cast<float>(i);
    const float lo = curves[static_cast<std::size_t>(i) * 3 + channel];
    const float hi = curves[static_cast<std::size_t>(i + 1) * 3 + channel];
    return lo + (hi - lo) * u;
  };
  const auto& encode = srgb_encode_curve();
  const auto& decode = srgb_decode_curve();
  platform::parallel_rows(picture.height(), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      Rgba* px = picture.row(y);
      for (int x = 0; x < picture.width(); ++x) {
        const float a = px[x].a;
        if (a <= 1e-6F) continue;
        float c[3] = {px[x].r / a, px[x].g / a, px[x].b / a};
        for (int k = 0; k < 3; ++k) c[k] = hdr ? lookup(c[k], k) : decode(lookup(encode(c[k]), k));
        px[x] = Rgba{c[0] * a, c[1] * a, c[2] * a, a};
      }
    }
  });
}

void compute_bounds(PlacedLayer& layer) {
  const double pw = layer.picture ? layer.picture->width() : layer.stored->width();
  const double ph = layer.picture ? layer.picture->height() : layer.stored->height();
  double min_x = 1e300, min_y = 1e300, max_x = -1e300, max_y = -1e300;
  for (const auto& [px, py] : {std::pair{0.0, 0.0}, std::pair{pw, 0.0}, std::pair{0.0, ph}, std::pair{pw, ph}}) {
    const double fx = layer.to_frame.x(px, py);
    const double fy = layer.to_frame.y(px, py);
    min_x = std::min(min_x, fx);
    max_x = std::max(max_x, fx);
    min_y = std::min(min_y, fy);
    max_y = std::max(max_y, fy);
  }
  // One pixel of margin for the soft edge of bilinear sampling.
  auto clampi = [](double v, int hi) { return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(hi))); };
  layer.x0 = clampi(std::floor(min_x) - 1, layer.frame_width);
  layer.y0 = clampi(std::floor(min_y) - 1, layer.frame_height);
  layer.x1 = clampi(std::ceil(max_x) + 1, layer.frame_width);
  layer.y1 = clampi(std::ceil(max_y) + 1, layer.frame_height);
}

// Averages blocks of kx × ky pixels (decoding them first), the last blocks over what is left.
template <typename Fetch>
std::shared_ptr<Image> box_reduced(const Image& picture, int kx, int ky, const Fetch& fetch) {
  const int width = (picture.width() + kx - 1) / kx;
  const int height = (picture.height() + ky - 1) / ky;
  auto made = Image::create_unset(width, height);
  if (!made) return nullptr;
  auto out = std::make_shared<Image>(std::move(*made));
  platform::parallel_rows(height, [&](int first, int end) {
    using v4 = float __attribute__((vector_size(16)));
    for (int y = first; y < end; ++y) {
      const int sy0 = y * ky;
      const int sy1 = std::min(sy0 + ky, picture.height());
      Rgba* row = out->row(y);
      for (int x = 0; x < width; ++x) {
        const int sx0 = x * kx;
        const int sx1 = std::min(sx0 + kx, picture.width());
        v4 sum = {0, 0, 0, 0};
        for (int sy = sy0; sy < sy1; ++sy) {
          const Rgba* in = picture.row(sy);
          for (int sx = sx0; sx < sx1; ++sx) {
            const Rgba p = fetch(in[sx]);
            v4 v;
            std::memcpy(&v, &p, sizeof v);
            sum += v;
          }
        }
        sum *= 1.0F / static_cast<float>((sy1 - sy0) * (sx1 - sx0));
        std::memcpy(&row[x], &sum, sizeof sum);
      }
    }
  });
  return out;
}

// A layer shown at less than half its size would skip source pixels with plain bilinear sampling:
// whole blocks are averaged first so that fine detail does not alias. The block size for a
// placement (1 × 1 when the layer is shown at half its size or more).
std::pair<int, int> display_reduction(const Affine& to_frame) noexcept {
  const double along_x = std::hypot(to_frame.a, to_frame.b);  // frame pixels per picture pixel
  const double along_y = std::hypot(to_frame.c, to_frame.d);
  if (!(along_x < 0.5 && along_y < 0.5)) return {1, 1};
  return {std::min(static_cast<int>(1.0 / along_x), 16), std::min(static_cast<int>(1.0 / along_y), 16)};
}

void shrink_for_small_display(PlacedLayer& layer) {
  const auto [kx, ky] = display_reduction(layer.to_frame);
  if (kx == 1 && ky == 1) return;
  std::shared_ptr<Image> smaller;
  smaller = box_reduced(*layer.picture, kx, ky, KeepPixel{});
  if (!smaller) return;
  layer.picture = std::move(smaller);
  layer.to_frame = layer.to_frame.after(Affine{static_cast<double>(kx), 0, 0, static_cast<double>(ky), 0, 0});
}

// Column taps of a layer that is only scaled and moved (see `PlacedLayer::columns`).
void prepare_columns(PlacedLayer& layer) {
  const Affine inv = layer.to_frame.inverse();
  if (!layer.picture || inv.b != 0 || inv.c != 0 || layer.x0 >= layer.x1) return;
  const int pw = layer.picture->width();
  const double along_x = std::abs(layer.to_frame.a);
  auto columns = std::make_shared<std::vector<PlacedLayer::ColumnTap>>();
  columns->reserve(static_cast<std::size_t>(layer.x1 - layer.x0));
  for (int x = layer.x0; x < layer.x1; ++x) {
    const double u = inv.a * (x + 0.5) + inv.tx;
    const double edge = std::min(u, pw - u) * along_x + 0.5;
    const double su = u - 0.5;
    const double fu = std::floor(su);
    columns->push_back(PlacedLayer::ColumnTap{
        std::clamp(static_cast<int>(fu), 0, pw - 1), std::clamp(static_cast<int>(fu) + 1, 0, pw - 1),
        static_cast<float>(su - fu), static_cast<float>(std::clamp(edge, 0.0, 1.0))});
  }
  layer.columns = std::move(columns);
}

// Resamples a picture to a new size (bilinear), for running effects at display size.
std::shared_ptr<Image> resized(const std::shared_ptr<const Image>& picture, int width, int height) {
  auto made = Image::create_unset(width, height);
  if (!made) return nullptr;
  PlacedLayer layer;
  layer.picture = picture;
  layer.to_frame = Affine{static_cast<double>(width) / picture->width(),   0, 0,
                          static_cast<double>(height) / picture->height(), 0, 0};
  layer.frame_width = width;
  layer.frame_height = height;
  layer.x1 = width;
  layer.y1 = height;
  shrink_for_small_display(layer);
  prepare_columns(layer);
  auto out = std::make_shared<Image>(std::move(*made));
  platform::parallel_rows(height, [&](int first, int end) {
    for (int y = first; y < end; ++y) sample_layer_row(layer, y, 0, width, out->row(y));
  });
  return out;
}

// The matte of a layer as frame coverage; nothing when the mask is full everywhere.
struct MatteResult {
  bool hidden = false;  // the mask is empty everywhere
  std::shared_ptr<const std::vector<float>> mask;
};

MatteResult matte_mask(const KVLayerSpec& layer, const LayerContext& context) {
  std::optional<PlacedLayer> matte;
  if (layer.matte && !layer.matteMissing) matte = render_layer(*layer.matte, context);
  if (!matte || matte->x0 >= matte->x1 || matte->y0 >= matte->y1) {
    // No matte picture: an empty mask, or a full one when inverted.
    return MatteResult{!layer.matteInvert, nullptr};
  }
  const int w = context.width;
  const int h = context.height;
  auto mask = std::make_shared<std::vector<float>>(static_cast<std::size_t>(w) * h);
  const bool sdr = !is_hdr(context.colour);
  const auto& encode = srgb_encode_curve();
  const float outside = layer.matteInvert ? 1.0F : 0.0F;
  platform::parallel_rows(h, [&](int first, int end) {
    std::vector<Rgba> row(static_cast<std::size_t>(w));
    for (int y = first; y < end; ++y) {
      float* out = mask->data() + static_cast<std::size_t>(y) * w;
      if (y < matte->y0 || y >= matte->y1) {
        std::fill_n(out, w, outside);
        continue;
      }
      sample_layer_row(*matte, y, 0, w, row.data());
      for (int x = 0; x < w; ++x) {
        const Rgba& m = row[x];
        // Over opaque black the premultiplied colour is the colour shown; over transparency only alpha.
        float v = layer.matteLuma ? platform::kLumaR * m.r + platform::kLumaG * m.g + platform::kLumaB * m.b : m.a;
        if (sdr) v = encode(v);
        // A bright or out-of-gamut matte still only uncovers or hides: coverage stays within 0..1.
        v = std::clamp(v, 0.0F, 1.0F);
        out[x] = layer.matteInvert ? 1.0F - v : v;
      }
    }
  });
  return MatteResult{false, mask};
}

// Each entry of the sRGB or BT.709 transfer table through the SDR output curve of a viewer target:
// one table per transfer and target, made on first use, kept for the process.
std::span<const float> output_tone(bool srgb, ViewTarget target_kind) {
  constexpr std::size_t kTargets = 4;
  static std::array<std::vector<float>, 2 * kTargets> tones;
  static std::mutex tones_mutex;
  const auto target = static_cast<std::size_t>(target_kind);
  if (target >= kTargets) return {};
  std::lock_guard lock(tones_mutex);
  std::vector<float>& tone = tones.at((srgb ? kTargets : 0) + target);
  if (tone.empty()) {
    const std::span<const float> table = srgb ? srgb_decode_table() : bt709_decode_table();
    const platform::CurveTable& curve = sdr_output_curve(target_kind);
    tone.reserve(table.size());
    for (const float v : table) tone.push_back(curve(v));
  }
  return tone;
}

std::atomic<bool>& stored_reading_flag() {
  static std::atomic<bool> flag{true};
  return flag;
}

// Whether a placement puts a picture of the frame's size exactly over the frame.
bool in_place(const Affine& to_frame) noexcept {
  const Affine inv = to_frame.inverse();
  return inv.a == 1 && inv.b == 0 && inv.c == 0 && inv.d == 1 && inv.tx == 0 && inv.ty == 0;
}

// Where the stored pixels of a picture shown w × h upright land in the frame: `orient` turns them
// upright, then the picture is fitted into the frame, scaled, turned and moved about the frame's
// centre as the transform row says.
Affine layer_placement(const PlanTransformRow& v, double w, double h, int frame_width, int frame_height,
                       const Affine& orient) noexcept {
  const double k = std::min(frame_width / w, frame_height / h);
  const double sx = k * v.scale * v.stretch_x;
  const double sy = k * v.scale * v.stretch_y;
  // Positive rotation turns clockwise on screen; with y pointing down that is the usual matrix.
  const double radians = v.rotation * std::numbers::pi / 180.0;
  const double cos_r = std::cos(radians);
  const double sin_r = std::sin(radians);
  const double cx = frame_width / 2.0 + v.x_percent / 100.0 * (w * k);
  const double cy = frame_height / 2.0 + v.y_percent / 100.0 * (h * k);
  const Affine centre{1, 0, 0, 1, -w / 2, -h / 2};
  const Affine place{cos_r * sx, sin_r * sx, -sin_r * sy, cos_r * sy, cx, cy};
  return place.after(centre.after(orient));
}

}  // namespace

std::span<const float> encoded_steps(std::span<const float> table) {
  auto encoded = [](std::span<const float> steps) {
    const platform::CurveTable& encode = srgb_encode_curve();
    std::vector<float> values;
    values.reserve(steps.size());
    for (const float v : steps) values.push_back(encode(v));
    return values;
  };
  // Made once; read without a lock by every row drawn after.
  static const std::vector<float> from_srgb = encoded(srgb_decode_table());
  static const std::vector<float> from_bt709 = encoded(bt709_decode_table());
  auto same = [&](std::span<const float> known) {
    return table.data() == known.data() && table.size() == known.size();
  };
  if (same(srgb_decode_table())) return from_srgb;
  if (same(bt709_decode_table())) return from_bt709;
  return {};
}

Affine Affine::inverse() const noexcept {
  const double det = a * d - b * c;
  if (det == 0.0 || !std::isfinite(det)) return Affine{0, 0, 0, 0, -1e9, -1e9};
  const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  return Affine{ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Affine Affine::after(const Affine& first) const noexcept {
  return Affine{a * first.a + c * first.b, b * first.a + d * first.b,        a * first.c + c * first.d,
                b * first.c + d * first.d, a * first.tx + c * first.ty + tx, b * first.tx + d * first.ty + ty};
}

void set_layer_effect_hook(LayerEffectHook hook) {
  std::lock_guard lock(hook_mutex());
  for (LayerEffectHook& slot : effect_hooks()) slot = hook;
}

void set_layer_effect_hook(PlanEffect::Kind kind, LayerEffectHook hook) {
  std::lock_guard lock(hook_mutex());
  effect_hooks().at(static_cast<std::size_t>(kind)) = std::move(hook);
}

nlohmann::json effect_params_at(const PlanEffect& effect, double e) {
  nlohmann::json params = effect.params.is_object() ? effect.params : nlohmann::json::object();
  if (!effect.track) return params;
  const PlanEffectTrack& track = *effect.track;
  const std::size_t n = std::min({track.t.size(), track.x.size(), track.y.size()});
  if (n == 0) return params;
  double x = 0, y = 0;
  if (e <= track.t[0]) {
    x = track.x[0];
    y = track.y[0];
  } else if (e >= track.t[n - 1]) {
    x = track.x[n - 1];
    y = track.y[n - 1];
  } else {
    std::size_t lo = 0, hi = n - 1;
    while (hi - lo > 1) {
      const std::size_t mid = (lo + hi) / 2;
      (track.t[mid] > e ? hi : lo) = mid;
    }
    const double span = track.t[hi] - track.t[lo];
    const double u = span > 0 ? (e - track.t[lo]) / span : 0.0;
    x = track.x[lo] + (track.x[hi] - track.x[lo]) * u;
    y = track.y[lo] + (track.y[hi] - track.y[lo]) * u;
  }
  params[track.key] = nlohmann::json::array({x, y});
  return params;
}

PlanTransformRow transform_at(const KVLayerSpec& layer, double frame) noexcept {
  const auto& rows = layer.transforms;
  if (rows.empty()) return PlanTransformRow{};
  if (rows.size() >= 2) {
    const double g = frame - layer.startFrame;
    if (g > 0) {
      if (g >= static_cast<double>(rows.size() - 1)) return rows.back();
      const auto i = static_cast<std::size_t>(std::floor(g));
      const double u = g - static_cast<double>(i);
      const PlanTransformRow& p = rows[i];
      const PlanTransformRow& q = rows[i + 1];
      auto mix = [u](double from, double to) { return from * (1 - u) + to * u; };
      return PlanTransformRow{mix(p.scale, q.scale),         mix(p.x_percent, q.x_percent),
                              mix(p.y_percent, q.y_percent), mix(p.rotation, q.rotation),
                              mix(p.opacity, q.opacity),     mix(p.stretch_x, q.stretch_x),
                              mix(p.stretch_y, q.stretch_y)};
    }
  }
  return rows.front();
}

std::optional<PlacedLayer> render_layer(const KVLayerSpec& layer, const LayerContext& context) {
  const SourceFrame* frame = context.request.source_frame(layer.trackID);
  if (frame == nullptr) return std::nullopt;
  const platform::ColorTags tags = conform_source_tags(*frame, layer, context.time);
  // An invisible layer is dropped before any pixel work (nothing it would compute can show).
  const PlanTransformRow v = transform_at(layer, context.time * layer.fps);
  if (v.opacity <= 0.001) return std::nullopt;
  if (std::abs(v.scale * v.stretch_x) < 0.0005 || std::abs(v.scale * v.stretch_y) < 0.0005) return std::nullopt;
  if (frame->width() < 1 || frame->height() < 1) return std::nullopt;
  const bool hdr = is_hdr(context.colour);
  const SourceDecode decode = decode_for(tags, layer, context.colour);
  std::array<LayerEffectHook, 3> hooks;
  if (!layer.effects.empty()) {
    std::lock_guard lock(hook_mutex());
    hooks = effect_hooks();
  }
  const bool hook = std::ranges::any_of(hooks, [](const LayerEffectHook& h) { return static_cast<bool>(h); });
  const bool has_curves = layer.curves && layer.curves->size() >= 6;
  const bool converts_kind = hdr && layer.colorKind != context.colour.hdrMode;

  // Without curves, effects or a kind conversion the source is converted to working values straight
  // from the decoded frame, at the reduced size it is drawn at, once per frame and form (layers
  // showing the same frame share it); otherwise a working copy is made from the signal values first.
  const bool direct = !has_curves && !hook && !converts_kind &&
                      (decode.curve == Decode::raw || decode.curve == Decode::srgb || decode.curve == Decode::bt709) &&
                      !decode.wide_primaries;
  std::shared_ptr<Image> picture;
  int stored_width = frame->width();
  int stored_height = frame->height();
  if (!direct) {
    const Image* signal = frame->signal_image();
    if (signal == nullptr || signal->empty()) return std::nullopt;
    picture = working_picture(*signal, decode);
    if (!picture) return std::nullopt;
    if (converts_kind) apply_cube(*picture, *colour_cube_data(layer.colorKind, context.colour.hdrMode, 33));
    stored_width = picture->width();
    stored_height = picture->height();
  }

  const double layer_fps = std::max(layer.fps, 1.0);
  std::uint32_t orientation = layer.orientation;
  // Effects see the picture upright (faces and tracked points are found as shown).
  if (hook && (orientation == 3 || orientation == 6 || orientation == 8)) {
    if (auto up = upright_picture(*picture, orientation)) {
      picture = std::move(up);
      orientation = 1;
    }
  }
  if (picture) {
    stored_width = picture->width();
    stored_height = picture->height();
  }
  Affine orient = orientation_affine(orientation, stored_width, stored_height);
  const bool turned = orientation == 6 || orientation == 8;
  double w = turned ? stored_height : stored_width;
  double h = turned ? stored_width : stored_height;

  // Effects run at the size the layer is shown at, never above the source's own size.
  if (hook) {
    const double fit = std::min(context.width / w, context.height / h);
    const double s =
        std::min(fit * std::max(std::abs(v.scale) * std::max(std::abs(v.stretch_x), std::abs(v.stretch_y)), 1.0), 1.0);
    std::shared_ptr<const Image> current = picture;
    if (s < 0.999) {
      const int sw = std::max(static_cast<int>(std::floor(picture->width() * s)), 1);
      const int sh = std::max(static_cast<int>(std::floor(picture->height() * s)), 1);
      if (auto smaller = resized(current, sw, sh)) current = smaller;
    }
    const auto frame_index = static_cast<std::int64_t>(std::llround(context.time * layer_fps));
    for (const PlanEffect& effect : layer.effects) {
      const double effect_time = context.time - layer.effectStart;
      const LayerEffectHook& run = hooks.at(static_cast<std::size_t>(effect.kind));
      if (!run) continue;
      if (auto result =
              run(effect, effect_params_at(effect, effect_time), *current, effect_time, frame_index, context.colour)) {
        current = std::make_shared<Image>(std::move(*result));
      }
    }
    if (current != picture) {
      picture = std::const_pointer_cast<Image>(current);
      orient = orientation_affine(orientation, picture->width(), picture->height());
      w = turned ? picture->height() : picture->width();
      h = turned ? picture->width() : picture->height();
    }
  }

  if (has_curves) apply_curves(*picture, *layer.curves, hdr);

  if (w < 1 || h < 1) return std::nullopt;

  PlacedLayer placed;
  placed.to_frame = layer_placement(v, w, h, context.width, context.height, orient);
  placed.opacity = v.opacity < 0.999 ? static_cast<float>(v.opacity) : 1.0F;
  placed.frame_width = context.width;
  placed.frame_height = context.height;
  if (direct) {
    const auto [kx, ky] = display_reduction(placed.to_frame);
    platform::LinearForm form{.straight = decode.straight, .reduce_x = kx, .reduce_y = ky};
    if (decode.curve == Decode::srgb) {
      form.table = srgb_decode_table();
      form.outside = platform::srgb_decode;
    } else if (decode.curve == Decode::bt709) {
      form.table = bt709_decode_table();
      form.outside = platform::bt709_decode;
    }
    const bool whole_frame = kx == 1 && ky == 1 && placed.opacity == 1.0F && !layer.matte && !layer.matteMissing &&
                             frame->width() == context.width && frame->height() == context.height &&
                             in_place(placed.to_frame) && stored_frame_reading();
    if (whole_frame) {
      if (auto rows = frame->stored_rows(form.table)) {
        placed.stored = std::make_shared<const platform::TableRows>(std::move(*rows));
        if (!hdr) placed.tone = output_tone(decode.curve == Decode::srgb, context.colour.viewTarget);
      }
    }
    if (!placed.stored) placed.picture = frame->working_picture(form);
    if (!placed.picture && !placed.stored) return std::nullopt;
    if (kx > 1 || ky > 1) {
      placed.to_frame = placed.to_frame.after(Affine{static_cast<double>(kx), 0, 0, static_cast<double>(ky), 0, 0});
    }
  } else {
    placed.picture = std::move(picture);
    shrink_for_small_display(placed);
  }
  compute_bounds(placed);
  prepare_columns(placed);

  if (layer.matte || layer.matteMissing) {
    MatteResult matte = matte_mask(layer, context);
    if (matte.hidden) return std::nullopt;
    placed.mask = std::move(matte.mask);
  }
  return placed;
}

const KVLayerSpec* plain_copy_layer(const KVInstruction* instruction, double time, const OutputColorState& colour) {
  if (!stored_frame_reading() || instruction == nullptr || instruction->transparentBackground ||
      instruction->layers.size() != 1) {
    return nullptr;
  }
  if (is_hdr(colour) || (colour.showOverRange && colour.viewTarget != ViewTarget::none) || colour_debug_enabled()) {
    return nullptr;
  }
  const auto* layer = std::get_if<KVLayerSpec>(&instruction->layers.front());
  if (layer == nullptr || !layer->effects.empty() || (layer->curves && layer->curves->size() >= 6) ||
      !layer->dips.empty() || layer->matte || layer->matteMissing || layer->straightAlpha ||
      layer->colorKind != ColorKind::sdr || layer->orientation != 1) {
    return nullptr;
  }
  const PlanTransformRow v = transform_at(*layer, time * layer->fps);
  if (v.opacity < 0.999) return nullptr;
  return layer;
}

std::span<const float> plain_copy_tone(const KVLayerSpec& layer, const SourceFrame& frame, double time, int width,
                                       int height, const OutputColorState& colour) {
  if (frame.has_alpha() || frame.width() != width || frame.height() != height) return {};
  const SourceDecode decode = decode_for(frame.tags(), layer, colour);
  if ((decode.curve != Decode::bt709 && decode.curve != Decode::srgb) || decode.wide_primaries || decode.straight) {
    return {};
  }
  // In place at its own size: the compositor copies the picture's rows as they are.
  if (!in_place(layer_placement(transform_at(layer, time * layer.fps), width, height, width, height, Affine{}))) {
    return {};
  }
  return output_tone(decode.curve == Decode::srgb, colour.viewTarget);
}

namespace {

template <typename Fetch>
void sample_row_with(const PlacedLayer& layer, int y, int x0, int x1, Rgba* out, const Fetch& fetch) noexcept {
  const Image& picture = *layer.picture;
  const int pw = picture.width();
  const int ph = picture.height();
  const Affine inv = layer.to_frame.inverse();
  const float opacity = layer.opacity;
  const float* mask = layer.mask ? layer.mask->data() + static_cast<std::size_t>(y) * layer.frame_width : nullptr;
  const double fy = y + 0.5;

  // A whole-pixel shift at scale 1: copy.
  if (inv.a == 1 && inv.d == 1 && inv.b == 0 && inv.c == 0 && inv.tx == std::floor(inv.tx) &&
      inv.ty == std::floor(inv.ty)) {
    const long sy = static_cast<long>(y + inv.ty);
    const long shift = static_cast<long>(inv.tx);
    if constexpr (std::is_same_v<Fetch, KeepPixel>) {
      if (mask == nullptr && opacity == 1.0F) {
        // The picture's row as it is, transparent beyond its edges.
        const long first = sy >= 0 && sy < ph ? std::clamp<long>(-shift, x0, x1) : x1;
        const long end = sy >= 0 && sy < ph ? std::clamp<long>(pw - shift, first, x1) : x1;
        std::fill(out, out + (first - x0), Rgba{});
        if (end > first)
          std::memcpy(out + (first - x0), picture.row(static_cast<int>(sy)) + first + shift,
                      static_cast<std::size_t>(end - first) * sizeof(Rgba));
        std::fill(out + (end - x0), out + (x1 - x0), Rgba{});
        return;
      }
    }
    for (int x = x0; x < x1; ++x) {
      const long sx = x + shift;
      Rgba p = (sy >= 0 && sy < ph && sx >= 0 && sx < pw) ? fetch(picture.row(static_cast<int>(sy))[sx]) : Rgba{};
      float f = opacity;
      if (mask != nullptr) f *= mask[x];
      if (f != 1.0F) p = Rgba{p.r * f, p.g * f, p.b * f, p.a * f};
      out[x - x0] = p;
    }
    return;
  }

  if (layer.columns) {
    // Scaled and moved only: the rows and the vertical weight hold for the whole row.
    using v4 = float __attribute__((vector_size(16)));
    auto load = [](const Rgba& p) noexcept {
      v4 v;
      std::memcpy(&v, &p, sizeof v);
      return v;
    };
    const double v = inv.d * fy + inv.ty;
    const double edge_y = std::min(v, ph - v) * std::abs(layer.to_frame.d) + 0.5;
    const float row_coverage = static_cast<float>(std::clamp(edge_y, 0.0, 1.0)) * opacity;
    const int from = std::max(x0, layer.x0);
    const int to = std::min(x1, layer.x1);
    for (int x = x0; x < std::min(from, x1); ++x) out[x - x0] = Rgba{};
    for (int x = std::max(to, x0); x < x1; ++x) out[x - x0] = Rgba{};
    if (row_coverage <= 0.0F || from >= to) {
      for (int x = from; x < to; ++x) out[x - x0] = Rgba{};
      return;
    }
    const double sv = v - 0.5;
    const double fv = std::floor(sv);
    const float w1 = static_cast<float>(sv - fv);
    const float w0 = 1.0F - w1;
    const Rgba* row0 = picture.row(std::clamp(static_cast<int>(fv), 0, ph - 1));
    const Rgba* row1 = picture.row(std::clamp(static_cast<int>(fv) + 1, 0, ph - 1));
    const PlacedLayer::ColumnTap* taps = layer.columns->data() - layer.x0;
    for (int x = from; x < to; ++x) {
      const PlacedLayer::ColumnTap& tap = taps[x];
      float f = row_coverage * tap.coverage;
      if (mask != nullptr) f *= mask[x];
      if (f <= 0.0F) {
        out[x - x0] = Rgba{};
        continue;
      }
      const float t1 = tap.weight1;
      const float t0 = 1.0F - t1;
      const v4 top = load(fetch(row0[tap.u0])) * t0 + load(fetch(row0[tap.u1])) * t1;
      const v4 bottom = load(fetch(row1[tap.u0])) * t0 + load(fetch(row1[tap.u1])) * t1;
      const v4 p = (top * w0 + bottom * w1) * f;
      std::memcpy(&out[x - x0], &p, sizeof p);
    }
    return;
  }

  // Bilinear sampling at the picture position of each frame pixel centre, taps held at the picture's
  // edge; coverage fades out over one frame pixel across the picture's border, so a picture scaled
  // to the frame edge keeps its edge colour and a smaller or turned one gets a smooth edge.
  const double along_x = std::hypot(layer.to_frame.a, layer.to_frame.b);  // frame pixels per picture pixel
  const double along_y = std::hypot(layer.to_frame.c, layer.to_frame.d);
  const int last_x = pw - 1;
  const int last_y = ph - 1;
  double u = inv.x(x0 + 0.5, fy);
  double v = inv.y(x0 + 0.5, fy);
  for (int x = x0; x < x1; ++x, u += inv.a, v += inv.b) {
    const double edge_x = std::min(u, pw - u) * along_x + 0.5;
    const double edge_y = std::min(v, ph - v) * along_y + 0.5;
    if (edge_x <= 0.0 || edge_y <= 0.0) {
      out[x - x0] = Rgba{};
      continue;
    }
    const float coverage = static_cast<float>(std::min(edge_x, 1.0) * std::min(edge_y, 1.0));
    const double su = u - 0.5;
    const double sv = v - 0.5;
    const double fu = std::floor(su);
    const double fv = std::floor(sv);
    const float tu = static_cast<float>(su - fu);
    const float tv = static_cast<float>(sv - fv);
    const int u0 = std::clamp(static_cast<int>(fu), 0, last_x);
    const int u1 = std::clamp(static_cast<int>(fu) + 1, 0, last_x);
    const Rgba* row0 = picture.row(std::clamp(static_cast<int>(fv), 0, last_y));
    const Rgba* row1 = picture.row(std::clamp(static_cast<int>(fv) + 1, 0, last_y));
    const float w00 = (1 - tu) * (1 - tv), w10 = tu * (1 - tv), w01 = (1 - tu) * tv, w11 = tu * tv;
    const Rgba s00 = fetch(row0[u0]), s10 = fetch(row0[u1]), s01 = fetch(row1[u0]), s11 = fetch(row1[u1]);
    Rgba p{s00.r * w00 + s10.r * w10 + s01.r * w01 + s11.r * w11, s00.g * w00 + s10.g * w10 + s01.g * w01 + s11.g * w11,
           s00.b * w00 + s10.b * w10 + s01.b * w01 + s11.b * w11,
           s00.a * w00 + s10.a * w10 + s01.a * w01 + s11.a * w11};
    float f = opacity * coverage;
    if (mask != nullptr) f *= mask[x];
    if (f != 1.0F) p = Rgba{p.r * f, p.g * f, p.b * f, p.a * f};
    out[x - x0] = p;
  }
}

}  // namespace

void sample_layer_row(const PlacedLayer& layer, int y, int x0, int x1, Rgba* out) noexcept {
  if (layer.stored) {
    // In place over the whole frame: the stored row itself (all of it lies inside the frame).
    layer.stored->row_through(y, x0, x1, layer.stored->table(), out);
    return;
  }
  sample_row_with(layer, y, x0, x1, out, KeepPixel{});
}

void set_stored_frame_reading(bool on) noexcept { stored_reading_flag() = on; }

bool stored_frame_reading() noexcept { return stored_reading_flag(); }

}  // namespace korvel::engine
