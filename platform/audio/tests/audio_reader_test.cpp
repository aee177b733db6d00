/*
 * Runs the reader over small files that ffmpeg generates: a full read of a mono tone, a seek in
 * it, and the two ways `open` can fail for want of a file or of sound.
 */
#include "platform/audio/audio_reader.h"

#include "platform/media/tests/media_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace korvel::platform {
namespace {

TEST(AudioReader, DecodesToStereoAtTheAskedRateAndSeeks) {
  const testing::TempFolder folder;
  const auto mono = folder / "mono.wav";
  // A 1 kHz mono tone at 22.05 kHz: spread to both sides and resampled to 48 kHz.
  testing::run_ffmpeg({"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=22050:duration=2", mono.string()});
  // A fatal failure inside a helper leaves only the helper, so the test has to stop itself here.
  ASSERT_FALSE(::testing::Test::HasFatalFailure());
  auto reader = AudioReader::open(mono, 48000);
  ASSERT_TRUE(reader) << reader.error();
  EXPECT_EQ(reader->sample_rate(), 48000);
  EXPECT_NEAR(reader->duration(), 2.0, 0.05);

  std::size_t frames = 0;
  double first = -1;
  float peak = 0;
  bool sides_equal = true;
  while (true) {
    auto block = reader->next_block();
    ASSERT_TRUE(block) << block.error();
    if (!*block) break;
    if (first < 0) first = (*block)->time;
    for (std::size_t i = 0; i < (*block)->frames(); ++i) {
      peak = std::max(peak, std::abs((*block)->samples[i * 2]));
      sides_equal = sides_equal && (*block)->samples[i * 2] == (*block)->samples[i * 2 + 1];
    }
    frames += (*block)->frames();
  }
  EXPECT_NEAR(first, 0, 0.01);
  // The tolerance is 0.02 × 48000 = 960 frames.
  EXPECT_NEAR(static_cast<double>(frames) / 48000, 2.0, 0.02);
  // 0.125 × 0.707 is about 0.088, just above the bound.
  EXPECT_GT(peak, 0.08) << "the tone is an eighth of full scale, spread to two sides at -3 dB";
  EXPECT_TRUE(sides_equal);

  ASSERT_TRUE(reader->seek(1.5));
  auto block = reader->next_block();
  ASSERT_TRUE(block && *block);
  // The block may start before the target, as seeking lands on a packet, but by less than 0.2 s
  // here.
  EXPECT_LE((*block)->time, 1.5 + 1e-6);
  EXPECT_GT((*block)->time, 1.3);

  EXPECT_FALSE(AudioReader::open(folder / "missing.wav", 48000));
  const auto silent_video = folder / "video.mp4";
  testing::run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=32x32:d=0.2", "-c:v", "libx264", silent_video.string()});
  auto none = AudioReader::open(silent_video, 48000);
  ASSERT_FALSE(none);
  // The message carries the file name without its folder.
  EXPECT_EQ(none.error(), "video.mp4 has no sound");
}

}  // namespace
}  // namespace korvel::platform
