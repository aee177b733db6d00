#pragma once

// The one entry of the skin retouch engine: the compositor hands it one picture of a layer that
// carries the skin effect, with the effect's parameters and the layer's frame number, and gets the
// retouched picture back as a new image it owns.

#include "platform/image/image.h"
#include "skin/scratch.h"
#include "skin/skin_settings.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace kvskin {

// Picture sizes the engine takes, both ends allowed, in each direction.
inline constexpr int kSmallestEdge = 16;
inline constexpr int kLargestEdge = 8192;

// Retouches one frame: `in` and `out` are W × H premultiplied RGBA floats (separate buffers or the
// same). The GPU twin runs it when it can (its contexts are made on the first frame that asks);
// otherwise faces are found when face detection is on and the CPU pipeline runs. Answers the
// number of faces used, or what failed. `scratch` must not serve two frames at once.
[[nodiscard]] std::expected<int, std::string> ProcessFrame(const float* in, float* out, int W, int H,
                                                           const Settings& settings, Scratch& scratch);

// The skin log: "Skin.log" in the application's log folder.
[[nodiscard]] std::filesystem::path SkinLogPath();
// Appends "<seconds since the epoch> <tag> <text>" to the skin log (tag "cpu" for the engine's
// own lines, "gpu" for the GPU side's); a log larger than 32,768 bytes starts again. One writer,
// one lock; failures to write are ignored. Any thread.
void SkinLog(std::string_view text, std::string_view tag = "cpu");

}  // namespace kvskin

// Retouches `image` (premultiplied RGBA) with the skin effect's `params` (anything but an object
// reads as an empty object: every setting at its default). `frameIndex` seeds the film grain.
// With `noColorManagement` 0 the picture holds linear working values and is retouched in sRGB
// encoding (converted there and back); otherwise its values are retouched as they are. Answers a
// new picture of the same size that the caller owns, or the reason it could not: a picture outside
// 16..8192 pixels in either direction is refused at once. Calls are serialised; any thread.
[[nodiscard]] std::expected<korvel::platform::Image, std::string> KVSkinApplyImage(const korvel::platform::Image& image,
                                                                                   const nlohmann::json& params,
                                                                                   std::int32_t frameIndex,
                                                                                   std::int32_t noColorManagement);
