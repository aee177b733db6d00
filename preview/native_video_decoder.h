#pragma once

#include <nlohmann/json.hpp>

namespace korvel::preview {

// Stops every frame-decoder session and frees its decoder; a second call finds nothing to stop.
// Called at exit before the render service stops. Main thread.
void shutdown_all();

// Whether the native frame grabber can decode frames on this machine. Any thread.
[[nodiscard]] bool native_video_decoder_is_available();

// What the native frame decoder offers, for the given availability: {available, platform,
// decoder, hardwareDecodePreferred, metalCompatibleOutput, directGpuPresentation, note}.
[[nodiscard]] nlohmann::json native_video_decoder_capabilities(bool available);

// The record for this machine: the answer of `native_video_decoder_capabilities`, and the
// `nativeTransitionDecoder` of the media engine status. Never fails; any thread.
[[nodiscard]] nlohmann::json native_video_decoder_capabilities();

}  // namespace korvel::preview
