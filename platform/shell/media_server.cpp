/*
 * Serves local files to the program's pages over HTTP on the loopback address and accepts commands
 * by POST under /ipc/. start() binds the socket and launches an acceptor thread, and accept_loop
 * gives a connection its own thread, where serve_connection reads request heads and answers them
 * one after another. After the Host check a request goes to serve_command or through the media
 * checks: secret, path, allowed folders, then the opened file. Threads share the connection list
 * under connections_mutex_, and stopping_ tells the loops to end. The destructor joins the
 * threads, so none outlives the server.
 */
#include "platform/shell/media_server.h"

#include "platform/system/json_text.h"
#include "platform/system/text.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/random.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <future>
#include <map>
#include <system_error>

namespace korvel::platform {
namespace fs = std::filesystem;

// One parsed request head.
struct HttpRequest {
  std::string method;
  std::string target;
  std::string version;
  std::map<std::string, std::string> headers;  // lower-case names

  // `name` must be given in lower case. A missing header and an empty one both come back as an
  // empty string.
  [[nodiscard]] std::string header(const std::string& name) const {
    auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
  }
};

namespace {

// Tested before each read, so the buffer can pass the limit by one chunk: 16384 + 8192 = 24576
// bytes at most.
constexpr std::size_t kMaxHeaderBytes = 16 * 1024;
// The longest a single receive waits, which also limits how long a kept-alive connection may sit
// without a new request.
constexpr int kIdleSeconds = 30;

// Accepts only text that is digits from start to end: "12x", "+5", "-1" and numbers beyond 64 bits
// give nothing.
std::optional<std::uint64_t> parse_u64(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// 24 random bytes written as 48 hex digits, which can stand in a URL without escaping. Throws when
// the system gives no random bytes; start() turns that into an error text.
std::string random_secret() {
  std::array<unsigned char, 24> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // The call may deliver fewer bytes than asked or be interrupted by a signal, so it repeats
    // until the array is full.
    ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    filled += static_cast<std::size_t>(got);
  }
  std::string text;
  for (unsigned char b : bytes) text += fmt::format("{:02x}", b);
  return text;
}

// Compares without stopping at the first difference, so the time taken tells nothing.
bool same_secret(std::string_view given, std::string_view secret) {
  if (given.size() != secret.size()) return false;
  unsigned char diff = 0;
  // XOR is zero only for equal bytes, and OR keeps any difference found along the way.
  for (std::size_t i = 0; i < given.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ secret[i]);
  return diff == 0;
}

// False means that the connection can no longer be used. Callers then close it, since part of an
// answer may already be out.
bool send_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // May take only part of the data. MSG_NOSIGNAL turns a peer that has gone away into an error
    // return instead of a SIGPIPE that would end the process.
    ssize_t sent = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

bool send_file_range(int socket_fd, int file_fd, std::uint64_t offset, std::uint64_t length) {
  off_t position = static_cast<off_t>(offset);
  while (length > 0) {
    std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(length, 1 << 20));
    // sendfile advances `position` itself and leaves the file's own offset alone, so the next
    // round continues where this one stopped, at most 1 MiB at a time.
    ssize_t sent = ::sendfile(socket_fd, file_fd, &position, chunk);
    if (sent < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    // The Content-Length is already sent and can no longer be met; false makes the caller drop the
    // connection.
    if (sent == 0) return false;  // the file shrank under us
    length -= static_cast<std::uint64_t>(sent);
  }
  return true;
}

// Takes the head without its closing blank line. "GET /a HTTP/1.1" splits at the first two spaces
// into method, target and version; a missing part, or a header line without a colon, rejects the
// whole request.
std::optional<HttpRequest> parse_request_head(std::string_view head) {
  HttpRequest request;
  auto line_end = head.find("\r\n");
  std::string_view line = head.substr(0, line_end);
  auto first_space = line.find(' ');
  auto second_space = line.find(' ', first_space == std::string_view::npos ? 0 : first_space + 1);
  if (first_space == std::string_view::npos || second_space == std::string_view::npos) return std::nullopt;
  request.method = line.substr(0, first_space);
  request.target = line.substr(first_space + 1, second_space - first_space - 1);
  request.version = line.substr(second_space + 1);
  if (!request.version.starts_with("HTTP/1.")) return std::nullopt;
  std::string_view rest = line_end == std::string_view::npos ? std::string_view() : head.substr(line_end + 2);
  while (!rest.empty()) {
    auto end = rest.find("\r\n");
    std::string_view header_line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
    if (header_line.empty()) continue;
    auto colon = header_line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    // A header that occurs twice keeps its last value, because the assignment overwrites the
    // earlier one.
    request.headers[ascii_lower(trim_ascii(header_line.substr(0, colon)))] =
        std::string(trim_ascii(header_line.substr(colon + 1)));
  }
  return request;
}

// The value of one query parameter, still percent-encoded.
std::optional<std::string_view> query_parameter(std::string_view query, std::string_view name) {
  // The first match wins: "a=1&path=%2Ftmp" gives "%2Ftmp" for `path`. A bare "path" without "="
  // counts as present but empty, unlike a name that does not occur.
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    auto equals = pair.find('=');
    if (pair.substr(0, equals) == name) {
      return equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
    }
  }
  return std::nullopt;
}

}  // namespace

std::string percent_encode_path(std::string_view path) {
  std::string out;
  // Works on bytes, so a UTF-8 character becomes several escapes: "é" turns into %C3%A9. Taking
  // them as unsigned keeps values above 127 at two digits.
  for (unsigned char c : path) {
    // Slashes stay readable, while "&", "#" and "+" are escaped, so a path cannot be cut short or
    // altered within a query string.
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                      c == '_' || c == '.' || c == '~' || c == '/';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("%{:02X}", c);
    }
  }
  return out;
}

// Expects a canonical path, since nothing is resolved here. An empty list of roots admits nothing.
bool is_inside_roots(const fs::path& path, const std::vector<fs::path>& canonical_roots) {
  for (const auto& root : canonical_roots) {
    // Compares whole path components, not characters: /media/a contains /media/a/b.mp4 but not
    // /media/ab. A path equal to a root counts as inside.
    auto [root_end, path_it] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    if (root_end == root.end()) return true;
  }
  return false;
}

// Goes from checks on the text to checks on the disk, and returns the canonical path so that later
// steps open the file that was judged here.
std::expected<fs::path, MediaRefusal> resolve_media_path(std::string_view requested,
                                                         const std::vector<fs::path>& canonical_roots) {
  if (requested.empty() || requested.front() != '/') return std::unexpected(MediaRefusal{400, "path is not absolute"});
  // The system calls stop at a NUL, so they would see a shorter path than the one examined here.
  if (requested.find('\0') != std::string_view::npos) return std::unexpected(MediaRefusal{400, "path holds a NUL"});
  std::string_view rest = requested;
  while (!rest.empty()) {
    auto slash = rest.find('/');
    std::string_view segment = rest.substr(0, slash);
    if (segment == ".." || segment == ".") return std::unexpected(MediaRefusal{400, "path has a relative segment"});
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  }
  std::error_code error;
  // Resolves symbolic links before the root check, so a link within an allowed folder is judged by
  // where it leads.
  fs::path canonical = fs::canonical(fs::path(requested), error);
  if (error) return std::unexpected(MediaRefusal{404, "no such file"});
  if (!is_inside_roots(canonical, canonical_roots)) {
    return std::unexpected(MediaRefusal{403, "path is outside the allowed folders"});
  }
  // Folders, pipes and devices are turned away too; only a regular file has a size and ranges to
  // serve.
  if (!fs::is_regular_file(canonical, error)) return std::unexpected(MediaRefusal{404, "not a regular file"});
  return canonical;
}

// A header that is missing or cannot be understood leads to the whole file, as HTTP lets a server
// ignore Range. Unsatisfiable is kept for well-formed ranges that hold no byte of the file.
RangeRequest parse_range_header(std::string_view header, std::uint64_t size) {
  header = trim_ascii(header);
  constexpr std::string_view kUnit = "bytes=";
  if (header.size() < kUnit.size() || ascii_lower(header.substr(0, kUnit.size())) != kUnit) return WholeFile{};
  std::string_view spec = trim_ascii(header.substr(kUnit.size()));
  // A list of ranges would need a multipart answer; the whole file is sent instead.
  if (spec.find(',') != std::string_view::npos) return WholeFile{};
  auto dash = spec.find('-');
  if (dash == std::string_view::npos) return WholeFile{};
  std::string_view first_text = trim_ascii(spec.substr(0, dash));
  std::string_view last_text = trim_ascii(spec.substr(dash + 1));
  // No first number means the last bytes of the file. With size 1000, "bytes=-200" gives 800-999
  // and "bytes=-5000" is cut to 0-999.
  if (first_text.empty()) {
    auto suffix = parse_u64(last_text);
    if (!suffix) return WholeFile{};
    if (*suffix == 0 || size == 0) return Unsatisfiable{};
    std::uint64_t length = std::min(*suffix, size);
    return ByteRange{size - length, size - 1};
  }
  auto first = parse_u64(first_text);
  if (!first) return WholeFile{};
  std::optional<std::uint64_t> last;
  if (!last_text.empty()) {
    last = parse_u64(last_text);
    if (!last || *last < *first) return WholeFile{};
  }
  // Also catches an empty file, so `size - 1` below cannot wrap around.
  if (*first >= size) return Unsatisfiable{};
  // Both ends are inclusive. With size 1000, "bytes=500-" gives 500-999 and "bytes=900-2000" gives
  // 900-999.
  return ByteRange{*first, std::min(last.value_or(size - 1), size - 1)};
}

// Decides by the extension alone, in any letter case, without looking into the file. The table is
// built once and only read afterwards, so connection threads can share it.
std::string media_content_type(const fs::path& path) {
  static const std::map<std::string, std::string> kTypes = {{".mp4", "video/mp4"},
                                                            {".m4v", "video/mp4"},
                                                            {".mov", "video/quicktime"},
                                                            {".webm", "video/webm"},
                                                            {".mkv", "video/x-matroska"},
                                                            {".mp3", "audio/mpeg"},
                                                            {".m4a", "audio/mp4"},
                                                            {".aac", "audio/aac"},
                                                            {".wav", "audio/wav"},
                                                            {".ogg", "audio/ogg"},
                                                            {".oga", "audio/ogg"},
                                                            {".flac", "audio/flac"},
                                                            {".png", "image/png"},
                                                            {".jpg", "image/jpeg"},
                                                            {".jpeg", "image/jpeg"},
                                                            {".gif", "image/gif"},
                                                            {".webp", "image/webp"},
                                                            {".bmp", "image/bmp"},
                                                            {".json", "application/json"},
                                                            {".srt", "text/plain; charset=utf-8"},
                                                            {".txt", "text/plain; charset=utf-8"}};
  auto found = kTypes.find(ascii_lower(path.extension().string()));
  return found == kTypes.end() ? "application/octet-stream" : found->second;
}

// Reports failure as text and hands out a server only once it is listening. On an early return the
// half-built server's destructor runs, which is why that tests the socket and the thread before
// using them.
std::expected<std::unique_ptr<MediaServer>, std::string> MediaServer::start(MediaServerConfig config) {
  std::unique_ptr<MediaServer> server(new MediaServer());
  for (const auto& root : config.allowed_roots) {
    std::error_code error;
    fs::path canonical = fs::canonical(root, error);
    // A root that cannot be resolved now is left out, and a folder created there later is not
    // served. The rest are stored canonical because they are compared with canonical paths.
    if (!error) server->roots_.push_back(canonical);
  }
  server->config_ = std::move(config);
  try {
    server->secret_ = random_secret();
  } catch (const std::exception& error) {
    return std::unexpected(fmt::format("failed to make the media secret: {}", error.what()));
  }

  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(fmt::format("failed to open the media socket: {}", std::strerror(errno)));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one; getsockname below reads back which.
  address.sin_port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
    // The text is made before the socket is closed, because close may change errno.
    std::string message = fmt::format("failed to listen on 127.0.0.1: {}", std::strerror(errno));
    ::close(fd);
    return std::unexpected(message);
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  server->listen_fd_ = fd;
  server->port_ = ntohs(address.sin_port);
  // Started last, since the new thread reads the socket at once. The raw pointer stays valid when
  // the unique_ptr is moved, as the server itself does not move.
  server->acceptor_ = std::thread([raw = server.get()] { raw->accept_loop(); });
  return server;
}

MediaServer::~MediaServer() {
  // Set before the shutdown, so that when accept fails the acceptor sees a stop and leaves.
  stopping_ = true;
  if (listen_fd_ >= 0) ::shutdown(listen_fd_, SHUT_RDWR);
  // Joined before the socket is closed, so its number cannot be reused while accept may still use
  // it. After this no connection can be added, and the list taken below is complete.
  if (acceptor_.joinable()) acceptor_.join();
  if (listen_fd_ >= 0) ::close(listen_fd_);
  std::vector<Connection> connections;
  {
    std::lock_guard lock(connections_mutex_);
    connections.swap(connections_);
  }
  // Shuts down all connections before joining the first, so threads blocked on their sockets wake
  // together instead of one after another.
  for (auto& connection : connections) ::shutdown(connection.fd, SHUT_RDWR);
  for (auto& connection : connections) {
    connection.thread.join();
    ::close(connection.fd);
  }
}

// Ends in a slash because the command name is appended directly: serve_command splits the rest of
// the route into secret, slash and name.
std::string MediaServer::command_base_url() const { return fmt::format("http://127.0.0.1:{}/ipc/{}/", port_, secret_); }

// Assigns without a lock while connection threads read the same members, so it belongs before the
// first command request.
void MediaServer::set_command_hooks(
    std::function<void(CommandRequest, CommandReply)> dispatch,
    std::function<std::optional<std::string>(const CommandRequest&)> check_before_body) {
  config_.dispatch = std::move(dispatch);
  config_.check_before_body = std::move(check_before_body);
}

// Returns whether the connection may take another request. `buffer` holds what was received beyond
// the head: the start of this body, and perhaps of the next request, which has to stay in it.
bool MediaServer::serve_command(int fd, const HttpRequest& request, std::string_view rest, std::string& buffer,
                                bool keep_alive, const std::string& cors) {
  // A refusal before the body is read ends the connection: the unread body would otherwise be
  // taken for the next request.
  auto answer = [&](int status, std::string_view reason, std::string_view type, std::string_view body, bool keep) {
    std::string head = fmt::format(
        "HTTP/1.1 {} {}\r\n{}Content-Type: {}\r\nContent-Length: {}\r\nCache-Control: no-store\r\n"
        "Connection: {}\r\n\r\n",
        status, reason, cors, type, body.size(), keep ? "keep-alive" : "close");
    // False on a failed send as well as on an intended close, so the caller needs only this one
    // result.
    return send_all(fd, head) && send_all(fd, body) && keep;
  };
  auto refuse = [&](int status, std::string_view reason, std::string_view text, bool body_read) {
    return answer(status, reason, "text/plain; charset=utf-8", text, body_read && keep_alive);
  };

  // Only the program's own pages call: their origin, and the secret in the path.
  if (config_.allowed_origin.empty() || request.header("origin") != config_.allowed_origin)
    return refuse(403, "Forbidden", "calls come from the program's own pages only", false);
  if (request.method == "OPTIONS") {
    // Preflight: POST with a content type and x- headers.
    std::string asked = ascii_lower(request.header("access-control-request-headers"));
    // Repeats the header names the browser asked about, so a new x- header needs no change here.
    // The browser may reuse the answer for 600 seconds.
    std::string head = fmt::format(
        "HTTP/1.1 204 No Content\r\n{}Access-Control-Allow-Methods: POST, OPTIONS\r\n"
        "Access-Control-Allow-Headers: {}\r\nAccess-Control-Max-Age: 600\r\nContent-Length: 0\r\n"
        "Connection: {}\r\n\r\n",
        cors, asked.empty() ? "content-type" : asked, keep_alive ? "keep-alive" : "close");
    return send_all(fd, head) && keep_alive;
  }
  if (request.method != "POST") return refuse(405, "Method Not Allowed", "calls need POST", false);
  auto slash = rest.find('/');
  if (slash == std::string_view::npos || !same_secret(rest.substr(0, slash), secret_))
    return refuse(403, "Forbidden", "Forbidden", false);
  auto name = percent_decode(rest.substr(slash + 1));
  if (!name || name->empty()) return refuse(404, "Not Found", "unknown command", false);
  if (!config_.dispatch) return refuse(404, "Not Found", fmt::format("command {} not found", *name), false);

  std::string length_text = request.header("content-length");
  auto length = parse_u64(length_text);
  // The body is read by count, so a request without a usable length, such as a chunked one, cannot
  // be taken.
  if (!length) return refuse(411, "Length Required", fmt::format("command {}: the body needs a length", *name), false);
  // Comes before the reserve below, so the announced length cannot claim more memory than the
  // limit.
  if (*length > config_.max_command_body)
    return refuse(413, "Content Too Large", fmt::format("command {}: the request body is too large", *name), false);

  CommandRequest call;
  call.name = *name;
  for (const auto& [header, value] : request.headers) call.headers[header] = value;
  call.window_label = request.header("x-korvel-window");
  if (call.window_label.empty()) call.window_label = "main";
  // The check before the body sees name, headers and window with a null payload, so it can turn a
  // call down before the body is received.
  call.payload = nlohmann::json(nullptr);
  if (config_.check_before_body) {
    if (auto refused = config_.check_before_body(call)) return refuse(400, "Bad Request", *refused, false);
  }

  Bytes body;
  body.reserve(static_cast<std::size_t>(*length));
  // With a length of 1000 and 300 bytes buffered, 300 are taken here and 700 come from the socket.
  // With 1200 buffered, 1000 are taken and 200 remain for the next request.
  const std::size_t buffered = std::min<std::size_t>(buffer.size(), static_cast<std::size_t>(*length));
  body.insert(body.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(buffered));
  buffer.erase(0, buffered);
  while (body.size() < *length) {
    const std::size_t want = std::min<std::size_t>(static_cast<std::size_t>(*length) - body.size(), 1 << 20);
    const std::size_t at = body.size();
    // Makes room for up to 1 MiB, then cuts back to what really arrived.
    body.resize(at + want);
    ssize_t got = ::recv(fd, body.data() + at, want, 0);
    if (got < 0 && errno == EINTR) {
      // Without undoing the growth, the unfilled bytes would count as part of the body.
      body.resize(at);
      continue;
    }
    // The peer closed, failed or stayed silent past the timeout; the body is incomplete, so the
    // connection ends without an answer.
    if (got <= 0) return false;
    body.resize(at + static_cast<std::size_t>(got));
  }
  // Tests the beginning only, so "application/json; charset=utf-8" matches too. Other content
  // types pass through as raw bytes.
  if (ascii_lower(request.header("content-type")).starts_with("application/json")) {
    if (body.empty()) {
      // An empty JSON body means a call without arguments and becomes {} instead of a parse error.
      call.payload = nlohmann::json::object();
    } else {
      auto parsed = parse_json_body(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()),
                                    "the arguments are");
      if (!parsed) return refuse(400, "Bad Request", fmt::format("command {}: {}", call.name, parsed.error()), true);
      call.payload = std::move(*parsed);
    }
  } else {
    call.payload = std::move(body);
  }

  // The command runs where the registry puts it; this connection waits for its one answer, and
  // gives up when the endpoint stops (the program is ending).
  auto promise = std::make_shared<std::promise<CommandAnswer>>();
  auto future = promise->get_future();
  // The reply owns a share of the promise because it may come after this function has given up and
  // returned. It must be called once only: a second set_value throws.
  config_.dispatch(std::move(call), [promise](CommandAnswer given) { promise->set_value(std::move(given)); });
  // Waits in steps of 100 ms, so a stop is noticed soon even if the command never answers.
  while (future.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
    if (stopping_) return false;
  }
  CommandAnswer result = future.get();
  if (auto* value = std::get_if<nlohmann::json>(&result)) {
    // Writes compact JSON and replaces invalid UTF-8 in strings, where the default would throw.
    std::string text = value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return answer(200, "OK", "application/json", text, keep_alive);
  }
  if (auto* bytes = std::get_if<Bytes>(&result)) {
    return answer(200, "OK", "application/octet-stream",
                  std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), keep_alive);
  }
  // The body has been read in full, so a failed command does not cost the connection.
  return refuse(400, "Bad Request", std::get<CommandFailure>(result).message, true);
}

std::string MediaServer::base_url() const { return fmt::format("http://127.0.0.1:{}/media/{}", port_, secret_); }

std::string MediaServer::url_for_path(const fs::path& path) const {
  // "/v/a b.mp4" ends up as ?path=/v/a%20b.mp4, which serve_connection decodes again.
  return base_url() + "?path=" + percent_encode_path(path.string());
}

// Runs on the acceptor thread before a new connection is added, so finished threads and their
// sockets do not pile up.
void MediaServer::reap_finished() {
  std::lock_guard lock(connections_mutex_);
  auto finished =
      std::partition(connections_.begin(), connections_.end(), [](const Connection& c) { return !c.done->load(); });
  for (auto it = finished; it != connections_.end(); ++it) {
    // Waits hardly at all, since `done` is the last thing a connection thread sets. The socket is
    // closed only after the join, so its number is not reused while the thread might touch it.
    it->thread.join();
    ::close(it->fd);
  }
  connections_.erase(finished, connections_.end());
}

void MediaServer::accept_loop() {
  while (!stopping_) {
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      // The destructor's shutdown of the listening socket makes accept fail, and this is where the
      // thread leaves.
      if (stopping_) return;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        continue;
      }
      if (errno == ECONNABORTED) continue;
      return;
    }
    timeval idle{kIdleSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof idle);
    // Head and body go out in separate sends; without this option the second could be held back
    // until the first is acknowledged.
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    reap_finished();
    // Shared by the thread and its list entry, so it stays in place while entries are moved within
    // the vector.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::lock_guard lock(connections_mutex_);
    // Asked again because a stop may have come since accept returned; the new socket is then
    // closed before it gets a thread.
    if (stopping_) {
      ::close(fd);
      return;
    }
    connections_.push_back(Connection{fd, std::thread([this, fd, done] {
                                        serve_connection(fd);
                                        // The peer sees the end now; the number is freed when reaped.
                                        ::shutdown(fd, SHUT_RDWR);
                                        done->store(true);
                                      }),
                                      done});
  }
}

// Answers requests on one connection until the peer leaves, a send fails, the server stops or the
// connection is not to be kept. The socket is left open for the code that started the thread.
void MediaServer::serve_connection(int fd) {
  // Lives across requests: bytes of a following request received early stay here for the next
  // round.
  std::string buffer;
  std::array<char, 8192> chunk{};
  while (!stopping_) {
    std::size_t head_end;
    // Searches before it receives, because a complete head may already be buffered from the last
    // read.
    while ((head_end = buffer.find("\r\n\r\n")) == std::string::npos) {
      if (buffer.size() > kMaxHeaderBytes) {
        send_all(fd, "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
      }
      ssize_t got = ::recv(fd, chunk.data(), chunk.size(), 0);
      if (got < 0 && errno == EINTR) continue;
      // Zero is a closed peer; a negative result includes the idle timeout. Neither gets an
      // answer.
      if (got <= 0) return;
      buffer.append(chunk.data(), static_cast<std::size_t>(got));
    }
    auto parsed = parse_request_head(std::string_view(buffer).substr(0, head_end));
    // The four extra bytes are the blank line. The parsed request holds its own copies of the
    // text, so erasing does not disturb it.
    buffer.erase(0, head_end + 4);
    if (!parsed) {
      send_all(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      return;
    }
    const HttpRequest& request = *parsed;
    constexpr std::string_view kCommandPrefix = "/ipc/";
    const bool command_route = std::string_view(request.target).starts_with(kCommandPrefix);
    // Media requests carry no body; a request that announces one is not ours.
    if (!command_route && !request.header("content-length").empty() && request.header("content-length") != "0") {
      send_all(fd, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      return;
    }
    // HTTP/1.0 connections are closed after one answer, whatever they ask for.
    bool keep_alive = request.version == "HTTP/1.1" && ascii_lower(request.header("connection")) != "close";

    std::string cors;
    if (!config_.allowed_origin.empty() && request.header("origin") == config_.allowed_origin) {
      // Vary keeps a cache from handing this answer to a page of another origin.
      cors = fmt::format("Access-Control-Allow-Origin: {}\r\nVary: Origin\r\n", config_.allowed_origin);
    }
    // Sends a short text answer and returns whether that worked; closing is left to the caller.
    // HEAD gets the same Content-Length but no body.
    auto answer_status = [&](int status, std::string_view text) {
      std::string body = std::string(text) + "\n";
      std::string head = fmt::format(
          "HTTP/1.1 {} {}\r\n{}Content-Type: text/plain; charset=utf-8\r\nContent-Length: {}\r\n"
          "Cache-Control: no-store\r\nConnection: {}\r\n\r\n",
          status, text, cors, body.size(), keep_alive ? "keep-alive" : "close");
      return send_all(fd, head) && (request.method == "HEAD" || send_all(fd, body));
    };

    // Only our own loopback names: a page on another site cannot reach us through DNS tricks.
    std::string host = request.header("host");
    bool host_ok = host == fmt::format("127.0.0.1:{}", port_) || host == fmt::format("localhost:{}", port_);
    std::string_view target = request.target;
    auto question = target.find('?');
    std::string_view route = target.substr(0, question);
    std::string_view query = question == std::string_view::npos ? std::string_view() : target.substr(question + 1);
    constexpr std::string_view kPrefix = "/media/";

    if (!host_ok) {
      answer_status(421, "Misdirected Request");
      return;
    }
    if (command_route) {
      // False covers both a failed send and a refusal that leaves an unread body behind.
      if (!serve_command(fd, request, route.substr(kCommandPrefix.size()), buffer, keep_alive, cors)) return;
      continue;
    }
    // Answered before the secret is looked at, and limited to what the media route offers:
    // reading, and the Range header.
    if (request.method == "OPTIONS") {
      std::string head = fmt::format(
          "HTTP/1.1 204 No Content\r\n{}Access-Control-Allow-Methods: GET, HEAD, OPTIONS\r\n"
          "Access-Control-Allow-Headers: Range\r\nAccess-Control-Max-Age: 600\r\nContent-Length: 0\r\n"
          "Connection: {}\r\n\r\n",
          cors, keep_alive ? "keep-alive" : "close");
      if (!send_all(fd, head) || !keep_alive) return;
      continue;
    }
    if (request.method != "GET" && request.method != "HEAD") {
      answer_status(405, "Method Not Allowed");
      return;
    }
    // The rest of the route must be the secret and nothing more; the file is named only in the
    // query.
    if (!route.starts_with(kPrefix) || !same_secret(route.substr(kPrefix.size()), secret_)) {
      if (!answer_status(403, "Forbidden") || !keep_alive) return;
      continue;
    }
    auto encoded_path = query_parameter(query, "path");
    // A missing `path` and one that cannot be decoded both end as 400.
    std::optional<std::string> decoded = encoded_path ? percent_decode(*encoded_path) : std::nullopt;
    if (!decoded) {
      if (!answer_status(400, "Bad Request") || !keep_alive) return;
      continue;
    }
    auto resolved = resolve_media_path(*decoded, roots_);
    if (!resolved) {
      std::string_view text = resolved.error().status == 403   ? "Forbidden"
                              : resolved.error().status == 404 ? "Not Found"
                                                               : "Bad Request";
      if (!answer_status(resolved.error().status, text) || !keep_alive) return;
      continue;
    }

    // Non-blocking, so that a file swapped for a named pipe meanwhile cannot hold the connection
    // in open(); the check below refuses it. Reading a regular file ignores the flag.
    int file = ::open(resolved->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat info {};
    // Check what was opened, not what was named: a folder swapped for a link meanwhile fails here.
    bool opened_ok = file >= 0 && ::fstat(file, &info) == 0 && S_ISREG(info.st_mode);
    if (opened_ok) {
      std::error_code error;
      // The link in /proc names the file that was really opened. O_NOFOLLOW guards only the last
      // path component, so this also covers the folders above it.
      fs::path actual = fs::read_symlink(fmt::format("/proc/self/fd/{}", file), error);
      opened_ok = !error && is_inside_roots(actual, roots_);
    }
    if (!opened_ok) {
      if (file >= 0) ::close(file);
      if (!answer_status(404, "Not Found") || !keep_alive) return;
      continue;
    }
    // Taken from the opened descriptor, so the ranges and the length sent belong to the file being
    // read.
    std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
    RangeRequest range = parse_range_header(request.header("range"), size);
    std::string common = fmt::format(
        "{}Content-Type: {}\r\nAccept-Ranges: bytes\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
        "Connection: {}\r\n",
        cors, media_content_type(*resolved), keep_alive ? "keep-alive" : "close");
    bool ok = true;
    if (std::holds_alternative<Unsatisfiable>(range)) {
      ok = send_all(fd, fmt::format("HTTP/1.1 416 Range Not Satisfiable\r\n{}Content-Range: bytes */{}\r\n"
                                    "Content-Length: 0\r\n\r\n",
                                    common, size));
    } else if (auto* part = std::get_if<ByteRange>(&range)) {
      ok = send_all(fd, fmt::format("HTTP/1.1 206 Partial Content\r\n{}Content-Range: bytes {}-{}/{}\r\n"
                                    "Content-Length: {}\r\n\r\n",
                                    common, part->first, part->last, size, part->length()));
      // HEAD stops after the head, which is the same as for GET.
      if (ok && request.method == "GET") ok = send_file_range(fd, file, part->first, part->length());
    } else {
      ok = send_all(fd, fmt::format("HTTP/1.1 200 OK\r\n{}Content-Length: {}\r\n\r\n", common, size));
      if (ok && request.method == "GET") ok = send_file_range(fd, file, 0, size);
    }
    ::close(file);
    // After a failed send the peer can no longer tell where the next answer begins, so the
    // connection is not used again.
    if (!ok || !keep_alive) return;
  }
}

}  // namespace korvel::platform
