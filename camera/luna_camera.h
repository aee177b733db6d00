#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The camera over its Wi-Fi: finding and running the camera bridge script, the connection check,
// the media list and the download. Blocking functions run on the worker pool; nothing is shared.
namespace korvel::camera {

inline constexpr const char* kLunaDefaultHost = "192.168.42.1";
inline constexpr std::uint16_t kLunaMediaPort = 80;
inline constexpr std::uint16_t kLunaControlPort = 6666;

// Where the bridge script is looked for: the resource folder's runtime copy, then (in a developer
// build) the source tree's. The first existing regular file wins.
struct BridgeLocation {
  std::filesystem::path resource_dir;
  std::optional<std::filesystem::path> development_script;
};
[[nodiscard]] BridgeLocation default_bridge_location();
[[nodiscard]] std::expected<std::filesystem::path, std::string> luna_bridge_path(const BridgeLocation& location);

// How long one bridge run may take before the child is killed and the caller told so.
inline constexpr std::chrono::seconds kListTimeout{90};
inline constexpr std::chrono::hours kDownloadTimeout{2};

// Runs `node <script> <args…>` in the script's folder and reads the JSON value on the last
// non-blank line of its standard output; a failed run answers its trimmed standard error.
[[nodiscard]] std::expected<nlohmann::json, std::string> run_bridge(const BridgeLocation& location,
                                                                    const std::vector<std::string>& args,
                                                                    std::chrono::milliseconds timeout);
// The outcome of a finished run as `run_bridge` reads it (exposed for tests).
[[nodiscard]] std::expected<nlohmann::json, std::string> read_bridge_reply(bool succeeded, std::string_view out,
                                                                           std::string_view err);

// The camera address: trimmed; blank means the default; an IPv4 or IPv6 address in its canonical
// text, never a host name. "Luna 相機位址格式不正確：<text>" otherwise.
[[nodiscard]] std::expected<std::string, std::string> camera_host(const std::optional<std::string>& host);

// The answer of the connection check, keys in order.
struct LunaCameraStatus {
  std::string host;
  bool http_available = false;
  bool control_available = false;
  bool connected = false;
  std::string message;
};
[[nodiscard]] LunaCameraStatus status_from_probes(std::string host, bool http, bool control);
[[nodiscard]] nlohmann::json to_json(const LunaCameraStatus& status);

// Probes the media and control ports, one after the other, each within 1.2 s.
struct CameraPorts {
  std::uint16_t media = kLunaMediaPort;
  std::uint16_t control = kLunaControlPort;
};
[[nodiscard]] std::expected<LunaCameraStatus, std::string> check_camera_connection(
    const std::optional<std::string>& host, CameraPorts ports = {});

// "storage_internal" when absent; "sdcard" or "storage_internal" exactly after trimming.
[[nodiscard]] std::expected<std::string, std::string> normalize_storage_id(const std::optional<std::string>& storage);
// The last path component of a download's name, with an accepted media extension.
[[nodiscard]] std::expected<std::string, std::string> safe_download_name(std::string_view file_name);
// The 24 accepted media extensions (lower case, no dot), and a case-insensitive test.
[[nodiscard]] const std::vector<std::string>& luna_media_extensions();
[[nodiscard]] bool is_luna_media_extension(std::string_view extension);

// A camera medium's URL as the bridge accepts it: an http(s) URL (never an option-like text).
[[nodiscard]] std::expected<std::string, std::string> camera_source_url(std::string_view url);

// The media list (an array of media records, all nine keys written) and one download.
[[nodiscard]] std::expected<nlohmann::json, std::string> list_camera_media(const BridgeLocation& location,
                                                                           const std::optional<std::string>& host,
                                                                           const std::optional<std::string>& storage);
struct DownloadRequest {
  std::optional<std::string> host;
  std::string source_url;
  std::string file_name;
  std::optional<std::string> project_root;
  std::optional<std::string> destination;
};
[[nodiscard]] std::expected<nlohmann::json, std::string> download_camera_media(const BridgeLocation& location,
                                                                               const DownloadRequest& request);

// Reads one media record (all nine keys back, optional ones as null) or the reader's message.
[[nodiscard]] std::expected<nlohmann::json, std::string> read_camera_media(const nlohmann::json& value);

}  // namespace korvel::camera
