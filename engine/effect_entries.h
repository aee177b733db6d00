#pragma once

// The entries of the effect plug-ins for the editor and the render tool, in two forms: C++
// functions for callers in this process, and flat C entries that wrap them (same conventions as
// engine/korvel_native.h: NUL-terminated UTF-8 in, false plus a message in the caller's buffer on
// failure, JSON results released with korvel_free_cstring). Neither throws. They run on the calling
// thread.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvel::engine {

// Stores both roots (either may be absent: no such root); the registry scans them when next asked.
void effects_set_folders(std::optional<std::string> builtin_root, std::optional<std::string> user_root) noexcept;
// The registered plug-ins; `reload` rescans the roots first. Null on failure.
[[nodiscard]] nlohmann::json effects_list_json(bool reload) noexcept;
// The validation report of a folder loaded as a user plug-in, never registered. Null on failure.
[[nodiscard]] nlohmann::json effects_validate_json(const std::string& folder) noexcept;
// Colour statistics of an image file, or {ok: false, error}. Null on failure.
[[nodiscard]] nlohmann::json effects_image_stats_json(const std::string& image_path, int32_t max_edge) noexcept;
// Runs a registered plug-in over straight 8-bit RGBA pixels (width × height × 4 bytes) in place.
// `params_json` is a JSON object (anything else reads as no parameters).
[[nodiscard]] std::expected<void, std::string> effects_render_rgba(const std::string& effect_id, uint32_t width,
                                                                   uint32_t height, std::span<uint8_t> rgba,
                                                                   std::string_view params_json,
                                                                   double time_seconds) noexcept;
// Runs a plug-in, by id or folder, over a picture file and writes the result as PNG. `params_json`
// is empty or a JSON object.
[[nodiscard]] std::expected<void, std::string> effects_render_image(const std::string& id_or_folder,
                                                                    const std::string& in_path,
                                                                    const std::string& out_png_path,
                                                                    std::string_view params_json,
                                                                    double time_seconds) noexcept;

}  // namespace korvel::engine

extern "C" {
#endif

void korvel_effects_set_folders(const char* builtin_root, const char* user_root);
char* korvel_effects_list_json(int32_t reload);
char* korvel_effects_validate_json(const char* folder);
char* korvel_effects_image_stats_json(const char* image_path, int32_t max_edge);
uint8_t korvel_effects_render_rgba(const char* effect_id, uint32_t width, uint32_t height, uint8_t* rgba,
                                   const char* params_json, char* err, size_t err_len, double time_seconds);
uint8_t korvel_effects_render_image(const char* id_or_folder, const char* in_path, const char* out_png_path,
                                    const char* params_json, char* err, size_t err_len, double time_seconds);

#ifdef __cplusplus
}
#endif
