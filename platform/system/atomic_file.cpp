#include "atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

namespace korvel::platform {
namespace {

std::atomic<unsigned long long> sibling_counter{0};

std::string errno_text(int error) { return std::strerror(error); }

std::expected<void, std::string> write_all(int fd, const std::byte* data, std::size_t size,
                                           const std::filesystem::path& path) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(fmt::format("failed to write {}: {}", path.string(), errno_text(errno)));
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return {};
}

std::filesystem::path parent_or_dot(const std::filesystem::path& target) {
  auto parent = target.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

}  // namespace

std::filesystem::path unique_sibling_path(const std::filesystem::path& target) {
  const auto n = sibling_counter.fetch_add(1, std::memory_order_relaxed);
  return parent_or_dot(target) /
         fmt::format(".{}.{}.{}.tmp", target.filename().string(), static_cast<long>(::getpid()), n);
}

std::expected<void, std::string> sync_path(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(fmt::format("failed to open {}: {}", path.string(), errno_text(errno)));
  const int rc = ::fsync(fd);
  const int error = errno;
  ::close(fd);
  // Some file systems refuse fsync on folders; that is not a failed write.
  if (rc != 0 && error != EINVAL && error != EROFS)
    return std::unexpected(fmt::format("failed to flush {}: {}", path.string(), errno_text(error)));
  return {};
}

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target,
                                                       std::span<const std::byte> bytes) {
  auto file = AtomicFile::begin(target);
  if (!file) return std::unexpected(file.error());
  const int fd = ::open(file->temporary_path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0)
    return std::unexpected(
        fmt::format("failed to create {}: {}", file->temporary_path().string(), errno_text(errno)));
  auto written = write_all(fd, bytes.data(), bytes.size(), file->temporary_path());
  ::close(fd);
  if (!written) return written;
  return file->commit();
}

std::expected<void, std::string> write_file_atomically(const std::filesystem::path& target, std::string_view text) {
  return write_file_atomically(target, std::as_bytes(std::span(text.data(), text.size())));
}

AtomicFile::AtomicFile(std::filesystem::path target, std::filesystem::path temporary)
    : target_(std::move(target)), temporary_(std::move(temporary)), pending_(true) {}

std::expected<AtomicFile, std::string> AtomicFile::begin(const std::filesystem::path& target, bool create_parents) {
  if (target.empty() || !target.has_filename())
    return std::unexpected(fmt::format("failed to write {}: not a file path", target.string()));
  if (create_parents) {
    std::error_code ec;
    std::filesystem::create_directories(parent_or_dot(target), ec);
    if (ec)
      return std::unexpected(fmt::format("failed to create folder {}: {}", parent_or_dot(target).string(), ec.message()));
  }
  return AtomicFile(target, unique_sibling_path(target));
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target_(std::move(other.target_)), temporary_(std::move(other.temporary_)), pending_(other.pending_) {
  other.pending_ = false;
}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
  if (this != &other) {
    discard();
    target_ = std::move(other.target_);
    temporary_ = std::move(other.temporary_);
    pending_ = other.pending_;
    other.pending_ = false;
  }
  return *this;
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() noexcept {
  if (!pending_) return;
  std::error_code ec;
  std::filesystem::remove(temporary_, ec);
  pending_ = false;
}

std::expected<void, std::string> AtomicFile::commit() {
  if (!pending_) return std::unexpected(fmt::format("failed to write {}: already finished", target_.string()));
  if (!std::filesystem::exists(temporary_)) {
    discard();
    return std::unexpected(fmt::format("failed to write {}: nothing was written", target_.string()));
  }
  if (auto synced = sync_path(temporary_); !synced) {
    discard();
    return synced;
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    discard();
    return std::unexpected(fmt::format("failed to move {} into place: {}", target_.string(), errno_text(error)));
  }
  pending_ = false;
  return sync_path(parent_or_dot(target_));
}

}  // namespace korvel::platform
