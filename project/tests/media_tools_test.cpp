/*
 * Checks how the media tools are located by building small folder trees of executable scripts and
 * pointing environment variables at them. Each lookup reads the environment and the disk afresh,
 * so a test can change either between two calls and expect a new answer. The scripts are looked up
 * but not run here. System folders are passed in as an argument where a test must not depend on
 * what the machine has installed.
 */
#include "project/media_tools.h"

#include "project/tests/media_test_support.h"

#include <gtest/gtest.h>

namespace korvel::project::media_tools {
namespace {
namespace fs = std::filesystem;
using testing::ScopedEnvironment;
using testing::TemporaryFolder;
using testing::write_script;

// A test sets every variable its lookup depends on, since values from the surrounding shell would
// otherwise leak into the result.
class MediaToolsTest : public ::testing::Test {
 protected:
  ScopedEnvironment env_;
  TemporaryFolder folder_;
  // No package-manager folders unless a test names its own.
  std::vector<fs::path> no_system_dirs_;
};

TEST_F(MediaToolsTest, OverrideVariableIsTheToolAndNeverFallsBack) {
  env_.unset("KORVEL_BUNDLED_TOOL_DIR");
  env_.set("KORVEL_FFPROBE_PATH", "/nope");
  auto missing = command(MediaTool::ffprobe);  // the real /usr/bin/ffprobe exists and is not used
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "KORVEL_FFPROBE_PATH 指定的工具不存在：/nope");

  // The path exists but is a folder, which gets the same error as a path that does not exist.
  fs::create_directories(folder_ / "dir");
  env_.set("KORVEL_FFMPEG_PATH", (folder_ / "dir").string());
  auto folder = command(MediaTool::ffmpeg);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), "KORVEL_FFMPEG_PATH 指定的工具不存在：" + (folder_ / "dir").string());

  write_script(folder_ / "my-ffmpeg", "exit 0");
  env_.set("KORVEL_FFMPEG_PATH", (folder_ / "my-ffmpeg").string());
  auto found = command(MediaTool::ffmpeg);
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found->program, folder_ / "my-ffmpeg");
  // The override yields the bare program, with no extra arguments or variables to pass on.
  EXPECT_TRUE(found->args.empty());
  EXPECT_TRUE(found->env.empty());
}

TEST_F(MediaToolsTest, SearchOrderSkipsFoldersAndRelativeSearchPathEntries) {
  env_.unset("KORVEL_FFMPEG_PATH");
  env_.unset("KORVEL_FFPROBE_PATH");
  const fs::path tools = folder_ / "tools";
  const fs::path system = folder_ / "system";
  const fs::path on_path = folder_ / "on-path";
  fs::create_directories(tools / "ffmpeg");  // a folder named like the tool does not count
  write_script(system / "ffmpeg", "exit 0");
  write_script(on_path / "ffprobe", "exit 0");
  env_.set("KORVEL_BUNDLED_TOOL_DIR", tools.string());
  env_.set("PATH", on_path.string());

  // The bundled folder comes first but holds only a folder called `ffmpeg`, so the search moves on
  // to the system folder. ffprobe is in neither of them and is found through PATH.
  auto ffmpeg = command(MediaTool::ffmpeg, {system});
  ASSERT_TRUE(ffmpeg) << ffmpeg.error();
  EXPECT_EQ(ffmpeg->program, system / "ffmpeg");
  auto ffprobe = command(MediaTool::ffprobe, {system});
  ASSERT_TRUE(ffprobe) << ffprobe.error();
  EXPECT_EQ(ffprobe->program, on_path / "ffprobe");

  write_script(tools / "ffprobe", "exit 0");  // noticed at the next call: nothing is cached
  EXPECT_EQ(command(MediaTool::ffprobe, {system})->program, tools / "ffprobe");

  // A tool in the working folder, reachable only through empty or relative entries, is never run.
  fs::remove_all(tools);
  // KORVEL_BUNDLED_TOOL_DIR still names the removed folder, so it offers no candidate from here
  // on.
  fs::remove_all(on_path);
  write_script(folder_ / "ffprobe", "exit 0");
  // An empty entry and "." both mean the working folder in an ordinary PATH search, where the
  // script would be found.
  env_.set("PATH", ":.:" + folder_.path().filename().string());
  const fs::path previous = fs::current_path();
  fs::current_path(folder_.path());
  auto relative = command(MediaTool::ffprobe, no_system_dirs_);
  // The working folder belongs to the whole process, so it is put back before the assertion, which
  // would leave the test on failure.
  fs::current_path(previous);
  ASSERT_FALSE(relative);
  EXPECT_EQ(relative.error(), "找不到 ffprobe。請先用 apt 安裝 FFmpeg，或重新安裝包含媒體工具的桌面版。");
  // Without PATH the lookup ends in the same message as a search that finds nothing.
  env_.unset("PATH");
  auto ffmpeg_missing = command(MediaTool::ffmpeg, no_system_dirs_);
  ASSERT_FALSE(ffmpeg_missing);
  EXPECT_EQ(ffmpeg_missing.error(), "找不到 ffmpeg。請先用 apt 安裝 FFmpeg，或重新安裝包含媒體工具的桌面版。");
}

TEST_F(MediaToolsTest, ToolFolderMustBeAnExistingFolder) {
  write_script(folder_ / "file", "exit 0");
  // One path is a regular file and the other does not exist; both count as no bundled folder.
  for (const fs::path& configured : {folder_ / "file", folder_ / "missing"}) {
    SCOPED_TRACE(configured);
    env_.set("KORVEL_BUNDLED_TOOL_DIR", configured.string());
    EXPECT_EQ(bundled_tool_dir(), std::nullopt);
  }
  env_.set("KORVEL_BUNDLED_TOOL_DIR", folder_.path().string());
  EXPECT_EQ(bundled_tool_dir(), folder_.path());
}

TEST_F(MediaToolsTest, NodeCandidatesAndBareNameWhenNoneExists) {
  env_.set("KORVEL_BUNDLED_TOOL_DIR", (folder_ / "missing").string());
  env_.set("HOME", (folder_ / "home").string());
  env_.set("PATH", (folder_ / "on-path").string());
  // With no candidate on disk the answer is the plain name without a folder, not an error.
  EXPECT_EQ(node_executable(no_system_dirs_), fs::path("node"));

  write_script(folder_ / "on-path" / "node", "exit 0");
  EXPECT_EQ(node_executable(no_system_dirs_), folder_ / "on-path" / "node");
  // Candidates are added from the weakest to the strongest and the earlier ones stay in place, so
  // each step shows that the new one wins: PATH, then .local/bin under HOME, then the bundled
  // folder.
  write_script(folder_ / "home" / ".local" / "bin" / "node", "exit 0");
  EXPECT_EQ(node_executable(no_system_dirs_), folder_ / "home" / ".local" / "bin" / "node");
  fs::create_directories(folder_ / "tools");
  write_script(folder_ / "tools" / "node", "exit 0");
  env_.set("KORVEL_BUNDLED_TOOL_DIR", (folder_ / "tools").string());
  EXPECT_EQ(node_executable(no_system_dirs_), folder_ / "tools" / "node");
}

TEST_F(MediaToolsTest, AugmentedPathKeepsOrderDropsBlanksAndAdjacentRepeats) {
  struct Case {
    const char* name;
    std::optional<std::string> path;
    std::string want;
  };
  // The two fixed folders come first, then the entries of PATH, and an entry equal to the one just
  // before it is dropped. In the first case the joined list is /usr/bin, /usr/local/bin,
  // /usr/local/bin, /usr/bin: the second /usr/local/bin goes, while the last /usr/bin stays
  // because its neighbour differs.
  const Case cases[] = {
      {"fixed entry repeated right after", "/usr/local/bin:/usr/bin", "/usr/bin:/usr/local/bin:/usr/bin"},
      {"repeats not adjacent stay", "/usr/bin:/usr/local/bin", "/usr/bin:/usr/local/bin:/usr/bin:/usr/local/bin"},
      {"adjacent repeats inside PATH", "/a:/a:/usr/local/bin", "/usr/bin:/usr/local/bin:/a:/usr/local/bin"},
      {"blank entries dropped, others untrimmed", " :/a::/b: /c ", "/usr/bin:/usr/local/bin:/a:/b: /c "},
      {"a repeat further on stays", "/a:/b:/a", "/usr/bin:/usr/local/bin:/a:/b:/a"},
      {"no PATH", std::nullopt, "/usr/bin:/usr/local/bin"},
  };
  // A folder that does not exist adds no entry, so the expected values begin with the fixed ones.
  env_.set("KORVEL_BUNDLED_TOOL_DIR", (folder_ / "missing").string());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.path)
      env_.set("PATH", *c.path);
    else
      env_.unset("PATH");
    EXPECT_EQ(augmented_path(), c.want);
  }

  env_.set("PATH", "/a");
  env_.set("KORVEL_BUNDLED_TOOL_DIR", folder_.path().string());
  // An existing bundled folder goes ahead of the fixed entries, so its tools are found first.
  EXPECT_EQ(augmented_path(), folder_.path().string() + ":/usr/bin:/usr/local/bin:/a");
  // A colon separates the entries of PATH, so a folder with one in its name cannot be written as a
  // single entry.
  fs::create_directories(folder_ / "odd:name");
  env_.set("KORVEL_BUNDLED_TOOL_DIR", (folder_ / "odd:name").string());
  EXPECT_EQ(augmented_path(), "");
}

}  // namespace
}  // namespace korvel::project::media_tools
