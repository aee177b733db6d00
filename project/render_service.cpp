#include "project/render_service.h"

#include "platform/system/paths.h"
#include "project/media_tools.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>

// The resource folder of this build: a developer build runs from its build tree and takes the
// runtime stand-ins from the source tree's "runtime" folder.
#ifndef KORVEL_RESOURCE_DIR
#error "KORVEL_RESOURCE_DIR must name the program's resource folder"
#endif
// The render programs of this build, which the service's exports run.
#ifndef KORVEL_NATIVE_RENDER_PATH
#define KORVEL_NATIVE_RENDER_PATH ""
#endif
#ifndef KORVEL_OVERLAYFORGE_PATH
#define KORVEL_OVERLAYFORGE_PATH ""
#endif

namespace korvel::project {
namespace fs = std::filesystem;
namespace {

constexpr const char* kServerLogName = "korvel-ai-render-server.log";
constexpr const char* kBootstrapLogName = "korvel-ai-render-bootstrap.log";

// Opens a log for appending without following a link at its name.
int open_log(const fs::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0666);
}

// True when something accepts a TCP connection at host:port within the time-out.
bool service_answers(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return false;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool connected = false;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    connected = true;
  } else if (errno == EINPROGRESS) {
    pollfd waiting{fd, POLLOUT, 0};
    if (::poll(&waiting, 1, static_cast<int>(timeout.count())) == 1) {
      int error = 0;
      socklen_t length = sizeof error;
      connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
    }
  }
  ::close(fd);
  return connected;
}

}  // namespace

fs::path render_server_log_path() { return platform::app_runtime_dir() / kServerLogName; }
fs::path render_bootstrap_log_path() { return platform::app_runtime_dir() / kBootstrapLogName; }

fs::path node_executable() { return media_tools::node_executable(); }

fs::path bundled_resource_dir() { return KORVEL_RESOURCE_DIR; }

RenderServiceOptions default_render_service_options() {
  RenderServiceOptions options;
  options.resource_dir = bundled_resource_dir();
  options.data_dir = platform::app_data_dir() / "render-service";
  options.log_dir = platform::app_runtime_dir();
  // Plug-in folders: the resource folder's "transitions" and "effects", and the user's own
  // transition folder. (The plug-in module supplies these once it exists.)
  options.transitions_builtin = options.resource_dir / "engine" / "plugins" / "transitions";
  options.effects_builtin = options.resource_dir / "engine" / "plugins" / "effects";
  if (const char* home = std::getenv("HOME"); home && *home) {
    options.transitions_user = fs::path(home) / "Documents" / "柯維迅裁_轉場外掛";
  }
  options.native_render = KORVEL_NATIVE_RENDER_PATH;
  options.overlayforge = KORVEL_OVERLAYFORGE_PATH;
  return options;
}

void log_render_bootstrap(std::string_view message) {
  try {
    const fs::path path = render_bootstrap_log_path();
    if (!platform::ensure_dir(path.parent_path())) return;
    const int fd = open_log(path);
    if (fd < 0) return;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const long long seconds = std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(now).count());
    const std::string line = fmt::format("{} {}\n", seconds, message);
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
  } catch (...) {
    // The bootstrap log never disturbs its caller.
  }
}

std::expected<std::optional<platform::ChildProcess>, std::string> ensure_render_service(
    const RenderServiceOptions& options) {
  if (service_answers(options.host, options.port, options.probe_timeout)) {
    log_render_bootstrap(fmt::format("render service already available on {}:{}", options.host, options.port));
    return std::optional<platform::ChildProcess>();
  }
  if (options.resource_dir.empty()) {
    return std::unexpected("failed to resolve bundled resource folder: no resource folder");
  }
  const fs::path runtime_root = options.resource_dir / "runtime";
  if (options.data_dir.empty()) {
    return std::unexpected("failed to resolve render service data folder: no data folder");
  }
  std::error_code ec;
  fs::create_directories(options.data_dir, ec);
  if (ec) return std::unexpected(fmt::format("failed to create render service data folder: {}", ec.message()));

  const fs::path script = runtime_root / "scripts" / "render-server.mjs";
  if (!fs::is_regular_file(script, ec)) {
    return std::unexpected(fmt::format("render service script does not exist: {}", script.string()));
  }

  const fs::path log = options.log_dir / kServerLogName;
  if (auto dir = platform::ensure_dir(options.log_dir); !dir) {
    return std::unexpected(fmt::format("failed to open render service log: {}", dir.error()));
  }
  const int log_fd = open_log(log);
  if (log_fd < 0) return std::unexpected(fmt::format("failed to open render service log: {}", std::strerror(errno)));
  ::close(log_fd);

  const fs::path node = node_executable();
  log_render_bootstrap(fmt::format("starting {} {}", node.string(), script.string()));

  platform::ProcessSpec spec;
  spec.program = node;
  spec.args = {script.string()};
  spec.working_dir = fs::temp_directory_path(ec);
  if (ec) spec.working_dir = "/tmp";
  spec.env = {
      {"PATH", media_tools::augmented_path()},
      {"KORVEL_RUNTIME_ROOT", runtime_root.string()},
      {"KORVEL_PROJECT_ROOT", options.data_dir.string()},
      {"KORVEL_PARENT_PID", std::to_string(::getpid())},
      {"KORVEL_TRANSITIONS_BUILTIN", options.transitions_builtin.string()},
      {"KORVEL_EFFECTS_BUILTIN", options.effects_builtin.string()},
      {"KORVEL_TRANSITIONS_USER", options.transitions_user ? options.transitions_user->string() : std::string()},
  };
  if (options.port != RenderServiceOptions{}.port) spec.env["KORVEL_RENDER_SERVER_PORT"] = std::to_string(options.port);
  if (!options.native_render.empty()) spec.env["KORVEL_NATIVE_RENDER"] = options.native_render.string();
  if (!options.overlayforge.empty()) spec.env["KORVEL_OVERLAYFORGE"] = options.overlayforge.string();
  auto child = platform::ChildProcess::spawn(spec, {.stdout_file = log, .stderr_file = log});
  if (!child) return std::unexpected(fmt::format("failed to start render service: {}", child.error()));
  log_render_bootstrap(fmt::format("started render service pid={}", child->pid()));
  return std::optional<platform::ChildProcess>(std::move(*child));
}

std::expected<std::optional<platform::ChildProcess>, std::string> ensure_render_service() {
  return ensure_render_service(default_render_service_options());
}

void stop_render_service(RenderServiceState& state) {
  std::lock_guard lock(state.mutex);
  if (!state.child) return;
  platform::ChildProcess child = std::move(*state.child);
  state.child.reset();
  const int pid = child.pid();
  child.kill();  // a child that already ended is left alone
  child.wait();
  log_render_bootstrap(fmt::format("stopped render service pid={}", pid));
}

nlohmann::json media_engine_status(const nlohmann::json& native_transition_decoder) {
  return {
      {"previewDecode",
       {
           {"preferred", "webcodecs_worker"},
           {"fallback", "native_media_element"},
           {"nativeTransitionDecoder", native_transition_decoder},
           {"note",
            "WebCodecs/HTML video stays available. On supported Linux systems, the optional native transition "
            "decoder pre-decodes exact cut frames through FFmpeg."},
       }},
      {"renderBackend",
       {
           {"current", "ffmpeg_render_service"},
           {"target", "native_command_layer"},
           {"note",
            "4K export, multitrack compositing and heavy effects belong behind native commands or a native "
            "plug-in, not on the interface thread."},
       }},
  };
}

}  // namespace korvel::project
