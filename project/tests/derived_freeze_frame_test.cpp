/*
 * Checks the making of a still picture from a video at a given time, first the name and time
 * helpers alone, then the whole extraction with real FFmpeg. The fixture encodes a one-second clip
 * in a temporary folder, and the extraction writes into a project folder beside it. The refusal
 * test swaps FFmpeg for small scripts through an environment variable, so its order matters: the
 * path checks come first, the scripted runs last.
 */
#include "project/derived/freeze_frame.h"
#include "project/tests/derived_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvel::project {
namespace {
namespace fs = std::filesystem;
using testing::make_media;
using testing::probe_streams;
using testing::ScopedEnvironment;
using testing::TemporaryFolder;
using testing::write_script;

TEST(FreezeFramePiecesTest, TimesAndFileNames) {
  struct Case {
    std::string asset_id;
    double seconds;
    std::string want;
  };
  // The name carries the time in whole milliseconds, rounded to the nearest: 12.3456 s is 12345.6
  // ms and gives 12346, while 1.2344 s gives 1234. Negative, NaN and infinite times become 0. A
  // blank id becomes "media", and a slash turns into an underscore so that the id cannot add a
  // folder.
  const std::vector<Case> cases = {
      {"asset_7", 12.3456, "asset_7_freeze_12346ms.png"},
      {"asset_7", -2, "asset_7_freeze_0ms.png"},
      {"asset_7", 0.0005, "asset_7_freeze_1ms.png"},
      {"asset_7", 1.2341, "asset_7_freeze_1234ms.png"},
      {"asset_7", 1.2344, "asset_7_freeze_1234ms.png"},
      {"asset_7", std::nan(""), "asset_7_freeze_0ms.png"},
      {"asset_7", std::numeric_limits<double>::infinity(), "asset_7_freeze_0ms.png"},
      {"   ", 2, "media_freeze_2000ms.png"},
      {"a/b", 2, "a_b_freeze_2000ms.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(freeze_frame_file_name(c.asset_id, freeze_frame_seconds(c.seconds)), c.want);
  }
}

class FreezeFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    make_media(clip_, {"-f", "lavfi", "-i", "testsrc2=size=96x54:rate=30:duration=1", "-c:v", "libx264", "-preset",
                       "ultrafast", "-pix_fmt", "yuv420p"});
  }
  ScopedEnvironment env_;
  TemporaryFolder folder_;
  // Built from folder_, so it has to be declared after it: members are initialised in the order of
  // declaration.
  fs::path clip_ = folder_ / "clip.mp4";
  fs::path root_ = folder_ / "project";
};

TEST_F(FreezeFrameTest, FullSizeRgbPictureInTheFreezeFrameFolder) {
  // The second id holds a "%d", which must reach the file name unchanged instead of being filled
  // in as a picture number.
  for (const std::string asset_id : {"asset_7", "clip%d"}) {
    SCOPED_TRACE(asset_id);
    auto made = extract_freeze_frame_blocking(clip_.string(), root_.string(), asset_id, 0.5);
    ASSERT_TRUE(made) << made.error();
    const std::string name = asset_id + "_freeze_500ms.png";
    const fs::path output = root_ / "media/freeze-frames" / name;
    EXPECT_EQ(*made, (nlohmann::json{{"fileName", name}, {"outputPath", output.string()}}));
    // FFmpeg's picture reader takes "%d" in a name for a picture number: look at a copy.
    fs::copy_file(output, folder_ / "probed.png", fs::copy_options::overwrite_existing);
    const auto streams = probe_streams(folder_ / "probed.png");
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0]["codec_name"], "png");
    EXPECT_EQ(streams[0]["pix_fmt"], "rgb24");
    EXPECT_EQ(streams[0]["width"], 96);
    EXPECT_EQ(streams[0]["height"], 54);
  }
}

TEST_F(FreezeFrameTest, Refusals) {
  const fs::path relative_root = "derived-freeze-relative";
  // A relative path lands in the working folder, so leftovers of an earlier run would spoil the
  // check below that nothing was created.
  fs::remove_all(relative_root);
  EXPECT_EQ(extract_freeze_frame_blocking((folder_ / "gone.mp4").string(), root_.string(), "a", 0).error(),
            "找不到影片原始檔：" + (folder_ / "gone.mp4").string());
  EXPECT_EQ(extract_freeze_frame_blocking(clip_.string(), relative_root.string(), "a", 0).error(),
            "專案根目錄必須是絕對路徑。");
  EXPECT_FALSE(fs::exists(relative_root));

  // FFmpeg that ends well but leaves no picture.
  write_script(folder_ / "ffmpeg-quiet", "exit 0");
  env_.set("KORVEL_FFMPEG_PATH", (folder_ / "ffmpeg-quiet").string());
  // The script prints nothing, so the message ends right after its colon.
  EXPECT_EQ(extract_freeze_frame_blocking(clip_.string(), root_.string(), "a", 0).error(), "取出畫格失敗：");
  write_script(folder_ / "ffmpeg-fails", "echo ' bad seek ' >&2\nexit 1");
  env_.set("KORVEL_FFMPEG_PATH", (folder_ / "ffmpeg-fails").string());
  // The blanks around the error output of the script are trimmed before it joins the message.
  EXPECT_EQ(extract_freeze_frame_blocking(clip_.string(), root_.string(), "a", 0).error(), "取出畫格失敗：bad seek");
}

}  // namespace
}  // namespace korvel::project
