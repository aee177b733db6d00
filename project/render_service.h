#pragma once

#include "platform/system/process.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace korvel::project {

// The local render service this process started, if any. The mutex guards `child`, `trusted` and
// `stopping`; the set-up step and the watch store the child, the exit steps take it out. Any thread
// may lock it. `watch` (see `watch_render_service`) ends when the state is destroyed.
struct RenderServiceState {
  std::mutex mutex;
  std::optional<platform::ChildProcess> child;
  // Whether what listens on the service address is this user's service, so that the pages may send
  // it the service's secret (`local_service_token` answers only then).
  bool trusted = false;
  bool stopping = false;  // set at exit: nothing is started any more
  std::jthread watch;
};

// Where and how the service is started. `default_render_service_options()` gives the program's
// values; tests point them elsewhere.
struct RenderServiceOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 5174;  // another port is passed on as KORVEL_RENDER_SERVER_PORT
  std::chrono::milliseconds probe_timeout{150};
  std::filesystem::path resource_dir;                     // the runtime root is its "runtime" folder
  std::filesystem::path data_dir;                         // KORVEL_PROJECT_ROOT, created when missing
  std::filesystem::path log_dir;                          // holds the server log
  std::filesystem::path transitions_builtin;              // KORVEL_TRANSITIONS_BUILTIN
  std::filesystem::path effects_builtin;                  // KORVEL_EFFECTS_BUILTIN
  std::optional<std::filesystem::path> transitions_user;  // KORVEL_TRANSITIONS_USER ("" when none)
  std::filesystem::path native_render;                    // KORVEL_NATIVE_RENDER, passed when set
  std::filesystem::path overlayforge;                     // KORVEL_OVERLAYFORGE, passed when set
  std::filesystem::path person_matte;                     // KORVEL_PERSON_MATTE, passed when set
};

// The program's resource folder: the folder holding "runtime" (the service stand-ins) and the
// built-in plug-in folders. The set-up step passes the same folder to the plug-in registration.
[[nodiscard]] std::filesystem::path bundled_resource_dir();

// The program's own options: the resource folder above, the data folder
// "<app data>/render-service", logs in the private runtime folder, and the render programs built
// beside this one (`korvel-native-render`, `overlayforge`), which the service runs for exports.
[[nodiscard]] RenderServiceOptions default_render_service_options();

// The server log and bootstrap log of the service, in the private runtime folder.
[[nodiscard]] std::filesystem::path render_server_log_path();
[[nodiscard]] std::filesystem::path render_bootstrap_log_path();

// The service's per-launch secret: "service-token" in the private runtime folder, which the service
// writes (mode 0600) and this process only reads.
[[nodiscard]] std::filesystem::path service_token_path();

// The secret in `file`, read without following a link, when the file is a regular file owned by this
// user with mode 0600 holding at least 32 characters of [A-Za-z0-9_-]; otherwise a message.
[[nodiscard]] std::expected<std::string, std::string> read_service_token(const std::filesystem::path& file);

// The owner of the listening TCP socket that takes connections to 127.0.0.1:`port` (from
// /proc/net/tcp and tcp6), or none when no such socket is found or two owners share the port.
[[nodiscard]] std::optional<unsigned> listening_socket_owner(std::uint16_t port);

// Whether the service at host:port answers an authenticated status request with the secret.
[[nodiscard]] bool service_accepts_token(const std::string& host, std::uint16_t port, const std::string& token,
                                         std::chrono::milliseconds timeout);

// Makes sure something answers on the service address: when a connection test succeeds within the
// probe time-out, checks that the listening socket belongs to this user (a program of anyone else
// is sent nothing: a message names it) and answers nothing (that service is used and never
// stopped); otherwise starts `node <runtime root>/scripts/render-server.mjs` and answers the
// child. Fails with a message. Blocking (at most the probe time-out plus the start); any thread.
[[nodiscard]] std::expected<std::optional<platform::ChildProcess>, std::string> ensure_render_service(
    const RenderServiceOptions& options);
[[nodiscard]] std::expected<std::optional<platform::ChildProcess>, std::string> ensure_render_service();

// Stores the outcome of `ensure_render_service` in `state`: the child (if any) and whether the
// service may be trusted with the secret. Answers the failure message, if any.
std::optional<std::string> adopt_render_service(
    RenderServiceState& state, std::expected<std::optional<platform::ChildProcess>, std::string> outcome);

// Watches the service every `interval` on a thread kept in `state.watch`: when the child ended (for
// example killed) or the shared service stopped answering, the service is ensured again, so the
// pages reach a service again within seconds. Stops at `stop_render_service`.
void watch_render_service(RenderServiceState& state, RenderServiceOptions options,
                          std::chrono::milliseconds interval = std::chrono::milliseconds(1000));

// Stops the watch, kills and reaps the child held in `state`, if any, and logs it; a second call
// does nothing.
void stop_render_service(RenderServiceState& state);

// Appends "<epoch seconds> <message>\n" to the bootstrap log. Never fails.
void log_render_bootstrap(std::string_view message);

// The answer of the command `media_engine_status` (keys in alphabetical order), around the native
// frame decoder's capability record, which the frame decoder supplies. Never fails.
[[nodiscard]] nlohmann::json media_engine_status(const nlohmann::json& native_transition_decoder);

// The `node` program children are started with: the first "node" on PATH, else "node".
// (The full media-tool locator replaces this.)
[[nodiscard]] std::filesystem::path node_executable();

}  // namespace korvel::project
