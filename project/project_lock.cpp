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
// How many device-and-inode lock names a claim tries when the holders of the first ones hold a file
// that is gone (the system gave its inode to the file now claimed).
constexpr int kIdentityLockNames = 8;

// `extra` lines go after the process id: the device-and-inode locks name the file they stand for.
void write_note(int fd, std::string_view extra) {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const std::string note = fmt::format(
      "柯維迅裁正在使用這個專案。\npid={}\n{}開始時間（Unix 秒）={}\n這個檔案可以刪除；程式關閉後它就沒有作用了。\n",
      static_cast<long>(::getpid()), extra, seconds < 0 ? 0 : seconds);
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

std::string read_note(int fd) {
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
  return text;
}

// The value of the note's first "<key>=" line, without surrounding blanks; none when it has none.
std::optional<std::string> note_field(std::string_view note, std::string_view key) {
  std::string_view rest = note;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with(key) && line.substr(key.size()).starts_with('=')) {
      return std::string(platform::trim(line.substr(key.size() + 1)));
    }
  }
  return std::nullopt;
}

// A path on one line of the note: backslashes and line breaks are escaped.
std::string escape_line(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

std::string unescape_line(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
  }
  return out;
}

// When the file at `path` was made ("<seconds>.<nanoseconds>"), where the file system keeps it; ""
// where it does not. Two files that had one inode one after the other were made at different times.
std::string birth_time(const fs::path& path) {
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &info) != 0 || (info.stx_mask & STATX_BTIME) == 0) return {};
  return fmt::format("{}.{:09}", static_cast<long long>(info.stx_btime.tv_sec), info.stx_btime.tv_nsec);
}

// The lines a device-and-inode lock adds to its note: the project file it stands for and when that
// file was made.
std::string identity_note(const fs::path& project_path) {
  std::error_code ec;
  fs::path file = fs::absolute(project_path, ec);
  if (ec) file = project_path;
  return fmt::format("file={}\nborn={}\n", escape_line(file.native()), birth_time(project_path));
}

// Whether the holder of a device-and-inode lock (its note `note`) holds another file than
// `project_path`, which has that device and inode now: a file that was removed and whose inode the
// system gave again. When both birth times are known they decide; otherwise the holder's file is
// another one when its name no longer leads to this device and inode. A note that names no file
// (an older holder) counts as the same file.
bool holds_a_file_gone(std::string_view note, const fs::path& project_path, const platform::FileIdentity& identity) {
  const auto held_file = note_field(note, "file");
  if (!held_file || held_file->empty()) return false;
  const auto held_born = note_field(note, "born");
  const std::string born = birth_time(project_path);
  if (held_born && !held_born->empty() && !born.empty()) return *held_born != born;
  const auto now = platform::check_regular_file(unescape_line(*held_file), UINTMAX_MAX);
  return !now || !(*now == identity);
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

// Locks the file at `lock_path` and writes its note (with `extra` lines): its descriptor, -1 when the
// file cannot be used (the caller goes on without it), or the holder's note when someone else holds it.
std::expected<int, std::string> lock_file(const fs::path& lock_path, std::string_view extra = {}) {
  for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
    // Never through a link: a planted link must not make us cut another file to zero length.
    const int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return -1;
    if (claim_pause()) claim_pause()();
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      if (error == EWOULDBLOCK) {
        std::string note = read_note(fd);
        ::close(fd);
        return std::unexpected(std::move(note));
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
    write_note(fd, extra);
    return fd;
  }
  return -1;
}

// The note of the holder of the existing lock file at `lock_path`; none when the file is missing
// or nobody holds it. Never creates the file.
std::optional<std::string> holder_of(const fs::path& lock_path) {
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> note;
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    ::flock(fd, LOCK_UN);
  } else if (errno == EWOULDBLOCK) {
    note = read_note(fd);
  }
  ::close(fd);
  return note;
}

// The refusal naming the holder's process id from its note (none when the note names none).
std::string refusal(const fs::path& project_path, std::string_view holder_note) {
  const std::string pid = note_field(holder_note, "pid").value_or("");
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
    (void)platform::ensure_dir(identity_folder_);  // owner-only; without it the claim goes on unlocked
    auto by_identity = lock_identity(project_path, *identity);
    if (!by_identity) {
      release_lock(taken);
      return std::unexpected(refusal(project_path, by_identity.error()));
    }
    taken.identity_lock_path = by_identity->first;
    taken.identity_fd = by_identity->second;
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
  auto taken = lock_identity(project_path, *identity);
  if (!taken || taken->second < 0) return;  // the old key stays: nobody else can hold a file just written
  release_lock_file(held_->identity_lock_path, held_->identity_fd);
  held_->identity = identity;
  held_->identity_lock_path = taken->first;
  held_->identity_fd = taken->second;
}

fs::path ProjectLock::identity_lock_path(const platform::FileIdentity& identity, int name_index) const {
  if (name_index == 0) return identity_folder_ / fmt::format("{}-{}.lock", identity.device, identity.inode);
  return identity_folder_ / fmt::format("{}-{}-{}.lock", identity.device, identity.inode, name_index);
}

std::expected<std::pair<fs::path, int>, std::string> ProjectLock::lock_identity(
    const fs::path& project_path, const platform::FileIdentity& identity) const {
  const std::string note = identity_note(project_path);
  std::optional<std::pair<fs::path, int>> mine;
  for (int index = 0; index < kIdentityLockNames; ++index) {
    const fs::path lock_path = identity_lock_path(identity, index);
    if (mine) {
      // The file may be held under a later name (its holder met holders of a removed file first),
      // and an earlier name may have been freed since: look at every later name that exists.
      if (auto holder = holder_of(lock_path); holder && !holds_a_file_gone(*holder, project_path, identity)) {
        release_lock_file(mine->first, mine->second);
        return std::unexpected(*holder);
      }
      continue;
    }
    auto taken = lock_file(lock_path, note);
    if (taken) {
      if (*taken < 0) return std::pair{lock_path, -1};
      mine = std::pair{lock_path, *taken};
      continue;
    }
    // A holder of a removed file whose inode now belongs to this one keeps nobody out: its lock
    // stays where it is, and this file's lock takes the next name.
    if (!holds_a_file_gone(taken.error(), project_path, identity)) return std::unexpected(taken.error());
  }
  if (mine) return *mine;
  return std::pair{fs::path(), -1};
}

std::optional<fs::path> ProjectLock::held_project() const {
  std::lock_guard guard(mutex_);
  if (!held_) return std::nullopt;
  return held_->project_path;
}

}  // namespace korvel::project
