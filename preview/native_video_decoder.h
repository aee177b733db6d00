#pragma once

#include "platform/system/siphash.h"
#include "preview/frame_grabber.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvel::platform {
class CallHandlerTable;
}

// Single frames of a video as cached JPEG pictures for the pages (`prepare_native_video_frame`):
// decoded on long-lived per-source session threads (at most four), each owning one frame grabber,
// and kept in a frame cache under the project (or the user's cache folder).
namespace korvel::preview {

// The decoder named in results and in the capability record.
inline constexpr const char* kNativeDecoderName = "FFmpeg";

// Stops every frame-decoder session and frees its decoder; a second call finds nothing to stop.
// Called at exit before the render service stops. Any thread.
void shutdown_all();

// Whether the native frame grabber can decode frames on this machine. Any thread.
[[nodiscard]] bool native_video_decoder_is_available();

// What the native frame decoder offers, for the given availability: {available, platform,
// decoder, hardwareDecodePreferred, metalCompatibleOutput, directGpuPresentation, note}.
[[nodiscard]] nlohmann::json native_video_decoder_capabilities(bool available);

// The record for this machine: the answer of `native_video_decoder_capabilities`, and the
// `nativeTransitionDecoder` of the media engine status. Never fails; any thread.
[[nodiscard]] nlohmann::json native_video_decoder_capabilities();

// One prepared frame: the command's answer and the content of the frame's sidecar file.
struct NativeVideoFrameResult {
  std::string outputPath;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  double ptsSeconds = 0;
  std::int32_t rotationDegrees = 0;
  std::string decoder;
  std::uint64_t decodeMs = 0;
  bool reused = false;

  friend bool operator==(const NativeVideoFrameResult&, const NativeVideoFrameResult&) = default;
};

[[nodiscard]] nlohmann::json to_json(const NativeVideoFrameResult& result);
// The record of a sidecar text; nullopt when it does not parse or lacks one of the eight keys.
[[nodiscard]] std::optional<NativeVideoFrameResult> parse_frame_sidecar(std::string_view text);

// The arguments of `prepare_native_video_frame`.
struct NativeVideoFrameRequest {
  std::string sourcePath;
  std::optional<std::string> projectRootPath;
  std::string assetId;
  double sourceSeconds = 0;
  std::optional<std::uint32_t> maxEdge;
};

// The largest edge the command asks the grabber for, and the edge when the page names none.
inline constexpr std::uint32_t kFrameCommandMaxEdge = 1920;
inline constexpr std::uint32_t kFrameCommandDefaultEdge = 1280;
[[nodiscard]] std::uint32_t effective_max_edge(std::optional<std::uint32_t> max_edge) noexcept;

// The frame cache's file stem of one request: a 64-bit SipHash-1-3 (both keys zero) of the
// canonical source path, the asset id, the seconds' bit pattern and the effective edge, as 16
// lowercase hexadecimal digits.
[[nodiscard]] std::string frame_cache_name(const std::filesystem::path& canonical_source, std::string_view asset_id,
                                           double seconds, std::uint32_t max_edge);
using platform::siphash13;

// The cache root when the page names no project: "korvel-ai-editor-preview" in the user's cache
// folder, private to the user.
[[nodiscard]] std::filesystem::path shared_frame_cache_root();

// The whole request on the calling (worker) thread: checks, cache lookup, decode on the source's
// session, sidecar. Fails with one message for the page.
[[nodiscard]] std::expected<NativeVideoFrameResult, std::string> prepare_native_video_frame_blocking(
    const NativeVideoFrameRequest& request);

// The text of a native error buffer: the bytes up to the first NUL, as UTF-8 with invalid
// sequences replaced, without surrounding white space.
[[nodiscard]] std::string native_error(std::span<const char> buffer);

// How the sessions reach a frame grabber: the native entries by default. Tests and benchmarks may
// put in their own, and shorten how long a request waits for its session.
struct DecoderBackend {
  std::function<bool()> is_available;
  std::function<KorvelNativeVideoDecoder*(const char*, std::uint32_t, char*, std::size_t)> create;
  std::function<bool(KorvelNativeVideoDecoder*, const char*, NativeDecodedFrameInfo*, char*, std::size_t, double)>
      decode_jpeg;
  std::function<void(KorvelNativeVideoDecoder*)> destroy;
};
[[nodiscard]] DecoderBackend native_decoder_backend();
// How long a request waits for a new session to be ready, and for its frame.
inline constexpr std::chrono::milliseconds kDecodeWaitLimit{30'000};
// Replaces the backend and the wait limit for sessions started from now on; stops every session.
void set_decoder_backend(DecoderBackend backend, std::chrono::milliseconds wait_limit = kDecodeWaitLimit);
// How many sessions the registry holds.
[[nodiscard]] std::size_t decoder_session_count();

// Sets the handler of `prepare_native_video_frame` (run on the blocking pool).
[[nodiscard]] std::expected<void, std::string> register_native_video_decoder_commands(
    platform::CallHandlerTable& table);

}  // namespace korvel::preview
