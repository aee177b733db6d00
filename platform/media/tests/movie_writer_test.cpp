#include "platform/media/movie_writer.h"

#include "media_fixtures.h"
#include "platform/media/frame_convert.h"

#include <gtest/gtest.h>

namespace korvel::platform {
namespace {

using testing::TempFolder;

// A 48×32 picture: left half red at half coverage (premultiplied), right half opaque gray.
Image test_picture() {
  auto image = Image::create(48, 32);
  EXPECT_TRUE(image.has_value());
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 48; ++x) {
      image->at(x, y) = x < 24 ? Rgba{0.5f, 0.0f, 0.0f, 0.5f} : Rgba{0.5f, 0.5f, 0.5f, 1.0f};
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
  };
  const Case cases[] = {{"prores422", VideoCodec::prores_422, "prores", false, 0.02f},
                        {"prores4444", VideoCodec::prores_4444, "prores", true, 0.02f},
                        {"h264", VideoCodec::h264, "h264", false, 0.04f}};
  const Image picture = test_picture();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No extension: the container comes from the settings, as for a temporary sibling file.
    const auto path = folder / (std::string(c.name) + ".tmp");
    MovieSettings settings{.width = 48, .height = 32, .fps_num = 25, .fps_den = 1, .codec = c.codec};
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
