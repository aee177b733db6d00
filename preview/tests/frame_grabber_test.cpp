/*
 * Makes short clips with the ffmpeg tool, has the grabber write single frames as JPEG and checks
 * size, time stamp, rotation and error text. The clips are made once and shared, and the pictures
 * are written into the same folder. Most tests go through the C++ class, whose create call returns
 * a grabber even for a bad source, so problems show up at the first decode. The last test uses the
 * C entry points, which report errors through a buffer owned by the caller.
 */
#include "preview/frame_grabber.h"

#include "platform/image/image_file.h"
#include "platform/media/tests/media_fixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

namespace korvel::preview {
namespace {

namespace fs = std::filesystem;
using platform::testing::run_ffmpeg;

// Clips made once for the whole suite with the ffmpeg tool.
class FrameGrabberTest : public ::testing::Test {
 protected:
  // Encoding is slow compared with the tests, so it runs once per suite. Tests must not overwrite
  // the clips, since later tests read them again.
  static void SetUpTestSuite() {
    folder_ = std::make_unique<platform::testing::TempFolder>();
    // 2 s at 30 fps with a key frame every 12 frames, so requests land between key frames.
    run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=2", "-c:v", "libx264", "-preset",
                "ultrafast", "-g", "12", "-pix_fmt", "yuv420p", (*folder_ / "clip.mp4").string()});
    // A tenth of a second at 30 fps is three frames, enough for a test that only reads the first
    // one.
    run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=3840x2160:rate=30:duration=0.1", "-c:v", "libx264", "-preset",
                "ultrafast", "-pix_fmt", "yuv420p", (*folder_ / "uhd.mp4").string()});
    run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=30:duration=0.2", "-c:v", "libx264", "-preset",
                "ultrafast", "-pix_fmt", "yuv420p", (*folder_ / "plain.mp4").string()});
    // The tool's rotate tag is the counter-clockwise turn: "270" stores a display matrix that turns
    // the picture a quarter clockwise to stand it upright.
    for (const char* tag : {"90", "180", "270"}) {
      // The stream is copied, not encoded again, so the stored pixels stay 160 × 90 and only the
      // rotation data differs between the three files.
      run_ffmpeg({"-i", (*folder_ / "plain.mp4").string(), "-c", "copy", "-metadata:s:v", std::string("rotate=") + tag,
                  (*folder_ / (std::string("turned") + tag + ".mp4")).string()});
    }
    run_ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-c:a", "aac", (*folder_ / "tone.m4a").string()});
  }
  // Releases the folder when the suite ends instead of leaving it to the destruction of statics at
  // exit.
  static void TearDownTestSuite() { folder_.reset(); }

  static fs::path file(const std::string& name) { return *folder_ / name; }

  static std::unique_ptr<platform::testing::TempFolder> folder_;
};

std::unique_ptr<platform::testing::TempFolder> FrameGrabberTest::folder_;

TEST_F(FrameGrabberTest, PictureSizeFollowsTheClampedEdgeAndNeverEnlarges) {
  struct Case {
    const char* name;
    const char* clip;
    std::uint32_t max_edge;
    int width;
    int height;
  };
  // The edge is first brought into the range 320 to 3840, then limits the longer side. For
  // clip.mp4 at edge 100 that gives 320 / 640 = 1/2, so 640 × 360 becomes 320 × 180.
  const Case cases[] = {
      {"edge 0 is taken as 320", "clip.mp4", 0, 320, 180},
      {"edge 100 is taken as 320", "clip.mp4", 100, 320, 180},
      {"a smaller source keeps its size", "clip.mp4", 1280, 640, 360},
      {"4K brought down to 1280", "uhd.mp4", 1280, 1280, 720},
      {"edge 5000 is taken as 3840", "uhd.mp4", 5000, 3840, 2160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameGrabber grabber = FrameGrabber::create(file(c.clip), c.max_edge);
    auto info = grabber.decode_jpeg(file("out.jpg"), 0);
    ASSERT_TRUE(info.has_value()) << info.error();
    EXPECT_EQ(info->width, c.width);
    EXPECT_EQ(info->height, c.height);
    // The file is read back because the reported size and the size of the written picture could
    // differ.
    auto written = platform::read_image_file(file("out.jpg"));
    ASSERT_TRUE(written.has_value()) << written.error();
    EXPECT_EQ(written->width(), c.width);
    EXPECT_EQ(written->height(), c.height);
  }
}

// One grabber takes requests in any order, reading on or seeking as it must, and always answers
// the first frame at or after the time (1 ms tolerance).
TEST_F(FrameGrabberTest, AnswersTheFirstFrameAtOrAfterTheTimeInAnyOrder) {
  struct Case {
    const char* name;
    double seconds;
    double pts;
  };
  const double frame = 1.0 / 30;
  // The rows run in this order on one grabber, so each one starts from where the previous one
  // stopped. Going from frame 16 to frame 40 passes the key frames at 24 and 36, and the row after
  // it has to go back. For 3 frames + 0.01 s, the time 0.11 s lies after frame 3 (0.1 s), so frame
  // 4 (0.1333 s) is the answer.
  const Case cases[] = {
      {"-2 s gives the first frame", -2, 0},
      {"a frame's own time", 15 * frame, 15 * frame},
      {"0.5 ms after a frame gives that frame", 15 * frame + 0.0005, 15 * frame},
      {"2 ms after a frame gives the next", 15 * frame + 0.002, 16 * frame},
      {"reading on past a key frame", 40 * frame, 40 * frame},
      {"back to an earlier time", 3 * frame + 0.01, 4 * frame},
      {"the same frame again", 4 * frame, 4 * frame},
      {"the last frame", 59 * frame, 59 * frame},
      {"back to the start", 0, 0},
  };
  // Created outside the loop on purpose: a new grabber for each row would never have to seek back
  // or reuse its position.
  FrameGrabber grabber = FrameGrabber::create(file("clip.mp4"), 640);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto info = grabber.decode_jpeg(file("order.jpg"), c.seconds);
    ASSERT_TRUE(info.has_value()) << info.error();
    EXPECT_NEAR(info->ptsSeconds, c.pts, 1e-6);
  }
}

TEST_F(FrameGrabberTest, FailuresNameTheCauseAndLeaveTheGrabberUsable) {
  FrameGrabber grabber = FrameGrabber::create(file("clip.mp4"), 640);
  // The clip lasts 2 s, so no frame exists at or after 5 s.
  auto past_end = grabber.decode_jpeg(file("end.jpg"), 5);
  ASSERT_FALSE(past_end.has_value());
  EXPECT_EQ(past_end.error(), "FFmpeg 沒有解出指定時間的畫格。");
  // A failed request must not leave an empty or partial picture behind.
  EXPECT_FALSE(fs::exists(file("end.jpg")));
  // The same grabber has already read to the end of the stream, so this request works only if it
  // can go back from there.
  auto after = grabber.decode_jpeg(file("end.jpg"), 1);
  ASSERT_TRUE(after.has_value()) << after.error();
  EXPECT_NEAR(after->ptsSeconds, 1.0, 1e-6);

  FrameGrabber audio = FrameGrabber::create(file("tone.m4a"), 640);
  auto no_video = audio.decode_jpeg(file("tone.jpg"), 0);
  ASSERT_FALSE(no_video.has_value());
  EXPECT_EQ(no_video.error(), "來源檔案沒有影片軌。");

  FrameGrabber missing = FrameGrabber::create(file("missing.mp4"), 640);
  auto unreadable = missing.decode_jpeg(file("missing.jpg"), 0);
  ASSERT_FALSE(unreadable.has_value());
  // The wording of the error is left open; only the file name has to appear in it.
  EXPECT_NE(unreadable.error().find("missing.mp4"), std::string::npos) << unreadable.error();
}

// Streams stored sideways or upside down come out upright, as the ffmpeg tool shows them.
TEST_F(FrameGrabberTest, TurnsRotatedStreamsUpright) {
  // The rotation is the clockwise turn that stands the picture upright, so it is 360 minus the
  // tool's tag: 270 becomes 90 and 90 becomes 270. Quarter turns also swap 160 × 90 to 90 × 160.
  struct Case {
    const char* clip;
    int rotation;
    int width;
    int height;
  };
  for (const Case& c :
       {Case{"turned270.mp4", 90, 90, 160}, Case{"turned90.mp4", 270, 90, 160}, Case{"turned180.mp4", 180, 160, 90}}) {
    SCOPED_TRACE(c.clip);
    FrameGrabber grabber = FrameGrabber::create(file(c.clip), 1280);
    auto info = grabber.decode_jpeg(file("turned.jpg"), 0);
    ASSERT_TRUE(info.has_value()) << info.error();
    EXPECT_EQ(info->rotationDegrees, c.rotation);
    // These two checks stop the test at once, because the loops below use the expected size to
    // index both pictures.
    ASSERT_EQ(info->width, c.width);
    ASSERT_EQ(info->height, c.height);

    auto ours = platform::read_image_file(file("turned.jpg"));
    ASSERT_TRUE(ours.has_value()) << ours.error();
    const std::vector<unsigned char> reference = platform::testing::ffmpeg_first_frame(file(c.clip), "rgb24");
    // Upright and sideways pictures both have 43,200 bytes, so this catches a missing or short
    // frame but not a wrong orientation.
    ASSERT_EQ(reference.size(), std::size_t{90} * 160 * 3);
    // Compare the mean colour of 3 × 3 blocks: the test picture differs clearly between blocks,
    // and JPEG loss stays far below that.
    const int block_w = c.width / 3;
    // The division rounds down: 160 / 3 = 53, so the three blocks cover 159 rows and the last row
    // is left out.
    const int block_h = c.height / 3;
    for (int block_y = 0; block_y < 3; ++block_y) {
      for (int block_x = 0; block_x < 3; ++block_x) {
        std::array<double, 3> mine{};
        std::array<double, 3> theirs{};
        int count = 0;
        for (int y = block_y * block_h; y < (block_y + 1) * block_h; ++y) {
          for (int x = block_x * block_w; x < (block_x + 1) * block_w; ++x) {
            const platform::Rgba pixel = ours->at(x, y);
            // The reference rows are packed without padding, three bytes per pixel. At width 90,
            // the pixel x = 2, y = 1 starts at byte (90 + 2) * 3 = 276.
            const std::size_t at = (static_cast<std::size_t>(y) * c.width + x) * 3;
            // Scaled by 255 to match the byte values of the reference.
            mine[0] += pixel.r * 255;
            mine[1] += pixel.g * 255;
            mine[2] += pixel.b * 255;
            for (int k = 0; k < 3; ++k) theirs[k] += reference[at + k];
            ++count;
          }
        }
        for (int k = 0; k < 3; ++k) {
          SCOPED_TRACE(testing::Message() << "block " << block_x << "," << block_y << " channel " << k);
          // Twelve steps out of 255 leave room for JPEG loss, while a wrongly turned picture puts
          // different blocks against each other.
          EXPECT_NEAR(mine[k] / count, theirs[k] / count, 12.0);
        }
      }
    }
  }
}

TEST(NativeDecoderEntries, ReportThroughTheCallersBuffer) {
  std::array<char, 64> error{};
  EXPECT_EQ(korvel_native_video_decoder_create("", 640, error.data(), error.size()), nullptr);
  EXPECT_STREQ(error.data(), "影片路徑是空的。");
  EXPECT_EQ(korvel_native_video_decoder_create(nullptr, 640, error.data(), error.size()), nullptr);

  // Creation succeeds although the path does not exist, since only an empty or null path is
  // refused at this stage.
  KorvelNativeVideoDecoder* decoder = korvel_native_video_decoder_create("/nowhere/clip.mp4", 640, error.data(), 64);
  ASSERT_NE(decoder, nullptr);
  NativeDecodedFrameInfo info;
  // An empty output path and a null decoder each make the call return false.
  EXPECT_FALSE(korvel_native_video_decoder_decode_jpeg(decoder, "", &info, error.data(), error.size(), 0));
  EXPECT_STREQ(error.data(), "原生解碼器或輸出路徑無效。");
  EXPECT_FALSE(korvel_native_video_decoder_decode_jpeg(nullptr, "/tmp/x.jpg", &info, error.data(), error.size(), 0));
  korvel_native_video_decoder_destroy(decoder);
  // Destroying null is allowed, so callers can pass on the result of a failed create.
  korvel_native_video_decoder_destroy(nullptr);
}

}  // namespace
}  // namespace korvel::preview
