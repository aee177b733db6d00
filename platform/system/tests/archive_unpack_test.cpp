#include "platform/system/archive_unpack.h"

#include "platform/system/tests/zip_fixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace korvel::platform {
namespace {
namespace fs = std::filesystem;
using testing::ZipEntry;
using Kind = ZipEntry::Kind;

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
  const std::string absolute = (base_ / "abs-evil").string();
  const std::vector<Case> cases = {
      {"dot-dot", {{"ok.txt", "x"}, {"../evil", "x"}}},
      {"nested dot-dot", {{"B/../../evil", "x"}}},
      {"absolute", {{absolute, "x"}}},
      {"link to absolute", {{"evil", "/etc/passwd", Kind::link}}},
      {"link climbing out", {{"B/evil", "../../evil", Kind::link}}},
      {"file through a link", {{"B/", "", Kind::dir}, {"B/l", ".", Kind::link}, {"B/l/../../evil", "x"}}},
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
  }
}

TEST_F(ArchiveUnpackTest, NotAnArchiveIsAMessage) {
  std::ofstream(base_ / "junk.zip") << "not a zip at all";
  auto done = unpack_zip(base_ / "junk.zip", out());
  ASSERT_FALSE(done);
  EXPECT_FALSE(done.error().empty());
}

}  // namespace
}  // namespace korvel::platform
