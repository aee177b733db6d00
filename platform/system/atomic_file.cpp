/*
 * Replaces a file's content by filling a sibling in the same folder and renaming it over the
 * target. An AtomicFile goes through a fixed order: begin picks a free name without creating
 * anything, write or an outside writer fills it, and finish flushes, renames and flushes the
 * folder. The flag pending_ means the object still answers for the sibling, and flushed_ means
 * write already put its bytes on disk. Failures travel as AtomicFailure and become plain text in
 * commit and write_file_atomically.
 */
#include "atomic_file.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace korvel::platform {
namespace fs = std::filesystem;
namespace {

constexpr int kSiblingAttempts = 1000;
constexpr std::string_view kWritingMark = ".writing-";

std::atomic<std::uint64_t> stamp_counter{0};

std::string errno_text(int error) { return std::strerror(error); }

// A bare name such as "a.txt" has an empty parent, which cannot be opened as a folder, so "."
// stands in for it.
fs::path parent_or_dot(const fs::path& target) {
  auto parent = target.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// Flushes a file or folder to disk; the system's error text on failure.
std::expected<void, std::string> flush_to_disk(const fs::path& path) {
  // Read access is enough for fsync, and a folder cannot be opened for writing at all.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno_text(errno));
  const int rc = ::fsync(fd);
  // Saved before close, which may overwrite errno.
  const int error = errno;
  ::close(fd);
  // Some file systems refuse fsync on folders; that is not a failed write.
  if (rc != 0 && error != EINVAL && error != EROFS) return std::unexpected(errno_text(error));
  return {};
}

// The step in the failure tells the caller who owns what is at the path: after create nothing
// there is ours, after write or flush a partial file of ours is left for the caller to remove.
// O_EXCL makes the open fail when the name is already taken, even by a dangling link.
std::expected<void, AtomicFailure> write_new_file(const fs::path& path, const std::byte* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return std::unexpected(AtomicFailure{AtomicStep::create, path, errno_text(errno)});
  // One write may take fewer bytes than offered: if 4 of 10 are taken, the next round offers the
  // other 6. Empty input skips the loop and still leaves an empty, flushed file.
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return std::unexpected(AtomicFailure{AtomicStep::write, path, errno_text(error)});
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  if (::fsync(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return std::unexpected(AtomicFailure{AtomicStep::flush, path, errno_text(error)});
  }
  ::close(fd);
  return {};
}

// Decimal text of a 128-bit value.
std::string decimal(unsigned __int128 value) {
  // The loop below would give an empty text for zero.
  if (value == 0) return "0";
  std::string digits;
  while (value > 0) {
    digits.push_back(static_cast<char>('0' + static_cast<int>(value % 10)));
    value /= 10;
  }
  // Digits come out lowest first: 120 is collected as "021" and turned round here.
  std::reverse(digits.begin(), digits.end());
  return digits;
}

// Uses lstat so that a dangling link counts as taken. Errors other than ENOENT count as taken too,
// because the name was not shown to be free.
bool something_exists(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

}  // namespace

std::string AtomicFailure::message() const {
  switch (step) {
    case AtomicStep::create:
      return fmt::format("failed to create {}: {}", path.string(), reason);
    case AtomicStep::write:
      return fmt::format("failed to write {}: {}", path.string(), reason);
    case AtomicStep::replace:
      return fmt::format("failed to move {} into place: {}", path.string(), reason);
    case AtomicStep::flush:
    case AtomicStep::flush_folder:
      break;
  }
  // Both flush steps share this wording; path tells whether it was the file or the folder.
  return fmt::format("failed to flush {}: {}", path.string(), reason);
}

std::string unique_stamp() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
  // The atomic add hands each caller its own number. Relaxed order is enough because no other data
  // is published through the counter.
  const std::uint64_t counter = stamp_counter.fetch_add(1, std::memory_order_relaxed);
  const unsigned __int128 ns = nanoseconds < 0 ? 0 : static_cast<unsigned __int128>(nanoseconds);
  // The counter fills the nine low digits: 5 nanoseconds with counter 7 gives 5000000007.
  // Present-day nanosecond counts have 19 digits, so the product needs 128 bits.
  return decimal(ns * 1'000'000'000u + counter);
}

std::expected<fs::path, std::string> unique_sibling_path(const fs::path& target) {
  // Staying in the target's folder keeps both names on one file system, which rename needs.
  const fs::path folder = parent_or_dot(target);
  const std::string prefix =
      fmt::format(".{}{}{}-", target.filename().string(), kWritingMark, static_cast<long>(::getpid()));
  for (int n = 0; n < kSiblingAttempts; ++n) {
    fs::path sibling = folder / fmt::format("{}{}-{}", prefix, unique_stamp(), n);
    // This only looks and reserves nothing. If somebody takes the name before write runs, the
    // exclusive create there fails instead of overwriting.
    if (!something_exists(sibling)) return sibling;
  }
  return std::unexpected(fmt::format("failed to write {}: no free temporary name", target.string()));
}

std::expected<void, std::string> write_file_atomically(const fs::path& target, std::span<const std::byte> bytes) {
  auto file = AtomicFile::begin(target);
  if (!file) return std::unexpected(file.error());
  if (auto written = file->write(bytes); !written) return std::unexpected(written.error().message());
  return file->commit();
}

std::expected<void, std::string> write_file_atomically(const fs::path& target, std::string_view text) {
  return write_file_atomically(target, std::as_bytes(std::span(text.data(), text.size())));
}

// pending_ is set before any file exists; discard copes with that, since removing a missing file
// is not an error.
AtomicFile::AtomicFile(fs::path target, fs::path temporary)
    : target_(std::move(target)), temporary_(std::move(temporary)), pending_(true) {}

std::expected<AtomicFile, std::string> AtomicFile::begin(const fs::path& target, bool create_parents) {
  // Catches paths such as "folder/", which end in a separator and name no file.
  if (target.empty() || !target.has_filename())
    return std::unexpected(fmt::format("failed to write {}: not a file path", target.string()));
  if (create_parents) {
    std::error_code ec;
    fs::create_directories(parent_or_dot(target), ec);
    if (ec)
      return std::unexpected(
          fmt::format("failed to create folder {}: {}", parent_or_dot(target).string(), ec.message()));
  }
  auto sibling = unique_sibling_path(target);
  if (!sibling) return std::unexpected(sibling.error());
  return AtomicFile(target, std::move(*sibling));
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      pending_(other.pending_),
      flushed_(other.flushed_) {
  // Otherwise the destructor of the moved-from object would remove the sibling that now belongs to
  // this one.
  other.pending_ = false;
}

AtomicFile& AtomicFile::operator=(AtomicFile&& other) noexcept {
  if (this != &other) {
    // The unfinished sibling of this object must go before its path is overwritten, or nothing
    // would remove it later. The self-check above keeps a self-move from deleting its own file.
    discard();
    target_ = std::move(other.target_);
    temporary_ = std::move(other.temporary_);
    pending_ = other.pending_;
    flushed_ = other.flushed_;
    other.pending_ = false;
  }
  return *this;
}

AtomicFile::~AtomicFile() { discard(); }

// May be called repeatedly, since the first call clears pending_. A failed removal is ignored:
// callers are already reporting an error or being destroyed.
void AtomicFile::discard() noexcept {
  if (!pending_) return;
  std::error_code ec;
  fs::remove(temporary_, ec);
  pending_ = false;
}

std::expected<void, AtomicFailure> AtomicFile::write(std::span<const std::byte> bytes) {
  if (!pending_) return std::unexpected(AtomicFailure{AtomicStep::write, target_, "already finished"});
  // The content has to come in a single call; a second one is refused before it touches the file.
  if (flushed_) return std::unexpected(AtomicFailure{AtomicStep::write, target_, "already written"});
  auto written = write_new_file(temporary_, bytes.data(), bytes.size());
  if (!written) {
    if (written.error().step == AtomicStep::create) {
      // Nothing of ours is there: a file that somebody else created at the name stays.
      pending_ = false;
    } else {
      discard();
    }
    return written;
  }
  flushed_ = true;
  return {};
}

std::expected<void, AtomicFailure> AtomicFile::write(std::string_view text) {
  return write(std::as_bytes(std::span(text.data(), text.size())));
}

std::expected<void, AtomicFailure> AtomicFile::finish() {
  if (!pending_) return std::unexpected(AtomicFailure{AtomicStep::write, target_, "already finished"});
  // Reached without a file when neither write nor an outside writer produced one. A write of zero
  // bytes does create the file and passes.
  if (!fs::exists(temporary_)) {
    discard();
    return std::unexpected(AtomicFailure{AtomicStep::write, target_, "nothing was written"});
  }
  // An outside writer may have closed its file without fsync. Renaming it unflushed could leave
  // the target's name on incomplete content after a crash.
  if (!flushed_) {
    if (auto flushed = flush_to_disk(temporary_); !flushed) {
      discard();
      return std::unexpected(AtomicFailure{AtomicStep::flush, temporary_, flushed.error()});
    }
  }
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int error = errno;
    discard();
    return std::unexpected(AtomicFailure{AtomicStep::replace, target_, errno_text(error)});
  }
  // The sibling's name is gone once the rename succeeds, so there is nothing left to discard, even
  // if the folder flush below fails.
  pending_ = false;
  const fs::path folder = parent_or_dot(target_);
  if (auto flushed = flush_to_disk(folder); !flushed)
    return std::unexpected(AtomicFailure{AtomicStep::flush_folder, folder, flushed.error()});
  return {};
}

std::expected<void, std::string> AtomicFile::commit() {
  auto finished = finish();
  if (!finished) return std::unexpected(finished.error().message());
  return {};
}

}  // namespace korvel::platform
