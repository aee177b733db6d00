#include "project/project_lock.h"

#include "project/project_paths.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string_view>

namespace korvel::project {
namespace fs = std::filesystem;
namespace {

std::function<void()>& claim_pause() {
  static std::function<void()> pause;
  return pause;
}

// How often a claim starts over when the lock file it locked was removed or replaced meanwhile.
constexpr int kClaimAttempts = 16;

void write_note(int fd) {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const std::string note = fmt::format(
      "柯維迅裁正在使用這個專案。\npid={}\n開始時間（Unix 秒）={}\n這個檔案可以刪除；程式關閉後它就沒有作用了。\n",
      static_cast<long>(::getpid()), seconds < 0 ? 0 : seconds);
  if (::ftruncate(fd, 0) != 0) return;
  std::string_view rest = note;
  off_t offset = 0;
  while (!rest.empty()) {
    const ssize_t written = ::pwrite(fd, rest.data(), rest.size(), offset);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // the note is for people; the lock itself is what counts
    rest.remove_prefix(static_cast<std::size_t>(written));
    offset += written;
  }
}

std::string read_holder_pid(int fd) {
  std::string text;
  char buffer[4096];
  off_t offset = 0;
  while (text.size() < 65536) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with("pid=")) return std::string(platform::trim(line.substr(4)));
  }
  return {};
}

// True while `path` still names the file open as `fd`.
bool still_names(const fs::path& path, int fd) {
  struct stat open_file {};
  struct stat named {};
  if (::fstat(fd, &open_file) != 0 || ::lstat(path.c_str(), &named) != 0) return false;
  return open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
}

// Removes the lock file while the lock is still held, then closes it, so that a process waiting on
// the old file finds it gone and starts over instead of holding a lock on a removed file.
void release_lock(HeldProjectLock& held) noexcept {
  if (held.fd < 0) return;
  if (still_names(held.lock_path, held.fd)) ::unlink(held.lock_path.c_str());
  ::close(held.fd);
  held.fd = -1;
}

std::string refusal(const fs::path& project_path, const std::string& pid) {
  const std::string pid_part = pid.empty() ? std::string() : fmt::format("（程序編號 {}）", pid);
  return fmt::format(
      "「{}」正在另一個柯維迅裁視窗開著{}。兩邊同時存檔會互相蓋掉，所以這邊先不開。請關掉另一邊，或在那一邊繼續編輯。",
      path_to_string(project_path.filename()), pid_part);
}

}  // namespace

void set_project_lock_claim_pause_for_tests(std::function<void()> pause) { claim_pause() = std::move(pause); }

fs::path project_lock_file_path(const fs::path& project_path) {
  // The lock belongs to the file, not to the name it was reached by: a link to the project, or a
  // path through a linked folder, must find the same lock file.
  std::error_code ec;
  fs::path file = fs::weakly_canonical(project_path, ec);
  if (ec || file.empty()) file = project_path;
  fs::path lock_name = "." + file.filename().native() + ".lock";
  return file.parent_path() / lock_name;
}

ProjectLockClaim::ProjectLockClaim(ProjectLockClaim&& other) noexcept
    : owner_(other.owner_), taken_(std::move(other.taken_)) {
  other.taken_.reset();
}

ProjectLockClaim& ProjectLockClaim::operator=(ProjectLockClaim&& other) noexcept {
  if (this != &other) {
    release();
    owner_ = other.owner_;
    taken_ = std::move(other.taken_);
    other.taken_.reset();
  }
  return *this;
}

ProjectLockClaim::~ProjectLockClaim() { release(); }

void ProjectLockClaim::release() noexcept {
  if (taken_) release_lock(*taken_);
  taken_.reset();
}

void ProjectLockClaim::keep() {
  if (!taken_ || !owner_) return;
  owner_->adopt(std::move(*taken_));
  taken_.reset();
}

ProjectLock::~ProjectLock() {
  std::lock_guard guard(mutex_);
  if (held_) release_lock(*held_);
}

ProjectLock& ProjectLock::process() {
  static ProjectLock slot;
  return slot;
}

std::expected<ProjectLockClaim, std::string> ProjectLock::claim(const fs::path& project_path) {
  std::lock_guard guard(mutex_);
  if (held_ && same_file(held_->project_path, project_path)) return ProjectLockClaim();
  const fs::path lock_path = project_lock_file_path(project_path);
  for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
    // Never through a link: a planted link must not make us cut another file to zero length.
    const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return ProjectLockClaim();
    if (claim_pause()) claim_pause()();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      if (error == EWOULDBLOCK) {
        const std::string pid = read_holder_pid(fd);
        ::close(fd);
        return std::unexpected(refusal(project_path, pid));
      }
      ::close(fd);
      return ProjectLockClaim();
    }
    // The holder before us may have removed the file between our open and our lock: a lock on a
    // removed file protects nothing, so start over with the file now at that name.
    if (!still_names(lock_path, fd)) {
      ::close(fd);
      continue;
    }
    write_note(fd);
    return ProjectLockClaim(this, HeldProjectLock{project_path, lock_path, fd});
  }
  return ProjectLockClaim();
}

std::expected<void, std::string> ProjectLock::claim_and_keep(const fs::path& project_path) {
  auto claimed = claim(project_path);
  if (!claimed) return std::unexpected(claimed.error());
  claimed->keep();
  return {};
}

void ProjectLock::adopt(HeldProjectLock taken) {
  std::lock_guard guard(mutex_);
  if (held_) release_lock(*held_);
  held_ = std::move(taken);
}

void ProjectLock::set_current(const std::optional<fs::path>& project_path) {
  std::lock_guard guard(mutex_);
  if (!held_) return;
  if (project_path && same_file(held_->project_path, *project_path)) return;
  release_lock(*held_);
  held_.reset();
}

std::optional<fs::path> ProjectLock::held_project() const {
  std::lock_guard guard(mutex_);
  if (!held_) return std::nullopt;
  return held_->project_path;
}

}  // namespace korvel::project
