/*
 * Runs effect plug-ins over pictures and measures the colour of still images. For a render, JSON
 * parameters become four-float slots, a named LUT becomes a volume, and both go with the picture
 * into one GPU pass. The managed path wraps that pass in a conversion from linear working values
 * to Rec.709 and back, while the raw path hands the picture over as it is. The layer hooks choose
 * between the two by the output's colour mode and record each failure once in a shared, locked
 * list. The colour statistics are separate from all this and work on the CPU.
 */
#include "engine/effect_render.h"

#include "engine/colour_cube.h"
#include "engine/effect_prelude.h"
#include "engine/effect_registry.h"
#include "engine/engine_context.h"
#include "engine/layer_render.h"
#include "platform/image/colour_transfer.h"
#include "platform/image/image_file.h"
#include "platform/system/paths.h"
#include "platform/system/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <numbers>
#include <set>

namespace korvel::engine {
namespace fs = std::filesystem;
using effect_values::hexColor;
using effect_values::optionValues;
using effect_values::pairValue;
using nlohmann::json;

namespace {

// JSON booleans don't count as numbers here, so callers that accept them test for them first.
bool plain_number(const json& v) { return v.is_number(); }

// A text that is one complete decimal number, blanks around it allowed.
std::optional<double> number_text(const json& v) {
  if (!v.is_string()) return std::nullopt;
  return effect_values::decimalText(platform::trim_ascii(v.get_ref<const std::string&>()));
}

std::optional<double> numeric_value(const json& v) {
  if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
  if (plain_number(v)) return v.get<double>();
  return number_text(v);
}

// Takes an array of at least three numbers in 0..255, ignoring further elements, or else a hex
// colour. [255, 51, 0] gives (1, 0.2, 0, 1), and out-of-range channels are clamped.
std::optional<std::array<float, 4>> colour_slot(const json& v) {
  if (v.is_array() && v.size() >= 3 && plain_number(v[0]) && plain_number(v[1]) && plain_number(v[2])) {
    std::array<float, 4> out{0, 0, 0, 1};
    for (int i = 0; i < 3; ++i) out[i] = static_cast<float>(std::clamp(v[i].get<double>(), 0.0, 255.0) / 255.0);
    return out;
  }
  if (auto c = hexColor(v)) {
    return std::array<float, 4>{(*c)[0] / 255.0F, (*c)[1] / 255.0F, (*c)[2] / 255.0F, 1.0F};
  }
  return std::nullopt;
}

constexpr std::array<const char*, 4> kDirections = {"left", "right", "up", "down"};
// Shares its index with the names above, so both arrays must keep the same order. Up is positive
// y.
constexpr std::array<std::array<float, 2>, 4> kDirectionVectors = {{{-1, 0}, {1, 0}, {0, 1}, {0, -1}}};

// A text must match a name exactly. A number is rounded first, so 2.4 becomes 2, which is "up",
// and 3.6 becomes 4 and is refused.
std::optional<int> direction_index(const json& v) {
  if (v.is_string()) {
    for (int i = 0; i < 4; ++i) {
      if (v.get<std::string>() == kDirections[i]) return i;
    }
    return std::nullopt;
  }
  if (plain_number(v)) {
    const double r = std::round(v.get<double>());
    if (r >= 0 && r <= 3) return static_cast<int>(r);
  }
  return std::nullopt;
}

// A value composed from older separate parameters, for wheels and pads that name them in `from`.
std::optional<json> from_value(const json& descriptor, const json& caller) {
  const std::string type = descriptor.value("type", "");
  auto it = descriptor.find("from");
  if (it == descriptor.end() || !it->is_object() || !caller.is_object()) return std::nullopt;
  const json& from = *it;
  // The entries of `from` hold names of caller parameters, not values, so each is looked up in the
  // caller's object. Number texts and booleans are not accepted on this path.
  auto caller_number = [&](const json& key) -> std::optional<double> {
    if (!key.is_string()) return std::nullopt;
    auto v = caller.find(key.get<std::string>());
    if (v == caller.end() || !plain_number(*v)) return std::nullopt;
    return v->get<double>();
  };
  // Turns an amount and a hue angle in degrees into a point on the wheel. With amount 50, maximum
  // 100 and hue 90 the result is about (0, 0.5). Without an amount there is nothing to compose,
  // and the descriptor's default applies.
  if (type == "wheel") {
    auto amount = caller_number(from.value("amount", json()));
    if (!amount) return std::nullopt;
    double maximum = 100;
    // Only a positive maximum replaces 100, which keeps the division below away from zero.
    if (auto m = from.find("amountMax"); m != from.end() && plain_number(*m) && m->get<double>() > 0) {
      maximum = m->get<double>();
    }
    double hue = 0;
    // The hue comes from the caller, then from hueDefault, and is otherwise 0.
    if (auto h = caller_number(from.value("hue", json()))) {
      hue = *h;
    } else if (auto d = from.find("hueDefault"); d != from.end() && plain_number(*d)) {
      hue = d->get<double>();
    }
    const double radians = hue * std::numbers::pi / 180.0;
    return json::array({*amount / maximum * std::cos(radians), *amount / maximum * std::sin(radians)});
  }
  // One axis is enough; the missing one counts as 0. With x = 50, no y and range 100 the pad sits
  // at (0.5, 0).
  if (type == "pad") {
    auto x = caller_number(from.value("x", json()));
    auto y = caller_number(from.value("y", json()));
    if (!x && !y) return std::nullopt;
    double range = 1;
    if (auto r = from.find("range"); r != from.end() && plain_number(*r) && r->get<double>() > 0)
      range = r->get<double>();
    return json::array({x.value_or(0) / range, y.value_or(0) / range});
  }
  return std::nullopt;
}

// Packs one parameter into four floats. A caller value that can't be read for its type generally
// gives way to the descriptor's default, and then to a fixed value for the type. Components a type
// doesn't use stay 0, except that a colour carries alpha 1.
std::array<float, 4> slot_for(const json& d, const std::optional<json>& value, std::optional<std::string>& lut_name,
                              const std::function<bool(const std::string&)>& lut_loaded) {
  const std::string type = d.value("type", "");
  const json fallback = d.contains("default") ? d["default"] : json();
  if (type == "color") {
    if (value) {
      if (auto s = colour_slot(*value)) return *s;
    }
    if (auto s = colour_slot(fallback)) return *s;
    return {0, 0, 0, 1};
  }
  if (type == "direction") {
    std::optional<int> index = value ? direction_index(*value) : std::nullopt;
    if (!index) {
      // Only a text default counts. A missing, numeric or unknown one ends at index 0, "left".
      const json def = d.contains("default") ? d["default"] : json("left");
      index = def.is_string() ? direction_index(def) : std::nullopt;
    }
    const auto& v = kDirectionVectors[static_cast<std::size_t>(index.value_or(0))];
    return {v[0], v[1], 0, 0};
  }
  if (type == "wheel" || type == "pad") {
    std::optional<std::array<double, 2>> p = value ? pairValue(*value) : std::nullopt;
    if (!p) p = pairValue(fallback);
    std::array<double, 2> q = p.value_or(std::array<double, 2>{0, 0});
    // A wheel is limited to the unit circle and keeps its angle, so (3, 4) with length 5 becomes
    // (0.6, 0.8). A pad is limited per axis, so the same point becomes (1, 1).
    if (type == "wheel") {
      const double length = std::hypot(q[0], q[1]);
      if (length > 1) q = {q[0] / length, q[1] / length};
    } else {
      q = {std::clamp(q[0], -1.0, 1.0), std::clamp(q[1], -1.0, 1.0)};
    }
    return {static_cast<float>(q[0]), static_cast<float>(q[1]), 0, 0};
  }
  if (type == "bool") {
    auto truth = [](const json& v) -> std::optional<bool> {
      // Every other text means false and counts as an answer, so the default is not consulted for
      // it.
      if (v.is_string()) return v.get<std::string>() == "true" || v.get<std::string>() == "1";
      if (v.is_boolean()) return v.get<bool>();
      if (plain_number(v)) return v.get<double>() != 0;
      return std::nullopt;
    };
    std::optional<bool> b = value ? truth(*value) : std::nullopt;
    if (!b) b = fallback.is_boolean() ? std::optional<bool>(fallback.get<bool>()) : std::nullopt;
    return {b.value_or(false) ? 1.0F : 0.0F, 0, 0, 0};
  }
  // The shader gets the option's position, not its text. An unknown text or an index outside the
  // list falls back to the default, and a default that isn't in the list gives 0.
  if (type == "select") {
    const auto options = optionValues(d.value("options", json()));
    std::optional<std::size_t> index;
    if (value && value->is_string()) {
      if (auto it = std::ranges::find(options, value->get<std::string>()); it != options.end()) {
        index = static_cast<std::size_t>(it - options.begin());
      }
    } else if (value && plain_number(*value)) {
      const double r = std::round(value->get<double>());
      if (r >= 0 && r < static_cast<double>(options.size())) index = static_cast<std::size_t>(r);
    }
    if (!index) {
      const std::string def = fallback.is_string() ? fallback.get<std::string>() : std::string();
      auto it = std::ranges::find(options, def);
      index = it != options.end() ? static_cast<std::size_t>(it - options.begin()) : 0;
    }
    return {static_cast<float>(*index), 0, 0, 0};
  }
  // The slot is just a flag, 1 when the table could be loaded; the name travels separately through
  // `lut_name`. With several LUT parameters the last one that loads sets the name, as a pass has a
  // single volume.
  if (type == "lut") {
    std::string name;
    if (value && value->is_string()) {
      name = value->get<std::string>();
    } else if (fallback.is_string()) {
      name = fallback.get<std::string>();
    }
    if (!name.empty() && lut_loaded(name)) {
      lut_name = name;
      return {1, 0, 0, 0};
    }
    return {0, 0, 0, 0};
  }
  // number, hue and any other type
  std::optional<double> v = value ? numeric_value(*value) : std::nullopt;
  if (!v) v = numeric_value(fallback);
  // A hue without its own limits is held to 0..360, and other types are unbounded. The
  // descriptor's min and max replace either bound.
  double lo = type == "hue" ? 0 : -std::numeric_limits<double>::infinity();
  double hi = type == "hue" ? 360 : std::numeric_limits<double>::infinity();
  if (auto m = d.find("min"); m != d.end() && plain_number(*m)) lo = m->get<double>();
  if (auto m = d.find("max"); m != d.end() && plain_number(*m)) hi = m->get<double>();
  // std::clamp is undefined when the bounds are reversed, so that case takes the minimum: min 10
  // and max 5 give 10.
  const double x = lo > hi ? lo : std::clamp(v.value_or(0.0), lo, hi);
  return {static_cast<float>(x), 0, 0, 0};
}

// The LUT folder: "_luts" in the user effect folder, or in the default one under the home folder.
fs::path lut_folder() {
  if (auto root = effect_user_root()) return fs::path(*root) / "_luts";
  return platform::home_dir() / "Documents" / "柯維迅裁_效果外掛" / "_luts";
}

// Cube tables as 3-D RGBA volumes, converted once per cube.
std::shared_ptr<const platform::gpu::Volume> volume_of(const std::shared_ptr<const ColourCube>& cube) {
  // The cache holds one entry, enough when the same cube is used frame after frame. The cube is
  // held weakly, so the cache doesn't keep it alive; the converted volume stays until another cube
  // replaces it.
  static std::mutex mutex;
  static std::weak_ptr<const ColourCube> last_cube;
  static std::shared_ptr<const platform::gpu::Volume> last_volume;
  // A cube with two points per edge whose corners map to their own colour, so a pass without a LUT
  // still has a volume to bind. Red varies fastest, as the loop nesting shows.
  static const auto identity = [] {
    auto v = std::make_shared<platform::gpu::Volume>();
    v->size = 2;
    for (int b = 0; b < 2; ++b) {
      for (int g = 0; g < 2; ++g) {
        for (int r = 0; r < 2; ++r) {
          v->rgba.insert(v->rgba.end(), {static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1.0F});
        }
      }
    }
    return std::shared_ptr<const platform::gpu::Volume>(v);
  }();
  if (!cube) return identity;
  std::lock_guard lock(mutex);
  // A cube that has been freed locks to null and can't match, so a new cube at the same address is
  // not taken for the old one.
  if (last_cube.lock() == cube && last_volume) return last_volume;
  auto v = std::make_shared<platform::gpu::Volume>();
  v->size = cube->size;
  v->rgba.reserve(cube->rgb.size() / 3 * 4);
  // Three floats per entry become four with alpha 1. The bound stops before an incomplete last
  // triple.
  for (std::size_t i = 0; i + 2 < cube->rgb.size(); i += 3) {
    v->rgba.insert(v->rgba.end(), {cube->rgb[i], cube->rgb[i + 1], cube->rgb[i + 2], 1.0F});
  }
  last_cube = cube;
  last_volume = v;
  return v;
}

// Being set is enough; the variable's value isn't looked at.
bool effect_debug() { return std::getenv("KORVEL_EFFECT_DEBUG") != nullptr; }

std::mutex& left_out_mutex() {
  static std::mutex m;
  return m;
}
std::vector<std::string>& left_out_list() {
  static std::vector<std::string> list;
  return list;
}

// Called for every frame that fails, so the whole line is the key: the same effect and reason is
// listed and logged once, while a new reason for that effect adds another line. The log is written
// after the lock is released.
void note_left_out(const std::string& id, const std::string& why) {
  const std::string line = fmt::format("effect \"{}\": {}", id, why);
  {
    std::lock_guard lock(left_out_mutex());
    auto& list = left_out_list();
    if (std::ranges::find(list, line) != list.end()) return;
    list.push_back(line);
  }
  effectLog(fmt::format("{} skipped: {}", id, why));
}

}  // namespace

// Slot i belongs to descriptor i, since a parameter without a usable value still gets its slot.
// With no descriptors one zero slot is returned, so the list is never empty.
EffectSlots effect_param_slots(const json& descriptors, const json& caller_params,
                               const std::function<bool(const std::string&)>& lut_loaded) {
  EffectSlots out;
  const json caller = caller_params.is_object() ? caller_params : json::object();
  if (descriptors.is_array()) {
    for (const json& d : descriptors) {
      std::optional<json> value;
      if (auto it = caller.find(d.value("key", "")); it != caller.end()) {
        // A key that is present wins even when its value is unusable or null. The older separate
        // parameters are tried only when the key is absent.
        value = *it;
      } else if (const std::string type = d.value("type", ""); type == "wheel" || type == "pad") {
        value = from_value(d, caller);
      }
      out.slots.push_back(slot_for(d, value, out.lut_name, lut_loaded));
    }
  }
  if (out.slots.empty()) out.slots.push_back({0, 0, 0, 0});
  return out;
}

// Runs the pass on the picture's values as they stand, without colour conversion. Each edge of the
// result is capped at kMaxTargetEdge. The error text is the plug-in's own load error when it has
// no pipeline.
std::expected<platform::Image, std::string> render_effect_pass(const KVEffectPlugin& plugin,
                                                               const platform::Image& picture, const json& params,
                                                               double time) {
  if (!plugin.pipeline) return std::unexpected(plugin.error.value_or("找不到畫面效果外掛"));
  if (picture.empty()) return std::unexpected("算不出來");
  const int w = std::min(picture.width(), platform::gpu::kMaxTargetEdge);
  const int h = std::min(picture.height(), platform::gpu::kMaxTargetEdge);
  const fs::path luts = lut_folder();
  std::shared_ptr<const ColourCube> cube;
  auto slots = effect_param_slots(plugin.params, params, [&](const std::string& name) {
    auto found = lut_named(name, luts);
    if (found) cube = found;
    return static_cast<bool>(found);
  });
  // Without a LUT name the cube stays null, and volume_of then supplies the identity volume.
  if (slots.lut_name) cube = lut_named(*slots.lut_name, luts);
  const auto volume = volume_of(cube);
  if (effect_debug()) {
    // Doubled braces are fmt escapes; a 1920 by 1080 pass logs extent={{0, 0}, {1920, 1080}}.
    effectLog(fmt::format("render {} space=video extent={{{{0, 0}}, {{{}, {}}}}}", plugin.pluginId, w, h));
  }
  platform::gpu::PassInputs inputs;
  // The inputs hold plain pointers to the picture and the volume, so both must outlive run_pass.
  // The local shared pointer `volume` sees to the second.
  inputs.textures.push_back({kEffectSourceSampler, &picture, platform::gpu::Outside::transparent});
  inputs.volume_name = kEffectLutSampler;
  inputs.volume = volume.get();
  inputs.floats_name = kEffectUniforms;
  // These floats are positional: time (negative becomes 0), aspect ratio, pixel width and height
  // as fractions of the picture, then its size. For 1920 by 1080 the aspect is about 1.778 and the
  // steps are 1/1920 and 1/1080. Reordering them changes what the shader reads.
  inputs.floats = {static_cast<float>(std::max(time, 0.0)),
                   static_cast<float>(w) / static_cast<float>(h),
                   1.0F / static_cast<float>(w),
                   1.0F / static_cast<float>(h),
                   static_cast<float>(w),
                   static_cast<float>(h)};
  inputs.params_name = kEffectParams;
  inputs.params = std::move(slots.slots);
  return platform::gpu::run_pass(*plugin.pipeline, inputs, w, h);
}

// Leaves colour values alone and drops the reason of a failure.
std::optional<platform::Image> KVEffectsRenderPluginRaw(const KVEffectPlugin& plugin, const platform::Image& picture,
                                                        const json& params, double time) {
  auto out = render_effect_pass(plugin, picture, params, time);
  if (!out) return std::nullopt;
  return std::move(*out);
}

namespace {

// The colour-managed render of `KVEffectsRenderPlugin`, with the reason of a failure.
std::expected<platform::Image, std::string> render_effect_managed(const KVEffectPlugin& plugin,
                                                                  const platform::Image& working, const json& params,
                                                                  double time) {
  // The pass makes both checks too, but here they come before the picture is copied and encoded.
  if (!plugin.pipeline) return std::unexpected(plugin.error.value_or("找不到畫面效果外掛"));
  if (working.empty()) return std::unexpected("算不出來");
  // Working values (linear, premultiplied) to Rec.709 video values in 0..1, premultiplied.
  platform::Image encoded = working.clone();
  const auto& ctx = engine_context();
  ctx.parallel_rows(encoded.height(), [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      platform::Rgba* row = encoded.row(y);
      for (int x = 0; x < encoded.width(); ++x) {
        platform::Rgba& p = row[x];
        const float a = std::clamp(p.a, 0.0F, 1.0F);
        // Almost clear pixels become fully clear, which also avoids dividing by zero below.
        if (a <= 1e-6F) {
          p = {0, 0, 0, 0};
          continue;
        }
        // The transfer curve isn't linear, so it must act on the colour without alpha. A
        // premultiplied 0.25 at alpha 0.5 is encoded as 0.5 and then multiplied by 0.5 again.
        p.r = platform::bt709_encode(std::clamp(p.r / a, 0.0F, 1.0F)) * a;
        p.g = platform::bt709_encode(std::clamp(p.g / a, 0.0F, 1.0F)) * a;
        p.b = platform::bt709_encode(std::clamp(p.b / a, 0.0F, 1.0F)) * a;
        p.a = a;
      }
    }
  });
  auto out = render_effect_pass(plugin, encoded, params, time);
  if (!out) return out;
  // Reverses the encoding on the pass's result. It divides by the alpha the shader wrote, which
  // may differ from the source's.
  ctx.parallel_rows(out->height(), [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      platform::Rgba* row = out->row(y);
      for (int x = 0; x < out->width(); ++x) {
        platform::Rgba& p = row[x];
        if (p.a <= 1e-6F) {
          p = {0, 0, 0, 0};
          continue;
        }
        p.r = platform::bt709_decode(std::min(p.r / p.a, 1.0F)) * p.a;
        p.g = platform::bt709_decode(std::min(p.g / p.a, 1.0F)) * p.a;
        p.b = platform::bt709_decode(std::min(p.b / p.a, 1.0F)) * p.a;
      }
    }
  });
  return out;
}

}  // namespace

std::optional<platform::Image> KVEffectsRenderPlugin(const KVEffectPlugin& plugin, const platform::Image& working,
                                                     const json& params, double time) {
  auto out = render_effect_managed(plugin, working, params, time);
  if (!out) return std::nullopt;
  return std::move(*out);
}

std::optional<platform::Image> KVEffectsRender(const std::string& id, const platform::Image& working,
                                               const json& params, double time) {
  // This shared pointer must stay in scope until the render returns, because `runnable` is a raw
  // pointer obtained from it.
  auto plugin = KVEffectsFind(id);
  const KVEffectPlugin* runnable = plugin ? runnable_effect(*plugin) : nullptr;
  if (runnable == nullptr) return std::nullopt;
  return KVEffectsRenderPlugin(*runnable, working, params, time);
}

// Shrinks the image to a thumbnail, converts each pixel that isn't nearly clear to OKLab, and
// returns the mean and spread per axis. It also searches for the image's near-grey centre in the
// a/b plane. Failures come back as an object with ok false and a message.
json image_color_stats(const std::string& path, std::int32_t max_edge) {
  auto failure = [](const char* text) { return json{{"ok", false}, {"error", text}}; };
  if (path.empty()) return failure("讀不到圖");
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return failure("讀不到圖");
  auto image = platform::read_image_file(path);
  if (!image) return failure("解不開這張圖");
  // Anything below 16, including zero and negative values, selects 256; larger requests stop at
  // 2048.
  const int limit = max_edge < 16 ? 256 : std::min(max_edge, 2048);
  const int W = image->width();
  const int H = image->height();
  // The scale stops at 1, so small images aren't enlarged. A 4000 by 3000 image with limit 256 is
  // measured at 256 by 192.
  const double scale = std::min(1.0, static_cast<double>(limit) / std::max(W, H));
  const int tw = std::max(1, static_cast<int>(std::lround(W * scale)));
  const int th = std::max(1, static_cast<int>(std::lround(H * scale)));

  double sum[3] = {0, 0, 0};
  double squares[3] = {0, 0, 0};
  std::size_t count = 0;
  std::vector<std::array<float, 2>> candidates;
  for (int ty = 0; ty < th; ++ty) {
    // Integer division splits the rows without gaps or overlap: 10 rows over 4 give 0-2, 2-5, 5-7
    // and 7-10, each end excluded. The columns work the same way.
    const int y0 = ty * H / th;
    const int y1 = std::max(y0 + 1, (ty + 1) * H / th);
    for (int tx = 0; tx < tw; ++tx) {
      const int x0 = tx * W / tw;
      const int x1 = std::max(x0 + 1, (tx + 1) * W / tw);
      // Area average of the source pixels under the thumbnail pixel (premultiplied), as 8-bit.
      double acc[4] = {0, 0, 0, 0};
      for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
          const auto& p = image->at(x, y);
          acc[0] += p.r;
          acc[1] += p.g;
          acc[2] += p.b;
          acc[3] += p.a;
        }
      }
      const double n = static_cast<double>((y1 - y0) * (x1 - x0));
      int bytes[4];
      for (int c = 0; c < 4; ++c) bytes[c] = static_cast<int>(std::lround(std::clamp(acc[c] / n, 0.0, 1.0) * 255.0));
      const int alpha = bytes[3];
      // Nearly clear pixels carry too little colour to recover after rounding to 8 bits, so they
      // stay out of the count and all the sums.
      if (alpha <= 7) continue;
      ++count;
      double linear[3];
      for (int c = 0; c < 3; ++c) {
        // Removes the premultiplication: 64 at alpha 128 gives 0.5. Rounding can push the quotient
        // above 1, hence the cap. The next line undoes the sRGB curve.
        const double v = std::min((bytes[c] / 255.0) / (alpha / 255.0), 1.0);
        linear[c] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
      }
      // Linear sRGB goes to cone responses, whose cube roots the second matrix turns into OKLab
      // lightness, a and b.
      const double l = std::cbrt(0.4122214708 * linear[0] + 0.5363325363 * linear[1] + 0.0514459929 * linear[2]);
      const double m = std::cbrt(0.2119034982 * linear[0] + 0.6806995451 * linear[1] + 0.1073969566 * linear[2]);
      const double s = std::cbrt(0.0883024619 * linear[0] + 0.2817188376 * linear[1] + 0.6299787005 * linear[2]);
      const double lab[3] = {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
                             1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
                             0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
      for (int c = 0; c < 3; ++c) {
        sum[c] += lab[c];
        squares[c] += lab[c] * lab[c];
      }
      // Very dark and very bright pixels don't vote for the neutral centre, though they still
      // count in the means and in `count`.
      if (lab[0] > 0.12 && lab[0] < 0.95)
        candidates.push_back({static_cast<float>(lab[1]), static_cast<float>(lab[2])});
    }
  }
  if (count == 0) return failure("整張都是透明的");

  float px = 0;
  float py = 0;
  std::size_t selected = 0;
  // A mean shift that starts at pure grey, (0, 0). Each round averages the candidates within 0.05
  // of the centre (0.0025 is its square) and moves the centre there, for at most eight rounds.
  for (int round = 0; round < 8; ++round) {
    if (candidates.empty()) {
      selected = 0;
      break;
    }
    double mx = 0;
    double my = 0;
    std::size_t n = 0;
    for (const auto& c : candidates) {
      const float dx = c[0] - px;
      const float dy = c[1] - py;
      if (dx * dx + dy * dy < 0.0025F) {
        mx += c[0];
        my += c[1];
        ++n;
      }
    }
    // Counts the pixels around the centre as it stood before this round's move.
    selected = n;
    if (n == 0) break;
    float nx = static_cast<float>(mx / static_cast<double>(n));
    float ny = static_cast<float>(my / static_cast<double>(n));
    const float length = std::hypot(nx, ny);
    // Keeps the centre within 0.06 of grey, so a strongly coloured picture can't pull it away.
    // (0.08, 0.06) has length 0.1 and becomes (0.048, 0.036).
    if (length > 0.06F) {
      nx *= 0.06F / length;
      ny *= 0.06F / length;
    }
    const float move = std::hypot(nx - px, ny - py);
    px = nx;
    py = ny;
    if (move < 0.0002F) break;
  }
  const double n = static_cast<double>(count);
  const double mean[3] = {sum[0] / n, sum[1] / n, sum[2] / n};
  // Mean of squares minus square of the mean. For a flat image rounding can make this slightly
  // negative, so it is raised to 0 before the root.
  auto deviation = [&](int c) { return std::sqrt(std::max(squares[c] / n - mean[c] * mean[c], 0.0)); };
  // Measured against all counted pixels, not just the candidates. Below 0.02 the centre rests on
  // too few pixels, and nA and nB report the plain means: 150 of 10000 is 0.015 and falls back.
  const double fraction = static_cast<double>(selected) / n;
  return json{{"ok", true},
              {"count", count},
              {"width", tw},
              {"height", th},
              {"L", mean[0]},
              {"a", mean[1]},
              {"b", mean[2]},
              {"sL", deviation(0)},
              {"sA", deviation(1)},
              {"sB", deviation(2)},
              {"neutralFraction", fraction},
              {"nA", fraction >= 0.02 ? static_cast<double>(px) : mean[1]},
              {"nB", fraction >= 0.02 ? static_cast<double>(py) : mean[2]}};
}

// Tells beforehand whether an effect can run, using the same look-up as the hook below and also
// requiring a usable GPU. The skin kind is answered with false because no plug-in stands behind
// it.
bool effect_renders(const PlanEffect& effect) {
  if (effect.kind == PlanEffect::Kind::skin) return false;
  auto plugin =
      effect.kind == PlanEffect::Kind::folder ? KVEffectsFindFolder(effect.target) : KVEffectsFind(effect.target);
  return plugin && runnable_effect(*plugin) != nullptr && platform::gpu::available().has_value();
}

// Registers one hook for both plug-in kinds; the kind decides whether the target is read as a
// folder path or as an id. An empty result tells the caller that no picture was made.
void install_effect_plugins() {
  auto hook = [](const PlanEffect& effect, const json& params, const platform::Image& picture, double effect_time,
                 std::int64_t, const OutputColorState& colour) -> std::optional<platform::Image> {
    auto plugin =
        effect.kind == PlanEffect::Kind::folder ? KVEffectsFindFolder(effect.target) : KVEffectsFind(effect.target);
    // Plug-ins that are missing or do not compile are named before the render starts
    // (`effect_renders`); they leave the picture as it is.
    const KVEffectPlugin* runnable = plugin ? runnable_effect(*plugin) : nullptr;
    if (runnable == nullptr) return std::nullopt;
    // HDR pictures go to the shader unconverted, because the managed path would clip their colours
    // to 0..1.
    const bool hdr = colour.hdrMode != ColorKind::sdr;
    auto out = hdr ? render_effect_pass(*runnable, picture, params, effect_time)
                   : render_effect_managed(*runnable, picture, params, effect_time);
    // The frame goes on without the effect, and the render names it with the reason (a pass that
    // ran past its time limit, a texture that could not be made).
    if (!out) {
      note_left_out(effect.target, fmt::format("畫面效果外掛算不出來：{}", out.error()));
      return std::nullopt;
    }
    return std::move(*out);
  };
  set_layer_effect_hook(PlanEffect::Kind::plugin, hook);
  set_layer_effect_hook(PlanEffect::Kind::folder, hook);
}

// Returns a copy made under the lock, as render threads may still be adding lines.
std::vector<std::string> effects_left_out() {
  std::lock_guard lock(left_out_mutex());
  return left_out_list();
}

}  // namespace korvel::engine
