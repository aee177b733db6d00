#include "project/media_commands.h"

#include <gtest/gtest.h>

#include "app/bridge/command_bridge.h"
#include "project/tests/media_test_support.h"

namespace korvel::project {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using testing::make_media;
using testing::ScopedEnvironment;
using testing::TemporaryFolder;

json answer(const app::CommandBridge& bridge, const std::string& name, json args) {
  platform::CommandRequest request;
  request.name = name;
  request.payload = std::move(args);
  request.window_label = "main";
  const platform::CommandAnswer reply = bridge.answer(request);
  if (const auto* failure = std::get_if<platform::CommandFailure>(&reply)) return {{"failure", failure->message}};
  return std::get<json>(reply);
}

TEST(MediaCommandsTest, TheBridgeRunsTheMediaCommandsWithThePagesArguments) {
  ScopedEnvironment env;
  TemporaryFolder folder;
  env.set("XDG_DATA_HOME", (folder / "data").string());
  env.set("XDG_RUNTIME_DIR", folder.path().string());
  make_media(folder / "clip.mp4", {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-t", "1", "-g", "5", "-sc_threshold", "0",
                                   "-pix_fmt", "yuv420p"});
  app::CommandBridge bridge(nullptr, nullptr);
  ASSERT_TRUE(register_media_commands(bridge));
  EXPECT_FALSE(register_media_commands(bridge));  // each handler is set once

  const json project = {{"id", "cmd"}, {"assets", json::array()}};
  const json imported = answer(bridge, "import_media_paths",
                               {{"project", project}, {"paths", {(folder / "clip.mp4").string(), "notes.txt"}},
                                {"copyFiles", false}});
  ASSERT_FALSE(imported.contains("failure")) << imported;
  ASSERT_EQ(imported["assets"].size(), 1u);
  EXPECT_EQ(imported["assets"][0]["sourcePath"], (folder / "clip.mp4").string());
  EXPECT_EQ(imported["projectRootPath"], (folder / "data" / "柯維迅裁" / "projects" / "cmd").string());

  EXPECT_EQ(answer(bridge, "import_media_paths", {{"project", project}, {"paths", json::array()}, {"copyFiles", true}}),
            (json{{"failure", "沒有收到可匯入的媒體檔案。"}}));

  const json interval = answer(bridge, "probe_keyframe_interval", {{"sourcePath", (folder / "clip.mp4").string()}});
  ASSERT_TRUE(interval.is_number()) << interval;
  EXPECT_NEAR(interval.get<double>(), 0.25, 0.02);  // keyframes at 0, 0.2, … 0.8 s of one second
}

}  // namespace
}  // namespace korvel::project
