#include "project/project_lock.h"

#include "platform/system/atomic_file.h"
#include "project/tests/project_test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvel::project {
namespace {
using testing::read_text;
using testing::TempFolder;
using testing::write_text;
namespace fs = std::filesystem;

std::string refusal(const std::string& file_name, const std::string& pid_part) {
  return "「" + file_name + "」正在另一個柯維迅裁視窗開著" + pid_part +
         "。兩邊同時存檔會互相蓋掉，所以這邊先不開。請關掉另一邊，或在那一邊繼續編輯。";
}

// Another process that holds the project's lock until it is killed. Its device-and-inode locks go to
// `identity_folder`, the test's own: the per-user folder is shared with every other test process, whose
// locks on removed temporary files can name an inode the system has handed to this test's file.
class LockHolder {
 public:
  LockHolder(const fs::path& project, const fs::path& identity_folder) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ProjectLock slot(identity_folder);
      const char answer = slot.claim_and_keep(project) ? 'y' : 'n';
      (void)::write(ready[1], &answer, 1);
      while (true) ::pause();
    }
    ::close(ready[1]);
    char answer = 'n';
    (void)::read(ready[0], &answer, 1);
    ::close(ready[0]);
    locked_ = answer == 'y';
  }
  ~LockHolder() { stop(); }
  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  [[nodiscard]] pid_t pid() const { return pid_; }
  [[nodiscard]] bool locked() const { return locked_; }

 private:
  pid_t pid_ = -1;
  bool locked_ = false;
};

TEST(ProjectLock, SecondProcessIsRefusedWithTheHoldersPidUntilItEnds) {
  TempFolder temp;
  const fs::path project = temp / "Film.kvcut";
  write_text(project, "{}");
  fs::create_symlink(project, temp / "link.kvcut");
  LockHolder holder(project, temp / "locks");
  ASSERT_TRUE(holder.locked());

  const std::string pid_part = "（程序編號 " + std::to_string(holder.pid()) + "）";
  ProjectLock slot(temp / "locks");
  auto direct = slot.claim(project);
  ASSERT_FALSE(direct);
  EXPECT_EQ(direct.error(), refusal("Film.kvcut", pid_part));
  auto through_link = slot.claim(temp / "link.kvcut");
  ASSERT_FALSE(through_link);
  EXPECT_NE(through_link.error().find(pid_part), std::string::npos) << through_link.error();
  EXPECT_FALSE(slot.held_project());

  holder.stop();
  ASSERT_TRUE(slot.claim_and_keep(temp / "link.kvcut"));
  const std::string note = read_text(temp / ".Film.kvcut.lock");
  EXPECT_TRUE(
      note.starts_with("柯維迅裁正在使用這個專案。\npid=" + std::to_string(::getpid()) + "\n開始時間（Unix 秒）="))
      << note;
  EXPECT_TRUE(note.ends_with("\n這個檔案可以刪除；程式關閉後它就沒有作用了。\n"));
}

// Another name for the same file (a hard link, maybe in another folder) has its own lock file
// beside it; the lock named after the file's device and inode still keeps a second editor out,
// also after a save has replaced the file.
TEST(ProjectLock, AHardLinkToTheProjectMeetsTheSameLock) {
  TempFolder temp;
  const fs::path project = temp / "Film.kvcut";
  write_text(project, "{}");
  fs::create_directories(temp / "elsewhere");
  fs::create_hard_link(project, temp / "elsewhere" / "Copy.kvcut");
  ProjectLock first(temp / "locks");
  ProjectLock second(temp / "locks");
  ASSERT_TRUE(first.claim_and_keep(project));
  const std::string pid_part = "（程序編號 " + std::to_string(::getpid()) + "）";
  auto linked = second.claim(temp / "elsewhere" / "Copy.kvcut");
  ASSERT_FALSE(linked);
  EXPECT_EQ(linked.error(), refusal("Copy.kvcut", pid_part));
  // The holder reaching its own file through the link is the project already held.
  EXPECT_TRUE(first.claim(temp / "elsewhere" / "Copy.kvcut"));

  ASSERT_TRUE(platform::write_file_atomically(project, std::string_view("{\"saved\":1}")));
  first.rekey_after_save(project);
  fs::create_hard_link(project, temp / "elsewhere" / "After.kvcut");
  auto after_save = second.claim(temp / "elsewhere" / "After.kvcut");
  ASSERT_FALSE(after_save);
  EXPECT_EQ(after_save.error(), refusal("After.kvcut", pid_part));

  first.set_current(std::nullopt);
  EXPECT_TRUE(second.claim_and_keep(temp / "elsewhere" / "After.kvcut"));
}

// The identity lock of a file, in the test's lock folder.
fs::path identity_lock_of(const fs::path& folder, const fs::path& file) {
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0);
  return folder / (std::to_string(info.st_dev) + "-" + std::to_string(info.st_ino) + ".lock");
}

// An editor holds a project that is then removed, and the system gives its inode to another project
// file. Handing an inode on cannot be forced in a test: moving the holder's device-and-inode lock to
// the new file's name does the same to the lock folder. The holder's lock keeps nobody out of the new
// file, whose own lock then keeps out a second editor as before. A project that was only moved to
// another name is still the held one.
TEST(ProjectLock, ALockOnARemovedFileDoesNotRefuseTheFileThatGotItsInode) {
  TempFolder temp;
  const fs::path locks = temp / "locks";
  const fs::path removed = temp / "Old.kvcut";
  write_text(removed, "{}");
  ProjectLock holder(locks);
  ASSERT_TRUE(holder.claim_and_keep(removed));
  const fs::path held_lock = identity_lock_of(locks, removed);
  ASSERT_TRUE(fs::exists(held_lock));
  EXPECT_NE(read_text(held_lock).find("\nfile=" + removed.native() + "\n"), std::string::npos) << read_text(held_lock);

  const fs::path project = temp / "New.kvcut";
  write_text(project, "{\"other\":1}");
  fs::remove(removed);
  fs::rename(held_lock, identity_lock_of(locks, project));

  ProjectLock second(locks);
  ASSERT_TRUE(second.claim_and_keep(project)) << "refused by the lock of a removed file";
  fs::create_directories(temp / "elsewhere");
  fs::create_hard_link(project, temp / "elsewhere" / "Link.kvcut");
  ProjectLock third(locks);
  auto linked = third.claim(temp / "elsewhere" / "Link.kvcut");
  ASSERT_FALSE(linked) << "the file that got the inode is no longer kept to one editor";
  EXPECT_EQ(linked.error(), refusal("Link.kvcut", "（程序編號 " + std::to_string(::getpid()) + "）"));

  // The held file moved to another name (its lock beside the old name stays behind) is the same file.
  second.set_current(std::nullopt);
  ASSERT_TRUE(holder.claim_and_keep(project));
  fs::rename(project, temp / "Moved.kvcut");
  auto moved = third.claim(temp / "Moved.kvcut");
  EXPECT_FALSE(moved) << "a moved project was opened twice";
}

TEST(ProjectLock, HolderWithoutPidLineGivesTheMessageWithoutPid) {
  TempFolder temp;
  write_text(temp / ".Film.kvcut.lock", "somebody\r\npid=\r\n");
  const int fd = ::open((temp / ".Film.kvcut.lock").c_str(), O_RDWR);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  ProjectLock slot(temp / "locks");
  auto claimed = slot.claim(temp / "Film.kvcut");
  ::close(fd);
  ASSERT_FALSE(claimed);
  EXPECT_EQ(claimed.error(), refusal("Film.kvcut", ""));
}

TEST(ProjectLock, OneHeldLockFollowsTheProjectShown) {
  TempFolder temp;
  fs::create_directories(temp / "b");
  ProjectLock slot(temp / "locks");
  ASSERT_TRUE(slot.claim_and_keep(temp / "A.kvcut"));
  EXPECT_TRUE(fs::exists(temp / ".A.kvcut.lock"));
  // The same file by another form of its path changes nothing.
  ASSERT_TRUE(slot.claim_and_keep(temp / "b" / ".." / "A.kvcut"));
  slot.set_current(temp / "b" / ".." / "A.kvcut");
  EXPECT_EQ(slot.held_project(), temp / "A.kvcut");

  ASSERT_TRUE(slot.claim_and_keep(temp / "b" / "B.kvcut"));
  EXPECT_FALSE(fs::exists(temp / ".A.kvcut.lock"));
  EXPECT_TRUE(fs::exists(temp / "b" / ".B.kvcut.lock"));

  slot.set_current(std::nullopt);
  EXPECT_FALSE(slot.held_project());
  EXPECT_FALSE(fs::exists(temp / "b" / ".B.kvcut.lock"));
}

TEST(ProjectLock, ClaimNotKeptLeavesTheHeldLock) {
  TempFolder temp;
  ProjectLock slot(temp / "locks");
  ASSERT_TRUE(slot.claim_and_keep(temp / "A.kvcut"));
  {
    auto claim = slot.claim(temp / "B.kvcut");
    ASSERT_TRUE(claim);
    EXPECT_TRUE(claim->took_lock());
  }
  EXPECT_EQ(slot.held_project(), temp / "A.kvcut");
  EXPECT_TRUE(fs::exists(temp / ".A.kvcut.lock"));
  EXPECT_FALSE(fs::exists(temp / ".B.kvcut.lock"));
  // A refused claim too.
  LockHolder other(temp / "C.kvcut", temp / "locks");
  ASSERT_TRUE(other.locked());
  EXPECT_FALSE(slot.claim(temp / "C.kvcut"));
  EXPECT_EQ(slot.held_project(), temp / "A.kvcut");
}

TEST(ProjectLock, LeftOverLockFileIsTakenOverAndUnusableFolderGoesWithoutLock) {
  TempFolder temp;
  write_text(temp / ".Film.kvcut.lock", "pid=1\n");
  ProjectLock slot(temp / "locks");
  ASSERT_TRUE(slot.claim_and_keep(temp / "Film.kvcut"));
  EXPECT_NE(read_text(temp / ".Film.kvcut.lock").find("pid=" + std::to_string(::getpid()) + "\n"), std::string::npos);

  // A link planted as the lock file is never followed: the claim goes ahead without a lock.
  write_text(temp / "victim.txt", "keep me");
  fs::create_symlink(temp / "victim.txt", temp / ".Other.kvcut.lock");
  auto claim = slot.claim(temp / "Other.kvcut");
  ASSERT_TRUE(claim);
  EXPECT_FALSE(claim->took_lock());
  EXPECT_EQ(read_text(temp / "victim.txt"), "keep me");

  if (::geteuid() != 0) {
    fs::create_directories(temp / "ro");
    fs::permissions(temp / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    auto read_only = slot.claim(temp / "ro" / "Film.kvcut");
    ASSERT_TRUE(read_only);
    EXPECT_FALSE(read_only->took_lock());
    fs::permissions(temp / "ro", fs::perms::owner_all);
  }
}

// The holder releases, and so removes, the lock file after the claimant opened it but before it
// locks it; meanwhile a third claimant makes a new lock file and takes it. The claimant must not
// hold a lock on the removed file as well.
TEST(ProjectLock, NotGrantedTwiceWhenTheLockFileIsRemovedBeforeTheClaim) {
  TempFolder temp;
  const fs::path project = temp / "Film.kvcut";
  ProjectLock first(temp / "locks");
  ProjectLock third(temp / "locks");
  ProjectLock claimant(temp / "locks");
  ASSERT_TRUE(first.claim_and_keep(project));
  bool paused = false;
  set_project_lock_claim_pause_for_tests([&] {
    if (paused) return;  // the third claimant's own claim passes straight through
    paused = true;
    first.set_current(std::nullopt);
    ASSERT_TRUE(third.claim_and_keep(project));
  });
  auto claimed = claimant.claim(project);
  set_project_lock_claim_pause_for_tests(nullptr);
  ASSERT_TRUE(paused);
  EXPECT_EQ(third.held_project(), project);
  EXPECT_FALSE(claimed) << "the lock was granted twice";
}

}  // namespace
}  // namespace korvel::project
