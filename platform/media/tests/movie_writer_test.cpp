#include "platform/media/movie_writer.h"

#include "media_fixtures.h"
#include "platform/media/frame_convert.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <cmath>
#include <cstring>

namespace korvel::platform {
namespace {

using testing::TempFolder;

// A 48×32 picture (or another size): left half red at half coverage (premultiplied), right half
// opaque gray.
Image test_picture(int width = 48, int height = 32) {
  auto image = Image::create(width, height);
  EXPECT_TRUE(image.has_value());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image->at(x, y) = x < width / 2 ? Rgba{0.5f, 0.0f, 0.0f, 0.5f} : Rgba{0.5f, 0.5f, 0.5f, 1.0f};
    }
  }
  return std::move(*image);
}

TEST(MovieWriter, WritesMoviesThatDecodeBackToThePicture) {
  TempFolder folder;
  struct Case {
    const char* name;
    VideoCodec codec;
    const char* codec_name;
    bool alpha;
    float tolerance;
    int width = 48;
    int height = 32;
  };
  const Case cases[] = {{"prores422", VideoCodec::prores_422, "prores", false, 0.02f},
                        {"prores4444", VideoCodec::prores_4444, "prores", true, 0.02f},
                        {"h264", VideoCodec::h264, "h264", false, 0.04f},
                        {"prores422hq", VideoCodec::prores_422_hq, "prores", false, 0.02f},
                        // x265 writes past its lookahead's buffers for a picture smaller than one 64-pixel
                        // block when it runs on two processors; no real export is that small.
                        {"hevc", VideoCodec::hevc, "hevc", false, 0.04f, 64, 64},
                        // SVT-AV1 takes pictures of at least 64 pixels a side.
                        {"av1", VideoCodec::av1, "av1", false, 0.04f, 64, 64}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No extension: the container comes from the settings, as for a temporary sibling file.
    const auto path = folder / (std::string(c.name) + ".tmp");
    const Image picture = test_picture(c.width, c.height);
    MovieSettings settings{.width = c.width, .height = c.height, .fps_num = 25, .fps_den = 1, .codec = c.codec};
    if (c.codec == VideoCodec::av1) {
      settings.preset = "12";
      settings.container = "mp4";
    }
    auto writer = MovieWriter::create(path, settings);
    ASSERT_TRUE(writer.has_value()) << writer.error();
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(writer->write_frame(picture, true).has_value());
    ASSERT_TRUE(writer->finish().has_value());
    EXPECT_EQ(writer->frames_written(), 10);

    auto info = probe_media(path);
    ASSERT_TRUE(info.has_value()) << info.error();
    ASSERT_TRUE(info->video.has_value());
    EXPECT_EQ(info->video->codec, c.codec_name);
    EXPECT_EQ(info->video->has_alpha, c.alpha);
    EXPECT_NEAR(info->video->duration, 0.4, 0.001);
    EXPECT_NEAR(info->video->fps, 25.0, 1e-6);
    EXPECT_EQ(info->video->color.primaries, h273::primaries_bt709);
    EXPECT_EQ(info->video->color.matrix, h273::matrix_bt709);

    auto reader = VideoReader::open(path);
    ASSERT_TRUE(reader.has_value());
    auto frame = reader->frame_at(0.2);
    ASSERT_TRUE(frame.has_value());
    auto decoded = convert_frame_to_image(*frame, false);
    ASSERT_TRUE(decoded.has_value());
    const Rgba right = decoded->at(36, 16);
    EXPECT_NEAR(right.r, 0.5f, c.tolerance);
    EXPECT_NEAR(right.g, 0.5f, c.tolerance);
    const Rgba left = decoded->at(8, 16);
    if (c.alpha) {
      // Stored straight: full red at half alpha.
      EXPECT_NEAR(left.r, 1.0f, c.tolerance);
      EXPECT_NEAR(left.a, 0.5f, 0.01f);
    } else {
      // Without alpha the premultiplied colour is what shows.
      EXPECT_NEAR(left.r, 0.5f, c.tolerance);
      EXPECT_NEAR(left.a, 1.0f, 1e-6f);
    }
  }
}

TEST(MovieWriter, RefusesBadSettingsAndPictures) {
  TempFolder folder;
  EXPECT_FALSE(MovieWriter::create(folder / "a.mov", {.width = 0, .height = 32}).has_value());
  EXPECT_FALSE(MovieWriter::create(folder / "b.mov", {.width = 48, .height = 32, .fps_num = 0}).has_value());
  EXPECT_FALSE(MovieWriter::create(folder / "no-such-folder" / "c.mov", {.width = 48, .height = 32}).has_value());
  auto writer = MovieWriter::create(folder / "d.mov", {.width = 48, .height = 32});
  ASSERT_TRUE(writer.has_value());
  auto small = Image::create(16, 16);
  ASSERT_TRUE(small.has_value());
  EXPECT_FALSE(writer->write_frame(*small, true).has_value());
  // A container that cannot hold the codec fails, and so does a writer dropped before its end,
  // without waiting on the encoder (SVT-AV1 blocks in its close unless drained).
  EXPECT_FALSE(
      MovieWriter::create(folder / "e.gif", {.width = 64, .height = 64, .codec = VideoCodec::av1, .container = "gif"})
          .has_value());
  {
    auto dropped = MovieWriter::create(
        folder / "f.mp4", {.width = 64, .height = 64, .codec = VideoCodec::av1, .container = "mp4", .preset = "12"});
    ASSERT_TRUE(dropped.has_value()) << dropped.error();
    ASSERT_TRUE(dropped->write_frame(test_picture(64, 64), true).has_value());
  }
}

// The first frame of a small generated clip of a pixel format, colour tags and size.
VideoFrame stored_frame(const TempFolder& folder, const std::string& name, const std::vector<std::string>& form,
                        const std::string& size = "48x32") {
  const auto path = folder / (name + ".mkv");
  std::vector<std::string> args = {"-f", "lavfi", "-i", "testsrc2=s=" + size + ":r=25:d=0.2", "-c:v", "ffv1"};
  args.insert(args.end(), form.begin(), form.end());
  args.push_back(path.string());
  testing::run_ffmpeg(args);
  auto reader = VideoReader::open(path);
  EXPECT_TRUE(reader.has_value());
  auto frame = reader->frame_at(0);
  EXPECT_TRUE(frame.has_value());
  return std::move(*frame);
}

// Every sample of the first frame of two movies, plane by plane, is the same.
void expect_same_first_frames(const std::filesystem::path& a, const std::filesystem::path& b) {
  auto left = VideoReader::open(a);
  auto right = VideoReader::open(b);
  ASSERT_TRUE(left.has_value() && right.has_value());
  auto x = left->frame_at(0);
  auto y = right->frame_at(0);
  ASSERT_TRUE(x.has_value() && y.has_value());
  const AVFrame* p = x->get();
  const AVFrame* q = y->get();
  ASSERT_EQ(p->format, q->format);
  int differing = 0;
  for (int plane = 0; plane < 3; ++plane) {
    const int shift_x = plane == 0 ? 0 : 1;
    const int shift_y = plane == 0 || p->format != AV_PIX_FMT_YUV420P ? 0 : 1;
    const int bytes = (p->width >> shift_x) * (p->format == AV_PIX_FMT_YUV420P ? 1 : 2);
    for (int row = 0; row < (p->height >> shift_y); ++row) {
      differing += std::memcmp(p->data[plane] + static_cast<std::ptrdiff_t>(row) * p->linesize[plane],
                               q->data[plane] + static_cast<std::ptrdiff_t>(row) * q->linesize[plane], bytes) != 0;
    }
  }
  EXPECT_EQ(differing, 0) << "rows differing";
}

// A decoded frame read through a table gives the encoder what the picture converted with a
// transfer table and then mapped entry by entry gives it: the same samples, through lossless H.264
// and ProRes 422 HQ, for the forms of frame the table reading takes. Other frames are refused.
TEST(MovieWriter, StoredFramesEncodeAsTheirMappedPictures) {
  TempFolder folder;
  std::vector<float> transfer(4097);
  for (std::size_t i = 0; i < transfer.size(); ++i) transfer[i] = std::pow(static_cast<float>(i) / 4096.0f, 2.2f);
  const auto curve = [](float v) { return std::sqrt(v) * 0.9f + 0.05f; };
  std::vector<float> tone;
  for (const float v : transfer) tone.push_back(curve(v));
  struct Case {
    const char* name;
    std::vector<std::string> form;
  };
  const Case cases[] = {
      {"4:2:0 BT.709", {"-pix_fmt", "yuv420p", "-colorspace", "bt709", "-color_range", "tv"}},
      {"4:2:0 full range", {"-pix_fmt", "yuv420p", "-color_range", "pc"}},
      {"4:2:2 BT.601", {"-pix_fmt", "yuv422p", "-colorspace", "smpte170m"}},
      {"4:4:4", {"-pix_fmt", "yuv444p"}},
      {"10-bit 4:2:0", {"-pix_fmt", "yuv420p10le"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VideoFrame frame = stored_frame(folder, "source", c.form);
    auto linear = convert_frame_to_linear(frame, {.table = transfer});
    ASSERT_TRUE(linear.has_value());
    for (int y = 0; y < linear->height(); ++y) {
      for (int x = 0; x < linear->width(); ++x) {
        Rgba& p = linear->at(x, y);
        p = Rgba{curve(p.r), curve(p.g), curve(p.b), p.a};
      }
    }
    for (const auto& [codec, container] : {std::pair{VideoCodec::h264, "mp4"}, {VideoCodec::prores_422_hq, "mov"}}) {
      const MovieSettings settings{
          .width = 48, .height = 32, .codec = codec, .container = container, .crf = 0, .preset = "ultrafast"};
      auto composed = MovieWriter::create(folder / "composed", settings);
      auto stored = MovieWriter::create(folder / "stored", settings);
      ASSERT_TRUE(composed.has_value() && stored.has_value());
      ASSERT_TRUE(stored->takes_stored(frame, tone));
      for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(composed->write_frame(*linear, true).has_value());
        auto converted = stored->convert_stored(frame, tone);
        ASSERT_TRUE(converted.has_value()) << converted.error();
        ASSERT_TRUE(stored->write_converted(std::move(*converted)).has_value());
      }
      ASSERT_TRUE(composed->finish().has_value() && stored->finish().has_value());
      expect_same_first_frames(folder / "composed", folder / "stored");
    }
  }
  const VideoFrame plain = stored_frame(folder, "plain", {"-pix_fmt", "yuv420p"});
  struct Refused {
    const char* name;
    VideoFrame frame;
    VideoCodec codec = VideoCodec::h264;
    std::size_t table_size = 4097;
  };
  const Refused refused[] = {
      {"alpha", stored_frame(folder, "alpha", {"-pix_fmt", "yuva420p"})},
      {"packed RGB", stored_frame(folder, "rgb", {"-pix_fmt", "bgr0"})},
      {"other size", stored_frame(folder, "size", {"-pix_fmt", "yuv420p"}, "64x32")},
      {"empty", VideoFrame{}},
      {"movie with alpha", plain, VideoCodec::prores_4444},
      {"table of one entry", plain, VideoCodec::h264, 1},
  };
  for (const Refused& r : refused) {
    SCOPED_TRACE(r.name);
    auto writer = MovieWriter::create(folder / "refused", {.width = 48, .height = 32, .codec = r.codec});
    ASSERT_TRUE(writer.has_value());
    const std::span<const float> table(tone.data(), r.table_size);
    EXPECT_FALSE(writer->takes_stored(r.frame, table));
    EXPECT_FALSE(writer->convert_stored(r.frame, table).has_value());
  }
}

// A name with a colon ("take:2") is a local file like any other, never read as a protocol.
TEST(MovieWriter, NamesWithAColonAreLocalFiles) {
  TempFolder folder;
  std::filesystem::create_directory(folder / "take:2");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  const std::filesystem::path relative = "take:2/out.mov";
  auto writer = MovieWriter::create(relative, {.width = 48, .height = 32});
  const bool created = writer.has_value();
  if (created) {
    EXPECT_TRUE(writer->write_frame(test_picture(), true).has_value());
    EXPECT_TRUE(writer->finish().has_value());
  }
  auto info = probe_media(relative);
  auto reader = VideoReader::open(relative);
  std::filesystem::current_path(previous);
  ASSERT_TRUE(created) << writer.error();
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "take:2" / "out.mov"));
  ASSERT_TRUE(info.has_value()) << info.error();
  EXPECT_TRUE(info->video.has_value());
  EXPECT_TRUE(reader.has_value());
}

}  // namespace
}  // namespace korvel::platform
