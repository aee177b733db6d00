#include "project/project_lock.h"

#include "platform/system/paths.h"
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
void release_lock_file(const fs::path& lock_path, int& fd) noexcept {
  if (fd < 0) return;
  if (still_names(lock_path, fd)) ::unlink(lock_path.c_str());
  ::close(fd);
  fd = -1;
}

void release_lock(HeldProjectLock& held) noexcept {
  release_lock_file(held.lock_path, held.fd);
  release_lock_file(held.identity_lock_path, held.identity_fd);
}

// The device and inode of an existing project file; none for a file not written yet.
std::optional<platform::FileIdentity> file_identity(const fs::path& project_path) {
  auto identity = platform::check_regular_file(project_path, UINTMAX_MAX);
  if (!identity) return std::nullopt;
  return *identity;
}

// Locks the file at `lock_path`: its descriptor, -1 when the file cannot be used (the caller goes
// on without it), or the holder's process id ("" when unknown) when someone else holds it.
std::expected<int, std::string> lock_file(const fs::path& lock_path) {
  for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
    // Never through a link: a planted link must not make us cut another file to zero length.
    const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return -1;
    if (claim_pause()) claim_pause()();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      if (error == EWOULDBLOCK) {
        const std::string pid = read_holder_pid(fd);
        ::close(fd);
        return std::unexpected(pid);
      }
      ::close(fd);
      return -1;
    }
    // The holder before us may have removed the file between our open and our lock: a lock on a
    // removed file protects nothing, so start over with the file now at that name.
    if (!still_names(lock_path, fd)) {
      ::close(fd);
      continue;
    }
    write_note(fd);
    return fd;
  }
  return -1;
}

std::string refusal(const fs::path& project_path, const std::string& pid) {
  const std::string pid_part = pid.empty() ? std::string() : fmt::format("（程序編號 {}）", pid);
  return fmt::format(
      "「{}」正在另一個柯維迅裁視窗開著{}。兩邊同時存檔會互相蓋掉，所以這邊先不開。請關掉另一邊，或在那一邊繼續編輯。",
      path_to_string(project_path.filename()), pid_part);
}

}  // namespace

void set_project_lock_claim_pause_for_tests(std::function<void()> pause) { claim_pause() = std::move(pause); }

fs::path default_project_identity_lock_folder() { return platform::app_runtime_dir() / "project-locks"; }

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

ProjectLock::ProjectLock(fs::path identity_folder) : identity_folder_(std::move(identity_folder)) {}

ProjectLock& ProjectLock::process() {
  static ProjectLock slot;
  return slot;
}

std::expected<ProjectLockClaim, std::string> ProjectLock::claim(const fs::path& project_path) {
  std::lock_guard guard(mutex_);
  if (held_ && same_file(held_->project_path, project_path)) return ProjectLockClaim();
  const auto identity = file_identity(project_path);
  if (held_ && identity && held_->identity == identity) return ProjectLockClaim();
  HeldProjectLock taken{project_path, project_lock_file_path(project_path), -1, {}, -1, identity};
  auto by_path = lock_file(taken.lock_path);
  if (!by_path) return std::unexpected(refusal(project_path, by_path.error()));
  taken.fd = *by_path;
  // The same file reached through a hard link has another lock file beside it: the lock named
  // after its device and inode in the per-user lock folder catches that.
  if (identity && !identity_folder_.empty()) {
    taken.identity_lock_path = identity_lock_path(*identity);
    (void)platform::ensure_dir(identity_folder_);  // owner-only; without it the claim goes on unlocked
    auto by_identity = lock_file(taken.identity_lock_path);
    if (!by_identity) {
      release_lock(taken);
      return std::unexpected(refusal(project_path, by_identity.error()));
    }
    taken.identity_fd = *by_identity;
  }
  if (taken.fd < 0 && taken.identity_fd < 0) return ProjectLockClaim();
  return ProjectLockClaim(this, std::move(taken));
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
  if (project_path && held_->identity && file_identity(*project_path) == held_->identity) return;
  release_lock(*held_);
  held_.reset();
}

void ProjectLock::rekey_after_save(const fs::path& project_path) {
  std::lock_guard guard(mutex_);
  if (!held_ || identity_folder_.empty() || !same_file(held_->project_path, project_path)) return;
  const auto identity = file_identity(project_path);
  if (!identity || identity == held_->identity) return;
  const fs::path lock_path = identity_lock_path(*identity);
  auto taken = lock_file(lock_path);
  if (!taken || *taken < 0) return;  // the old key stays: nobody else can hold a file just written
  release_lock_file(held_->identity_lock_path, held_->identity_fd);
  held_->identity = identity;
  held_->identity_lock_path = lock_path;
  held_->identity_fd = *taken;
}

fs::path ProjectLock::identity_lock_path(const platform::FileIdentity& identity) const {
  return identity_folder_ / fmt::format("{}-{}.lock", identity.device, identity.inode);
}

std::optional<fs::path> ProjectLock::held_project() const {
  std::lock_guard guard(mutex_);
  if (!held_) return std::nullopt;
  return held_->project_path;
}

}  // namespace korvel::project
