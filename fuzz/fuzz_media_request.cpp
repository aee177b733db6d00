// Requests to the loopback media endpoint, sent over a real connection to a running endpoint, so
// the whole request path runs as in the editor: the request head, the Host and origin checks, the
// media route with its path, query and Range header, and the command route with its body. In the
// input, "SECRET" stands for the endpoint's per-launch secret, "PORT" for its port and "ROOT" for
// its media folder (percent-encoded), so seeds can reach past the secret and path checks.
#include "fuzz/fuzz_driver.h"
#include "platform/shell/media_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {
namespace fs = std::filesystem;
using korvel::platform::MediaServer;

struct Endpoint {
  std::unique_ptr<MediaServer> server;
  std::string secret;
  std::string port;
  std::string root;  // percent-encoded
};

Endpoint& endpoint() {
  static Endpoint running = [] {
    const fs::path root = fs::temp_directory_path() / ("korvel-fuzz-media-" + std::to_string(::getpid()));
    fs::create_directories(root);
    std::ofstream(root / "clip.bin") << "0123456789abcdef";
    korvel::platform::MediaServerConfig config{{root}, "korvel://localhost"};
    config.max_command_body = 1 << 20;
    auto started = MediaServer::start(config);
    if (!started) {
      std::fprintf(stderr, "the media endpoint did not start: %s\n", started.error().c_str());
      std::abort();
    }
    Endpoint made{std::move(*started), {}, {}, korvel::platform::percent_encode_path(fs::canonical(root).string())};
    made.server->set_command_hooks(
        [](korvel::platform::CommandRequest request, korvel::platform::CommandReply reply) {
          if (const auto* json = request.json()) return reply(nlohmann::json{{"got", *json}});
          reply(korvel::platform::Bytes{});
        },
        [](const korvel::platform::CommandRequest&) -> std::optional<std::string> { return std::nullopt; });
    const std::string base = made.server->command_base_url();  // http://127.0.0.1:<port>/ipc/<secret>/
    const auto ipc = base.find("/ipc/");
    made.secret = base.substr(ipc + 5, base.size() - ipc - 6);
    made.port = std::to_string(made.server->port());
    return made;
  }();
  return running;
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Endpoint& running = endpoint();
  std::string request(reinterpret_cast<const char*>(data), size);
  replace_all(request, "SECRET", running.secret);
  replace_all(request, "PORT", running.port);
  replace_all(request, "ROOT", running.root);

  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(running.server->port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::perror("connect to the media endpoint");
    std::abort();
  }
  // The endpoint must answer or close once the request has ended; 20 s without either (far past
  // any answer, even on a loaded machine) is a hang.
  timeval limit{20, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  for (std::size_t sent = 0; sent < request.size();) {
    const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the endpoint closed early: a refusal
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got > 0) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      std::fprintf(stderr, "the media endpoint neither answered nor closed within 20 s\n");
      std::abort();
    }
    break;
  }
  ::close(fd);
  return 0;
}
