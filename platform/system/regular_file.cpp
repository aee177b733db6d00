/*
 * Checks that a path leads to a regular file within a size limit, and reads such a file whole.
 * Both entry points share one test of the file's type and size; the check applies it to the path,
 * the read to the descriptor it has already opened. Failures come back as short texts without the
 * path, so the caller has to add which file was meant.
 */
#include "platform/system/regular_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace korvel::platform {
namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) noexcept : fd_(fd) {}
  // A copy would close the same descriptor twice.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  [[nodiscard]] int get() const noexcept { return fd_; }

 private:
  int fd_;
};

std::string system_error_text(int error) { return std::strerror(error); }

// Whole mebibytes are worded as such: 8388608 gives "8 MiB", while 1500000 gives "1500000-byte".
std::string size_limit_text(std::uintmax_t max_bytes) {
  constexpr std::uintmax_t mib = std::uintmax_t{1} << 20;
  if (max_bytes >= mib && max_bytes % mib == 0) return fmt::format("larger than the {} MiB limit", max_bytes / mib);
  return fmt::format("larger than the {}-byte limit", max_bytes);
}

// The refusal for a file that is not regular, or none when it is.
std::expected<FileIdentity, std::string> identity_of(const struct stat& info, std::uintmax_t max_bytes) {
  if (!S_ISREG(info.st_mode)) {
    const char* what = S_ISDIR(info.st_mode)                            ? "a folder"
                       : S_ISFIFO(info.st_mode)                         ? "a named pipe"
                       : S_ISSOCK(info.st_mode)                         ? "a socket"
                       : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device"
                                                                        : "not a file";
    return std::unexpected(fmt::format("not a regular file ({})", what));
  }
  const auto size = static_cast<std::uintmax_t>(info.st_size);
  // A file of exactly `max_bytes` is accepted.
  if (size > max_bytes) return std::unexpected(size_limit_text(max_bytes));
  return FileIdentity{info.st_dev, info.st_ino, size};
}

}  // namespace

std::expected<FileIdentity, std::string> check_regular_file(const std::filesystem::path& path,
                                                            std::uintmax_t max_bytes) {
  struct stat info {};
  // Follows symbolic links, so the target is judged. The answer holds for this moment only; the
  // path may lead elsewhere later.
  if (::stat(path.c_str(), &info) != 0) return std::unexpected(system_error_text(errno));
  return identity_of(info, max_bytes);
}

std::expected<std::string, std::string> read_regular_file(const std::filesystem::path& path, std::uintmax_t max_bytes) {
  // Non-blocking, so that opening a named pipe without a writer returns at once; the check below
  // then refuses it.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return std::unexpected(system_error_text(errno));
  struct stat info {};
  // Asks about the open descriptor, not the path, so the file checked is the very file read below,
  // even if the path is replaced meanwhile.
  if (::fstat(fd.get(), &info) != 0) return std::unexpected(system_error_text(errno));
  auto identity = identity_of(info, max_bytes);
  if (!identity) return std::unexpected(identity.error());
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);

  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(identity->size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(system_error_text(errno));
    if (got == 0) break;
    // The file can grow after its size was taken, so the limit is checked again before each
    // append. With a limit of 100000, reads of 65536 and then 40000 bytes would make 105536, and
    // the second is refused.
    if (bytes.size() + static_cast<std::size_t>(got) > max_bytes) return std::unexpected(size_limit_text(max_bytes));
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

}  // namespace korvel::platform
