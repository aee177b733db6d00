// The compositor on a real decoded frame: an SDR clip drawn at identity must come out as FFmpeg's
// own picture of that frame.
#include "engine/colour.h"
#include "engine/compositor.h"
#include "engine/tests/engine_fixtures.h"
#include "platform/image/image_file.h"
#include "platform/media/media_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace korvel::engine {
namespace {

// The smallest request the compositor accepts here: one default layer on track 1 at time 0. The
// frame is borrowed, so the SourceFrame must outlive this object.
class OneSource : public FrameRequest {
 public:
  explicit OneSource(const SourceFrame* frame) : frame_(frame) {
    KVLayerSpec layer;
    layer.trackID = 1;
    instruction_.layers = {layer};
  }
  double composition_time() const override { return 0; }
  const KVInstruction* instruction() const override { return &instruction_; }
  const SourceFrame* source_frame(std::int32_t track) const override { return track == 1 ? frame_ : nullptr; }

 private:
  const SourceFrame* frame_;
  // Kept as a member because instruction() hands out a pointer to it, which stays valid as long as
  // the request lives.
  KVInstruction instruction_;
};

TEST(CompositorMediaTest, SdrSourceAtIdentityMatchesFfmpegsFrame) {
  const testing::TempFolder folder;
  const std::string clip = folder / "clip.mov";
  const std::string still = folder / "frame.png";
  // FFV1 is lossless and yuv444p has a chroma sample for every pixel, so neither compression nor
  // chroma scaling can add to the difference measured below. The colour tags are written out so
  // that the conversion to RGB is fully specified.
  testing::run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=96x54:r=30:d=1", "-vf", "format=yuv444p", "-c:v", "ffv1",
                       "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv",
                       clip});
  testing::run_ffmpeg({"-i", clip, "-frames:v", "1", still});
  // A fatal failure inside a helper ends only that helper, so the test has to ask for it before it
  // opens the files.
  ASSERT_FALSE(::testing::Test::HasFatalFailure());

  auto reader = platform::VideoReader::open(clip);
  ASSERT_TRUE(reader.has_value()) << reader.error();
  auto decoded = reader->frame_at(0);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  const SourceFrame source(*decoded, 0);
  const OneSource request(&source);
  // The output has the size of the clip and the layer has no transforms, so pixel (x, y) of the
  // result can be compared with the same pixel of the still.
  auto frame = compose_frame(request, OutputColorState{}, 96, 54);
  ASSERT_TRUE(frame.has_value()) << frame.error();
  auto reference = platform::read_image_file(still);
  ASSERT_TRUE(reference.has_value()) << reference.error();
  ASSERT_EQ(reference->width(), 96);

  // Keeps the largest difference over the colour channels and checks it once, so a wrong matrix
  // gives one failure and not thousands. Alpha is left out.
  float worst = 0;
  for (int y = 0; y < 54; ++y) {
    for (int x = 0; x < 96; ++x) {
      const platform::Rgba& a = frame->at(x, y);
      const platform::Rgba& b = reference->at(x, y);
      worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    }
  }
  // Allows two steps of an 8-bit channel, about 0.0078, for rounding on either side.
  EXPECT_LE(worst, 2.0F / 255.0F);
}

TEST(CompositorMediaTest, ColourDebugLinesNameTheDecodedLayoutAndTags) {
  const testing::TempFolder folder;
  // 0x80 is 128, the luma the debug line must report for the packed clip.
  const std::string grey = "color=c=0x808080:s=32x32:r=10:d=0.2";
  const std::string bgra = folder / "bgra.mov";
  testing::run_ffmpeg({"-f", "lavfi", "-i", grey, "-c:v", "rawvideo", "-pix_fmt", "bgra", bgra});
  const std::string yuv = folder / "hlg.mp4";
  testing::run_ffmpeg({"-f", "lavfi", "-i", grey, "-c:v", "libx264", "-pix_fmt", "yuv420p", "-color_trc",
                       "arib-std-b67", "-color_primaries", "bt2020", "-colorspace", "bt2020nc", yuv});
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  // The reader and the decoded frame go out of scope at the end of each pass, while the
  // SourceFrame objects are composed much later, so they are held here and must not depend on the
  // reader.
  std::vector<std::unique_ptr<SourceFrame>> sources;
  for (const std::string& clip : {bgra, yuv}) {
    auto reader = platform::VideoReader::open(clip);
    ASSERT_TRUE(reader.has_value()) << reader.error();
    auto decoded = reader->frame_at(0);
    ASSERT_TRUE(decoded.has_value()) << decoded.error();
    sources.push_back(std::make_unique<SourceFrame>(*decoded, 0));
  }
  EXPECT_EQ(sources[0]->pixel_format_code(), "BGRA");
  EXPECT_TRUE(sources[0]->packed_rgb32());
  EXPECT_EQ(sources[1]->pixel_format_code(), "I420");
  EXPECT_FALSE(sources[1]->packed_rgb32());

  // A folder of its own keeps the flag and the log apart from those of a real session. The
  // variable has to be set before the first path is asked for, and the log then holds only this
  // test's lines.
  const std::string runtime = folder / "runtime";
  std::filesystem::create_directories(runtime);
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  std::filesystem::create_directories(colour_debug_flag_path().parent_path());
  // The file's existence is the switch, so it is left empty. The temporary stream closes at the
  // end of the statement, before the wait starts.
  std::ofstream(colour_debug_flag_path()) << "";
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the flag is re-read once a second
  // One composed frame per source gives one log line each, in the order of the sources.
  for (const auto& source : sources) {
    const OneSource request(source.get());
    ASSERT_TRUE(compose_frame(request, OutputColorState{}, 32, 32).has_value());
  }
  std::filesystem::remove(colour_debug_flag_path());
  std::ifstream in(colour_debug_log_path());
  std::stringstream log;
  log << in.rdbuf();
  // Luma is measured on packed RGB only; the YUV frame logs -1.0 and its tags by name.
  EXPECT_EQ(log.str(),
            "t=0.0000 avg=128.0 min=128.0 track=1 kind=0 fmt=BGRA transfer=- primaries=- matrix=-\n"
            "t=0.0000 avg=-1.0 min=-1.0 track=1 kind=0 fmt=I420 transfer=arib-std-b67 primaries=bt2020 "
            "matrix=bt2020nc\n");
}

TEST(ColourTest, DebugLinesWriteMissingAndUnnamedTags) {
  // Covers the three ways a tag is written: a known code by its name, an unspecified one as a dash
  // and a code without a name as a question mark.
  const platform::ColorTags tags{.primaries = 9, .transfer = platform::h273::unspecified, .matrix = 200};
  EXPECT_EQ(colour_debug_line(1.25, -1, -1, 3, ColorKind::pq, "????", tags),
            "t=1.2500 avg=-1.0 min=-1.0 track=3 kind=2 fmt=???? transfer=- primaries=bt2020 matrix=?");
}

}  // namespace
}  // namespace korvel::engine
