#pragma once

#include "platform/system/regular_file.h"

#include <expected>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace korvel::project {

// Keeps two running editors from editing one project file: an exclusive advisory lock (flock) on
// ".<file name>.lock" beside the project file, whose text names the holder's process id, and, for
// a file that exists, one on "<device>-<inode>.lock" in the per-user lock folder, so that a hard
// link to the file (another name, maybe in another folder) meets the same lock. The system drops
// the locks when the process ends, so a lock file left behind blocks nobody.
//
// A process holds at most one project lock, in the slot of `ProjectLock::process()`. Claiming is
// two-step so that a failed open or save never costs the lock of the project still shown: `claim`
// takes the new lock beside the held one, and `ProjectLockClaim::keep()` makes it the held lock,
// releasing the previous one; a claim dropped without `keep()` releases only what it took.
// Any thread; the slot's mutex serialises claims.

class ProjectLock;

struct HeldProjectLock {
  std::filesystem::path project_path;  // as given to the claim
  std::filesystem::path lock_path;
  int fd = -1;
  std::filesystem::path identity_lock_path;  // "<device>-<inode>.lock" in the lock folder
  int identity_fd = -1;
  std::optional<platform::FileIdentity> identity;  // none for a file not written yet
};

// One claim in progress. Move-only.
class [[nodiscard]] ProjectLockClaim {
 public:
  ProjectLockClaim() = default;
  ProjectLockClaim(ProjectLockClaim&& other) noexcept;
  ProjectLockClaim& operator=(ProjectLockClaim&& other) noexcept;
  ProjectLockClaim(const ProjectLockClaim&) = delete;
  ProjectLockClaim& operator=(const ProjectLockClaim&) = delete;
  ~ProjectLockClaim();

  // Makes the new lock (if one was taken) the held lock; the previously held lock is released.
  void keep();
  // Whether this claim took a lock of its own (false when the file was already held, or when the
  // lock file could not be used).
  [[nodiscard]] bool took_lock() const noexcept { return taken_.has_value(); }

 private:
  friend class ProjectLock;
  ProjectLockClaim(ProjectLock* owner, HeldProjectLock taken) : owner_(owner), taken_(std::move(taken)) {}
  void release() noexcept;

  ProjectLock* owner_ = nullptr;
  std::optional<HeldProjectLock> taken_;
};

// The per-user folder of the locks named after a file's device and inode.
[[nodiscard]] std::filesystem::path default_project_identity_lock_folder();

class ProjectLock {
 public:
  // `identity_folder` holds the device-and-inode locks; empty takes none of them.
  explicit ProjectLock(std::filesystem::path identity_folder = default_project_identity_lock_folder());
  ProjectLock(const ProjectLock&) = delete;
  ProjectLock& operator=(const ProjectLock&) = delete;
  ~ProjectLock();

  // The process-wide slot.
  [[nodiscard]] static ProjectLock& process();

  // Locks the project file's lock file, or refuses with the message naming the holder's process id
  // when another process (or another claim) holds it. Problems with the lock file itself (folder not
  // writable, locks unsupported) let the caller go ahead without a lock.
  [[nodiscard]] std::expected<ProjectLockClaim, std::string> claim(const std::filesystem::path& project_path);
  // claim + keep in one step.
  [[nodiscard]] std::expected<void, std::string> claim_and_keep(const std::filesystem::path& project_path);

  // Releases the held lock unless `project_path` names the same file; never takes a lock.
  void set_current(const std::optional<std::filesystem::path>& project_path);

  // After a save replaced the held project's file (a new inode), moves the device-and-inode lock to
  // the new file. Does nothing for another path.
  void rekey_after_save(const std::filesystem::path& project_path);

  // The project path of the held lock, if any.
  [[nodiscard]] std::optional<std::filesystem::path> held_project() const;

 private:
  friend class ProjectLockClaim;
  void adopt(HeldProjectLock taken);
  [[nodiscard]] std::filesystem::path identity_lock_path(const platform::FileIdentity& identity, int name_index) const;
  // Locks the device-and-inode lock of `project_path` (its lock file and descriptor; -1 when unusable),
  // or gives the holder's note. Holders of a removed file that had the same inode are passed over.
  [[nodiscard]] std::expected<std::pair<std::filesystem::path, int>, std::string> lock_identity(
      const std::filesystem::path& project_path, const platform::FileIdentity& identity) const;

  std::filesystem::path identity_folder_;
  mutable std::mutex mutex_;
  std::optional<HeldProjectLock> held_;
};

// Tests only: called by `claim` between opening the lock file and locking it, where another
// process may remove the file. Null in the program.
void set_project_lock_claim_pause_for_tests(std::function<void()> pause);

// ".<file name>.lock" in the project file's folder.
[[nodiscard]] std::filesystem::path project_lock_file_path(const std::filesystem::path& project_path);

}  // namespace korvel::project
