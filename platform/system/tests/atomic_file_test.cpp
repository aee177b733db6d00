#include "platform/system/atomic_file.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using korvel::platform::AtomicFile;
using korvel::platform::write_file_atomically;

namespace {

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

TEST(AtomicFile, SiblingNamesAreUniqueAndHidden) {
  const auto a = korvel::platform::unique_sibling_path("/x/y/name.json");
  const auto b = korvel::platform::unique_sibling_path("/x/y/name.json");
  EXPECT_NE(a, b);
  EXPECT_EQ(a.parent_path(), fs::path("/x/y"));
  EXPECT_EQ(a.filename().string().front(), '.');
}
