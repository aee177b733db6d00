/*
 * Draws single frames of a transition, through a plug-in's GPU program or on the processor. The
 * installed hook picks the plug-in, or "dissolve" in its place, and takes one of three paths: a
 * dissolve of the working values when neither has a program, a processor mix when the program is
 * the plain mix, or a GPU pass between an sRGB encode and decode. The render functions that take
 * an id use the same fallback but change no colours. Names, the order of the floats and the
 * parameter slots must agree between prelude, host kernel and pass.
 */
#include "engine/transition_render.h"

#include "engine/colour.h"
#include "engine/compositor.h"
#include "engine/engine_context.h"
#include "engine/plain_mix.h"
#include "platform/gpu/gpu.h"
#include "platform/image/row_pool.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace korvel::engine {

// A linked transition program of the GPU layer. `plain_mix` marks a program whose transition is
// exactly the mix of both sides by progress (the built-in dissolve): the engine draws that one on
// the processor, where it costs one pass over the pixels instead of a trip through the GPU layer.
struct TransitionProgram {
  std::shared_ptr<const platform::gpu::Program> program;
  bool plain_mix = false;
};

namespace {

using nlohmann::json;
using platform::Image;
using platform::Rgba;

// Host names the prelude declares (see transition_shader_head) and the kernel reads.
constexpr const char* kFromName = "kvtx_from_tex";
constexpr const char* kToName = "kvtx_to_tex";
constexpr const char* kUniformsName = "kvtx_u";
constexpr const char* kParamsName = "kvtx_params";

// After the author's source: one output pixel per fragment. uv (0, 0) is the picture's
// bottom-left corner; the result is held to the outgoing picture by the start guard and to the
// incoming one by the end guard, and never more transparent than both pictures.
constexpr const char* kHostKernel = R"(
layout(location = 0) out vec4 kvtx_out;
void main() {
  vec2 kvtx_uv = vec2(gl_FragCoord.x / kvtx_u[4], 1.0 - gl_FragCoord.y / kvtx_u[5]);
  vec4 kvtx_c = kvtx_transition(kvtx_uv, kvtx_from_tex, kvtx_to_tex, kvtx_u[0], kvtx_u[1]);
  vec4 kvtx_f = kvtx_sample(kvtx_from_tex, kvtx_uv);
  vec4 kvtx_t = kvtx_sample(kvtx_to_tex, kvtx_uv);
  kvtx_c = kvtx_f + clamp(kvtx_c - kvtx_f, -kvtx_u[2], kvtx_u[2]);
  kvtx_c = kvtx_t + clamp(kvtx_c - kvtx_t, -kvtx_u[3], kvtx_u[3]);
  float kvtx_floor = min(kvtx_f.a, kvtx_t.a);
  if (kvtx_c.a < kvtx_floor) {
    kvtx_c = kvtx_c.a > 0.0001 ? kvtx_c * (kvtx_floor / kvtx_c.a) : mix(kvtx_f, kvtx_t, kvtx_u[0]);
  }
  kvtx_out = clamp(kvtx_c, 0.0, 1.0);
}
)";

// Booleans count as numbers, so `true` works for a number parameter (as 1) and 1 works for a
// boolean one.
bool is_number(const json& value) noexcept { return value.is_number() || value.is_boolean(); }

double number_of(const json& value) {
  return value.is_boolean() ? (value.get<bool>() ? 1.0 : 0.0) : value.get<double>();
}

// Parameters that are absent or not an object read as if no value had been given, which sends
// fill_slot to the manifest's default.
const json* find_value(const json* values, const std::string& key) {
  if (values == nullptr || !values->is_object()) return nullptr;
  const auto found = values->find(key);
  return found == values->end() ? nullptr : &*found;
}

const json* find_entry(const json& entry, const char* key) {
  const auto found = entry.find(key);
  return found == entry.end() ? nullptr : &*found;
}

// Turns one parameter into its four floats, from the given value, else the manifest's `default`,
// else a fixed fallback. What makes a given value unusable differs by type, as the cases show.
TransitionSlot fill_slot(const TransitionParam& param, const json* value) {
  const json* fallback = find_entry(*param.entry, "default");
  switch (param.type) {
    case TransitionParamType::color: {
      // A given text that is not a colour falls through to the default, and from there to opaque
      // black.
      std::optional<TransitionSlot> colour;
      if (value != nullptr) colour = hexColor(*value);
      if (!colour && fallback != nullptr) colour = hexColor(*fallback);
      return colour.value_or(TransitionSlot{0, 0, 0, 1});
    }
    case TransitionParamType::direction: {
      // Only a value that is not a string gives way to the default. An unknown word does not: it
      // ends, like "left", as (-1, 0). y grows upwards, so "up" is +1.
      const json* chosen = value != nullptr && value->is_string() ? value : fallback;
      const std::string word = chosen != nullptr && chosen->is_string() ? chosen->get<std::string>() : "";
      if (word == "right") return {1, 0, 0, 0};
      if (word == "up") return {0, 1, 0, 0};
      if (word == "down") return {0, -1, 0, 0};
      return {-1, 0, 0, 0};
    }
    case TransitionParamType::boolean: {
      // A string such as "true" is not a number, so the default decides; any number other than
      // zero means on.
      const json* chosen = value != nullptr && is_number(*value) ? value : fallback;
      const bool on = chosen != nullptr && is_number(*chosen) && number_of(*chosen) != 0.0;
      return {on ? 1.0F : 0.0F, 0, 0, 0};
    }
    case TransitionParamType::select: {
      // The shader receives the position of the chosen option, not its value. With the options
      // "soft", "hard" and "round", "hard" gives 1. A given value that matches no option gives 0
      // and does not fall back to the default.
      const json* chosen = value != nullptr ? value : fallback;
      const json* options = find_entry(*param.entry, "options");
      float index = 0;
      if (chosen != nullptr && options != nullptr && options->is_array()) {
        for (std::size_t i = 0; i < options->size(); ++i) {
          const json& option = (*options)[i];
          // Options may be plain values or objects with a `value`; an object without one matches
          // nothing but keeps its position.
          const json* represented = option.is_object() ? find_entry(option, "value") : &option;
          if (represented != nullptr && *represented == *chosen) index = static_cast<float>(i);
        }
      }
      return {index, 0, 0, 0};
    }
    case TransitionParamType::number:
      break;
  }
  double number = 0;
  if (value != nullptr && is_number(*value)) {
    number = number_of(*value);
  } else if (fallback != nullptr && is_number(*fallback)) {
    number = number_of(*fallback);
  }
  // The limits hold for the default as well as for a given value: with min 0 and max 1, 1.5
  // becomes 1. The maximum is applied last, so it wins if the two contradict each other.
  if (const json* min = find_entry(*param.entry, "min"); min != nullptr && is_number(*min) && number < number_of(*min))
    number = number_of(*min);
  if (const json* max = find_entry(*param.entry, "max"); max != nullptr && is_number(*max) && number > number_of(*max))
    number = number_of(*max);
  return {static_cast<float>(number), 0, 0, 0};
}

// `picture` cut or padded (transparent) to width × height from its top-left corner; a missing
// picture is all transparent.
Image fitted(const Image* picture, int width, int height) {
  Image out = Image::create(width, height).value();
  if (picture == nullptr) return out;
  // Only the overlap is copied. A 100 × 50 picture fitted to 80 × 60 gives 80 columns of rows 0 to
  // 49, and rows 50 to 59 stay transparent.
  const int columns = std::min(width, picture->width());
  for (int y = 0; y < std::min(height, picture->height()); ++y) std::copy_n(picture->row(y), columns, out.row(y));
  return out;
}

// The pictures as the shader wants them: exactly width × height. A picture of the right size is
// used as it is; only others are copied.
struct FittedInputs {
  std::optional<Image> from_copy;
  std::optional<Image> to_copy;
  const Image* from = nullptr;
  const Image* to = nullptr;
};

FittedInputs fit_inputs(const TransitionInputs& inputs, int width, int height) {
  FittedInputs fitted_inputs;
  auto fit = [&](const Image* picture, std::optional<Image>& copy) -> const Image* {
    // A missing picture takes the copying path too, so the pass gets a transparent picture in
    // place of null.
    if (picture != nullptr && picture->width() == width && picture->height() == height) return picture;
    copy = fitted(picture, width, height);
    return &*copy;
  };
  fitted_inputs.from = fit(inputs.from, fitted_inputs.from_copy);
  fitted_inputs.to = fit(inputs.to, fitted_inputs.to_copy);
  return fitted_inputs;
}

int rounded_size(double size) noexcept {
  // Written as a negation so that NaN, which fails every comparison, also gives 1.
  if (!(size > 0)) return 1;
  // The cut to 1e9 comes before the conversion, since converting a double outside the range of int
  // is undefined. A size of 0.4 rounds to 0 and is raised to 1.
  return std::clamp(static_cast<int>(std::round(std::min(size, 1e9))), 1, platform::gpu::kMaxTargetEdge);
}

// Whether a transition source is, apart from comments and blanks, the plain mix of both sides by
// progress.
bool is_plain_mix(const std::string& source) {
  std::string bare;
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (source.compare(i, 2, "//") == 0) {
      // Leaves `i` on the line break, which the loop's own step then passes over. A comment that
      // runs to the end of the text ends the scan.
      i = source.find('\n', i);
      if (i == std::string::npos) break;
      continue;
    }
    if (source.compare(i, 2, "/*") == 0) {
      i = source.find("*/", i + 2);
      // A block comment that is never closed cannot belong to a plain mix.
      if (i == std::string::npos) return false;
      ++i;
      continue;
    }
    if (source[i] != ' ' && source[i] != '\t' && source[i] != '\n' && source[i] != '\r') bare.push_back(source[i]);
  }
  return bare == "TRANSITION(uv){returnmix(getFromColor(uv),getToColor(uv),progress);}";
}

// The plain-mix transition of linear working pictures, as its program draws it (a missing side,
// and pixels outside a side, are transparent).
Image encoded_mix(const TransitionFrame& frame, int width, int height) {
  Image out = Image::create_unset(width, height).value();
  const platform::CurveTable& encode = srgb_encode_curve();
  const platform::CurveTable& decode = srgb_decode_curve();
  const auto progress = static_cast<float>(frame.progress);
  // Held to 0..1 in the same way as renderWithPlugin does for the GPU pass.
  const auto start_guard = static_cast<float>(std::clamp(frame.start_guard, 0.0, 1.0));
  const auto end_guard = static_cast<float>(std::clamp(frame.end_guard, 0.0, 1.0));
  auto side = [](const Image* picture, int x, int y) {
    return picture != nullptr && x < picture->width() && y < picture->height() ? picture->at(x, y) : Rgba{};
  };
  // Each band of rows writes only its own part of `out`, so the bands need no lock. Every pixel is
  // written, which the picture needs because it was created unset.
  platform::parallel_rows(height, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      Rgba* dst = out.row(y);
      for (int x = 0; x < width; ++x) {
        dst[x] = plain_mix_linear(side(frame.from, x, y), side(frame.to, x, y), progress, start_guard, end_guard,
                                  encode, decode);
      }
    }
  });
  return out;
}

// A premultiplied picture with its colour (not its alpha) passed through `curve`.
Image recoded(const Image& picture, const platform::CurveTable& curve) {
  Image out = Image::create_unset(picture.width(), picture.height()).value();
  platform::parallel_rows(picture.height(), [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      const Rgba* src = picture.row(y);
      Rgba* dst = out.row(y);
      for (int x = 0; x < picture.width(); ++x) dst[x] = recoded_pixel(src[x], curve);
    }
  });
  return out;
}

// The plug-in that draws a transition: its own when it has a pipeline, else "dissolve" when that
// has one; none draws it as the plain cross dissolve of working values.
TransitionPluginRef drawing_plugin(const KVTransitionSpec& spec) {
  auto plugin = KVTransitionsFind(spec.pluginId);
  if (plugin && plugin->pipeline) return plugin;
  plugin = KVTransitionsFind("dissolve");
  if (plugin && plugin->pipeline) return plugin;
  return nullptr;
}

// The path decides which values are mixed. Halfway from opaque black to opaque white,
// cross_dissolve gives 0.5 in working values, while a mix of encoded values gives 0.5 encoded,
// which decodes to about 0.214.
std::optional<Image> render_frame(const TransitionFrame& frame, int width, int height) {
  const KVTransitionSpec& spec = frame.spec;
  const json* params = spec.params ? &*spec.params : nullptr;
  // Keeps the plug-in alive for the whole render, even if a reload replaces it meanwhile; `usable`
  // merely points into it.
  const TransitionPluginRef plugin = drawing_plugin(spec);
  const KVTransitionPlugin* usable = plugin.get();
  // The plain dissolve needs no colour change: it mixes the working values.
  if (usable == nullptr) return cross_dissolve({frame.from, frame.to}, width, height, frame.progress);

  // The plain mix needs no GPU pass.
  if (usable->pipeline->plain_mix) return encoded_mix(frame, width, height);

  // Programs see sRGB-encoded values, as plug-in authors expect.
  std::optional<Image> from, to;
  if (frame.from != nullptr) from = recoded(*frame.from, srgb_encode_curve());
  if (frame.to != nullptr) to = recoded(*frame.to, srgb_encode_curve());
  auto result = renderWithPlugin(usable, {from ? &*from : nullptr, to ? &*to : nullptr}, params, width, height,
                                 frame.progress, frame.start_guard, frame.end_guard);
  // Reached when the pass failed for a reason other than its time limit. The original linear
  // pictures are mixed, so no decoding follows. A pass that timed out has already returned a
  // dissolve of the encoded pictures, which is decoded below like any other result.
  if (!result) return cross_dissolve({frame.from, frame.to}, width, height, frame.progress);
  return recoded(*result, srgb_decode_curve());
}

}  // namespace

// Both guards limit how far a channel may move from a picture: with a start guard of 0.1 and an
// outgoing value of 0.2, a plug-in's 0.9 becomes 0.3. Then the alpha floor applies: between two
// opaque pictures, (0.25, 0, 0, 0.5) is scaled by 1 / 0.5 to (0.5, 0, 0, 1).
const std::string& transition_host_kernel() {
  static const std::string kernel(kHostKernel);
  return kernel;
}

std::expected<std::shared_ptr<const TransitionProgram>, TransitionCompileFailure> compile_transition_program(
    const std::string& head, const std::string& source) {
  // Tested first so that a machine without a usable GPU gets its own failure kind rather than a
  // compile error in the author's shader.
  if (auto available = platform::gpu::available(); !available) {
    return std::unexpected(TransitionCompileFailure{TransitionCompileFailure::Kind::no_gpu, available.error()});
  }
  platform::gpu::ProgramTexts texts;
  texts.prelude = head;
  texts.source = source;
  texts.kernel = transition_host_kernel();
  texts.file_name = "transition.metal";
  auto program = platform::gpu::compile_program(texts);
  if (!program) {
    // Trailing blanks and line breaks are cut. A log left empty by that makes loadPlugin report a
    // missing TRANSITION function.
    std::string detail = program.error().log;
    while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) detail.pop_back();
    return std::unexpected(TransitionCompileFailure{TransitionCompileFailure::Kind::compile, std::move(detail)});
  }
  // The plain-mix test sees only source that has compiled. That matters because, with blanks
  // removed, `return mix` and the invalid `returnmix` read the same.
  return std::make_shared<const TransitionProgram>(TransitionProgram{std::move(*program), is_plain_mix(source)});
}

// Takes "#" and six more characters, and reads hex digits up to the first character that is not
// one; at least one is needed. "#ff8000" gives the bits 0xff8000, so red 255/255 = 1, green
// 128/255 ≈ 0.502, blue 0 and alpha 1.
std::optional<TransitionSlot> hexColor(const json& value) {
  if (!value.is_string()) return std::nullopt;
  const auto& text = value.get_ref<const std::string&>();
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  unsigned bits = 0;
  int digits = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) break;
    bits = bits * 16 + static_cast<unsigned>(digit);
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  return TransitionSlot{static_cast<float>((bits >> 16) & 0xff) / 255.0F,
                        static_cast<float>((bits >> 8) & 0xff) / 255.0F, static_cast<float>(bits & 0xff) / 255.0F,
                        1.0F};
}

// One slot per accepted parameter, in the order that transition_shader_head numbers them. `values`
// is looked up by key, so its own order does not matter and unknown keys are ignored.
std::vector<TransitionSlot> transition_param_slots(const json& manifest, const json* values) {
  std::vector<TransitionSlot> slots;
  for (const TransitionParam& param : accepted_transition_params(manifest)) {
    slots.push_back(fill_slot(param, find_value(values, param.key)));
  }
  // Without parameters a single zero slot is sent, so the result is never empty.
  if (slots.empty()) slots.push_back(TransitionSlot{0, 0, 0, 0});
  return slots;
}

double KVTransitionsGuard(double seconds_from_edge, double duration) noexcept {
  return transition_guard(seconds_from_edge, duration);
}

// Mixes the values as they come, with no colour change, so the caller's encoding decides the look.
// At progress 0.25, a red of 1 against 0 gives 1 × 0.75 + 0 × 0.25 = 0.75. A missing side counts
// as transparent, which fades the other one in or out.
std::optional<Image> cross_dissolve(const TransitionInputs& inputs, int width, int height, double progress) {
  auto made = Image::create_unset(width, height);
  if (!made) return std::nullopt;
  Image out = std::move(*made);
  const float p = static_cast<float>(std::clamp(progress, 0.0, 1.0));
  const float keep = 1.0F - p;
  auto pixel = [](const Image* picture, int x, int y) {
    if (picture == nullptr || x >= picture->width() || y >= picture->height()) return Rgba{};
    return picture->at(x, y);
  };
  platform::parallel_rows(height, [&](int first, int end) {
    for (int y = first; y < end; ++y) {
      Rgba* row = out.row(y);
      for (int x = 0; x < width; ++x) {
        const Rgba a = pixel(inputs.from, x, y);
        const Rgba b = pixel(inputs.to, x, y);
        row[x] = Rgba{a.r * keep + b.r * p, a.g * keep + b.g * p, a.b * keep + b.b * p, a.a * keep + b.a * p};
      }
    }
  });
  return out;
}

// Runs the plug-in's program over pictures cut or padded to the rounded size. The pictures go in
// as given and the result comes back in the same encoding. Without a usable pipeline the answer is
// a cross dissolve, in which the guards play no part.
std::optional<Image> renderWithPlugin(const KVTransitionPlugin* plugin, const TransitionInputs& inputs,
                                      const json* params, double width, double height, double progress,
                                      double start_guard, double end_guard) {
  const int w = rounded_size(width);
  const int h = rounded_size(height);
  if (plugin == nullptr || !plugin->pipeline) return cross_dissolve(inputs, w, h, progress);

  const FittedInputs fitted_inputs = fit_inputs(inputs, w, h);
  platform::gpu::PassInputs pass;
  // Samples outside a picture read as transparent, as the prelude promises to plug-in authors.
  pass.textures = {{kFromName, fitted_inputs.from, platform::gpu::Outside::transparent},
                   {kToName, fitted_inputs.to, platform::gpu::Outside::transparent}};
  const double ratio = static_cast<double>(w) / std::max(h, 1);
  pass.floats_name = kUniformsName;
  // The order is fixed by the indices the kernel reads from `kvtx_u`: 0 progress, 1 ratio, 2 start
  // guard, 3 end guard, 4 width, 5 height. A new value needs a larger array in the prelude too.
  pass.floats = {static_cast<float>(progress),
                 static_cast<float>(ratio),
                 static_cast<float>(std::clamp(start_guard, 0.0, 1.0)),
                 static_cast<float>(std::clamp(end_guard, 0.0, 1.0)),
                 static_cast<float>(w),
                 static_cast<float>(h)};
  pass.params_name = kParamsName;
  for (const TransitionSlot& slot : transition_param_slots(plugin->manifest, params)) pass.params.push_back(slot);
  auto result = platform::gpu::run_pass(*plugin->pipeline->program, pass, w, h);
  if (!result && result.error().starts_with(platform::gpu::kPassTimedOut)) {
    // A plug-in too slow for its time limit gives way to a plain dissolve, so the frame still shows
    // the transition; the log says why.
    append_engine_log(fmt::format("transition: {} {}", plugin->pluginId, result.error()));
    return cross_dissolve(inputs, w, h, progress);
  }
  // Other failures are left to the caller: render_frame replaces them with a dissolve, while
  // KVTransitionsRenderGuarded passes the empty result on.
  if (!result) return std::nullopt;
  return std::move(*result);
}

std::optional<Image> KVTransitionsRenderGuarded(std::string_view id, const TransitionInputs& inputs, const json* params,
                                                double width, double height, double progress, double start_guard,
                                                double end_guard) {
  auto plugin = KVTransitionsFind(id);
  // An unknown id, or a plug-in without a program, is drawn as "dissolve". If that is unusable
  // too, renderWithPlugin receives null or a plug-in without a pipeline and does the cross
  // dissolve itself.
  if (!plugin || !plugin->pipeline) plugin = KVTransitionsFind("dissolve");
  return renderWithPlugin(plugin.get(), inputs, params, width, height, progress, start_guard, end_guard);
}

std::optional<Image> KVTransitionsRender(std::string_view id, const TransitionInputs& inputs, const json* params,
                                         double width, double height, double progress) {
  // Guards of 1 allow a change of up to 1 per channel, so they leave colours between 0 and 1 as
  // the plug-in made them.
  return KVTransitionsRenderGuarded(id, inputs, params, width, height, progress, 1.0, 1.0);
}

void install_transition_plugins() {
  set_transition_hook([](const TransitionFrame& frame) -> std::optional<Image> {
    // The outgoing picture sets the frame size, and the incoming one only when there is no
    // outgoing picture. A side of another size is cut or padded from its top-left corner.
    const Image* sized = frame.from != nullptr ? frame.from : frame.to;
    if (sized == nullptr) return std::nullopt;
    return render_frame(frame, sized->width(), sized->height());
  });
  // Asks drawing_plugin, as render_frame does, so the answer matches the path a render would take,
  // including the fallback to "dissolve". With no plug-in to draw it the answer is false, since
  // that dissolve mixes working values.
  set_plain_mix_query([](const KVTransitionSpec& spec) {
    const TransitionPluginRef plugin = drawing_plugin(spec);
    return plugin && plugin->pipeline->plain_mix;
  });
}

}  // namespace korvel::engine
