/*
 * Serves prepared bodies from a background thread while the test thread acts as the client. The
 * constructor opens the listener, learns the port and then starts the thread, so the origin can be
 * used as soon as the object exists. The thread takes one connection at a time, looks the path up,
 * replies and closes it. The table of bodies is shared under a mutex, and the stop flag and
 * request counter are atomic.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace korvel::platform::testing {

// A tiny static HTTP server on 127.0.0.1 (a free port picked by the system) for tests of code
// that fetches over HTTP. It answers GET requests from an in-memory table of paths, one request
// per connection, 404 for anything else. A body can be served without its length, so that only
// the reader's own cap can stop it.
class LocalHttpServer {
 public:
  LocalHttpServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    // Port 0 let the system choose, so the real number has to be read back; it arrives in network
    // byte order.
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, since the thread uses the listener at once. Clients that connect earlier wait
    // in the listen queue.
    thread_ = std::thread([this] { serve(); });
  }
  ~LocalHttpServer() {
    // The thread sees the flag after its current poll, at most 50 ms when idle. The listener is
    // closed after the join so that the thread never polls a closed descriptor.
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // "http://127.0.0.1:<port>"
  [[nodiscard]] std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // A second call with the same path replaces the body, and calls may come while the server is
  // running.
  void set(const std::string& path, std::string body, bool announce_length = true) {
    std::lock_guard lock(mutex_);
    files_[path] = {std::move(body), announce_length};
  }
  // Counts requests that were read, including those answered with 404.
  [[nodiscard]] int requests() const { return requests_.load(); }

 private:
  struct File {
    std::string body;
    bool announce_length = true;
  };

  void serve() {
    while (!stop_) {
      pollfd waiting{listener_, POLLIN, 0};
      // Both a timeout and a failed poll go back to the check of stop_.
      if (::poll(&waiting, 1, 50) <= 0) continue;
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      answer(client);
      ::close(client);
    }
  }

  void answer(int client) {
    std::string request;
    char buffer[4096];
    // The blank line ends the request head. The size limit stops a client that never sends one.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      pollfd readable{client, POLLIN, 0};
      // Five silent seconds drop the client, which also bounds how long the destructor can be held
      // up by it.
      if (::poll(&readable, 1, 5000) <= 0) return;
      const ssize_t n = ::read(client, buffer, sizeof buffer);
      if (n <= 0) return;
      request.append(buffer, static_cast<std::size_t>(n));
    }
    ++requests_;
    // The path lies between the first two spaces: for "GET /a.json HTTP/1.1" start is 3 and end is
    // 11, which gives 7 characters. A malformed line gives an empty path.
    const std::size_t start = request.find(' ');
    const std::size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
    const std::string path = end == std::string::npos ? "" : request.substr(start + 1, end - start - 1);
    File file;
    bool found = false;
    {
      // The entry is copied so that the lock is free again before a slow client is served.
      std::lock_guard lock(mutex_);
      if (auto it = files_.find(path); it != files_.end()) file = it->second, found = true;
    }
    std::string head;
    if (!found) {
      head = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nnot found";
      send_all(client, head);
      return;
    }
    head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
    // Without this header the client learns the end of the body from the closing of the
    // connection.
    if (file.announce_length) head += "Content-Length: " + std::to_string(file.body.size()) + "\r\n";
    head += "\r\n";
    send_all(client, head);
    send_all(client, file.body);
  }

  static void send_all(int client, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a client that
      // hung up, as a capped reader may, into an error return instead of a SIGPIPE that would end
      // the test process.
      const ssize_t n = ::send(client, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> requests_{0};
  std::mutex mutex_;
  std::map<std::string, File> files_;
  std::thread thread_;
};

}  // namespace korvel::platform::testing
