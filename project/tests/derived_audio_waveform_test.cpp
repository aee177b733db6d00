/*
 * Checks the waveform pictures that FFmpeg draws for a sound source and keeps in the project's
 * cache folder. The first test covers the pure pieces, file names and filter text; the others run
 * the whole path on generated media, from argument checks through drawing to reuse. Reuse depends
 * on modification times and file size, so the order of touching, emptying and calling again
 * matters. The tests need FFmpeg with its lavfi sources and libx264.
 */
#include "project/derived/audio_waveform.h"
#include "project/tests/derived_test_support.h"

#include <gtest/gtest.h>

namespace korvel::project {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::make_media;
using testing::probe_streams;
using testing::shift_modified_time;
using testing::TemporaryFolder;
using testing::write_text;

TEST(WaveformPiecesTest, FileStems) {
  struct Case {
    std::string asset_id;
    std::string want;
  };
  // Replacement goes by character, not byte: "片頭 1" has two Chinese characters and a space, giving
  // three underscores before the 1. Names are cut at 96 characters, so long ids that differ only
  // later share a stem.
  const std::vector<Case> cases = {
      {"asset_17", "asset_17"},
      {"asset-17", "asset-17"},
      {"片頭 1", "___1"},
      {"音樂", "__"},
      {"", "asset"},
      {"a.b/c", "a_b_c"},
      {std::string(120, 'x'), std::string(96, 'x')},
      {std::string(100, 'x') + "y", std::string(96, 'x')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asset_id);
    EXPECT_EQ(sanitize_file_stem(c.asset_id), c.want);
  }
  // The size in the filter, 960x140, must agree with the width and height the command answers.
  EXPECT_EQ(waveform_filter(),
            "aformat=channel_layouts=mono,showwavespic=s=960x140:colors=64dac3:scale=lin:draw=full:filter=peak");
}

class WaveformTest : public ::testing::Test {
 protected:
  TemporaryFolder folder_;
  // Only a path; each test creates the folder itself before use. It is built from `folder_`, which
  // therefore has to be declared first.
  fs::path root_ = folder_ / "project";
};

// The picture is drawn once, answered again while it is newer than the source, and drawn again
// after the source is touched or when it is empty.
TEST_F(WaveformTest, DrawnReusedAndRedrawn) {
  const fs::path sound = folder_ / "voice.wav";
  make_media(sound, {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-ac", "2"});
  fs::create_directories(root_);
  const fs::path picture = root_ / "cache/waveforms/asset_17.v3.png";

  // White space around the source and the root is added on purpose: both must be trimmed, and the
  // answered path must not contain it.
  auto drawn = ensure_audio_waveform_blocking("asset_17", "  " + sound.string() + "\n", " " + root_.string());
  ASSERT_TRUE(drawn) << drawn.error();
  EXPECT_EQ(*drawn,
            (nlohmann::json{{"outputPath", picture.string()}, {"width", 960}, {"height", 140}, {"reused", false}}));
  const auto streams = probe_streams(picture);
  ASSERT_EQ(streams.size(), 1u);
  EXPECT_EQ(streams[0]["codec_name"], "png");
  EXPECT_EQ(streams[0]["width"], 960);
  EXPECT_EQ(streams[0]["height"], 140);
  // The temporary picture must be gone after success, leaving only the finished one in the cache.
  EXPECT_FALSE(fs::exists(root_ / "cache/waveforms/asset_17.tmp.png"));

  EXPECT_TRUE((*ensure_audio_waveform_blocking("asset_17", sound.string(), root_.string()))["reused"]);
  testing::touch(sound);
  EXPECT_FALSE((*ensure_audio_waveform_blocking("asset_17", sound.string(), root_.string()))["reused"])
      << "a touched source is drawn again";
  EXPECT_TRUE((*ensure_audio_waveform_blocking("asset_17", sound.string(), root_.string()))["reused"]);
  write_text(picture, "");
  // Moves the empty picture's time a minute on, so it still looks newer than the source. Only its
  // size can then cause the redraw.
  shift_modified_time(picture, 60s);
  EXPECT_FALSE((*ensure_audio_waveform_blocking("asset_17", sound.string(), root_.string()))["reused"])
      << "an empty picture is drawn again";
  EXPECT_GT(fs::file_size(picture), 0u);
}

TEST_F(WaveformTest, SilentVideosAndRefusedPaths) {
  const fs::path silent = folder_ / "silent.mp4";
  // A video with no audio stream passes the path checks, so the failure comes from FFmpeg and not
  // from the arguments.
  make_media(silent, {"-f", "lavfi", "-i", "testsrc2=size=64x36:rate=10:duration=1", "-c:v", "libx264", "-preset",
                      "ultrafast", "-pix_fmt", "yuv420p"});
  fs::create_directories(root_);
  auto failed = ensure_audio_waveform_blocking("clip", silent.string(), root_.string());
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("無法從素材取出真實聲音資料：")) << failed.error();
  EXPECT_GT(failed.error().size(), std::string("無法從素材取出真實聲音資料：").size()) << "FFmpeg's own words follow";
  // A failed run leaves neither a temporary nor a final picture, so nothing can be reused by
  // mistake.
  EXPECT_FALSE(fs::exists(root_ / "cache/waveforms/clip.tmp.png"));
  EXPECT_FALSE(fs::exists(root_ / "cache/waveforms/clip.v3.png"));

  const std::string no_source = "音訊來源必須是存在的本機檔案。";
  const std::string no_root = "專案根目錄必須是存在的本機資料夾。";
  const fs::path relative_root = "derived-waveform-relative";
  // The folder lies in the working directory, so leftovers of a broken earlier run are cleared
  // first. It has to exist, or the refusal could be for a missing folder instead of a relative
  // path.
  fs::remove_all(relative_root);
  fs::create_directories(relative_root);
  struct Case {
    std::string name;
    std::string source;
    std::string root;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"relative source", "silent.mp4", root_.string(), no_source},
      {"missing source", (folder_ / "gone.wav").string(), root_.string(), no_source},
      {"folder as source", folder_.path().string(), root_.string(), no_source},
      {"relative root", silent.string(), relative_root.string(), no_root},
      {"missing root", silent.string(), (folder_ / "gone").string(), no_root},
      {"file as root", silent.string(), silent.string(), no_root},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ensure_audio_waveform_blocking("a", c.source, c.root).error(), c.want);
  }
  EXPECT_FALSE(fs::exists(relative_root / "cache")) << "a relative root is refused before any folder is made";
  // A missing root is refused, not created.
  EXPECT_FALSE(fs::exists(folder_ / "gone"));
  fs::remove_all(relative_root);
}

}  // namespace
}  // namespace korvel::project
