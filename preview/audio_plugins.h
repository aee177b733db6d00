#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <string>

namespace korvel::platform {
class CallHandlerTable;
}

// Loudness analysis of one stretch of a local media file, behind `analyze_audio_plugin`: the first
// audio stream is decoded by FFmpeg to interleaved stereo float samples at 48 kHz and cut into
// tenth-of-a-second windows. The sound tools of the audio studio and the silence finder build on
// the windows.
namespace korvel::preview {

// The analysis of `duration_seconds` from `start_seconds` of the file at `path` (absolute, an
// existing regular file; at most two hours): {windows: [{start, end, rmsDb}], peakDb, activeRmsDb,
// duration}, or the message of what failed. Blocking; any thread (each call has its own FFmpeg
// child, reaped before it returns).
[[nodiscard]] std::expected<nlohmann::json, std::string> analyze(const std::string& path, double start_seconds,
                                                                 double duration_seconds);

// A number as the shortest plain decimal that reads back to the same value, never with an exponent
// (2 → "2", 0.1 → "0.1").
[[nodiscard]] std::string plain_decimal(double value);

// Sets the `analyze_audio_plugin` handler on the bridge.
[[nodiscard]] std::expected<void, std::string> register_audio_plugin_commands(platform::CallHandlerTable& table);

}  // namespace korvel::preview
