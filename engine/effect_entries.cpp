/*
 * Runs effect plug-ins over raw pixels or picture files and answers questions about them as JSON,
 * first as C++ functions and then as flat C wrappers that convert arguments and results. The C++
 * functions are noexcept and report failure as a null JSON value or an error text, except for
 * setting the folders, which has no result to give. Both render functions take the same path: find
 * a runnable plug-in, read its parameters, load the picture, run the shader pass and store what it
 * drew. The roots are set first, since lookup by id relies on the registry filled from them.
 */
#include "engine/effect_entries.h"

#include "engine/effect_plugin.h"
#include "engine/effect_registry.h"
#include "engine/effect_render.h"
#include "engine/entry_text.h"
#include "platform/image/image.h"
#include "platform/image/image_file.h"

#include <algorithm>
#include <filesystem>
#include <memory>

namespace korvel::engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

}  // namespace

void effects_set_folders(std::optional<std::string> builtin_root, std::optional<std::string> user_root) noexcept {
  try {
    KVEffectsSetFolders(builtin_root, user_root);
  } catch (...) {
    // An entry without a result cannot fail visibly.
  }
}

json effects_list_json(bool reload) noexcept {
  return answer_or(
      [&] {
        // The rescan has to come before the listing, or the answer would still show the plug-ins
        // known before it.
        if (reload) KVEffectsReload();
        return KVEffectsList();
      },
      json(nullptr));
}

json effects_validate_json(const std::string& folder) noexcept {
  return answer_or([&] { return KVEffectsValidateFolder(folder); }, json(nullptr));
}

json effects_image_stats_json(const std::string& image_path, int32_t max_edge) noexcept {
  return answer_or([&] { return image_color_stats(image_path, max_edge); }, json(nullptr));
}

std::expected<void, std::string> effects_render_rgba(const std::string& effect_id, uint32_t width, uint32_t height,
                                                     std::span<uint8_t> rgba, std::string_view params_json,
                                                     double time_seconds) noexcept {
  const std::string failed = "畫面效果外掛算不出來";
  try {
    // The result is held in a local until the function ends, so the plug-in stays alive through
    // the whole pass.
    auto found = KVEffectsFind(effect_id);
    const KVEffectPlugin* plugin = found ? runnable_effect(*found) : nullptr;
    if (plugin == nullptr) {
      return std::unexpected(found && found->error ? *found->error : std::string("找不到畫面效果外掛"));
    }
    json params = json::object();
    if (!params_json.empty()) {
      // Parsing without exceptions gives a discarded value for malformed text, which is no object,
      // so the empty parameters stay in place.
      json parsed = json::parse(params_json, nullptr, false);
      if (parsed.is_object()) params = std::move(parsed);
    }
    // Bounding both sides at 16384 keeps the later casts to int in range and the byte count at
    // 1,073,741,824 or less. A longer buffer is accepted; the loops below touch only its first
    // width × height pixels.
    if (width == 0 || height == 0 || width > 16384 || height > 16384 || rgba.size() < std::size_t{width} * height * 4) {
      return std::unexpected(failed);
    }
    // The shader works on premultiplied values; the caller's pixels are straight.
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    for (std::size_t i = 0; i < pixels; ++i) {
      uint8_t* p = rgba.data() + i * 4;
      const unsigned a = p[3];
      if (a == 255) continue;
      // Adding 127 rounds to the nearest step: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
      // Alpha 0 clears the colour.
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>((p[c] * a + 127) / 255);
    }
    auto image = platform::import_rgba8(rgba.data(), static_cast<int>(width), static_cast<int>(height));
    if (!image) return std::unexpected(failed);
    auto out = render_effect_pass(*plugin, *image, params, time_seconds);
    if (!out) return std::unexpected(failed);
    platform::export_rgba8(*out, rgba.data());
    for (std::size_t i = 0; i < pixels; ++i) {
      uint8_t* p = rgba.data() + i * 4;
      const unsigned a = p[3];
      // Alpha 0 would divide by zero, and at alpha 255 straight and premultiplied values are the
      // same.
      if (a == 0 || a == 255) continue;
      // Half the alpha is added for rounding: 100 at alpha 128 gives (64 + 25500) / 128 = 199. A
      // colour above its alpha would pass 255, as 130 does here with 259, so the result is capped
      // before the narrowing cast.
      for (int c = 0; c < 3; ++c) p[c] = static_cast<uint8_t>(std::min((a / 2 + p[c] * 255U) / a, 255U));
    }
    return {};
  } catch (...) {
    return std::unexpected(failed);
  }
}

std::expected<void, std::string> effects_render_image(const std::string& id_or_folder, const std::string& in_path,
                                                      const std::string& out_png_path, std::string_view params_json,
                                                      double time_seconds) noexcept {
  try {
    std::error_code ec;
    std::shared_ptr<const KVEffectPlugin> found;
    // An existing directory wins over an id of the same text; the error_code form makes a path
    // that cannot be examined count as no directory instead of throwing.
    if (!id_or_folder.empty() && fs::is_directory(id_or_folder, ec)) {
      // The folder's standard form: absolute, without "." and ".." parts or a trailing separator.
      fs::path folder = fs::absolute(id_or_folder, ec).lexically_normal();
      // Normalizing "/a/b/" keeps the final separator and leaves an empty file name; the parent
      // path is then "/a/b".
      if (folder.has_parent_path() && folder.filename().empty()) folder = folder.parent_path();
      found = KVEffectsFindFolder(folder.string());
    } else {
      found = KVEffectsFind(id_or_folder);
    }
    const KVEffectPlugin* plugin = found ? runnable_effect(*found) : nullptr;
    if (plugin == nullptr) return std::unexpected(found && found->error ? *found->error : std::string("找不到外掛"));
    json params = json::object();
    if (!params_json.empty()) {
      params = json::parse(params_json, nullptr, false);
      // Unlike the pixel entry, this one refuses malformed or non-object parameters instead of
      // running without them.
      if (!params.is_object()) return std::unexpected(std::string("參數不是 JSON 物件"));
    }
    auto image = platform::read_image_file(in_path);
    if (!image) return std::unexpected(std::string("讀不到輸入圖"));
    auto out = render_effect_pass(*plugin, *image, params, time_seconds);
    if (!out) return std::unexpected(std::string("算不出來"));
    if (out_png_path.empty()) return std::unexpected(std::string("寫不出 PNG"));
    if (auto written = platform::write_png(out_png_path, *out); !written) {
      return std::unexpected(written.error().empty() ? std::string("寫不出 PNG") : written.error());
    }
    return {};
  } catch (...) {
    return std::unexpected(std::string("算不出來"));
  }
}

}  // namespace korvel::engine

// ---- flat entries ----

namespace {

using korvel::engine::entry_result;
using korvel::engine::text_arg;

// Null means no such root, while an empty text is still passed on as a root.
std::optional<std::string> root_of(const char* text) {
  return text == nullptr ? std::nullopt : std::optional<std::string>(text);
}

// The JSON on the heap as the plug-in entries write it.
char* json_text(const nlohmann::json& value) noexcept {
  // Building the text may throw, and nothing may leave a noexcept function called from C, so the
  // fallback is the text of a JSON null.
  try {
    return korvel::engine::heap_text(korvel::engine::plugin_json_text(value));
  } catch (...) {
    return korvel::engine::heap_text("null");
  }
}

}  // namespace

extern "C" {

void korvel_effects_set_folders(const char* builtin_root, const char* user_root) {
  korvel::engine::effects_set_folders(root_of(builtin_root), root_of(user_root));
}

char* korvel_effects_list_json(int32_t reload) { return json_text(korvel::engine::effects_list_json(reload != 0)); }

char* korvel_effects_validate_json(const char* folder) {
  return json_text(korvel::engine::effects_validate_json(std::string(text_arg(folder))));
}

char* korvel_effects_image_stats_json(const char* image_path, int32_t max_edge) {
  return json_text(korvel::engine::effects_image_stats_json(std::string(text_arg(image_path)), max_edge));
}

uint8_t korvel_effects_render_rgba(const char* effect_id, uint32_t width, uint32_t height, uint8_t* rgba,
                                   const char* params_json, char* err, size_t err_len, double time_seconds) {
  // A null pointer becomes an empty span, which the size check in the C++ function then refuses.
  // Otherwise the length comes from the stated size alone, so the caller's buffer must really hold
  // that many bytes.
  const std::span<uint8_t> pixels =
      rgba == nullptr ? std::span<uint8_t>() : std::span<uint8_t>(rgba, std::size_t{width} * height * 4);
  return entry_result(korvel::engine::effects_render_rgba(std::string(text_arg(effect_id)), width, height, pixels,
                                                          text_arg(params_json), time_seconds),
                      err, err_len);
}

uint8_t korvel_effects_render_image(const char* id_or_folder, const char* in_path, const char* out_png_path,
                                    const char* params_json, char* err, size_t err_len, double time_seconds) {
  return entry_result(
      korvel::engine::effects_render_image(std::string(text_arg(id_or_folder)), std::string(text_arg(in_path)),
                                           std::string(text_arg(out_png_path)), text_arg(params_json), time_seconds),
      err, err_len);
}

}  // extern "C"
