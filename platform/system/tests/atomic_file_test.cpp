/*
 * Tests atomic file replacement: new bytes go into a temporary sibling that is moved over the
 * target at the end, so the target holds the old content until then and keeps it when a step
 * fails. The tests either use write_file_atomically, which does everything in one call, or drive
 * an AtomicFile step by step: begin, then write and finish, or begin, then fill the temporary path
 * themselves and commit. Counting the folder's entries shows whether a sibling was left behind.
 */
#include "platform/system/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;
using korvel::platform::AtomicFile;
using korvel::platform::write_file_atomically;

namespace {

// The process id keeps test runs side by side apart, and the removal clears what an earlier run
// with the same id left, so entry counts start from zero.
fs::path fresh_dir(const std::string& name) {
  auto dir = fs::temp_directory_path() / ("korvel-atomic-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Counts hidden names too, so a sibling left behind shows up although its name starts with a dot.
std::size_t entries(const fs::path& dir) {
  return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

}  // namespace

TEST(AtomicFile, ReplacesContentAndLeavesNoSibling) {
  const auto dir = fresh_dir("replace");
  const auto target = dir / "project.kvcut";
  ASSERT_TRUE(write_file_atomically(target, std::string_view("first")));
  ASSERT_TRUE(write_file_atomically(target, std::string_view("second")));
  EXPECT_EQ(read(target), "second");
  EXPECT_EQ(entries(dir), 1u);
}

// Leaving the inner scope without a commit destroys the writer, which must take its half-written
// sibling with it.
TEST(AtomicFile, UncommittedWriterKeepsTheOldFile) {
  const auto dir = fresh_dir("abandon");
  const auto target = dir / "out.png";
  ASSERT_TRUE(write_file_atomically(target, std::string_view("old")));
  {
    auto file = AtomicFile::begin(target);
    ASSERT_TRUE(file);
    std::ofstream(file->temporary_path()) << "half written";
  }
  EXPECT_EQ(read(target), "old");
  EXPECT_EQ(entries(dir), 1u);
}

// Nothing was written to the temporary path, so there is nothing to move into place and commit
// must fail.
TEST(AtomicFile, CommitWithoutContentFailsAndKeepsTarget) {
  const auto dir = fresh_dir("empty");
  const auto target = dir / "out.mov";
  ASSERT_TRUE(write_file_atomically(target, std::string_view("movie")));
  auto file = AtomicFile::begin(target);
  ASSERT_TRUE(file);
  EXPECT_FALSE(file->commit());
  EXPECT_EQ(read(target), "movie");
}

TEST(AtomicFile, MissingFolderFailsUnlessAskedToCreateIt) {
  const auto dir = fresh_dir("parents");
  const auto target = dir / "a" / "b" / "c.txt";
  auto failed = write_file_atomically(target, std::string_view("x"));
  ASSERT_FALSE(failed);
  EXPECT_NE(failed.error().find("c.txt"), std::string::npos);
  auto file = AtomicFile::begin(target, true);
  ASSERT_TRUE(file);
  std::ofstream(file->temporary_path()) << "x";
  ASSERT_TRUE(file->commit());
  EXPECT_EQ(read(target), "x");
}

TEST(AtomicFile, SiblingNamesAreUniqueHiddenAndFree) {
  const auto dir = fresh_dir("names");
  const auto a = korvel::platform::unique_sibling_path(dir / "name.json");
  const auto b = korvel::platform::unique_sibling_path(dir / "name.json");
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_EQ(a->parent_path(), dir);
  const std::regex pattern(R"(\.name\.json\.writing-([0-9]+)-[0-9]{28}-0)");
  std::smatch found;
  const std::string name = a->filename().string();
  ASSERT_TRUE(std::regex_match(name, found, pattern)) << name;
  EXPECT_EQ(found[1].str(), std::to_string(::getpid()));
}

TEST(AtomicFile, StampsHaveTwentyEightDigitsAndGrow) {
  const std::string a = korvel::platform::unique_stamp();
  const std::string b = korvel::platform::unique_stamp();
  EXPECT_EQ(a.size(), 28u);
  EXPECT_EQ(a.find_first_not_of("0123456789"), std::string::npos);
  // Comparing as text is comparing as numbers here because both stamps have the same length.
  EXPECT_LT(a, b);
}

// Writers that hold the bytes write first and replace later; the target changes only at `finish`.
TEST(AtomicFile, WriteThenFinishReplacesOnlyAtTheEnd) {
  const auto dir = fresh_dir("steps");
  const auto target = dir / "doc.json";
  ASSERT_TRUE(write_file_atomically(target, std::string_view("old")));
  auto file = AtomicFile::begin(target);
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->write(std::string_view("new")));
  EXPECT_EQ(read(target), "old");
  EXPECT_EQ(read(file->temporary_path()), "new");
  // One writer takes its bytes once: a second write is refused, and so is a second finish below.
  EXPECT_FALSE(file->write(std::string_view("again")));
  ASSERT_TRUE(file->finish());
  EXPECT_EQ(read(target), "new");
  EXPECT_EQ(entries(dir), 1u);
  EXPECT_FALSE(file->finish());
}

TEST(AtomicFile, FailedStepsNameTheStepAndKeepTheTarget) {
  const auto dir = fresh_dir("failures");
  {
    // The folder is missing: the sibling cannot be created.
    auto file = AtomicFile::begin(dir / "missing" / "a.txt");
    // begin succeeds even though the folder is missing; the failure comes at the write and names
    // the create step.
    ASSERT_TRUE(file);
    auto written = file->write(std::string_view("x"));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().step, korvel::platform::AtomicStep::create);
    EXPECT_EQ(written.error().reason, "No such file or directory");
  }
  {
    // A folder with content cannot be renamed over: the folder stays and the sibling goes.
    const auto target = dir / "taken";
    fs::create_directories(target / "inside");
    auto file = AtomicFile::begin(target);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write(std::string_view("x")));
    auto finished = file->finish();
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error().step, korvel::platform::AtomicStep::replace);
    // rfind with position 0 tests whether the message starts with this text; the system's reason
    // after it is left open.
    EXPECT_EQ(finished.error().message().rfind("failed to move " + target.string() + " into place: ", 0), 0u);
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_EQ(entries(dir), 1u);
  }
}

// A process id that no running process has: a child that has ended and been waited for.
pid_t ended_process() {
  // An ended child keeps its process id until it is waited for, so the wait is what makes the id
  // free.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}
