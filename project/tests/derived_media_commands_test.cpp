/*
 * Drives the derived-media commands through their registered handlers, with real FFmpeg working on
 * a short clip in a temporary folder. Most calls go through a test table that takes JSON arguments
 * and answers with JSON, where a failure appears as an object with a "failure" key. The filmstrip
 * call instead takes its handler from a capturing table and fills in the decoded arguments by
 * hand, because its frame count has to be an integer. The cache folders are redirected before the
 * first call.
 */
#include "project/derived/derived_media_commands.h"

#include "platform/system/paths.h"
#include "project/tests/command_test_table.h"
#include "project/tests/derived_test_support.h"

#include <gtest/gtest.h>

#include <map>

namespace korvel::project {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using testing::CommandTestTable;
using testing::make_media;
using testing::ScopedEnvironment;
using testing::TemporaryFolder;

// Keeps the handlers as they are set, for calls whose arguments a test decodes itself.
struct CapturingTable : platform::CallHandlerTable {
  // Stores the handler under its name and reports success even for a name already present, so
  // duplicates are not refused here as they are by the other table.
  std::expected<void, std::string> set_handler(std::string_view name, platform::CallHandler handler) override {
    handlers[std::string(name)] = std::move(handler);
    return {};
  }
  // Keyed by an owned string, since the name arrives as a view that need not outlive the
  // registration.
  std::map<std::string, platform::CallHandler> handlers;
};

// The six commands reach their work with the arguments the bridge decoded, and answer its result
// or its message; a second registration is refused like any name set twice.
TEST(DerivedMediaCommandsTest, HandlersAnswerThroughTheBridgeTable) {
  ScopedEnvironment env;
  TemporaryFolder folder;
  // Must come before any command runs: enforcing the cache limit deletes files, and without this
  // it would work on the real cache of the user.
  env.set("XDG_CACHE_HOME", (folder / "cache-home").string());
  env.set("XDG_DATA_HOME", (folder / "data-home").string());
  // The clip has a sine tone beside the picture because the waveform command below needs sound.
  const fs::path clip = folder / "clip.mp4";
  make_media(clip, {"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=30:duration=1", "-f", "lavfi", "-i",
                    "sine=duration=1", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-shortest"});
  const fs::path root = folder / "project";
  fs::create_directories(root);

  CommandTestTable table;
  ASSERT_TRUE(register_derived_media_commands(table));
  EXPECT_FALSE(register_derived_media_commands(table));

  const json status = table.call("enforce_cache_limit", {{"maxSizeGb", 2}});
  EXPECT_EQ(status["path"], (folder / "cache-home" / platform::kAppFolderName / "cache").string());
  // 2 GB is counted in binary units: 2 × 1073741824 = 2147483648 bytes.
  EXPECT_EQ(status["maxSizeBytes"], 2147483648);
  // A request of 5000 is lowered to the upper bound of 1000.
  EXPECT_EQ(table.call("get_cache_status", {{"maxSizeGb", 5000}})["maxSizeGb"], 1000.0);

  EXPECT_EQ(table.call(
                "create_video_proxy",
                {{"assetId", "a"}, {"sourcePath", clip.string()}, {"projectRootPath", "relative"}, {"projectFps", 30}}),
            (json{{"failure", "專案根目錄必須是絕對路徑。"}}));
  // The same call with an absolute root succeeds, so the refusal above came from the root alone.
  const json proxy = table.call(
      "create_video_proxy",
      {{"assetId", "a"}, {"sourcePath", clip.string()}, {"projectRootPath", root.string()}, {"projectFps", 29.97}});
  EXPECT_EQ(proxy["videoProxyPath"], "cache/video-proxies/a_1080p_h264.mp4") << proxy.dump();

  const json still = table.call(
      "extract_freeze_frame",
      {{"sourcePath", clip.string()}, {"projectRootPath", root.string()}, {"assetId", "a"}, {"sourceSeconds", 0.25}});
  EXPECT_EQ(still["fileName"], "a_freeze_250ms.png") << still.dump();
  const json wave = table.call("ensure_audio_waveform",
                               {{"assetId", "a"}, {"sourcePath", clip.string()}, {"projectRootPath", root.string()}});
  EXPECT_EQ(wave["outputPath"], (root / "cache/waveforms/a.v3.png").string()) << wave.dump();

  // The test table hands numbers over as floating point; the bridge decodes a count as one.
  json project = {{"projectRootPath", root.string()}};
  platform::CommandRequest request;
  request.name = "generate_filmstrip";
  request.payload = json::object();
  CapturingTable strips;
  ASSERT_TRUE(register_derived_media_commands(strips));
  platform::CommandCall call(request, nullptr, nullptr);
  // The project goes in as a pointer, unlike the other arguments, and stays in scope until the
  // handler has returned.
  call.set("project", &project);
  call.set("sourcePath", clip.string());
  call.set("assetId", std::string("a"));
  call.set("frameCount", std::uint32_t{3});
  call.set("clipInFrame", 0.0);
  call.set("clipOutFrame", 30.0);
  // The lookup throws if the command was never registered, which fails the test.
  auto strip = strips.handlers.at("generate_filmstrip")(call);
  ASSERT_TRUE(strip) << strip.error();
  const json& frames = std::get<json>(*strip)["frames"];
  ASSERT_FALSE(frames.empty());
  // The folder name joins the in frame, the out frame and the count, here 0, 30 and 3, and the
  // pictures are numbered from 01.
  EXPECT_EQ(frames[0], (root / "cache/filmstrips/a/0_30_3/thumb_01.jpg").string());
}

}  // namespace
}  // namespace korvel::project
