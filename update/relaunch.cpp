#include "update/relaunch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

extern char** environ;

namespace korvel::update {

RelaunchGate::RelaunchGate(RelaunchGate&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
RelaunchGate& RelaunchGate::operator=(RelaunchGate&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}
RelaunchGate::~RelaunchGate() { release(); }

void RelaunchGate::release() noexcept {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

void RelaunchGate::keep_until_exit() noexcept { fd_ = -1; }

std::expected<RelaunchGate, std::string> start_after_exit(const std::filesystem::path& program,
                                                          int wait_limit_seconds) {
  // Everything the child needs is made before the fork.
  const std::string path = program.string();
  char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
  const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  int gate[2];
  if (::pipe2(gate, O_CLOEXEC) != 0) {
    const int error = errno;
    ::close(null_fd);
    return std::unexpected(std::string(std::strerror(error)));
  }
  const int timeout_ms = wait_limit_seconds * 1000;

  const pid_t first = ::fork();
  if (first < 0) {
    const int error = errno;
    ::close(null_fd), ::close(gate[0]), ::close(gate[1]);
    return std::unexpected(std::string(std::strerror(error)));
  }
  if (first == 0) {
    // First child: a new session, then a grandchild that outlives it, so nobody has to reap it.
    ::close(gate[1]);
    ::setsid();
    const pid_t second = ::fork();
    if (second != 0) ::_exit(second < 0 ? 1 : 0);
    ::dup2(null_fd, 0), ::dup2(null_fd, 1), ::dup2(null_fd, 2);
    pollfd waiting{gate[0], POLLIN, 0};
    int left = timeout_ms;
    while (left > 0) {
      const int ready = ::poll(&waiting, 1, left > 200 ? 200 : left);
      if (ready > 0) {
        char byte;
        const ssize_t n = ::read(gate[0], &byte, 1);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) break;  // every writer is gone
      }
      left -= 200;
    }
    ::syscall(SYS_close_range, 3u, ~0u, 0u);
    ::execve(argv[0], argv, environ);
    ::_exit(127);
  }
  ::close(null_fd);
  ::close(gate[0]);
  int status = 0;
  while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
  }
  return RelaunchGate(gate[1]);
}

}  // namespace korvel::update
