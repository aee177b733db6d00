#include "platform/media/media_reader.h"

#include "media_fixtures.h"
#include "platform/image/colour_transfer.h"
#include "platform/media/frame_convert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace korvel::platform {
namespace {

using testing::run_ffmpeg;
using testing::TempFolder;

// Twenty frames at 10 fps whose luma steps by 10 per frame from 16 (limited range), so a frame's
// number can be read back from its gray level.
std::filesystem::path make_counting_clip(const TempFolder& folder) {
  auto path = folder / "counting.mp4";
  run_ffmpeg({"-f", "lavfi", "-i", "color=black:s=32x32:r=10:d=2", "-vf", "geq=lum=16+N*10:cb=128:cr=128", "-c:v",
              "libx264", "-x264-params", "keyint=5:min-keyint=5:scenecut=0", "-qp", "0", "-pix_fmt", "yuv420p",
              path.string()});
  return path;
}

int frame_number_of(const VideoFrame& frame) {
  auto gray = convert_frame(frame, {.layout = PixelLayout::gray8});
  EXPECT_TRUE(gray.has_value());
  if (!gray) return -1;
  // Full-range gray of limited luma 16 + 10n is (10n) × 255 / 219.
  const double level = gray->pixels[gray->pixels.size() / 2];
  return static_cast<int>(std::lround(level * 219.0 / 255.0 / 10.0));
}

TEST(MediaProbe, ReadsVideoAndAudioStreams) {
  TempFolder folder;
  auto path = folder / "clip.mov";
  run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x36:r=30:d=1", "-f", "lavfi", "-i", "sine=frequency=440:d=1", "-c:v",
              "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", path.string()});
  auto info = probe_media(path);
  ASSERT_TRUE(info.has_value()) << info.error();
  ASSERT_TRUE(info->video.has_value());
  EXPECT_EQ(info->video->width, 64);
  EXPECT_EQ(info->video->height, 36);
  EXPECT_NEAR(info->video->fps, 30.0, 1e-6);
  EXPECT_NEAR(info->video->duration, 1.0, 0.05);
  EXPECT_EQ(info->video->rotation, 0);
  EXPECT_FALSE(info->video->has_alpha);
  EXPECT_EQ(info->video->codec, "h264");
  ASSERT_TRUE(info->audio.has_value());
  EXPECT_EQ(info->audio->sample_rate, 44100);
  EXPECT_EQ(info->audio->channels, 1);
}

TEST(MediaProbe, RefusesMissingAndBrokenFiles) {
  TempFolder folder;
  auto broken = folder / "broken.mp4";
  { std::ofstream(broken) << "this is not a movie"; }
  EXPECT_FALSE(probe_media(folder / "missing.mp4").has_value());
  EXPECT_FALSE(probe_media(broken).has_value());
  EXPECT_FALSE(VideoReader::open(broken).has_value());

  auto audio_only = folder / "tone.m4a";
  run_ffmpeg({"-f", "lavfi", "-i", "sine=d=0.5", "-c:a", "aac", audio_only.string()});
  auto info = probe_media(audio_only);
  ASSERT_TRUE(info.has_value());
  EXPECT_FALSE(info->video.has_value());
  auto reader = VideoReader::open(audio_only);
  ASSERT_FALSE(reader.has_value());
  EXPECT_NE(reader.error().find("no video stream"), std::string::npos);
}

TEST(MediaProbe, OpensOnlyLocalFilesNeverOtherProtocols) {
  TempFolder folder;
  auto clip = folder / "clip.mp4";
  run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x36:d=0.5", "-pix_fmt", "yuv420p", clip.string()});
  ASSERT_TRUE(probe_media(clip).has_value());
  for (const std::string& name : {"concat:" + clip.string() + "|" + clip.string(),
                                  std::string("http://127.0.0.1:9/x.mp4"), std::string("pipe:0")}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(probe_media(name).has_value());
    EXPECT_FALSE(VideoReader::open(name).has_value());
  }
}

// The rotation we report, applied by our converter, must give the same upright picture as the
// ffmpeg tool's own automatic rotation of the same file.
TEST(MediaProbe, RotationMatchesTheToolsUprightPicture) {
  TempFolder folder;
  auto plain = folder / "plain.mp4";
  // A red block in the top-left corner of a black 64×36 picture.
  run_ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=16x12:d=0.2,pad=64:36:0:0:black", "-c:v", "libx264", "-pix_fmt",
              "yuv444p", "-qp", "0", plain.string()});
  struct Case {
    const char* tag;
    int rotation;
    int orientation;
  };
  for (const Case& c : {Case{"270", 90, 6}, Case{"90", 270, 8}, Case{"180", 180, 3}, Case{"0", 0, 1}}) {
    SCOPED_TRACE(c.tag);
    auto turned = folder / (std::string("turned") + c.tag + ".mp4");
    run_ffmpeg({"-i", plain.string(), "-c", "copy", "-metadata:s:v", std::string("rotate=") + c.tag, turned.string()});
    auto info = probe_media(turned);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->video->rotation, c.rotation);
    EXPECT_EQ(orientation_code_for_rotation(info->video->rotation), c.orientation);
    EXPECT_EQ(info->video->display_width(), c.rotation % 180 == 0 ? 64 : 36);

    auto reader = VideoReader::open(turned);
    ASSERT_TRUE(reader.has_value());
    auto frame = reader->frame_at(0);
    ASSERT_TRUE(frame.has_value());
    auto ours = convert_frame(*frame, {.layout = PixelLayout::rgb8, .rotation = info->video->rotation});
    ASSERT_TRUE(ours.has_value());
    auto theirs = testing::ffmpeg_first_frame(turned, "rgb24");
    ASSERT_EQ(theirs.size(), ours->pixels.size());
    // Compare which quadrant holds the red block.
    int reddest_ours = -1, reddest_theirs = -1;
    for (size_t i = 0; i < theirs.size(); i += 3) {
      if (reddest_ours < 0 && ours->pixels[i] > 200 && ours->pixels[i + 1] < 60) reddest_ours = static_cast<int>(i / 3);
      if (reddest_theirs < 0 && theirs[i] > 200 && theirs[i + 1] < 60) reddest_theirs = static_cast<int>(i / 3);
    }
    ASSERT_GE(reddest_theirs, 0);
    EXPECT_EQ(reddest_ours, reddest_theirs);
  }
}

TEST(MediaProbe, AlphaComesFromThePixelFormat) {
  TempFolder folder;
  auto with_alpha = folder / "alpha.mov";
  run_ffmpeg({"-f", "lavfi", "-i", "color=c=red@0.5:s=32x18:d=0.2,format=yuva444p10le", "-c:v", "prores_ks",
              "-profile:v", "4444", with_alpha.string()});
  auto opaque = folder / "opaque.mov";
  run_ffmpeg({"-f", "lavfi", "-i", "color=c=red:s=32x18:d=0.2", "-c:v", "prores_ks", "-profile:v", "4444", "-pix_fmt",
              "yuv444p10le", opaque.string()});
  auto a = probe_media(with_alpha);
  auto b = probe_media(opaque);
  ASSERT_TRUE(a.has_value() && b.has_value());
  EXPECT_TRUE(a->video->has_alpha);
  EXPECT_FALSE(b->video->has_alpha);

  auto reader = VideoReader::open(with_alpha);
  ASSERT_TRUE(reader.has_value());
  auto frame = reader->frame_at(0);
  ASSERT_TRUE(frame.has_value());
  EXPECT_TRUE(frame->has_alpha());
  auto straight = convert_frame_to_image(*frame, false);
  auto premultiplied = convert_frame_to_image(*frame, true);
  ASSERT_TRUE(straight.has_value() && premultiplied.has_value());
  ASSERT_EQ(straight->width(), 32);
  EXPECT_NEAR(straight->at(3, 3).r, 1.0f, 0.02f);
  EXPECT_NEAR(straight->at(3, 3).g, 0.0f, 0.02f);
  EXPECT_NEAR(straight->at(3, 3).a, 0.5f, 0.01f);
  EXPECT_NEAR(premultiplied->at(3, 3).r, 0.5f, 0.02f);
  auto rgba = convert_frame(*frame, {.layout = PixelLayout::rgba8});
  ASSERT_TRUE(rgba.has_value());
  EXPECT_NEAR(rgba->pixels[3], 128, 2);
}

TEST(VideoReader, FrameAtFindsTheFrameShownAtEachTime) {
  TempFolder folder;
  auto reader = VideoReader::open(make_counting_clip(folder));
  ASSERT_TRUE(reader.has_value()) << reader.error();
  EXPECT_NEAR(reader->info().fps, 10.0, 1e-6);
  struct Case {
    double seconds;
    int frame;
  };
  // Forward steps, a repeat, a jump back across a key frame, times before the start and past the end.
  const Case cases[] = {{0.0, 0},  {0.05, 0}, {0.1, 1}, {0.1998, 1}, {0.19995, 2}, {0.34, 3}, {0.34, 3}, {1.25, 12},
                        {0.05, 0}, {1.9, 19}, {0.7, 7}, {-1.0, 0},   {5.0, 19},    {0.49, 4}, {1.0, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    auto frame = reader->frame_at(c.seconds);
    ASSERT_TRUE(frame.has_value()) << frame.error();
    EXPECT_EQ(frame_number_of(*frame), c.frame);
    EXPECT_NEAR(frame->time(), c.frame / 10.0, 1e-6);
  }
}

TEST(VideoReader, ReadsEveryFrameInOrderAndSeeks) {
  TempFolder folder;
  auto reader = VideoReader::open(make_counting_clip(folder));
  ASSERT_TRUE(reader.has_value());
  int count = 0;
  for (;;) {
    auto frame = reader->next_frame();
    ASSERT_TRUE(frame.has_value());
    if (!*frame) break;
    EXPECT_EQ(frame_number_of(**frame), count);
    ++count;
  }
  EXPECT_EQ(count, 20);
  ASSERT_TRUE(reader->seek(1.2).has_value());
  auto frame = reader->next_frame();
  ASSERT_TRUE(frame.has_value() && *frame);
  // Seeking lands on the key frame at or before the time (one every five frames).
  EXPECT_EQ(frame_number_of(**frame), 10);
}

TEST(FrameConvert, ScalesToTheAskedSizeWithFullRangeLuma) {
  TempFolder folder;
  auto path = folder / "levels.mp4";
  // Left half limited-range black (16), right half limited-range white (235).
  run_ffmpeg({"-f", "lavfi", "-i", "color=black:s=32x16:d=0.2", "-vf", "geq=lum='if(lt(X,16),16,235)':cb=128:cr=128",
              "-c:v", "libx264", "-qp", "0", "-pix_fmt", "yuv444p", path.string()});
  auto reader = VideoReader::open(path);
  ASSERT_TRUE(reader.has_value());
  auto frame = reader->frame_at(0);
  ASSERT_TRUE(frame.has_value());
  auto gray = convert_frame(*frame, {.layout = PixelLayout::gray8, .width = 8, .height = 4});
  ASSERT_TRUE(gray.has_value());
  EXPECT_EQ(gray->width, 8);
  EXPECT_EQ(gray->height, 4);
  ASSERT_EQ(gray->pixels.size(), 32u);
  EXPECT_LE(gray->pixels[8], 2);     // row 1, column 0
  EXPECT_GE(gray->pixels[15], 253);  // row 1, column 7
  auto bgra = convert_frame(*frame, {.layout = PixelLayout::bgra8});
  ASSERT_TRUE(bgra.has_value());
  EXPECT_EQ(bgra->pixels.size(), 32u * 16 * 4);
  EXPECT_GE(bgra->pixels[31 * 4], 253);  // last pixel of row 0 (white)
  EXPECT_EQ(bgra->pixels[3], 255);       // opaque source
}

}  // namespace
}  // namespace korvel::platform

namespace korvel::platform {
namespace {

// The float conversion of common stored layouts agrees with the ffmpeg tool's own RGB decode:
// exactly on a flat colour (matrix, range and channel order), closely on a blurred test pattern
// (plane layout and chroma positions; chroma siting at edges differs slightly by design).
TEST(FrameConvert, FloatPicturesMatchTheToolsDecode) {
  TempFolder folder;
  struct Case {
    const char* pix_fmt;
    const char* codec;
  };
  struct Source {
    const char* name;
    const char* filter;
    double mean;
    double worst;
  };
  const Source sources[] = {{"flat", "color=c=0xD04020:s=64x36:d=0.1", 0.6, 2.0},
                            {"pattern", "testsrc2=s=64x36:d=0.1,gblur=sigma=6", 1.5, 16.0}};
  for (const Source& source : sources) {
    for (const Case& c : {Case{"yuv420p", "libx264"}, Case{"yuv422p10le", "prores_ks"}, Case{"yuvj444p", "mjpeg"},
                          Case{"rgb24", "png"}}) {
      SCOPED_TRACE(std::string(source.name) + " " + c.pix_fmt);
      const auto path = folder / (std::string(source.name) + c.pix_fmt + ".mov");
      run_ffmpeg(
          {"-f", "lavfi", "-i", source.filter, "-c:v", c.codec, "-q:v", "1", "-pix_fmt", c.pix_fmt, path.string()});
      auto reader = VideoReader::open(path);
      ASSERT_TRUE(reader.has_value());
      auto frame = reader->frame_at(0);
      ASSERT_TRUE(frame.has_value());
      auto ours = convert_frame_to_image(*frame, false);
      ASSERT_TRUE(ours.has_value());
      const auto theirs = testing::ffmpeg_first_frame(path, "rgb24");
      ASSERT_EQ(theirs.size(), 64u * 36 * 3);
      double total = 0;
      double worst = 0;
      for (int y = 0; y < 36; ++y) {
        for (int x = 0; x < 64; ++x) {
          const Rgba p = ours->at(x, y);
          const float values[3] = {p.r, p.g, p.b};
          for (int k = 0; k < 3; ++k) {
            const double difference = std::abs(values[k] * 255.0 - theirs[(y * 64 + x) * 3 + k]);
            total += difference;
            worst = std::max(worst, difference);
          }
        }
      }
      EXPECT_LT(total / (64 * 36 * 3), source.mean);
      EXPECT_LT(worst, source.worst);
    }
  }
}

TEST(FrameConvert, LinearPicturesAreTheSignalPictureDecodedOnceAndReduced) {
  TempFolder folder;
  std::vector<float> table(4097);
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = bt709_decode(static_cast<float>(i) / 4096.0f);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    bool flat;
  };
  const Case cases[] = {
      {"flat 4:2:0", {"-i", "color=c=0xD04020:s=64x36:d=0.1", "-c:v", "libx264", "-pix_fmt", "yuv420p"}, true},
      {"pattern 4:2:0", {"-i", "testsrc2=s=64x36:d=0.1", "-c:v", "libx264", "-pix_fmt", "yuv420p"}, false},
      {"pattern 10-bit 4:2:2", {"-i", "testsrc2=s=64x36:d=0.1", "-c:v", "prores_ks", "-pix_fmt", "yuv422p10le"}, false},
      {"half-transparent 4:4:4:4",
       {"-i", "color=c=0xD04020@0.5:s=64x36:d=0.1,format=rgba", "-c:v", "prores_ks", "-profile:v", "4444", "-pix_fmt",
        "yuva444p10le"},
       true},
      {"packed RGB", {"-i", "testsrc2=s=64x36:d=0.1", "-c:v", "png", "-pix_fmt", "rgb24"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder / "clip.mov";
    std::vector<std::string> args{"-f", "lavfi"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(path.string());
    run_ffmpeg(args);
    auto reader = VideoReader::open(path);
    ASSERT_TRUE(reader.has_value());
    auto frame = reader->frame_at(0);
    ASSERT_TRUE(frame.has_value());
    auto signal = convert_frame_to_image(*frame, false);
    ASSERT_TRUE(signal.has_value());
    // The exact decode of the signal picture, straight colour premultiplied afterwards.
    auto reference = [&](int x, int y) {
      const Rgba s = signal->at(x, y);
      return Rgba{bt709_decode(s.r) * s.a, bt709_decode(s.g) * s.a, bt709_decode(s.b) * s.a, s.a};
    };

    auto whole = convert_frame_to_linear(*frame, {.table = table, .straight = true});
    ASSERT_TRUE(whole.has_value()) << whole.error();
    ASSERT_EQ(whole->width(), 64);
    ASSERT_EQ(whole->height(), 36);
    double worst = 0;
    for (int y = 0; y < 36; ++y) {
      for (int x = 0; x < 64; ++x) {
        const Rgba got = whole->at(x, y);
        const Rgba want = reference(x, y);
        worst = std::max({worst, std::abs(double(got.r - want.r)), std::abs(double(got.g - want.g)),
                          std::abs(double(got.b - want.b)), std::abs(double(got.a - want.a))});
      }
    }
    EXPECT_LT(worst, 2e-3);

    // Blocks of 3 × 3 (the last column and row of blocks over what is left).
    auto reduced = convert_frame_to_linear(*frame, {.table = table, .straight = true, .reduce_x = 3, .reduce_y = 3});
    ASSERT_TRUE(reduced.has_value()) << reduced.error();
    ASSERT_EQ(reduced->width(), 22);
    ASSERT_EQ(reduced->height(), 12);
    double total = 0;
    worst = 0;
    for (int by = 0; by < 12; ++by) {
      for (int bx = 0; bx < 22; ++bx) {
        Rgba mean{};
        int count = 0;
        for (int y = by * 3; y < std::min(by * 3 + 3, 36); ++y) {
          for (int x = bx * 3; x < std::min(bx * 3 + 3, 64); ++x, ++count) {
            const Rgba p = reference(x, y);
            mean = Rgba{mean.r + p.r, mean.g + p.g, mean.b + p.b, mean.a + p.a};
          }
        }
        const Rgba got = reduced->at(bx, by);
        for (const double difference :
             {got.r - mean.r / count, got.g - mean.g / count, got.b - mean.b / count, got.a - mean.a / count}) {
          total += std::abs(difference);
          worst = std::max(worst, std::abs(difference));
        }
      }
    }
    // A flat picture reduces to itself; detail averaged in sample codes stays close to the average
    // of the decoded pixels (a hard black and white edge shows darker, as in any scaler working on
    // the stored signal, but never further than that).
    EXPECT_LT(worst, c.flat ? 2e-3 : 0.3);
    EXPECT_LT(total / (22 * 12 * 4), c.flat ? 2e-3 : 0.02);
  }
}

// Halving 4:2:0 frames both ways: every block of a picture made of 2 × 2 blocks of one colour
// holds one luma code and sits over one chroma sample, so each reduced pixel is the pixel at the
// block's top left of the whole-size conversion; at odd sizes the last column and row of blocks are
// one pixel wide or high, and the last corner one pixel.
TEST(FrameConvert, HalvedFourTwoZeroPicturesAreTheirBlocksTopLeftPixels) {
  TempFolder folder;
  std::vector<float> table(4097);
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = bt709_decode(static_cast<float>(i) / 4096.0f);
  for (const auto& [w, h] : {std::pair{64, 36}, std::pair{65, 37}}) {
    SCOPED_TRACE(::testing::Message() << w << "x" << h);
    const auto path = folder / "blocks.mov";
    run_ffmpeg({"-f", "lavfi", "-i", "testsrc=s=33x19:d=0.1", "-vf",
                "scale=66:38:flags=neighbor,format=rgb24,crop=" + std::to_string(w) + ":" + std::to_string(h) + ":0:0",
                "-c:v", "ffv1", "-pix_fmt", "yuv420p", path.string()});
    auto reader = VideoReader::open(path);
    ASSERT_TRUE(reader.has_value());
    auto frame = reader->frame_at(0);
    ASSERT_TRUE(frame.has_value());
    ASSERT_EQ(frame->width(), w);
    auto whole = convert_frame_to_linear(*frame, {.table = table, .straight = true});
    auto halved = convert_frame_to_linear(*frame, {.table = table, .straight = true, .reduce_x = 2, .reduce_y = 2});
    ASSERT_TRUE(whole.has_value() && halved.has_value());
    ASSERT_EQ(halved->width(), (w + 1) / 2);
    ASSERT_EQ(halved->height(), (h + 1) / 2);
    double worst = 0;
    float brightest = 0;
    for (int by = 0; by < halved->height(); ++by) {
      for (int bx = 0; bx < halved->width(); ++bx) {
        const Rgba got = halved->at(bx, by);
        const Rgba want = whole->at(bx * 2, by * 2);
        worst = std::max({worst, std::abs(double(got.r - want.r)), std::abs(double(got.g - want.g)),
                          std::abs(double(got.b - want.b)), std::abs(double(got.a - want.a))});
        brightest = std::max({brightest, got.r, got.g, got.b});
      }
    }
    // The whole-size conversion reads its tables in fixed point: one table step apart at most.
    EXPECT_LT(worst, 2e-3);
    EXPECT_GT(brightest, 0.5f);  // the pattern's colours, not a black picture
  }
}

}  // namespace
}  // namespace korvel::platform
