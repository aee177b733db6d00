/*
 * Runs a GET through libcurl and sends the body either into a string or into an open file. Both
 * public functions fill a Sink and hand it to perform, which sets up the transfer; libcurl then
 * calls on_body for each piece. The Sink also carries the reason for a stop back to perform,
 * because libcurl itself reports only a general write error.
 */
#include "platform/system/http_fetch.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

namespace korvel::platform {
namespace {

// libcurl's global setup has to precede its other use; call_once makes threads that arrive
// together wait until it is done.
void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] { ::curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* handle) const noexcept { ::curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

// Where the body goes: a text buffer or a file descriptor, with the running count against the cap.
struct Sink {
  std::uint64_t max_bytes = 0;
  std::uint64_t received = 0;
  bool over_cap = false;
  std::string* text = nullptr;
  int fd = -1;
  int write_errno = 0;
};

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t bytes = size * count;
  // Checked before the piece is stored, so a piece is taken whole or not at all: with a cap of 100
  // and 90 received, a piece of 20 is refused and the count stays at 90.
  if (sink->received + bytes > sink->max_bytes) {
    sink->over_cap = true;
    return 0;  // makes libcurl stop with a write error
  }
  if (sink->text) {
    sink->text->append(data, bytes);
  } else {
    std::size_t done = 0;
    while (done < bytes) {
      const ssize_t n = ::write(sink->fd, data + done, bytes - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A write that takes nothing sets no errno, so EIO is reported for it.
        sink->write_errno = n < 0 ? errno : EIO;
        return 0;
      }
      done += static_cast<std::size_t>(n);
    }
  }
  sink->received += bytes;
  // libcurl goes on only if the callback returns the full size it was given.
  return bytes;
}

std::expected<void, FetchError> perform(const std::string& url, const FetchLimits& limits, Sink& sink) {
  init_curl_once();
  EasyHandle easy(::curl_easy_init());
  if (!easy) return std::unexpected(FetchError{FetchError::Kind::setup, "cannot create a transfer handle"});
  CURL* h = easy.get();
  char error_text[CURL_ERROR_SIZE] = {};
  ::curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  ::curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  ::curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  ::curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  ::curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  ::curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  ::curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  ::curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  ::curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(limits.timeout.count()));
  ::curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 15L);
  // A server that announces a larger body is refused before anything is read.
  ::curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.max_bytes));
  ::curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  ::curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  const CURLcode code = ::curl_easy_perform(h);
  if (code == CURLE_OK) return {};
  // The Sink is asked before the code is interpreted, since hitting the cap and a failed disk
  // write both end in the same libcurl error. The second condition covers a size that libcurl
  // refused by itself, possibly before on_body ever ran.
  if (sink.over_cap || code == CURLE_FILESIZE_EXCEEDED)
    return std::unexpected(FetchError{FetchError::Kind::too_large,
                                      "the answer is larger than " + std::to_string(limits.max_bytes) + " bytes"});
  if (sink.write_errno != 0)
    return std::unexpected(FetchError{FetchError::Kind::write, std::strerror(sink.write_errno)});
  const FetchError::Kind kind = code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL
                                    ? FetchError::Kind::setup
                                    : FetchError::Kind::transfer;
  // The buffer stays empty when libcurl has no details, and its general text for the code is used.
  return std::unexpected(FetchError{kind, error_text[0] ? error_text : ::curl_easy_strerror(code)});
}

}  // namespace

std::expected<std::string, FetchError> http_get_text(const std::string& url, const FetchLimits& limits) {
  std::string body;
  Sink sink;
  sink.max_bytes = limits.max_bytes;
  sink.text = &body;
  // A partly received body is dropped on failure.
  if (auto done = perform(url, limits, sink); !done) return std::unexpected(std::move(done.error()));
  return body;
}

std::expected<std::uint64_t, FetchError> http_get_file(const std::string& url, const std::filesystem::path& target,
                                                       const FetchLimits& limits) {
  // An existing file is emptied here, before the transfer starts, so its old content is lost even
  // if the request fails. O_NOFOLLOW refuses a target that is itself a link.
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return std::unexpected(FetchError{FetchError::Kind::write, std::strerror(errno)});
  Sink sink;
  sink.max_bytes = limits.max_bytes;
  sink.fd = fd;
  auto done = perform(url, limits, sink);
  // Closed before either result is examined, so no path leaks the descriptor. The result matters
  // because some file systems report a failed write only on close; a transfer error still takes
  // precedence.
  const bool closed = ::close(fd) == 0;
  if (!done) return std::unexpected(std::move(done.error()));
  if (!closed) return std::unexpected(FetchError{FetchError::Kind::write, std::strerror(errno)});
  return sink.received;
}

}  // namespace korvel::platform
