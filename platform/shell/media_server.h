#pragma once

#include "platform/shell/command_registry.h"

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

namespace korvel::platform {

// The web view's media player cannot read custom-scheme URLs, so <video> and <audio> load local
// files from this loopback HTTP endpoint instead. It listens on 127.0.0.1 at a random port and
// serves only URLs that carry the per-launch secret, for files inside the allowed folders, with
// byte ranges (for seeking) and the CORS header the pages need to read pixels back.
//
// URL form: http://127.0.0.1:<port>/media/<secret>?path=<percent-encoded absolute path>
//
// Named commands with a raw byte body (video frames) travel here too, because the web view hands
// custom-scheme bodies over in small pieces and loopback HTTP moves megabytes several times faster:
//   POST http://127.0.0.1:<port>/ipc/<secret>/<command>   body + x- headers ("x-korvel-window":
//   the calling window's label); answered like the page scheme: 200 JSON or bytes, else a text.
// Only the page origin may call, and only with the secret.

struct MediaServerConfig {
  // Folders whose files may be served (anything below them). Made canonical at start.
  std::vector<std::filesystem::path> allowed_roots;
  // The page origin that may read the answers from script ("korvel://localhost").
  std::string allowed_origin;
  // Runs one named command; `reply` gets its one answer on any thread. Without it the command
  // route answers 404.
  std::function<void(CommandRequest, CommandReply)> dispatch;
  // The command's header check before its body is read (a message refuses the call).
  std::function<std::optional<std::string>(const CommandRequest&)> check_before_body;
  // The largest command body read; a larger one is refused unread.
  std::size_t max_command_body = (std::size_t{1} << 30) + 64 * 1024;
};

// Why a path is not served, with the HTTP status it answers.
struct MediaRefusal {
  int status;
  std::string reason;
};

// Checks one requested path (already percent-decoded) against the allowed roots (canonical
// already): absolute, no "." or ".." segment, exists, is a regular file, and its canonical form
// lies inside a root. Answers the canonical path.
[[nodiscard]] std::expected<std::filesystem::path, MediaRefusal> resolve_media_path(
    std::string_view requested, const std::vector<std::filesystem::path>& canonical_roots);

// True when `path` (canonical) is one of the roots or lies below one.
[[nodiscard]] bool is_inside_roots(const std::filesystem::path& path,
                                   const std::vector<std::filesystem::path>& canonical_roots);

// One satisfiable byte range, both ends inclusive.
struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  [[nodiscard]] std::uint64_t length() const noexcept { return last - first + 1; }
  friend bool operator==(const ByteRange&, const ByteRange&) = default;
};
// No usable Range header: answer the whole file.
struct WholeFile {
  friend bool operator==(const WholeFile&, const WholeFile&) = default;
};
// A range outside the file: 416.
struct Unsatisfiable {
  friend bool operator==(const Unsatisfiable&, const Unsatisfiable&) = default;
};
using RangeRequest = std::variant<WholeFile, ByteRange, Unsatisfiable>;

// Reads a Range header for a file of `size` bytes. Single ranges ("bytes=a-b", "bytes=a-",
// "bytes=-n") are honoured; a header that does not parse, or that asks for several ranges, is
// answered with the whole file, which HTTP allows.
[[nodiscard]] RangeRequest parse_range_header(std::string_view header, std::uint64_t size);

// URL components are percent-decoded with `percent_decode` of platform/system/text.h ("+" stays
// "+"; a "%" without two hex digits fails).
// Percent-encodes everything but unreserved characters and "/".
[[nodiscard]] std::string percent_encode_path(std::string_view path);

// Content type by file extension (letter case ignored); "application/octet-stream" otherwise.
[[nodiscard]] std::string media_content_type(const std::filesystem::path& path);

struct HttpRequest;

// The running endpoint. Owns its listening socket and connection threads; destroying it stops
// serving and joins them. `url_for_path` and the getters may be called from any thread.
class MediaServer {
 public:
  [[nodiscard]] static std::expected<std::unique_ptr<MediaServer>, std::string> start(MediaServerConfig config);
  MediaServer(const MediaServer&) = delete;
  MediaServer& operator=(const MediaServer&) = delete;
  ~MediaServer();

  [[nodiscard]] std::uint16_t port() const noexcept { return port_; }
  // "http://127.0.0.1:<port>/media/<secret>"; a file's URL is this plus "?path=" and the path.
  [[nodiscard]] std::string base_url() const;
  [[nodiscard]] std::string url_for_path(const std::filesystem::path& path) const;
  // "http://127.0.0.1:<port>/ipc/<secret>/"; a command's URL is this plus its percent-encoded name.
  [[nodiscard]] std::string command_base_url() const;
  // Sets the command route's hooks; before any page can call (the shell sets them at start).
  void set_command_hooks(std::function<void(CommandRequest, CommandReply)> dispatch,
                         std::function<std::optional<std::string>(const CommandRequest&)> check_before_body);

 private:
  MediaServer() = default;
  void accept_loop();
  void serve_connection(int fd);
  // One POST to the command route; false when the connection must close.
  bool serve_command(int fd, const HttpRequest& request, std::string_view rest, std::string& buffer, bool keep_alive,
                     const std::string& cors);
  void reap_finished();

  MediaServerConfig config_;
  std::vector<std::filesystem::path> roots_;
  std::string secret_;
  std::uint16_t port_ = 0;
  int listen_fd_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;

  struct Connection {
    int fd;
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex connections_mutex_;
  std::vector<Connection> connections_;
};

}  // namespace korvel::platform
