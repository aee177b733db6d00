#include "platform/media/movie_writer.h"

#include "media_fixtures.h"
#include "platform/media/frame_convert.h"

#include <gtest/gtest.h>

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
                        {"hevc", VideoCodec::hevc, "hevc", false, 0.04f},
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
