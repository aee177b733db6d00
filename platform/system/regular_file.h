#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace korvel::platform {

// Reading files named by outside input with a bound: only regular files (never a named pipe, a
// device, a socket or a folder, which could block the reader or never end) and only up to a size
// limit. Any thread.

// What a regular file is, by the identity the system gives it: two paths name one file exactly
// when their device and inode are equal.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::uintmax_t size = 0;
  friend bool operator==(const FileIdentity& a, const FileIdentity& b) noexcept {
    return a.device == b.device && a.inode == b.inode;
  }
};

// The identity of the regular file at `path` (links followed), when it is one of at most
// `max_bytes`. The failure is the reason only: the system's error text ("No such file or
// directory"), "not a regular file (a named pipe)" or "larger than the 256 MiB limit".
[[nodiscard]] std::expected<FileIdentity, std::string> check_regular_file(const std::filesystem::path& path,
                                                                          std::uintmax_t max_bytes);

// The whole content of the regular file at `path`, read without blocking on a named pipe, when it
// holds at most `max_bytes` (a file that grows past the limit while it is read is refused too).
// Failures are worded as `check_regular_file`'s.
[[nodiscard]] std::expected<std::string, std::string> read_regular_file(const std::filesystem::path& path,
                                                                        std::uintmax_t max_bytes);

}  // namespace korvel::platform
