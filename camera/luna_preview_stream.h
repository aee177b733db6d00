#pragma once

#include "camera/luna_camera.h"
#include "camera/luna_states.h"
#include "platform/system/process.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>

// Preview streams: the bridge script serving one medium over HTTP on 127.0.0.1 at a fresh token,
// as a long-lived child. At most one is held for the page (`LunaPreviewStreamState`); a new one
// replaces it. Blocking functions run on the worker pool.
namespace korvel::camera {

struct LunaPreviewStreamResult {
  std::string stream_id;
  std::string url;
};
[[nodiscard]] nlohmann::json to_json(const LunaPreviewStreamResult& result);

// What one preview child serves: a camera medium (checked address and URL) or a local file.
struct CameraSource {
  std::string host;
  std::string source_url;
};
struct LocalFileSource {
  std::filesystem::path path;
};
using PreviewSource = std::variant<CameraSource, LocalFileSource>;

// A camera source as the page sent it, checked: an IP address and an http(s) URL.
[[nodiscard]] std::expected<CameraSource, std::string> camera_source(const std::string& host,
                                                                     const std::string& source_url);

// How a child ended: "exit status: N" or "signal: N (SIGNAME)".
[[nodiscard]] std::string exit_status_text(const platform::ProcessResult& result);

// One running preview child. Dropping it kills and reaps the child (through `ChildProcess`).
struct LunaPreviewProcess {
  std::string stream_id;
  platform::ChildProcess child;
};

struct SpawnedPreview {
  LunaPreviewProcess process;
  LunaPreviewStreamResult result;
};

// How long a child may take to serve before it is killed.
inline constexpr std::chrono::seconds kPreviewStartLimit{15};

// Starts a child for the source and waits until it answers a request for its own token.
[[nodiscard]] std::expected<SpawnedPreview, std::string> spawn_preview_process(
    const BridgeLocation& location, const PreviewSource& source,
    std::chrono::milliseconds start_limit = kPreviewStartLimit);

// The resolved path of a local file that may be previewed (mp4, mov, lrv, jpg, jpeg, png, webp).
[[nodiscard]] std::expected<std::filesystem::path, std::string> usb_preview_path(const std::string& text);

// The message a failed start reports: the log's last non-blank line, else the fallback. The log
// is deleted.
[[nodiscard]] std::string preview_error(const std::filesystem::path& log, const std::string& fallback);

// Stops the held child when no id is given or the id matches; a mismatching id keeps it.
void stop_current_preview(LunaPreviewStreamState& state, const std::optional<std::string>& stream_id);
// Holds a new child, stopping one held in the meantime.
void hold_preview(LunaPreviewStreamState& state, LunaPreviewProcess process);

// The two start commands' work: stop what is held, start, hold.
[[nodiscard]] std::expected<LunaPreviewStreamResult, std::string> start_camera_preview(LunaPreviewStreamState& state,
                                                                                       const BridgeLocation& location,
                                                                                       const std::string& host,
                                                                                       const std::string& source_url);
[[nodiscard]] std::expected<LunaPreviewStreamResult, std::string> start_usb_preview(LunaPreviewStreamState& state,
                                                                                    const BridgeLocation& location,
                                                                                    const std::string& source_path);

}  // namespace korvel::camera
