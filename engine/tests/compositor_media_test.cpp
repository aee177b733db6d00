// The compositor on a real decoded frame: an SDR clip drawn at identity must come out as FFmpeg's
// own picture of that frame.
#include "engine/compositor.h"
#include "engine/tests/engine_fixtures.h"
#include "platform/image/image_file.h"
#include "platform/media/media_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace korvel::engine {
namespace {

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
  KVInstruction instruction_;
};

TEST(CompositorMediaTest, SdrSourceAtIdentityMatchesFfmpegsFrame) {
  const testing::TempFolder folder;
  const std::string clip = folder / "clip.mov";
  const std::string still = folder / "frame.png";
  testing::run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=96x54:r=30:d=1", "-vf", "format=yuv444p", "-c:v", "ffv1",
                       "-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv",
                       clip});
  testing::run_ffmpeg({"-i", clip, "-frames:v", "1", still});
  ASSERT_FALSE(::testing::Test::HasFatalFailure());

  auto reader = platform::VideoReader::open(clip);
  ASSERT_TRUE(reader.has_value()) << reader.error();
  auto decoded = reader->frame_at(0);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  const SourceFrame source(*decoded, 0);
  const OneSource request(&source);
  auto frame = compose_frame(request, OutputColorState{}, 96, 54);
  ASSERT_TRUE(frame.has_value()) << frame.error();
  auto reference = platform::read_image_file(still);
  ASSERT_TRUE(reference.has_value()) << reference.error();
  ASSERT_EQ(reference->width(), 96);

  float worst = 0;
  for (int y = 0; y < 54; ++y) {
    for (int x = 0; x < 96; ++x) {
      const platform::Rgba& a = frame->at(x, y);
      const platform::Rgba& b = reference->at(x, y);
      worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    }
  }
  EXPECT_LE(worst, 2.0F / 255.0F);
}

}  // namespace
}  // namespace korvel::engine
