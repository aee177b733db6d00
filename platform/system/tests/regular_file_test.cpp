/*
 * Checks the reader and the checker that accept regular files up to a size limit. Both are given
 * the same paths and limits and must agree on acceptance and on the wording of a refusal. The
 * checker returns an identity in place of the content, which the second test uses to tell links to
 * one file from a separate file.
 */
#include "platform/system/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace korvel::platform {
namespace {
namespace fs = std::filesystem;

// The test's name and the process id keep folders apart. Leftovers are removed first because
// mkfifo and the link calls fail on names that exist.
fs::path fresh_dir(const std::string& name) {
  auto dir = fs::temp_directory_path() / ("korvel-regular-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(RegularFile, ReadsRegularFilesWithinTheLimitOnly) {
  const auto dir = fresh_dir("read");
  std::ofstream(dir / "small.kvcut") << "{\"a\":1}";
  std::ofstream(dir / "big.kvcut") << std::string(2048, 'x');
  // An ordinary open for reading would wait here until a writer appears.
  ASSERT_EQ(::mkfifo((dir / "pipe.kvcut").c_str(), 0600), 0);
  // The device never reports an end, so a reader trusting to end of file would not finish.
  fs::create_symlink("/dev/zero", dir / "zero.kvcut");
  fs::create_symlink(dir / "small.kvcut", dir / "link.kvcut");

  struct Case {
    std::string name;
    fs::path path;
    std::string want;  // the content, or the refusal
    bool read;
  };
  const std::vector<Case> cases = {
      {"a small file", dir / "small.kvcut", "{\"a\":1}", true},
      {"a link to a regular file", dir / "link.kvcut", "{\"a\":1}", true},
      {"a file over the limit", dir / "big.kvcut", "larger than the 1024-byte limit", false},
      // Neither may block or grow without end.
      {"a named pipe without a writer", dir / "pipe.kvcut", "not a regular file (a named pipe)", false},
      {"a link to /dev/zero", dir / "zero.kvcut", "not a regular file (a device)", false},
      {"a folder", dir, "not a regular file (a folder)", false},
      {"nothing", dir / "missing.kvcut", "No such file or directory", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 1024 lies below the 2048 bytes of big.kvcut and above the small file.
    const auto bytes = read_regular_file(c.path, 1024);
    const auto checked = check_regular_file(c.path, 1024);
    EXPECT_EQ(bytes.has_value(), c.read);
    EXPECT_EQ(checked.has_value(), c.read);
    // One column serves both outcomes: the content if the read worked, otherwise the error text.
    EXPECT_EQ(bytes ? *bytes : bytes.error(), c.want);
    // error() may be used only when there is no value.
    if (!checked) {
      EXPECT_EQ(checked.error(), c.want);
    }
  }
  // The same file passes under 64 << 20, or 67,108,864 bytes, so its size was the sole reason for
  // the refusal above.
  EXPECT_EQ(read_regular_file(dir / "big.kvcut", 64 << 20).value_or(""), std::string(2048, 'x'));
  EXPECT_EQ(check_regular_file(dir / "big.kvcut", std::uintmax_t{8} << 20).value_or(FileIdentity{}).size, 2048u);
  fs::remove_all(dir);
}

TEST(RegularFile, IdentityMatchesHardLinksAndLinks) {
  const auto dir = fresh_dir("identity");
  std::ofstream(dir / "a.kvcut") << "x";
  // Same content and size as a.kvcut, so neither can stand in for identity.
  std::ofstream(dir / "b.kvcut") << "x";
  fs::create_hard_link(dir / "a.kvcut", dir / "hard.kvcut");
  fs::create_symlink(dir / "a.kvcut", dir / "soft.kvcut");
  const auto a = check_regular_file(dir / "a.kvcut", 16);
  ASSERT_TRUE(a);
  // The results are compared whole, and equality needs both to hold the same identity. The
  // symbolic link is judged by its target.
  EXPECT_EQ(check_regular_file(dir / "hard.kvcut", 16), a);
  EXPECT_EQ(check_regular_file(dir / "soft.kvcut", 16), a);
  EXPECT_NE(check_regular_file(dir / "b.kvcut", 16), a);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace korvel::platform
