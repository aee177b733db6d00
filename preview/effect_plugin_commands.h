#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace korvel::platform {
class CallHandlerTable;
}

// The effect plug-in commands of the pages: `list_native_effect_plugins`,
// `validate_native_effect_plugin` and `native_image_color_stats`, each passing the engine's JSON
// through, and the frame work of `run_native_effect_frame`.
namespace korvel::preview {

// Sets the three JSON handlers on the bridge.
[[nodiscard]] std::expected<void, std::string> register_effect_plugin_commands(platform::CallHandlerTable& table);

// One frame of straight 8-bit RGBA (width × height × 4 bytes, already checked by the bridge) through
// the native effect `effect_id` with the parameter text at `time` seconds: the processed frame, or
// the engine's message ("畫面效果外掛算不出來" when it gives none). Any thread.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> render_native_effect_frame(
    const std::string& effect_id, std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels,
    const std::string& params, double time);

}  // namespace korvel::preview
