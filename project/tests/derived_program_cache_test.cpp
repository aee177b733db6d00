/*
 * Checks how the program cache is measured and pruned to a size limit, from the limit arithmetic
 * up to the status that is reported. The tests redirect the cache folder into a temporary one,
 * plant files with chosen sizes and times, then call the pruning or the status function and
 * compare the report with what is left on disk. Sparse files give sizes of several GiB without
 * using that much disk space. Modification times are set explicitly because they decide which file
 * goes first.
 */
#include "platform/system/paths.h"
#include "project/derived/program_cache.h"
#include "project/tests/derived_test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>

namespace korvel::project {
namespace {
namespace fs = std::filesystem;
using testing::ScopedEnvironment;
using testing::TemporaryFolder;
using testing::write_text;

constexpr std::uint64_t kGiB = 1073741824;

// A sparse file of `size` bytes with the given modification time (seconds since the epoch).
void sparse_file(const fs::path& file, std::uint64_t size, std::int64_t modified_seconds) {
  fs::create_directories(file.parent_path());
  const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
  // A fatal assertion in a helper leaves only the helper, so the calling test goes on after the
  // failure is recorded.
  ASSERT_GE(fd, 0);
  // Growing the empty file this way sets its length without writing data.
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  // The first entry is the access time, the second the modification time. They are set after the
  // resize, which would itself change the modification time.
  const struct timespec times[2] = {{modified_seconds, 0}, {modified_seconds, 0}};
  ASSERT_EQ(::futimens(fd, times), 0);
  ::close(fd);
}

TEST(ProgramCacheLimitTest, LimitsInGbAndBytes) {
  struct Case {
    double requested;
    double gb;
    std::uint64_t bytes;
  };
  // Limits are held between 0.1 and 1000, and fractions of a byte are dropped: 0.1 × 1073741824 =
  // 107374182.4 gives 107374182. NaN and infinity fall back to 5, so infinity does not mean the
  // upper bound.
  const std::vector<Case> cases = {
      {0.04, 0.1, 107374182},        {0.1, 0.1, 107374182}, {5, 5, 5368709120},
      {5000, 1000, 1000 * kGiB},     {-2, 0.1, 107374182},  {std::numeric_limits<double>::infinity(), 5, 5368709120},
      {std::nan(""), 5, 5368709120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.requested);
    EXPECT_DOUBLE_EQ(clamped_cache_limit_gb(c.requested), c.gb);
    EXPECT_EQ(cache_limit_bytes(c.requested), c.bytes);
  }
}

class ProgramCacheTest : public ::testing::Test {
 protected:
  // Has to happen before any cache call, as those calls delete files and would otherwise reach the
  // real cache.
  void SetUp() override { env_.set("XDG_CACHE_HOME", (home_ / "xdg-cache").string()); }
  // Only builds the expected path; the folder need not exist yet.
  fs::path cache() const { return home_ / "xdg-cache" / platform::kAppFolderName / "cache"; }

  ScopedEnvironment env_;
  TemporaryFolder home_;
};

// Sparse files of 3, 2 and 1 GiB, oldest first, with a 5 GiB limit: the 3 GiB file goes. Links
// are neither followed, counted nor deleted; ".gitkeep" files and their folders stay.
TEST_F(ProgramCacheTest, OldestFilesGoFirstLinksAndKeepFilesStay) {
  sparse_file(cache() / "proxies/three.mp4", 3 * kGiB, 1000);
  sparse_file(cache() / "two.bin", 2 * kGiB, 2000);
  sparse_file(cache() / "deep/er/one.bin", 1 * kGiB, 3000);
  write_text(cache() / ".gitkeep", "");
  write_text(cache() / "kept/.gitkeep", "");
  // These targets are older than any file in the cache, so if links were followed they would be
  // the first to go and would show up in the sizes.
  sparse_file(home_ / "outside/huge.bin", 10 * kGiB, 10);
  sparse_file(home_ / "outside/folder/old.bin", 4 * kGiB, 10);
  fs::create_symlink(home_ / "outside/huge.bin", cache() / "link-to-file");
  fs::create_symlink(home_ / "outside/folder", cache() / "link-to-folder");

  auto status = enforce_cache_limit(5);
  ASSERT_TRUE(status) << status.error();
  // The cache holds 3 + 2 + 1 = 6 GiB, one more than allowed. Removing the oldest file frees 3 GiB
  // and leaves 3, so pruning stops there.
  EXPECT_EQ(*status, (nlohmann::json{{"deletedFiles", 1},
                                     {"freedBytes", 3 * kGiB},
                                     {"maxSizeBytes", 5 * kGiB},
                                     {"maxSizeGb", 5.0},
                                     {"path", cache().string()},
                                     {"sizeBytes", 3 * kGiB}}));
  EXPECT_FALSE(fs::exists(cache() / "proxies/three.mp4"));
  EXPECT_FALSE(fs::exists(cache() / "proxies")) << "a folder that became empty is removed";
  EXPECT_TRUE(fs::exists(cache() / "two.bin"));
  EXPECT_TRUE(fs::exists(cache() / "deep/er/one.bin"));
  EXPECT_TRUE(fs::exists(cache() / ".gitkeep"));
  EXPECT_TRUE(fs::exists(cache() / "kept/.gitkeep"));
  EXPECT_TRUE(fs::is_symlink(cache() / "link-to-file"));
  EXPECT_TRUE(fs::is_symlink(cache() / "link-to-folder"));
  EXPECT_TRUE(fs::exists(home_ / "outside/huge.bin"));
  EXPECT_TRUE(fs::exists(home_ / "outside/folder/old.bin"));
}

// The program cache is its own folder: the web view's cache, run-time files and project locks in
// the per-user cache folder beside it are never touched, even at the smallest limit.
TEST_F(ProgramCacheTest, OnlyTheProgramCacheIsPruned) {
  const fs::path user_cache = home_ / "xdg-cache" / platform::kAppFolderName;
  // Both neighbours are older than the file in the cache, so a walk that started one folder too
  // high would delete them first.
  sparse_file(user_cache / "webview/cache.db", kGiB, 10);
  sparse_file(user_cache / "run/render-server.log", kGiB, 10);
  sparse_file(cache() / "old.bin", kGiB, 20);
  auto dir = program_cache_dir();
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, cache());

  // A limit of 0 is raised to 0.1 GB, about 107 MB, which the 1 GiB file still exceeds.
  auto status = enforce_cache_limit(0);
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ((*status)["deletedFiles"], 1);
  EXPECT_TRUE(fs::exists(user_cache / "webview/cache.db"));
  EXPECT_TRUE(fs::exists(user_cache / "run/render-server.log"));

  // Without XDG_CACHE_HOME the folder is under the home folder, never the working folder.
  env_.unset("XDG_CACHE_HOME");
  env_.set("HOME", (home_ / "home").string());
  EXPECT_EQ(*program_cache_dir(), home_ / "home/.cache" / platform::kAppFolderName / "cache");
}

TEST_F(ProgramCacheTest, StatusDeletesNothingAndClearsEmptyFolders) {
  // Nothing has created the cache folder at this point, so the call starts from a missing one.
  auto created = cache_status(2);
  ASSERT_TRUE(created) << created.error();
  EXPECT_TRUE(fs::is_directory(cache())) << "a missing cache folder is made";
  EXPECT_EQ((*created)["sizeBytes"], 0);

  fs::create_directories(cache() / "a/b/c");
  // Far above the limit of 0.1 GB asked for next, so a status call that pruned would delete it.
  sparse_file(cache() / "big.bin", 6 * kGiB, 10);
  auto status = cache_status(0.1);
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(*status, (nlohmann::json{{"deletedFiles", 0},
                                     {"freedBytes", 0},
                                     {"maxSizeBytes", 107374182},
                                     {"maxSizeGb", 0.1},
                                     {"path", cache().string()},
                                     {"sizeBytes", 6 * kGiB}}));
  EXPECT_FALSE(fs::exists(cache() / "a")) << "nested empty folders go in one call";
  EXPECT_TRUE(fs::exists(cache() / "big.bin"));
}

// Three files of 100 bytes, two of them equally old, tell a full cache from an overfull one and
// show how ties are broken.
TEST_F(ProgramCacheTest, TiesKeepTheWalkOrderAndAnExactFitDeletesNothing) {
  sparse_file(cache() / "x.bin", 100, 500);
  sparse_file(cache() / "y.bin", 100, 500);
  sparse_file(cache() / "z.bin", 100, 900);
  // The order in which a folder is listed is up to the file system, so the test asks for it
  // instead of assuming it.
  std::vector<CacheFileEntry> walked;
  ASSERT_TRUE(collect_cache_files(cache(), walked));
  ASSERT_EQ(walked.size(), 3u);

  // The total of 300 bytes equals the limit, and only a total above it causes deletion.
  auto exact = prune_cache_directory(cache(), 300);
  ASSERT_TRUE(exact) << exact.error();
  EXPECT_EQ(exact->deleted_files, 0u);
  EXPECT_EQ(exact->remaining_bytes, 300u);

  // "z.bin" is newer and not part of the tie. If it was walked first, the first tied file is the
  // second entry; otherwise it is the first entry. This stays valid because the exact fit above
  // changed nothing in the folder.
  const fs::path first_tied = walked[0].path.filename() == "z.bin" ? walked[1].path : walked[0].path;
  // One deletion brings 300 down to 200, which is below 250, so the other tied file stays.
  auto pruned = prune_cache_directory(cache(), 250);
  ASSERT_TRUE(pruned) << pruned.error();
  EXPECT_EQ(pruned->deleted_files, 1u);
  EXPECT_EQ(pruned->freed_bytes, 100u);
  EXPECT_EQ(pruned->remaining_bytes, 200u);
  EXPECT_FALSE(fs::exists(first_tied)) << "of two equally old files the first one walked goes";
}

}  // namespace
}  // namespace korvel::project
