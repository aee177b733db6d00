/*
 * Finds or starts the local render service and keeps it running until the editor exits. The start
 * step first probes the port: a listener owned by this user is shared, a listener of anyone else
 * is refused, and with no listener a Node child is spawned. The outcome is stored in a
 * mutex-guarded state, which a watch thread polls so that it can repeat the start step when the
 * service is gone. Stopping sets a flag, joins the watch and only then takes the child out to kill
 * it. Progress and failures go to a bootstrap log, apart from the log that receives the child's
 * own output.
 */
#include "project/render_service.h"

#include "platform/system/paths.h"
#include "project/media_tools.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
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
#ifndef KORVEL_PERSON_MATTE_PATH
#define KORVEL_PERSON_MATTE_PATH ""
#endif

namespace korvel::project {
namespace fs = std::filesystem;
namespace {

constexpr const char* kServerLogName = "korvel-ai-render-server.log";
constexpr const char* kBootstrapLogName = "korvel-ai-render-bootstrap.log";
constexpr const char* kTokenFileName = "service-token";
constexpr std::size_t kMinTokenLength = 32;
constexpr std::size_t kMaxTokenFileBytes = 1024;

// Opens a log for appending without following a link at its name.
int open_log(const fs::path& path) {
  // O_APPEND puts each write at the current end of the file, so several writers do not overwrite
  // one another. The process umask narrows the 0666 when the file is created.
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0666);
}

// A connected TCP socket to host:port, or -1 when none is made within the time-out.
int connect_within(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // Accepts only a dotted IPv4 address. A host name such as "localhost" is not looked up and gives
  // -1.
  if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) return -1;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // The socket is non-blocking, so the connection normally stays in progress and `poll` supplies
  // the time limit. It also stays non-blocking for the caller, who must poll before sending or
  // receiving.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    pollfd waiting{fd, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    // A refused connection makes the socket writable as well, so `poll` alone does not prove
    // success. SO_ERROR tells the two apart.
    if (errno != EINPROGRESS || ::poll(&waiting, 1, static_cast<int>(timeout.count())) != 1 ||
        ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
      ::close(fd);
      return -1;
    }
  }
  return fd;
}

// True when something accepts a TCP connection at host:port within the time-out.
bool service_answers(const std::string& host, std::uint16_t port, std::chrono::milliseconds timeout) {
  const int fd = connect_within(host, port, timeout);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// The local address and owner of each listening socket of one /proc/net table.
struct ListeningSocket {
  std::string address;  // hexadecimal, as the table writes it
  unsigned port = 0;
  unsigned uid = 0;
};

// Reads the table by column, skipping rows that do not have the expected fields. A table that
// cannot be opened gives an empty list, as on a system without IPv6.
std::vector<ListeningSocket> listening_sockets(const char* table) {
  std::vector<ListeningSocket> sockets;
  std::ifstream in(table);
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits;
    unsigned uid = 0;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid)) continue;
    if (state != "0A") continue;  // listening
    const auto colon = local.find(':');
    if (colon == std::string::npos) continue;
    // The port is hexadecimal: "0100007F:1436" yields the address text "0100007F" and port 5174.
    // The address stays text because it is only compared with other texts.
    sockets.push_back(
        {local.substr(0, colon), static_cast<unsigned>(std::stoul(local.substr(colon + 1), nullptr, 16)), uid});
  }
  return sockets;
}

// The permitted characters leave out spaces and line breaks, so a token placed in the
// Authorization header cannot end that line or add another.
bool well_formed_token(std::string_view token) {
  return token.size() >= kMinTokenLength && token.size() <= 512 && std::all_of(token.begin(), token.end(), [](char c) {
           return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
         });
}

}  // namespace

fs::path service_token_path() { return platform::app_runtime_dir() / kTokenFileName; }

std::expected<std::string, std::string> read_service_token(const fs::path& file) {
  // The file is opened first and then examined through its descriptor, so the checks and the read
  // concern the same file even if the name is replaced meanwhile. O_NONBLOCK keeps the open from
  // hanging on a named pipe, which the regular-file check then refuses.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0)
    return std::unexpected(fmt::format("cannot open the service token {}: {}", file.string(), std::strerror(errno)));
  struct stat info {};
  std::string text;
  // Holds the reason instead of returning at once, so that each path below reaches the single
  // `close`. The error text is taken before `close` can change `errno`.
  std::optional<std::string> refusal;
  if (::fstat(fd, &info) != 0) {
    refusal = std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    refusal = "not a regular file";
  } else if (info.st_uid != ::geteuid()) {
    refusal = "owned by another user";
  } else if ((info.st_mode & 0777) != 0600) {
    refusal = fmt::format("mode {:o} instead of 600", info.st_mode & 0777);
  } else if (static_cast<std::size_t>(info.st_size) > kMaxTokenFileBytes) {
    refusal = "too large";
  } else {
    char buffer[kMaxTokenFileBytes + 1];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0)
      refusal = std::strerror(errno);
    else
      text.assign(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (refusal) return std::unexpected(fmt::format("the service token {} is not trusted: {}", file.string(), *refusal));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  if (!well_formed_token(text)) {
    return std::unexpected(fmt::format("the service token {} is not trusted: not a well-formed token", file.string()));
  }
  return text;
}

std::optional<unsigned> listening_socket_owner(std::uint16_t port) {
  // Sockets that take connections to 127.0.0.1: bound to it, to every IPv4 address, to every
  // address of both families, or to its IPv6-mapped form.
  static const std::set<std::string> kReaching = {"0100007F", "00000000", "00000000000000000000000000000000",
                                                  "0000000000000000FFFF00000100007F"};
  // A set, so one user listening on both IPv4 and IPv6 counts once: uids 1000 and 1000 answer
  // 1000, while 1000 and 0 answer none, because it is then unclear who would take the connection.
  std::set<unsigned> owners;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    for (const ListeningSocket& socket : listening_sockets(table)) {
      if (socket.port == port && kReaching.contains(socket.address)) owners.insert(socket.uid);
    }
  }
  if (owners.size() != 1) return std::nullopt;
  return *owners.begin();
}

// Sends one status request by hand and looks for both a 200 status line and the service's name in
// the reply, so another HTTP server that answers 200 does not pass. A failed connection, a
// time-out or a partly sent request gives false. Connecting has its own time limit and the
// exchange another, so with 1000 ms the call can last about two seconds.
bool service_accepts_token(const std::string& host, std::uint16_t port, const std::string& token,
                           std::chrono::milliseconds timeout) {
  const int fd = connect_within(host, port, timeout);
  if (fd < 0) return false;
  const std::string request =
      fmt::format("GET /agent/status HTTP/1.1\r\nHost: {}:{}\r\nAuthorization: Bearer {}\r\nConnection: close\r\n\r\n",
                  host, port, token);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const auto left = [&] {
    // Clamped at zero because a negative time-out would make `poll` wait without limit.
    return static_cast<int>(std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count()));
  };
  std::size_t sent = 0;
  while (sent < request.size()) {
    pollfd waiting{fd, POLLOUT, 0};
    if (::poll(&waiting, 1, left()) != 1) break;
    // MSG_NOSIGNAL turns a connection closed by the other side into an error result; otherwise
    // SIGPIPE could end the editor.
    const ssize_t wrote = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (wrote <= 0) break;
    sent += static_cast<std::size_t>(wrote);
  }
  std::string reply;
  // Skipped unless the whole request went out. The request asks for the connection to be closed,
  // so the end of the reply shows as a `recv` of 0, and the size limit stops a peer that keeps
  // sending.
  while (sent == request.size() && reply.size() < 64 * 1024) {
    pollfd waiting{fd, POLLIN, 0};
    if (::poll(&waiting, 1, left()) != 1) break;
    char buffer[4096];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return reply.starts_with("HTTP/1.1 200 ") && reply.find("\"service\":\"korvel-render-service\"") != std::string::npos;
}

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
  // Without a usable HOME the user's folder stays unset, and the service receives an empty
  // KORVEL_TRANSITIONS_USER.
  if (const char* home = std::getenv("HOME"); home && *home) {
    options.transitions_user = fs::path(home) / "Documents" / "柯維迅裁_轉場外掛";
  }
  options.native_render = KORVEL_NATIVE_RENDER_PATH;
  options.overlayforge = KORVEL_OVERLAYFORGE_PATH;
  options.person_matte = KORVEL_PERSON_MATTE_PATH;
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
    // The line is built whole and passed to one `write`, so that lines from different threads do
    // not mix.
    const std::string line = fmt::format("{} {}\n", seconds, message);
    [[maybe_unused]] const ssize_t written = ::write(fd, line.data(), line.size());
    ::close(fd);
  } catch (...) {
    // The bootstrap log never disturbs its caller.
  }
}

// An empty optional means success without a child: a running service is shared, and nobody here
// may stop it. The folders, the script and the log are checked before the spawn, so a faulty
// set-up gives a precise message and no process.
std::expected<std::optional<platform::ChildProcess>, std::string> ensure_render_service(
    const RenderServiceOptions& options) {
  if (service_answers(options.host, options.port, options.probe_timeout)) {
    // Nothing, not even the secret, goes to a program that is not this user's.
    const std::optional<unsigned> owner = listening_socket_owner(options.port);
    // An unknown owner is an empty optional, which compares unequal to any uid, so it is refused
    // just like another user.
    if (owner != ::getuid()) {
      return std::unexpected(fmt::format(
          "the program listening on {}:{} is not this user's render service ({}); the editor sends it nothing",
          options.host, options.port, owner ? fmt::format("its owner is uid {}", *owner) : "its owner is unknown"));
    }
    // Token problems are only logged. The listener is already known to belong to this user, and it
    // is still shared.
    auto token = read_service_token(service_token_path());
    if (!token) {
      log_render_bootstrap(token.error());
    } else if (!service_accepts_token(options.host, options.port, *token, std::chrono::milliseconds(1000))) {
      log_render_bootstrap(fmt::format("the render service on {}:{} does not accept this editor's token ({})",
                                       options.host, options.port, service_token_path().string()));
    }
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
  // Opened and closed at once to create the log and to report an unusable path here. The child is
  // given the path, not this descriptor.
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
  // Compared with the default of a fresh options object: 5174 passes nothing, while 5180 passes
  // "5180".
  if (options.port != RenderServiceOptions{}.port) spec.env["KORVEL_RENDER_SERVER_PORT"] = std::to_string(options.port);
  if (!options.native_render.empty()) spec.env["KORVEL_NATIVE_RENDER"] = options.native_render.string();
  // The exec plug-in roots of the editor, for the plug-in previews and exports.
  std::string plugin_dirs;
  for (const auto& root : media_tools::exec_plugin_roots()) {
    // The list is joined with colons, so "/a" and "/b" become "/a:/b". A root with a colon in its
    // name would be split into two wrong ones.
    if (root.string().find(':') != std::string::npos) continue;  // a list entry cannot hold one
    plugin_dirs += (plugin_dirs.empty() ? "" : ":") + root.string();
  }
  spec.env["KORVEL_PLUGIN_DIRS"] = plugin_dirs;
  if (!options.overlayforge.empty()) spec.env["KORVEL_OVERLAYFORGE"] = options.overlayforge.string();
  if (!options.person_matte.empty()) spec.env["KORVEL_PERSON_MATTE"] = options.person_matte.string();
  auto child = platform::ChildProcess::spawn(spec, {.stdout_file = log, .stderr_file = log});
  if (!child) return std::unexpected(fmt::format("failed to start render service: {}", child.error()));
  log_render_bootstrap(fmt::format("started render service pid={}", child->pid()));
  return std::optional<platform::ChildProcess>(std::move(*child));
}

std::expected<std::optional<platform::ChildProcess>, std::string> ensure_render_service() {
  return ensure_render_service(default_render_service_options());
}

// A failure clears `trusted` but leaves a stored child in place, and so does a shared service,
// which brings no child of its own.
std::optional<std::string> adopt_render_service(
    RenderServiceState& state, std::expected<std::optional<platform::ChildProcess>, std::string> outcome) {
  std::lock_guard lock(state.mutex);
  state.trusted = outcome.has_value();
  if (!outcome) return outcome.error();
  if (*outcome) state.child = std::move(**outcome);
  return std::nullopt;
}

// The thread keeps a reference to `state`, which must therefore stay at its address. As the last
// member, `watch` is destroyed first, so the thread is joined while the mutex and the child still
// exist. The options are moved into the thread.
void watch_render_service(RenderServiceState& state, RenderServiceOptions options, std::chrono::milliseconds interval) {
  state.watch = std::jthread([&state, options = std::move(options), interval](std::stop_token stop) {
    std::mutex sleep_mutex;
    std::condition_variable_any wake;
    std::string last_failure;
    for (;;) {
      {
        std::unique_lock sleep(sleep_mutex);
        // Nothing notifies this condition and its predicate is constantly false, so the wait lasts
        // the full interval unless a stop request cuts it short.
        if (wake.wait_for(sleep, stop, interval, [] { return false; }) || stop.stop_requested()) return;
      }
      std::unique_lock lock(state.mutex);
      if (state.stopping) return;
      std::optional<int> ended;
      if (state.child) {
        if (state.child->running()) continue;
        ended = state.child->pid();
        // The ended child is reaped and removed before the restart, so no zombie process remains
        // and the state does not hold a dead child.
        state.child->wait();
        state.child.reset();
      } else if (state.trusted && service_answers(options.host, options.port, options.probe_timeout)) {
        continue;  // the shared service still answers
      } else if (!state.trusted && !last_failure.empty() &&
                 service_answers(options.host, options.port, options.probe_timeout)) {
        continue;  // still held by a program the editor does not trust: said once already
      }
      if (ended) log_render_bootstrap(fmt::format("render service pid={} ended; starting it again", *ended));
      // Probing and spawning can take time, so the lock is released for them; otherwise an exit or
      // a reader of the state would have to wait.
      lock.unlock();
      auto outcome = ensure_render_service(options);
      lock.lock();
      // An exit may have begun while the lock was free. The new child is not in the state yet, so
      // it has to be killed here.
      if (state.stopping) {
        if (outcome && *outcome) (*outcome)->kill();
        return;
      }
      lock.unlock();
      // `adopt_render_service` takes the mutex itself, hence the unlock before it. A stop that
      // begins in this gap still finds the child, because it joins this thread before it looks.
      const std::optional<std::string> failure = adopt_render_service(state, std::move(outcome));
      // The same message is logged once, not every interval. A success empties `last_failure`, so
      // a later return of the same failure is logged again.
      if (failure && *failure != last_failure) log_render_bootstrap(*failure);
      last_failure = failure.value_or("");
    }
  });
}

// The flag comes first, so that a watch in the middle of a restart sees it. The join is done
// without the lock, because the watch needs the mutex to finish and would deadlock otherwise.
void stop_render_service(RenderServiceState& state) {
  {
    std::lock_guard lock(state.mutex);
    state.stopping = true;
  }
  // A thread cannot join itself, so a call from the watch thread skips this.
  if (state.watch.joinable() && state.watch.get_id() != std::this_thread::get_id()) {
    state.watch.request_stop();
    state.watch.join();
  }
  std::lock_guard lock(state.mutex);
  if (!state.child) return;
  // Taken out of the state before the kill, so a second call finds no child and returns early.
  platform::ChildProcess child = std::move(*state.child);
  state.child.reset();
  const int pid = child.pid();
  child.kill();  // a child that already ended is left alone
  // Reaps the process, which would otherwise remain as a zombie until the editor ends.
  child.wait();
  log_render_bootstrap(fmt::format("stopped render service pid={}", pid));
}

// Everything but the decoder record is fixed text; the record is inserted as given. The JSON
// object sorts its keys, so their order here does not affect the output.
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
