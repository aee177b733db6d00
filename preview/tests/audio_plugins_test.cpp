/*
 * Checks the audio analysis on small media files whose levels and lengths are known beforehand, so
 * the expected numbers can be worked out by hand. The files are made once for the suite in a
 * shared temporary folder, and the tests find them by name through path(). Refusals are compared
 * with two fixed messages, which keeps a bad request apart from a file without usable sound.
 */
#include "preview/audio_plugins.h"

#include "project/tests/media_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <limits>
#include <vector>

namespace korvel::preview {
namespace {

namespace fs = std::filesystem;
using project::testing::make_media;
using project::testing::TemporaryFolder;
using project::testing::write_text;

constexpr const char* kBadRequest = "分析需要有效的本機素材與範圍（單次最多兩小時）。";
constexpr const char* kNoAudio = "素材沒有可分析的音軌，或解碼失敗。";

// A 48 kHz stereo float WAV whose every sample holds the given value for the given number of frames
// per segment: levels that are exact, with no resampling in between.
void write_float_wav(const fs::path& file, const std::vector<std::pair<float, int>>& segments) {
  // The channels are interleaved, so each frame adds the value twice, once for left and once for
  // right.
  std::vector<float> samples;
  for (const auto& [value, frames] : segments)
    samples.insert(samples.end(), static_cast<std::size_t>(frames) * 2, value);
  const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 4);
  std::ofstream out(file, std::ios::binary);
  // Writes the number's bytes as they lie in memory, which gives the little-endian order of WAV on
  // a little-endian machine.
  auto put32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: the header is 44 bytes, so 36 of them and the
  // samples are counted.
  put32(36 + data_bytes);
  out.write("WAVEfmt ", 8);
  put32(16);
  put16(3);  // IEEE float
  put16(2);
  put32(48000);
  // Bytes per second: two channels of 4 bytes make 8 per frame, the same 8 that is written next as
  // the frame size.
  put32(48000 * 8);
  put16(8);
  put16(32);
  out.write("data", 4);
  put32(data_bytes);
  out.write(reinterpret_cast<const char*>(samples.data()), data_bytes);
}

class AudioPluginsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TemporaryFolder();
    write_float_wav(path("silence.wav"), {{0.0f, 48000}});
    // Half a second at −20 dB, half a second at −60 dB.
    write_float_wav(path("loud-quiet.wav"), {{0.1f, 24000}, {0.001f, 24000}});
    make_media(path("tone.wav"), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "2", "-ac", "1"});
    make_media(path("picture-only.mp4"),
               {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-t", "0.4", "-pix_fmt", "yuv420p"});
    // Plain text under an audio name: it exists and passes the path checks, so it fails only when
    // it is read as media.
    write_text(path("notes.wav"), "just some text\n");
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static std::string path(const std::string& name) { return (folder_->path() / name).string(); }
  static TemporaryFolder* folder_;
};
TemporaryFolder* AudioPluginsTest::folder_ = nullptr;

TEST(AudioPluginsText, NumbersAreWrittenAsShortPlainDecimals) {
  struct Case {
    double value;
    std::string want;
  };
  // The last value would be written with an exponent by many formatters; the expected text demands
  // plain digits.
  for (const Case& c : std::vector<Case>{{2, "2"}, {1.5, "1.5"}, {0.1, "0.1"}, {7200, "7200"}, {1e-7, "0.0000001"}}) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(plain_decimal(c.value), c.want);
  }
}

TEST_F(AudioPluginsTest, RequestsAreCheckedBeforeAnythingRuns) {
  struct Case {
    std::string name;
    std::string path;
    double start;
    double duration;
    bool accepted;
  };
  // Comparisons with NaN are false, so a check written only as "too small or too large" would let
  // it through.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {"two hours", path("tone.wav"), 0, 7200, true},
      {"over two hours", path("tone.wav"), 0, 7201, false},
      {"no length", path("tone.wav"), 0, 0, false},
      {"negative length", path("tone.wav"), 0, -1, false},
      {"length not a number", path("tone.wav"), 0, nan, false},
      {"negative start", path("tone.wav"), -0.1, 1, false},
      {"relative path", "tone.wav", 0, 1, false},
      {"protocol prefix", "concat:" + path("tone.wav"), 0, 1, false},
      {"file prefix", "file:" + path("tone.wav"), 0, 1, false},
      {"folder", folder_->path().string(), 0, 1, false},
      {"missing file", path("gone.wav"), 0, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto analysis = analyze(c.path, c.start, c.duration);
    if (c.accepted) {
      ASSERT_TRUE(analysis) << analysis.error();
      // The stretch runs past the end: only the two seconds there are get decoded.
      EXPECT_NEAR((*analysis)["duration"].get<double>(), 2, 0.001);
      // Two seconds in windows of 0.1 s make 20.
      EXPECT_EQ((*analysis)["windows"].size(), 20u);
    } else {
      ASSERT_FALSE(analysis);
      EXPECT_EQ(analysis.error(), kBadRequest);
    }
  }
}

TEST_F(AudioPluginsTest, WindowsLevelsAndTheActiveLevel) {
  auto stretch = analyze(path("tone.wav"), 0.5, 1.05);
  ASSERT_TRUE(stretch) << stretch.error();
  const auto& windows = (*stretch)["windows"];
  // 1.05 s gives ten full windows and a short eleventh. Window times count from the start of the
  // stretch, not of the file, so the last one starts at 1.0 although the stretch begins at 0.5.
  ASSERT_EQ(windows.size(), 11u);
  EXPECT_DOUBLE_EQ(windows.back()["start"].get<double>(), 1.0);
  EXPECT_DOUBLE_EQ(windows.back()["end"].get<double>(), 1.05);
  EXPECT_DOUBLE_EQ((*stretch)["duration"].get<double>(), 1.05);
  // FFmpeg's sine is at 1/8 of full scale; the mono source reaches both channels 3 dB down:
  // −21.07 dB peak, −24.08 dB RMS.
  EXPECT_NEAR((*stretch)["peakDb"].get<double>(), -21.07, 0.05);
  // The RMS of a sine lies 3.01 dB below its peak, which is the gap between the two expected
  // values.
  EXPECT_NEAR(windows[0]["rmsDb"].get<double>(), -24.08, 0.05);

  auto silence = analyze(path("silence.wav"), 0, 1);
  ASSERT_TRUE(silence) << silence.error();
  EXPECT_EQ((*silence)["windows"].size(), 10u);
  // Digital silence has no finite level in decibels, so it is reported as -120.
  for (const auto& window : (*silence)["windows"]) EXPECT_EQ(window["rmsDb"].get<double>(), -120);
  EXPECT_EQ((*silence)["peakDb"].get<double>(), -120);
  EXPECT_TRUE((*silence)["activeRmsDb"].is_null());

  auto mixed = analyze(path("loud-quiet.wav"), 0, 1);
  ASSERT_TRUE(mixed) << mixed.error();
  // For a constant signal the RMS equals the sample value: 0.1 is -20 dB and 0.001 is -60 dB.
  // Windows 0 and 9 lie wholly in the loud and the quiet half.
  EXPECT_NEAR((*mixed)["windows"][0]["rmsDb"].get<double>(), -20, 1e-4);
  EXPECT_NEAR((*mixed)["windows"][9]["rmsDb"].get<double>(), -60, 1e-4);
  // Shows that the quiet half is left out: averaging the power of both halves would give about -23
  // dB.
  EXPECT_NEAR((*mixed)["activeRmsDb"].get<double>(), -20, 1e-4);
}

TEST_F(AudioPluginsTest, FilesWithoutUsableSoundAreRefusedWithOneMessage) {
  // Both files pass the request checks, so the message must be the one for missing audio and not
  // the one for a bad request.
  for (const char* name : {"picture-only.mp4", "notes.wav"}) {
    SCOPED_TRACE(name);
    auto analysis = analyze(path(name), 0, 1);
    ASSERT_FALSE(analysis);
    EXPECT_EQ(analysis.error(), kNoAudio);
  }
}

TEST_F(AudioPluginsTest, AFileWhoseNameLooksLikeAnOptionIsReadAsAFile) {
  const fs::path odd = folder_->path() / "-i";
  // A copy of the silent file has known content, so 0.2 s must give exactly two windows if the
  // name is taken as an input.
  fs::copy_file(path("silence.wav"), odd);
  auto analysis = analyze(odd.string(), 0, 0.2);
  ASSERT_TRUE(analysis) << analysis.error();
  EXPECT_EQ((*analysis)["windows"].size(), 2u);
}

}  // namespace
}  // namespace korvel::preview
