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
// through, `list_effect_plugins` (the exec plug-in scan), and the frame work of
// `run_native_effect_frame` and `run_effect_plugin_frame`.
namespace korvel::preview {

// Sets the four JSON handlers on the bridge.
[[nodiscard]] std::expected<void, std::string> register_effect_plugin_commands(platform::CallHandlerTable& table);

// One frame of straight 8-bit RGBA (width × height × 4 bytes, already checked by the bridge) through
// the native effect `effect_id` with the parameter text at `time` seconds: the processed frame, or
// the engine's message ("畫面效果外掛算不出來" when it gives none). Any thread.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> render_native_effect_frame(
    const std::string& effect_id, std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels,
    const std::string& params, double time);

// One exec plug-in frame request as the bridge checked it: `frames` frames of width × height × 4
// bytes one after another.
struct ExecFrameRequest {
  std::string plugin_id;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t frames = 1;
  std::uint32_t frame_index = 0;
  std::string params;
  std::span<const std::uint8_t> pixels;
};

// Resolves the plug-in's executable (rescanning when needed) and runs the request on its process:
// the whole reply (info length, info, one frame) or one message. Blocking; runs on a worker.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> render_exec_plugin_frame(
    const ExecFrameRequest& request);

}  // namespace korvel::preview
