/*
 * Sends the two media commands through a command table, with JSON arguments as a page would send
 * them, and checks the JSON that comes back. The test registers the handlers first, since the
 * later calls go through that table. A failed command is seen as an object with a "failure" text,
 * so the import result is tested for that key before its assets are read.
 */
#include "project/media_commands.h"

#include "project/tests/command_test_table.h"
#include "project/tests/media_test_support.h"

#include <gtest/gtest.h>

namespace korvel::project {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using testing::make_media;
using testing::ScopedEnvironment;
using testing::TemporaryFolder;

TEST(MediaCommandsTest, TheHandlersRunTheMediaCommandsWithThePagesArguments) {
  ScopedEnvironment env;
  TemporaryFolder folder;
  env.set("XDG_DATA_HOME", (folder / "data").string());
  env.set("XDG_RUNTIME_DIR", folder.path().string());
  // One second at 25 fps with a group size of 5 and scene-cut detection off puts keyframes at
  // frames 0, 5, 10, 15 and 20.
  make_media(folder / "clip.mp4", {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-t", "1", "-g", "5",
                                   "-sc_threshold", "0", "-pix_fmt", "yuv420p"});
  testing::CommandTestTable table;
  ASSERT_TRUE(register_media_commands(table));
  EXPECT_FALSE(register_media_commands(table));  // each handler is set once

  const json project = {{"id", "cmd"}, {"assets", json::array()}};
  const json imported = table.call(
      "import_media_paths",
      {{"project", project}, {"paths", {(folder / "clip.mp4").string(), "notes.txt"}}, {"copyFiles", false}});
  ASSERT_FALSE(imported.contains("failure")) << imported;
  // The unsupported notes.txt is left out without failing the import, because clip.mp4 was
  // accepted.
  ASSERT_EQ(imported["assets"].size(), 1u);
  EXPECT_EQ(imported["assets"][0]["sourcePath"], (folder / "clip.mp4").string());
  EXPECT_EQ(imported["projectRootPath"], (folder / "data" / "柯維迅裁" / "projects" / "cmd").string());

  EXPECT_EQ(table.call("import_media_paths", {{"project", project}, {"paths", json::array()}, {"copyFiles", true}}),
            (json{{"failure", "沒有收到可匯入的媒體檔案。"}}));

  const json interval = table.call("probe_keyframe_interval", {{"sourcePath", (folder / "clip.mp4").string()}});
  ASSERT_TRUE(interval.is_number()) << interval;
  // Five keyframes leave four gaps, and 1 s / 4 = 0.25.
  EXPECT_NEAR(interval.get<double>(), 0.25, 0.02);  // keyframes at 0, 0.2, … 0.8 s of one second
}

}  // namespace
}  // namespace korvel::project
