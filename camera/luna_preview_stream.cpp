/*
 * Starts the bridge script as a child that serves one medium on a loopback port, and waits until
 * it really answers. A start picks a free port and a token, creates a log for the child's error
 * output, spawns the child and then probes it until it serves, exits or runs out of time. The
 * start commands check their input, stop the held child, spawn without holding the state's mutex,
 * and then hand the new child to the shared state. The token is at once stream id, URL path and
 * log name.
 */
#include "camera/luna_preview_stream.h"

#include "platform/system/paths.h"
#include "platform/system/text.h"
#include "project/media_tools.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

namespace korvel::camera {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// The first two limits bound the connect and the reply of a single probe; the third is the rest
// between probes.
constexpr std::chrono::milliseconds kConnectTimeout{100};
constexpr std::chrono::milliseconds kReadyReplyTimeout{3000};
constexpr std::chrono::milliseconds kPause{100};

std::string hex(std::uint64_t value) {
  std::ostringstream out;
  out << std::hex << value;
  return out.str();
}

// Process id and current time in hexadecimal: process 4096 gives a token that starts with
// "luna_1000_". A clock set before 1970 counts as zero.
std::string make_token() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto nanos = since.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  return "luna_" + hex(static_cast<std::uint64_t>(::getpid())) + "_" + hex(static_cast<std::uint64_t>(nanos));
}

// Binding with port 0 lets the kernel choose a free port, and getsockname reads the choice back.
// The socket is closed again so that the child can bind the port itself; in between another
// program may take it, which is why readiness is judged by the token.
std::expected<std::uint16_t, std::string> free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected("無法準備 Luna 預覽連接埠：" + std::string(std::strerror(errno)));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0) {
    // The message is built before close, which may overwrite errno.
    std::string message = "無法準備 Luna 預覽連接埠：" + std::string(std::strerror(errno));
    ::close(fd);
    return std::unexpected(std::move(message));
  }
  socklen_t length = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::string message = "無法取得 Luna 預覽連接埠：" + std::string(std::strerror(errno));
    ::close(fd);
    return std::unexpected(std::move(message));
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

// Whether the child serving at the port answers a request for its own token with a success
// status: a port that merely accepts (another program that took it) is not the child.
bool serves_token(std::uint16_t port, const std::string& token) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Non-blocking, so that the connect below can be bounded by poll instead of the system's own
  // timeout.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool open = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (!open && errno == EINPROGRESS) {
    pollfd waiting{fd, POLLOUT, 0};
    int error = 0;
    socklen_t size = sizeof error;
    // A socket also becomes writable when its connect failed, so SO_ERROR has to tell the two
    // cases apart.
    open = ::poll(&waiting, 1, static_cast<int>(kConnectTimeout.count())) == 1 &&
           ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
  }
  if (!open) {
    ::close(fd);
    return false;
  }
  // HEAD asks for the status without the medium itself.
  const std::string request =
      "HEAD /" + token + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\nConnection: close\r\n\r\n";
  // MSG_NOSIGNAL turns a connection closed by the peer into an error return; otherwise SIGPIPE
  // could end this program. A short send counts as not ready, and the caller probes again.
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
    ::close(fd);
    return false;
  }
  std::string reply;
  const auto deadline = Clock::now() + kReadyReplyTimeout;
  // The status line may arrive in pieces, so reading goes on until its line end. The deadline
  // covers the whole reply, not each read.
  while (reply.find("\r\n") == std::string::npos && Clock::now() < deadline) {
    pollfd waiting{fd, POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // The deadline can pass after the loop's test. A negative timeout would make poll wait
    // forever, so at least one millisecond is passed.
    if (::poll(&waiting, 1, static_cast<int>(std::max<long>(left.count(), 1))) != 1) break;
    char buffer[256];
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return reply.starts_with("HTTP/1.1 200") || reply.starts_with("HTTP/1.0 200") || reply.starts_with("HTTP/1.1 206") ||
         reply.starts_with("HTTP/1.0 206");
}

// A fresh log file, readable by this user only, in the private runtime folder.
std::expected<fs::path, std::string> create_log(const std::string& token) {
  auto folder = platform::ensure_dir(platform::app_runtime_dir());
  if (!folder) return std::unexpected("無法建立 Luna 預覽紀錄：" + folder.error());
  fs::path log = *folder / (token + ".log");
  // O_EXCL makes an existing name an error instead of reusing that file. The descriptor is closed
  // at once because the spawn is given the path.
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected("無法建立 Luna 預覽紀錄：" + std::string(std::strerror(errno)));
  ::close(fd);
  return log;
}

void remove_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

}  // namespace

// Exit code 1 gives "exit status: 1" and signal 9 gives "signal: 9 (SIGKILL)". The system's
// abbreviation comes without "SIG" and is null for an unknown signal, in which case the number
// stands alone.
std::string exit_status_text(const platform::ProcessResult& result) {
  if (result.exited) return "exit status: " + std::to_string(result.exit_code);
  const char* name = ::sigabbrev_np(result.term_signal);
  return "signal: " + std::to_string(result.term_signal) + (name ? std::string(" (SIG") + name + ")" : "");
}

Json to_json(const LunaPreviewStreamResult& result) {
  Json out = Json::object();
  out["streamId"] = result.stream_id;
  out["url"] = result.url;
  return out;
}

// The host is checked first, so its error is the one reported when both are bad.
std::expected<CameraSource, std::string> camera_source(const std::string& host, const std::string& source_url) {
  auto address = camera_host(host);
  if (!address) return std::unexpected(address.error());
  auto url = camera_source_url(source_url);
  if (!url) return std::unexpected(url.error());
  return CameraSource{*address, *url};
}

// Call it once the child has ended, so that the log is complete, and only once per log: the file
// is gone afterwards and a second call gives the fallback. A missing log, or one that is not
// entirely UTF-8, gives the fallback as well.
std::string preview_error(const fs::path& log, const std::string& fallback) {
  std::string message;
  std::ifstream in(log, std::ios::binary);
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    if (platform::is_valid_utf8(all)) {
      std::istringstream lines(all);
      std::string line;
      while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Each non-blank line replaces the one before, which leaves the last.
        if (!platform::trim(line).empty()) message = std::string(platform::trim(line));
      }
    }
  }
  remove_quietly(log);
  return message.empty() ? fallback : message;
}

std::expected<SpawnedPreview, std::string> spawn_preview_process(const BridgeLocation& location,
                                                                 const PreviewSource& source,
                                                                 std::chrono::milliseconds start_limit) {
  auto port = free_port();
  if (!port) return std::unexpected(port.error());
  const std::string token = make_token();
  auto script = luna_bridge_path(location);
  if (!script) return std::unexpected(script.error());
  if (!script->has_parent_path()) return std::unexpected(std::string("Luna 預覽模組沒有父資料夾。"));
  // Created after the other steps that can fail, so that their early returns leave no log behind.
  auto log = create_log(token);
  if (!log) return std::unexpected(log.error());

  platform::ProcessSpec spec;
  spec.program = project::media_tools::node_executable();
  spec.args = {script->string()};
  if (const auto* camera = std::get_if<CameraSource>(&source)) {
    spec.args.insert(spec.args.end(), {"serve-preview", "--host", camera->host, "--url", camera->source_url});
  } else {
    const auto& file = std::get<LocalFileSource>(source);
    spec.args.insert(spec.args.end(), {"serve-local-preview", "--file", platform::utf8_lossy(file.path.native())});
  }
  spec.args.insert(spec.args.end(), {"--port", std::to_string(*port), "--token", token});
  spec.working_dir = script->parent_path();
  platform::ChildProcess::Output output;
  // The pipe must stay open for as long as the stream is wanted.
  output.pipe_stdin = true;  // the child ends when this end closes, also when this program ends
  output.stderr_file = *log;
  auto child = platform::ChildProcess::spawn(spec, output);
  if (!child) {
    remove_quietly(*log);
    return std::unexpected("無法啟動 Luna 串流預覽：" + child.error());
  }

  const auto start = Clock::now();
  // Each round probes first, then looks whether the child is alive, then checks the time. The
  // limit is tested only between probes, and one probe can take about 3.1 seconds, so a start may
  // run past it by that much.
  for (;;) {
    if (serves_token(*port, token)) {
      // The child's error output stays open after the name is removed, so deleting the log doesn't
      // disturb it.
      remove_quietly(*log);
      const std::string url = "http://127.0.0.1:" + std::to_string(*port) + "/" + token;
      return SpawnedPreview{LunaPreviewProcess{token, std::move(*child)}, LunaPreviewStreamResult{token, url}};
    }
    if (!child->running()) {
      const platform::ProcessResult ended = child->wait();
      return std::unexpected(preview_error(*log, "Luna 串流預覽無法啟動（" + exit_status_text(ended) + "）。"));
    }
    if (Clock::now() - start > start_limit) {
      // The child is killed and reaped before the log is read, so nothing more is being written to
      // it.
      child->kill();
      (void)child->wait();
      return std::unexpected(preview_error(*log, "Luna 串流預覽啟動逾時。"));
    }
    std::this_thread::sleep_for(kPause);
  }
}

std::expected<fs::path, std::string> usb_preview_path(const std::string& text) {
  const fs::path given(std::string(platform::trim(text)));
  // A relative path would depend on this program's working directory.
  if (!given.is_absolute()) return std::unexpected(std::string("USB 預覽來源必須是完整路徑。"));
  std::error_code error;
  // Links are resolved before the type and extension checks, so "a.jpg" linking to "b.txt" is
  // judged as "txt".
  const fs::path resolved = fs::canonical(given, error);
  if (error) return std::unexpected("找不到 USB 預覽素材：" + error.message());
  if (!fs::is_regular_file(resolved, error)) return std::unexpected(std::string("USB 預覽來源不是檔案。"));
  std::string extension = resolved.extension().native();
  if (!extension.empty()) extension.erase(0, 1);
  // The extension goes into the error message below, which must stay valid text.
  if (!platform::is_valid_utf8(extension)) extension.clear();
  extension = platform::ascii_lower(extension);
  // "lrv" is accepted because the scan of a mounted disk names such files as previews.
  for (const char* accepted : {"mp4", "mov", "lrv", "jpg", "jpeg", "png", "webp"}) {
    if (extension == accepted) return resolved;
  }
  return std::unexpected("不支援的 USB 預覽格式：" + extension);
}

void stop_current_preview(LunaPreviewStreamState& state, const std::optional<std::string>& stream_id) {
  std::lock_guard lock(state.mutex);
  if (!state.child) return;
  // A late stop for an earlier stream must not end the one that replaced it.
  if (stream_id && *stream_id != state.stream_id) return;
  // The mutex is held until the child is reaped, so other threads find either a running child or
  // none.
  state.child->kill();
  (void)state.child->wait();
  state.child.reset();
  state.stream_id.clear();
}

void hold_preview(LunaPreviewStreamState& state, LunaPreviewProcess process) {
  std::lock_guard lock(state.mutex);
  // Spawning happens without the mutex, so another start may have stored its child since the last
  // stop. The later caller wins.
  if (state.child) {
    state.child->kill();
    (void)state.child->wait();
  }
  state.child = std::move(process.child);
  state.stream_id = std::move(process.stream_id);
}

std::expected<LunaPreviewStreamResult, std::string> start_camera_preview(LunaPreviewStreamState& state,
                                                                         const BridgeLocation& location,
                                                                         const std::string& host,
                                                                         const std::string& source_url) {
  auto source = camera_source(host, source_url);
  if (!source) return std::unexpected(source.error());
  // Comes after the input check, so a bad request leaves the current preview running. If the spawn
  // then fails, no preview is held.
  stop_current_preview(state, std::nullopt);
  auto spawned = spawn_preview_process(location, *source);
  if (!spawned) return std::unexpected(spawned.error());
  hold_preview(state, std::move(spawned->process));
  // Only the process part was moved out; the result is a separate member and still intact.
  return spawned->result;
}

std::expected<LunaPreviewStreamResult, std::string> start_usb_preview(LunaPreviewStreamState& state,
                                                                      const BridgeLocation& location,
                                                                      const std::string& source_path) {
  auto path = usb_preview_path(source_path);
  if (!path) return std::unexpected(path.error());
  // Same order as for a camera: a path that is refused doesn't interrupt the running preview.
  stop_current_preview(state, std::nullopt);
  auto spawned = spawn_preview_process(location, LocalFileSource{*path});
  if (!spawned) return std::unexpected(spawned.error());
  hold_preview(state, std::move(spawned->process));
  return spawned->result;
}

}  // namespace korvel::camera
