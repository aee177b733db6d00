/*
 * Composes an output frame from the layers of an instruction in two stages. First every layer and
 * transition is placed and turned into a list of draw steps; then one parallel pass over the rows
 * applies the steps in list order, so that order is the stacking order, and converts the result to
 * output values. Between the stages pixels are premultiplied working values. The transition hook
 * and the plain-mix query are shared by the whole process under one mutex. A separate path tells
 * callers when a source can be shown without composing, using the same snapped time.
 */
#include "engine/compositor.h"

#include "engine/colour.h"
#include "engine/colour_cube.h"
#include "engine/engine_context.h"
#include "engine/layer_render.h"
#include "engine/plain_mix.h"
#include "platform/image/row_pool.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <vector>

namespace korvel::engine {
namespace {

using platform::Image;
using platform::Rgba;

bool is_hdr(const OutputColorState& colour) noexcept { return colour.hdrMode != ColorKind::sdr; }

// Takes plain components, not premultiplied ones: cb is the backdrop and cs the source.
// blend_pixel divides the alpha out before calling and weighs the result afterwards.
float blend_channel(BlendMode mode, float cb, float cs) noexcept {
  switch (mode) {
    case BlendMode::add:
      return cb + cs;
    case BlendMode::darken:
      return std::min(cb, cs);
    case BlendMode::lighten:
      return std::max(cb, cs);
    case BlendMode::difference:
      return std::abs(cb - cs);
    case BlendMode::multiply:
      return cb * cs;
    case BlendMode::screen:
      return cb + cs - cb * cs;
    // A source up to one half multiplies, a brighter one screens with 2 * cs - 1: cb 0.5 and cs
    // 0.75 give 0.5 + 0.5 - 0.25 = 0.75. Overlay is the same formula with the roles swapped, so
    // there the backdrop picks the branch.
    case BlendMode::hard_light:
      return cs <= 0.5F ? cb * 2.0F * cs : cb + (2.0F * cs - 1.0F) - cb * (2.0F * cs - 1.0F);
    case BlendMode::overlay:
      return cb <= 0.5F ? cs * 2.0F * cb : cs + (2.0F * cb - 1.0F) - cs * (2.0F * cb - 1.0F);
    case BlendMode::normal:
      break;
  }
  return cs;
}

inline void over(Rgba& dst, const Rgba& src) noexcept {
  const float k = 1.0F - src.a;
  dst.r = src.r + dst.r * k;
  dst.g = src.g + dst.g * k;
  dst.b = src.b + dst.b * k;
  dst.a = src.a + dst.a * k;
}

// The sRGB-encoded form of a premultiplied working pixel (blending in SDR output), and back.
inline Rgba to_srgb(const Rgba& p, const platform::CurveTable& encode) noexcept {
  // Dividing by an alpha this small would blow the colour up, so the pixel becomes fully
  // transparent.
  if (p.a <= 1e-6F) return Rgba{};
  const float inverse = 1.0F / p.a;
  return Rgba{encode(p.r * inverse) * p.a, encode(p.g * inverse) * p.a, encode(p.b * inverse) * p.a, p.a};
}

// The steps are the same in both directions: divide by alpha, apply the curve, multiply again.
// Only the table differs.
inline Rgba from_srgb(const Rgba& p, const platform::CurveTable& decode) noexcept { return to_srgb(p, decode); }

// Per-thread scratch rows, so passes allocate nothing per frame once warm.
std::vector<Rgba>& scratch(int which, std::size_t size) {
  thread_local std::vector<Rgba> rows[2];
  // Rows grow but do not shrink or get cleared, so callers must write every pixel they read and
  // count by their own span, not by size(). A second use of the same index on a thread overwrites
  // the first.
  if (rows[which].size() < size) rows[which].resize(size);
  return rows[which];
}

// One step of drawing a frame, applied row by row in order: a layer, a cross dissolve of two
// layers (of working values, or the plain mix of their encoded values), a flat tint (a dip) or a
// frame-size picture drawn over what is there.
struct DrawStep {
  enum class Kind : std::uint8_t { layer, dissolve, plain_mix, tint, picture };
  Kind kind = Kind::layer;
  std::optional<PlacedLayer> first;   // the layer; the dissolve's outgoing side
  std::optional<PlacedLayer> second;  // the dissolve's incoming side
  BlendMode mode = BlendMode::normal;
  // Eased position from 0 (first side) to 1 (second side), for the dissolve and the plain mix.
  float progress = 0;
  float start_guard = 1;  // of the plain mix
  float end_guard = 1;
  // Premultiplied working values.
  Rgba tint{};
  // Must have exactly the frame's size, since draw_step_row reads it by frame row and column
  // without a check.
  std::shared_ptr<const Image> picture;
};

bool has_area(const std::optional<PlacedLayer>& layer) noexcept {
  return layer && layer->x0 < layer->x1 && layer->y0 < layer->y1;
}

void draw_layer_row(Rgba* row, int y, const PlacedLayer& layer, BlendMode mode, bool sdr) {
  if (y < layer.y0 || y >= layer.y1 || layer.x0 >= layer.x1) return;
  const auto& encode = srgb_encode_curve();
  const auto& decode = srgb_decode_curve();
  const int span = layer.x1 - layer.x0;
  std::vector<Rgba>& source = scratch(0, static_cast<std::size_t>(span));
  sample_layer_row(layer, y, layer.x0, layer.x1, source.data());
  Rgba* dst = row + layer.x0;
  if (mode == BlendMode::normal) {
    for (int i = 0; i < span; ++i) {
      // A pixel with zero alpha but some colour is still drawn, which adds its light to the frame.
      // Only an all-zero pixel is skipped, as it would change nothing.
      if (source[i].a != 0.0F || source[i].r != 0.0F || source[i].g != 0.0F || source[i].b != 0.0F) {
        over(dst[i], source[i]);
      }
    }
    return;
  }
  for (int i = 0; i < span; ++i) {
    if (source[i].a == 0.0F) continue;
    if (sdr) {
      // SDR blends on sRGB-encoded values, then decodes again so that the row stays in working
      // values for the steps that follow. HDR blends the working values directly.
      dst[i] = from_srgb(blend_pixel(mode, to_srgb(source[i], encode), to_srgb(dst[i], encode)), decode);
    } else {
      dst[i] = blend_pixel(mode, source[i], dst[i]);
    }
  }
}

// The built-in cross dissolve: the mix of both sides (transparent where a side is missing) drawn
// over the frame.
void draw_dissolve_row(Rgba* row, int y, int frame_width, const std::optional<PlacedLayer>& from,
                       const std::optional<PlacedLayer>& to, float progress) {
  // The span starts inside out so that the first side reaching this row sets both ends, and the
  // second can only widen it.
  int x0 = frame_width, x1 = 0;
  bool reaches = false;
  for (const auto* side : {&from, &to}) {
    if (!has_area(*side) || y < (*side)->y0 || y >= (*side)->y1) continue;
    x0 = std::min(x0, (*side)->x0);
    x1 = std::max(x1, (*side)->x1);
    reaches = true;
  }
  if (!reaches || x0 >= x1) return;
  const int span = x1 - x0;
  const float keep = 1.0F - progress;
  std::vector<Rgba>& a = scratch(0, static_cast<std::size_t>(span));
  std::vector<Rgba>& b = scratch(1, static_cast<std::size_t>(span));
  // The side is sampled over the joint span, which can go beyond its own rectangle; the mix relies
  // on transparent pixels there.
  if (from) {
    sample_layer_row(*from, y, x0, x1, a.data());
  } else {
    std::fill_n(a.data(), span, Rgba{});
  }
  if (to) {
    sample_layer_row(*to, y, x0, x1, b.data());
  } else {
    std::fill_n(b.data(), span, Rgba{});
  }
  Rgba* dst = row + x0;
  for (int i = 0; i < span; ++i) {
    // Alpha is mixed along with the colour. At progress 0.25 an opaque outgoing side with no
    // incoming one keeps alpha 0.75, so a quarter of the frame beneath shows through.
    const Rgba mixed{a[i].r * keep + b[i].r * progress, a[i].g * keep + b[i].g * progress,
                     a[i].b * keep + b[i].b * progress, a[i].a * keep + b[i].a * progress};
    over(dst[i], mixed);
  }
}

// The plain-mix transition as its renderer draws it: both sides (transparent where a side is
// missing) sRGB-encoded, mixed with the guards, decoded and drawn over the frame.
void draw_plain_mix_row(Rgba* row, int y, int frame_width, const DrawStep& step) {
  int x0 = frame_width, x1 = 0;
  for (const auto* side : {&step.first, &step.second}) {
    if (!has_area(*side) || y < (*side)->y0 || y >= (*side)->y1) continue;
    x0 = std::min(x0, (*side)->x0);
    x1 = std::max(x1, (*side)->x1);
  }
  if (x0 >= x1) return;
  const int span = x1 - x0;
  std::vector<Rgba>& a = scratch(0, static_cast<std::size_t>(span));
  std::vector<Rgba>& b = scratch(1, static_cast<std::size_t>(span));
  // Each side sampled where it reaches on this row, transparent elsewhere. A side read from its
  // stored frame comes already encoded, through the encoded entries of its table (opaque pixels,
  // so the same values as encoding its working row); the transparent rest is its own encoding.
  // Answers whether the side's row is encoded.
  auto sample = [&](const std::optional<PlacedLayer>& side, std::vector<Rgba>& out) {
    // The scratch row still holds earlier pixels, and the side may fill just part of the span.
    std::fill_n(out.data(), span, Rgba{});
    if (!has_area(side) || y < side->y0 || y >= side->y1) return true;
    Rgba* into = out.data() + (side->x0 - x0);
    if (side->stored) {
      // Without encoded entries for this table the side falls through to ordinary sampling, and
      // the caller encodes it.
      if (const auto steps = encoded_steps(side->stored->table()); !steps.empty()) {
        side->stored->row_through(y, side->x0, side->x1, steps, into);
        return true;
      }
    }
    sample_layer_row(*side, y, side->x0, side->x1, into);
    return false;
  };
  const bool a_encoded = sample(step.first, a);
  const bool b_encoded = sample(step.second, b);
  const auto& encode = srgb_encode_curve();
  const auto& decode = srgb_decode_curve();
  Rgba* dst = row + x0;
  // With both rows encoded already, the encoding step drops out and only the mixed result passes
  // through a curve.
  if (a_encoded && b_encoded) {
    for (int i = 0; i < span; ++i) {
      over(dst[i],
           recoded_pixel(plain_mix_encoded(a[i], b[i], step.progress, step.start_guard, step.end_guard), decode));
    }
    return;
  }
  for (int i = 0; i < span; ++i) {
    const Rgba from = a_encoded ? a[i] : recoded_pixel(a[i], encode);
    const Rgba to = b_encoded ? b[i] : recoded_pixel(b[i], encode);
    over(dst[i], recoded_pixel(plain_mix_encoded(from, to, step.progress, step.start_guard, step.end_guard), decode));
  }
}

// Draws one step over frame row `y`.
void draw_step_row(Rgba* row, int y, int width, const DrawStep& step, bool sdr) {
  switch (step.kind) {
    case DrawStep::Kind::layer:
      // A layer step is pushed only once its layer has been placed, so first is set here.
      draw_layer_row(row, y, *step.first, step.mode, sdr);
      break;
    case DrawStep::Kind::dissolve:
      draw_dissolve_row(row, y, width, step.first, step.second, step.progress);
      break;
    case DrawStep::Kind::plain_mix:
      draw_plain_mix_row(row, y, width, step);
      break;
    case DrawStep::Kind::tint:
      for (int x = 0; x < width; ++x) over(row[x], step.tint);
      break;
    case DrawStep::Kind::picture: {
      const Rgba* src = step.picture->row(y);
      for (int x = 0; x < width; ++x) over(row[x], src[x]);
      break;
    }
  }
}

// The columns [x0, x1) of row `y` that the steps after the first may draw on (empty when none
// reaches the row).
std::pair<int, int> covered_columns(const std::vector<DrawStep>& steps, int y, int width) {
  int x0 = width, x1 = 0;
  auto add = [&](const std::optional<PlacedLayer>& layer) {
    if (!has_area(layer) || y < layer->y0 || y >= layer->y1) return;
    x0 = std::min(x0, layer->x0);
    x1 = std::max(x1, layer->x1);
  };
  // Step 0 is left out because it is the base picture that the caller draws itself. The result is
  // one joint span: layers at 100 to 200 and 800 to 900 give 100 to 900, gap included.
  for (std::size_t k = 1; k < steps.size(); ++k) {
    const DrawStep& step = steps[k];
    switch (step.kind) {
      case DrawStep::Kind::layer:
      case DrawStep::Kind::dissolve:
      case DrawStep::Kind::plain_mix:
        add(step.first);
        add(step.second);
        break;
      case DrawStep::Kind::tint:
      case DrawStep::Kind::picture:
        return {0, width};
    }
  }
  // An empty span is returned as {0, 0}, not as {width, 0}: the caller fills 0 to x0 and x1 to
  // width from the base, which then covers the row exactly once.
  return x0 < x1 ? std::pair{x0, x1} : std::pair{0, 0};
}

// The tints of a layer's dips at this time, each to be drawn over the whole frame.
void add_dip_steps(std::vector<DrawStep>& steps, const KVLayerSpec& layer, double time,
                   const OutputColorState& colour) {
  const double f = time * layer.fps;
  for (const PlanDip& dip : layer.dips) {
    // At least one frame, so the division below cannot be by zero.
    const double length = std::max(dip.frames, 1.0);
    // Both ends are included, so a fade out still reaches full opacity at exactly start_frame +
    // length.
    if (f < dip.start_frame || f > dip.start_frame + length) continue;
    const double a = std::clamp((f - dip.start_frame) / length, 0.0, 1.0);
    // With start 30 and length 10, frame 33 gives a = 0.3: a fade out covers the picture by 0.3, a
    // fade in by 0.7.
    const double opacity = dip.out ? a : 1.0 - a;
    if (opacity <= 0.001) continue;
    platform::Rgb c{dip.red, dip.green, dip.blue};
    // The tint is drawn among working values, so the plan's signal colour is converted first:
    // through the colour cube for HDR, through the sRGB curve for SDR.
    if (is_hdr(colour)) {
      c = colour_cube_sample(ColorKind::sdr, colour.hdrMode, c);  // signal values enter unchanged
    } else {
      for (double& v : c) v = platform::srgb_decode(static_cast<float>(v));
    }
    const float o = static_cast<float>(opacity);
    DrawStep step;
    step.kind = DrawStep::Kind::tint;
    step.tint = Rgba{static_cast<float>(c[0]) * o, static_cast<float>(c[1]) * o, static_cast<float>(c[2]) * o, o};
    steps.push_back(std::move(step));
  }
}

// Diagonal stripes over pixels whose largest working component exceeds 1.004.
void draw_over_range_stripes_row(Rgba* px, int y, int width, int height) {
  const float alpha = 0.85F;
  const Rgba stripe{platform::srgb_decode(1.0F) * alpha, platform::srgb_decode(0.15F) * alpha,
                    platform::srgb_decode(0.55F) * alpha, alpha};
  // A frame 1920 wide gets stripes of 8 pixels; below 960 the minimum of 4 applies.
  const double stripe_width = std::max(width / 240.0, 4.0);
  const double diagonal = std::numbers::sqrt2 / 2.0;
  const double up = height - (y + 0.5);  // the stripes are laid out in y-up space, turned 45°
  for (int x = 0; x < width; ++x) {
    if (std::max({px[x].r, px[x].g, px[x].b}) <= 1.004F) continue;
    const double along = diagonal * (x + 0.5) + diagonal * up;
    // Even bands are painted and odd ones left clear: at width 8, distances 0 to 8 are striped and
    // 8 to 16 are not. The distance is positive inside the frame, so the remainder is 0 or 1.
    if (static_cast<long>(std::floor(along / stripe_width)) % 2 == 0) over(px[x], stripe);
  }
}

// Turns finished working pixels into output values in place. HDR rows skip the curve and change
// only in how alpha is applied.
void convert_row_to_output(Rgba* px, int width, bool hdr, const platform::CurveTable& curve, bool straight) {
  for (int x = 0; x < width; ++x) {
    Rgba& p = px[x];
    // Opaque pixels need no division by alpha; the tolerance catches rounding left by earlier
    // mixing.
    if (p.a >= 0.99999F && p.a <= 1.00001F) {
      if (!hdr) curve.apply_to_rgb(&p.r);
      continue;
    }
    if (p.a <= 1e-6F) {
      p = Rgba{};
      continue;
    }
    const float inverse = 1.0F / p.a;
    Rgba s{p.r * inverse, p.g * inverse, p.b * inverse, p.a};
    // The curve is not linear, so it has to see the colour without alpha. Applied to premultiplied
    // values it would shift the colour of translucent pixels.
    if (!hdr) s = Rgba{curve(s.r), curve(s.g), curve(s.b), s.a};
    p = straight ? s : Rgba{s.r * s.a, s.g * s.a, s.b * s.a, s.a};
  }
}

struct FrameStatistics {
  std::mutex mutex;
  // Counts all frames since the start, whereas the sum and the maximum cover the current run of
  // 120 frames.
  std::uint64_t composed = 0;
  double sum_ms = 0;
  double max_ms = 0;
  std::chrono::steady_clock::time_point window_start{};
  bool started = false;
};

// Adds one frame's time to the process-wide statistics and logs a line at each 120th frame. The
// lock is needed because frames may be composed on several threads.
void count_frame(std::chrono::steady_clock::time_point start) {
  static FrameStatistics stats;
  const auto now = std::chrono::steady_clock::now();
  const double elapsed = std::chrono::duration<double, std::milli>(now - start).count();
  std::lock_guard lock(stats.mutex);
  ++stats.composed;
  stats.sum_ms += elapsed;
  stats.max_ms = std::max(stats.max_ms, elapsed);
  if (!stats.started) {
    stats.window_start = now;
    stats.started = true;
  }
  if (stats.composed % 120 == 0) {
    // The lower limit keeps the rate below from dividing by zero.
    const double window = std::max(std::chrono::duration<double>(now - stats.window_start).count(), 0.001);
    append_engine_log(fmt::format("frames={} avg={:.1f}ms max={:.1f}ms rate={:.1f}fps", stats.composed,
                                  stats.sum_ms / 120.0, stats.max_ms, 120.0 / window));
    stats.sum_ms = 0;
    stats.max_ms = 0;
    stats.window_start = now;
  }
}

// Guards both the hook and the query. As function-local statics all three come into being on first
// use, so a setter also works during static initialisation.
std::mutex& transition_hook_mutex() {
  static std::mutex mutex;
  return mutex;
}

TransitionHook& transition_hook() {
  static TransitionHook hook;
  return hook;
}

PlainMixQuery& plain_mix_query() {
  static PlainMixQuery query;
  return query;
}

// A placed layer drawn alone into a transparent frame-size picture.
std::optional<Image> realise(const PlacedLayer& layer, int width, int height) {
  // On failure the caller passes the hook a null picture, the same as for a side that is missing.
  auto made = Image::create(width, height);
  if (!made) return std::nullopt;
  if (layer.x0 < layer.x1 && layer.y0 < layer.y1) {
    // The row pool counts from zero, so y0 is added back: a layer on rows 100 to 300 is 200 rows
    // of work. The writes are not clipped, so the layer's rectangle must lie within the frame.
    platform::parallel_rows(layer.y1 - layer.y0, [&](int first, int end) {
      for (int y = layer.y0 + first; y < layer.y0 + end; ++y) {
        sample_layer_row(layer, y, layer.x0, layer.x1, made->row(y) + layer.x0);
      }
    });
  }
  return std::move(*made);
}

double layer_fps(const KVLayer& entry) noexcept {
  return std::visit([](const auto& layer) { return layer.fps; }, entry);
}

}  // namespace

BlendMode blend_mode_from(const std::optional<std::string>& name) noexcept {
  if (!name) return BlendMode::normal;
  static constexpr std::pair<std::string_view, BlendMode> kModes[] = {
      {"add", BlendMode::add},
      {"darken", BlendMode::darken},
      {"difference", BlendMode::difference},
      {"hardLight", BlendMode::hard_light},
      {"lighten", BlendMode::lighten},
      {"multiply", BlendMode::multiply},
      {"overlay", BlendMode::overlay},
      {"screen", BlendMode::screen},
  };
  // The match is exact and case-sensitive; an unknown name ends as normal.
  for (const auto& [text, mode] : kModes) {
    if (*name == text) return mode;
  }
  return BlendMode::normal;
}

Rgba blend_pixel(BlendMode mode, const Rgba& source, const Rgba& backdrop) noexcept {
  if (mode == BlendMode::normal) {
    Rgba out = backdrop;
    over(out, source);
    return out;
  }
  const float as = source.a;
  const float ab = backdrop.a;
  // A nearly transparent side gets factor 0 in place of a huge one; its share of the blended part
  // is close to zero anyway.
  const float ks = as > 1e-6F ? 1.0F / as : 0.0F;
  const float kb = ab > 1e-6F ? 1.0F / ab : 0.0F;
  // Adds three parts: the source where no backdrop lies, the backdrop where no source lies, and
  // the blend where both do. Multiplying source 0.25 at alpha 0.5 (plain 0.5) onto an opaque 0.8
  // gives 0 + 0.4 + 0.5 * 0.4 = 0.6.
  auto channel = [&](float cs, float cb) {
    return cs * (1.0F - ab) + cb * (1.0F - as) + as * ab * blend_channel(mode, cb * kb, cs * ks);
  };
  return Rgba{channel(source.r, backdrop.r), channel(source.g, backdrop.g), channel(source.b, backdrop.b),
              as + ab * (1.0F - as)};
}

double transition_guard(double d, double duration) noexcept {
  const double window = std::min(std::max(duration, 0.0) * 0.25, 0.1);
  if (window <= 0) return 1.0;
  const double x = std::clamp(d / window, 0.0, 1.0);
  const double s = x * x * (3.0 - 2.0 * x);
  return s * s;
}

// Takes effect for transitions handled after the call, since compose_frame works on its own copy.
// An empty hook brings back the built-in dissolve.
void set_transition_hook(TransitionHook hook) {
  std::lock_guard lock(transition_hook_mutex());
  transition_hook() = std::move(hook);
}

// The query is consulted only while a hook is set as well.
void set_plain_mix_query(PlainMixQuery query) {
  std::lock_guard lock(transition_hook_mutex());
  plain_mix_query() = std::move(query);
}

double ease_progress(std::string_view easing, double p) noexcept {
  if (easing == "ease_in") return p * p;
  if (easing == "ease_out") return 1.0 - (1.0 - p) * (1.0 - p);
  // Two parabolas that meet at 0.5: p = 0.25 gives 0.125 and p = 0.75 gives 0.875.
  if (easing == "ease_in_out") return p < 0.5 ? 2.0 * p * p : 1.0 - (2.0 - 2.0 * p) * (2.0 - 2.0 * p) / 2.0;
  return p;
}

// Moves a time back to the start of its frame, at the rate of the first layer that has a positive
// one, otherwise 30. At 30 fps, 1.05 seconds is frame 31.5 and becomes 31 / 30.
double snapped_frame_time(double seconds, const KVInstruction* instruction) noexcept {
  double fps = 30.0;
  if (instruction != nullptr) {
    for (const KVLayer& entry : instruction->layers) {
      if (const double f = layer_fps(entry); f > 0) {
        fps = f;
        break;
      }
    }
  }
  // The small addition absorbs rounding: a product of 2.99999999 counts as frame 3, not 2.
  return std::floor(seconds * fps + 0.0001) / fps;
}

// Judges by the instruction alone; unchanged_source goes on to check the source frame, so a yes
// here can still end in composing.
bool may_show_source_unchanged(const KVInstruction* instruction, double seconds, const OutputColorState& colour) {
  return plain_copy_layer(instruction, snapped_frame_time(seconds, instruction), colour) != nullptr;
}

// An empty answer means that the frame has to be composed. The result hands on the request's frame
// pointer, so it is good only as long as that frame exists.
std::optional<UnchangedSource> unchanged_source(const FrameRequest& request, const OutputColorState& colour, int width,
                                                int height) {
  const KVInstruction* instruction = request.instruction();
  const double time = snapped_frame_time(request.composition_time(), instruction);
  const KVLayerSpec* layer = plain_copy_layer(instruction, time, colour);
  if (layer == nullptr) return std::nullopt;
  const SourceFrame* frame = request.source_frame(layer->trackID);
  if (frame == nullptr) return std::nullopt;
  const std::span<const float> tone = plain_copy_tone(*layer, *frame, time, width, height, colour);
  if (tone.empty()) return std::nullopt;
  return UnchangedSource{frame, tone};
}

std::expected<Image, std::string> compose_frame(const FrameRequest& request, const OutputColorState& colour, int width,
                                                int height) {
  const auto start = std::chrono::steady_clock::now();
  // The pixels start out unset, so every branch of the row pass must fill the full width of a row.
  auto made = Image::create_unset(width, height);
  if (!made) return std::unexpected(made.error());
  Image frame = std::move(*made);

  const KVInstruction* instruction = request.instruction();
  const bool transparent = instruction != nullptr && instruction->transparentBackground;
  const double time = snapped_frame_time(request.composition_time(), instruction);
  const bool sdr = !is_hdr(colour);
  const LayerContext context{request, width, height, time, colour};

  // Every layer is placed first (sources decoded, effects run); the drawing itself is one pass
  // over the frame's rows that applies the steps in order.
  std::vector<DrawStep> steps;
  if (instruction != nullptr) {
    // Whether an earlier entry has drawn; decides if a layer's blend mode counts.
    bool drawn = false;
    for (const KVLayer& entry : instruction->layers) {
      if (const auto* transition = std::get_if<KVTransitionSpec>(&entry)) {
        const double f = time * transition->fps;
        // A start of 60 and a length of 20 put frame 65 at 0.25. Times outside the transition stay
        // at its ends.
        const double p = std::clamp((f - transition->startFrame) / std::max(transition->frames, 1.0), 0.0, 1.0);
        const double eased = std::clamp(ease_progress(transition->easing, p), 0.0, 1.0);
        std::optional<PlacedLayer> from, to;
        if (transition->from) from = render_layer(*transition->from, context);
        if (transition->to) to = render_layer(*transition->to, context);
        if (!from && !to) continue;
        TransitionHook hook;
        PlainMixQuery plain_mix;
        {
          // Both are copied under the lock and called after it is released, so a slow hook does
          // not block the setters or other frames.
          std::lock_guard hook_lock(transition_hook_mutex());
          hook = transition_hook();
          plain_mix = plain_mix_query();
        }
        const double rate = std::max(transition->fps, 1.0);
        const double length = std::max(transition->frames, 1.0) / rate;
        // The guards work in seconds, so frame distances are divided by the rate. In a transition
        // of 30 frames at 30 fps, 1.5 frames after the start is 0.05 seconds and gives 0.25.
        const double start_guard = transition_guard((f - transition->startFrame) / rate, length);
        const double end_guard = transition_guard((transition->startFrame + transition->frames - f) / rate, length);
        // The plain mix runs inside the row pass, which spares two frame-size pictures and the
        // hook call.
        if (hook && plain_mix && plain_mix(*transition)) {
          DrawStep step;
          step.kind = DrawStep::Kind::plain_mix;
          step.first = std::move(from);
          step.second = std::move(to);
          step.progress = static_cast<float>(eased);
          step.start_guard = static_cast<float>(std::clamp(start_guard, 0.0, 1.0));
          step.end_guard = static_cast<float>(std::clamp(end_guard, 0.0, 1.0));
          steps.push_back(std::move(step));
          drawn = true;
          continue;
        }
        if (!hook) {
          DrawStep step;
          step.kind = DrawStep::Kind::dissolve;
          step.first = std::move(from);
          step.second = std::move(to);
          step.progress = static_cast<float>(eased);
          steps.push_back(std::move(step));
          drawn = true;
          continue;
        }
        std::optional<Image> from_picture, to_picture;
        if (from) from_picture = realise(*from, width, height);
        if (to) to_picture = realise(*to, width, height);
        // Lends pointers to local pictures, so the hook must not keep them beyond its call.
        const TransitionFrame request_frame{*transition,
                                            from_picture ? &*from_picture : nullptr,
                                            to_picture ? &*to_picture : nullptr,
                                            eased,
                                            start_guard,
                                            end_guard,
                                            colour};
        if (auto picture = hook(request_frame)) {
          if (picture->width() == width && picture->height() == height) {
            DrawStep step;
            step.kind = DrawStep::Kind::picture;
            step.picture = std::make_shared<const Image>(std::move(*picture));
            steps.push_back(std::move(step));
          }
          drawn = true;
        }
        continue;
      }
      const auto& layer = std::get<KVLayerSpec>(entry);
      auto placed = render_layer(layer, context);
      if (!placed) continue;
      DrawStep step;
      step.first = std::move(placed);
      // The first thing drawn ignores its blend mode: multiplied with the black background, for
      // example, it would vanish.
      step.mode = drawn ? blend_mode_from(layer.blend) : BlendMode::normal;
      steps.push_back(std::move(step));
      // Pushed right after the layer, so the tint covers it and all beneath it, while later layers
      // stay on top. A layer that could not be placed adds no dips.
      add_dip_steps(steps, layer, time, colour);
      drawn = true;
    }
  }

  const bool stripes = colour.showOverRange && colour.viewTarget != ViewTarget::none && sdr;
  // Straight alpha needs a transparent background; an opaque frame has no use for it.
  const bool straight = instruction != nullptr && instruction->transparentBackground && instruction->straightOutput;
  const platform::CurveTable& curve = sdr_output_curve(colour.viewTarget);
  const Rgba background = transparent ? Rgba{} : Rgba{0, 0, 0, 1};
  // A first layer read from its stored frame (in place over the whole frame) shows as the output
  // values of its table steps wherever nothing else is drawn on a row: those pixels skip the working
  // values and the output curve.
  const PlacedLayer* stored_base = !transparent && sdr && !stripes && !steps.empty() &&
                                           steps.front().kind == DrawStep::Kind::layer && steps.front().first->stored &&
                                           !steps.front().first->tone.empty()
                                       ? &*steps.front().first
                                       : nullptr;
  platform::parallel_rows(height, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      Rgba* row = frame.row(y);
      std::size_t next = 0;
      if (stored_base != nullptr) {
        // The span must hold every column a later step can touch, because the pixels outside it
        // receive final output values at once. With one overlay on columns 100 to 400 of 1920,
        // columns 0 to 100 and 400 to 1920 take this short way.
        const auto [x0, x1] = covered_columns(steps, y, width);
        const platform::TableRows& rows = *stored_base->stored;
        rows.row_through(y, 0, x0, stored_base->tone, row);
        rows.row_through(y, x1, width, stored_base->tone, row + x1);
        if (x0 >= x1) continue;
        // Inside the span the base is read as working values, so that the other steps can be drawn
        // on it before conversion.
        rows.row_through(y, x0, x1, rows.table(), row + x0);
        for (next = 1; next < steps.size(); ++next) draw_step_row(row, y, width, steps[next], sdr);
        convert_row_to_output(row + x0, x1 - x0, false, curve, false);
        continue;
      }
      if (!transparent && !steps.empty() && steps.front().kind == DrawStep::Kind::layer) {
        // A layer over the opaque black background is its own colour, made opaque: it is sampled
        // straight into the row.
        const PlacedLayer& layer = *steps.front().first;
        const bool reaches = y >= layer.y0 && y < layer.y1 && layer.x0 < layer.x1;
        // On a row the layer misses, both ends are set to the width: the first fill then covers
        // the whole row and the second nothing.
        const int x0 = reaches ? layer.x0 : width;
        const int x1 = reaches ? layer.x1 : width;
        std::fill_n(row, x0, background);
        std::fill(row + x1, row + width, background);
        if (reaches) {
          sample_layer_row(layer, y, x0, x1, row + x0);
          // Same result as drawing over opaque black: the colour gains nothing from black and the
          // alpha comes to a + (1 - a) = 1.
          for (int x = x0; x < x1; ++x) row[x].a = 1.0F;
        }
        next = 1;
      } else {
        std::fill_n(row, width, background);
      }
      for (; next < steps.size(); ++next) draw_step_row(row, y, width, steps[next], sdr);
      // Must come before the conversion, as the stripe threshold is meant for working values.
      if (stripes) draw_over_range_stripes_row(row, y, width, height);
      convert_row_to_output(row, width, !sdr, curve, straight);
    }
  });
  count_frame(start);
  return frame;
}

}  // namespace korvel::engine
