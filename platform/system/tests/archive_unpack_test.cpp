/*
 * Tests unpack_zip against archives that the tests write themselves: ordinary content first, then
 * paths and links that lead out of the target, unwanted mode bits, sizes past the limits and a
 * file that is no archive. Each test gets its own folder under /tmp, with the target two levels
 * down, so that anything that escapes by one or two levels lands where the test can look for it
 * and is removed afterwards. The size tests run the unpack in a child process with a deadline; the
 * others call it directly.
 */
#include "platform/system/archive_unpack.h"

#include "platform/system/tests/zip_fixture.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace korvel::platform {
namespace {
namespace fs = std::filesystem;
using testing::ZipEntry;
using Kind = ZipEntry::Kind;

// Whether any link under `folder` resolves to a place outside it.
bool a_link_leads_out(const fs::path& folder) {
  // The trailing slash makes the prefix end at a folder boundary: with the root "/t/out/", a link
  // to "/t/out2" counts as outside. A link to the folder itself resolves to "/t/out" and is let
  // through by the second comparison below.
  const std::string root = fs::canonical(folder).string() + "/";
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    if (!it->is_symlink()) continue;
    const std::string resolved = fs::weakly_canonical(it->path()).string();
    if (!resolved.starts_with(root) && resolved + "/" != root) return true;
  }
  return false;
}

// Runs the unpack in a child process, so that one that would run on (or write without end) is
// stopped at the time limit: "ok", the unpack's message, or a line saying it did not end in time.
std::string unpack_in_time(const fs::path& archive, const fs::path& destination, const UnpackLimits& limits,
                           std::chrono::seconds limit) {
  // The child sends its answer through this pipe, and the end of the pipe tells the parent that
  // the child is done. That works because the parent closes its own copy of the write end; a copy
  // left open would keep the read waiting.
  int fds[2];
  if (::pipe(fds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    auto done = unpack_zip(archive, destination, limits);
    const std::string answer = done ? std::string("ok") : done.error();
    (void)!::write(fds[1], answer.data(), answer.size());
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string answer;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // The time left is worked out anew in each round, so several partial reads share one deadline.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd wait{fds[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) == 0) {
      ::kill(child, SIGKILL);
      answer = "the unpack did not end within " + std::to_string(limit.count()) + " s";
      break;
    }
    char buffer[4096];
    const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fds[0]);
  ::waitpid(child, nullptr, 0);
  return answer;
}

// The bytes of every file under `folder`.
std::uintmax_t bytes_under(const fs::path& folder) {
  std::uintmax_t total = 0;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
    if (it->is_regular_file() && !it->is_symlink()) total += it->file_size();
  return total;
}

class ArchiveUnpackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvel-unpack-XXXXXX";
    base_ = ::mkdtemp(pattern);
    fs::create_directories(base_ / "work" / "out");
  }
  void TearDown() override { fs::remove_all(base_); }
  fs::path out() const { return base_ / "work" / "out"; }
  fs::path base_;
};

// A link may hold ".." as long as it stays inside: "../bin/run" seen from B/lib is B/bin/run.
// Links are compared by their stored text, not by what they lead to.
TEST_F(ArchiveUnpackTest, UnpacksFilesFoldersLinksAndModes) {
  ASSERT_TRUE(testing::write_zip(base_ / "a.zip", {{"B/", "", Kind::dir, 0755},
                                                   {"B/bin/run", "#!/bin/sh\n", Kind::file, 0755},
                                                   {"B/lib/libx.so.1", "elf", Kind::file, 0644},
                                                   {"B/lib/libx.so", "libx.so.1", Kind::link, 0777},
                                                   {"B/lib/up", "../bin/run", Kind::link, 0777}}));
  auto done = unpack_zip(base_ / "a.zip", out());
  ASSERT_TRUE(done) << done.error();
  std::ifstream in(out() / "B/bin/run");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "#!/bin/sh\n");
  EXPECT_TRUE((fs::status(out() / "B/bin/run").permissions() & fs::perms::owner_exec) != fs::perms::none);
  EXPECT_EQ(fs::read_symlink(out() / "B/lib/libx.so"), "libx.so.1");
  EXPECT_EQ(fs::read_symlink(out() / "B/lib/up"), "../bin/run");
}

// Each hostile archive is refused and nothing appears outside the target folder.
TEST_F(ArchiveUnpackTest, RefusesEntriesThatLeaveTheFolder) {
  struct Case {
    const char* name;
    std::vector<ZipEntry> entries;
  };
  // An absolute path below base_, so a file that did get written there would be found by the check
  // and removed by TearDown.
  const std::string absolute = (base_ / "abs-evil").string();
  // In the first case that climbs through a link, l points to its own folder, so "l/l/../.." read
  // as text shrinks to the target folder itself. Followed by the system, l/l is out, the first
  // ".." gives work and the second base_. In the case with d, up is out, up/d is d, and the two
  // ".." give out and then work.
  const std::vector<Case> cases = {
      {"dot-dot", {{"ok.txt", "x"}, {"../evil", "x"}}},
      {"nested dot-dot", {{"B/../../evil", "x"}}},
      {"absolute", {{absolute, "x"}}},
      {"link to absolute", {{"evil", "/etc/passwd", Kind::link}}},
      {"link climbing out", {{"B/evil", "../../evil", Kind::link}}},
      {"file through a link", {{"B/", "", Kind::dir}, {"B/l", ".", Kind::link}, {"B/l/../../evil", "x"}}},
      // Each link stays inside on paper; followed, the first one climbs out through the second.
      {"link climbing through a link", {{"l", ".", Kind::link}, {"x", "l/l/../..", Kind::link}}},
      {"link climbing through a later link", {{"x", "l/l/../..", Kind::link}, {"l", ".", Kind::link}}},
      {"link climbing through a link to its parent",
       {{"d/", "", Kind::dir}, {"d/up", "..", Kind::link}, {"d/x", "up/d/../..", Kind::link}}},
      {"link climbing through a link, then a refused entry",
       {{"l", ".", Kind::link}, {"x", "l/l/../..", Kind::link}, {"../evil", "x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(out());
    fs::create_directories(out());
    ASSERT_TRUE(testing::write_zip(base_ / "bad.zip", c.entries));
    auto done = unpack_zip(base_ / "bad.zip", out());
    ASSERT_FALSE(done);
    EXPECT_NE(done.error().find("outside"), std::string::npos) << done.error();
    EXPECT_FALSE(fs::exists(base_ / "work" / "evil"));
    EXPECT_FALSE(fs::exists(base_ / "evil"));
    EXPECT_FALSE(fs::exists(absolute));
    // Also looks at what a refused archive left in the target: a link that leads out would let a
    // later write escape.
    EXPECT_FALSE(a_link_leads_out(out()));
  }
}

// Whatever modes the archive gives, nothing unpacked is writable by the group or others, folders
// the archive does not list included (made here under an empty umask).
TEST_F(ArchiveUnpackTest, NoGroupOrWorldWriteBits) {
  // 06777 adds the set-user and set-group bits, which must not survive either: the expected mode
  // is 0755. 0666 becomes 0644, and 0622 loses both write bits and becomes 0600.
  ASSERT_TRUE(testing::write_zip(base_ / "modes.zip", {{"B/", "", Kind::dir, 0777},
                                                       {"B/bin/run", "#!/bin/sh\n", Kind::file, 06777},
                                                       {"B/shared.txt", "x", Kind::file, 0666},
                                                       {"B/plain.txt", "x", Kind::file, 0644},
                                                       {"B/implicit/deeper/f", "x", Kind::file, 0622}}));
  // A usual umask would clear the write bits by itself and hide a mode that was passed on
  // unchanged. The old mask is put back before the assertion, which could otherwise return with
  // the empty mask still set.
  const mode_t old_mask = ::umask(0);
  auto done = unpack_zip(base_ / "modes.zip", out());
  ::umask(old_mask);
  ASSERT_TRUE(done) << done.error();
  struct Case {
    const char* path;
    fs::perms want;
  };
  using P = fs::perms;
  const P rwx_rx_rx = P::owner_all | P::group_read | P::group_exec | P::others_read | P::others_exec;
  for (const Case& c :
       std::vector<Case>{{"B", rwx_rx_rx},
                         {"B/bin/run", rwx_rx_rx},
                         {"B/shared.txt", P::owner_read | P::owner_write | P::group_read | P::others_read},
                         {"B/plain.txt", P::owner_read | P::owner_write | P::group_read | P::others_read},
                         {"B/implicit/deeper/f", P::owner_read | P::owner_write}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(fs::symlink_status(out() / c.path).permissions(), c.want);
  }
  for (const char* folder : {"B/implicit", "B/implicit/deeper"}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(fs::symlink_status(out() / folder).permissions() & (P::group_write | P::others_write), P::none);
  }
}

// An archive that unpacks far past the limits stops at them, in time, with a message naming the
// limit and the entry, and never writes past them.
TEST_F(ArchiveUnpackTest, StopsAtTheSizeLimits) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  struct Case {
    const char* name;
    std::vector<ZipEntry> entries;
    UnpackLimits limits;
    std::string want;
  };
  const std::string zeros(16 * kMiB, '\0');  // compresses to a few kilobytes
  const std::string part(900 * 1024, 'a');
  // Each part has 921600 bytes, below the 1048576-byte file limit. Two make 1843200, still within
  // 2097152; the third brings 2764800, so the message names c.bin. In the first case the 16 MiB
  // file fails on its own size.
  const std::vector<Case> cases = {
      {"one file past the file limit",
       {{"small.txt", "x"}, {"big.bin", zeros}},
       {.max_total_bytes = 64 * kMiB, .max_file_bytes = kMiB},
       "archive entry is larger than the 1048576-byte limit: big.bin"},
      {"files past the whole limit",
       {{"a.bin", part}, {"b.bin", part}, {"c.bin", part}},
       {.max_total_bytes = 2 * kMiB, .max_file_bytes = kMiB},
       "archive unpacks to more than the 2097152-byte limit at: c.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(out());
    fs::create_directories(out());
    ASSERT_TRUE(testing::write_zip(base_ / "big.zip", c.entries));
    // The archive itself is small, so the limits are reached by the unpacked bytes.
    ASSERT_LT(fs::file_size(base_ / "big.zip"), 2 * kMiB);
    EXPECT_EQ(unpack_in_time(base_ / "big.zip", out(), c.limits, std::chrono::seconds(30)), c.want);
    EXPECT_LE(bytes_under(out()), c.limits.max_total_bytes);
    EXPECT_FALSE(fs::exists(out() / "big.bin"));
  }
  // Within the limits the same archive unpacks whole.
  fs::remove_all(out());
  fs::create_directories(out());
  // big.zip still holds the three parts of the last case; their 2764800 bytes fit in 4 MiB
  // (4194304).
  EXPECT_EQ(unpack_in_time(base_ / "big.zip", out(), {.max_total_bytes = 4 * kMiB, .max_file_bytes = kMiB},
                           std::chrono::seconds(30)),
            "ok");
  EXPECT_EQ(bytes_under(out()), 3 * part.size());
}

TEST_F(ArchiveUnpackTest, NotAnArchiveIsAMessage) {
  std::ofstream(base_ / "junk.zip") << "not a zip at all";
  auto done = unpack_zip(base_ / "junk.zip", out());
  ASSERT_FALSE(done);
  EXPECT_FALSE(done.error().empty());
}

}  // namespace
}  // namespace korvel::platform
