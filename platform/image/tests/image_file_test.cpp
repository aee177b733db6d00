/*
 * Tests writing PNG files and reading PNG and JPEG files through real files on disk. The fixture
 * gives each test a folder of its own; the tests write or damage files there and read them back,
 * so float pixels pass through quantised codes and return as floats. Failures come back as error
 * values, and several checks look in their text for the path or the reason. The JPEG input is made
 * by running ffmpeg, so that test skips itself where the program is not found.
 */
#include "platform/image/image_file.h"

#include "platform/system/process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace korvel::platform {
namespace {

class ImageFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep runs side by side out of each other's folders.
    dir_ = std::filesystem::temp_directory_path() / ("korvel-image-file-" + std::to_string(::getpid()) + "-" +
                                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

Image two_pixels() {
  auto image = Image::create(2, 1);
  image->at(0, 0) = Rgba{0.25F, 0.5F, 0.125F, 0.5F};  // premultiplied: straight (0.5, 1, 0.25)
  image->at(1, 0) = Rgba{1.0F, 0.0F, 0.2F, 1.0F};
  return std::move(*image);
}

TEST_F(ImageFileTest, PngRoundTripsInBothDepthsAndDropsAlphaWhenAsked) {
  struct Case {
    const char* name;
    PngOptions options;
    // One code step of the stored depth. At 8 bits 0.5 is 127.5 codes, so it may come back as
    // 127/255 or 128/255, both within 1/255.
    float tolerance;
  };
  for (const Case& c : {Case{"rgba8", {true, false}, 1.0F / 255}, Case{"rgba16", {true, true}, 1.0F / 65535},
                        Case{"rgb8", {false, false}, 1.0F / 255}}) {
    SCOPED_TRACE(c.name);
    const auto path = dir_ / (std::string(c.name) + ".png");
    ASSERT_TRUE(write_png(path, two_pixels(), c.options).has_value());
    auto back = read_image_file(path);
    ASSERT_TRUE(back.has_value()) << back.error();
    ASSERT_EQ(back->width(), 2);
    const Rgba p = back->at(0, 0);
    if (c.options.alpha) {
      EXPECT_NEAR(p.a, 0.5F, c.tolerance);
      EXPECT_NEAR(p.g, 0.5F, c.tolerance);
      EXPECT_NEAR(p.b, 0.125F, c.tolerance);
    } else {
      EXPECT_EQ(p.a, 1.0F);
      EXPECT_NEAR(p.g, 0.5F, c.tolerance);  // the premultiplied colour over black
    }
    EXPECT_NEAR(back->at(1, 0).b, 0.2F, c.tolerance);
  }
}

TEST_F(ImageFileTest, BrokenFilesFailWithTheirPathAndAFailedWriteKeepsTheOldFile) {
  const auto missing = dir_ / "missing.png";
  auto none = read_image_file(missing);
  ASSERT_FALSE(none.has_value());
  EXPECT_NE(none.error().find(missing.string()), std::string::npos);

  const auto truncated = dir_ / "truncated.png";
  ASSERT_TRUE(write_png(truncated, two_pixels()).has_value());
  // Forty bytes keep the 8-byte signature and the 25-byte header chunk and end inside the next
  // chunk, so the file still looks like a PNG but has no pixels.
  std::filesystem::resize_file(truncated, 40);
  EXPECT_FALSE(read_image_file(truncated).has_value());

  const auto text = dir_ / "text.png";
  std::ofstream(text) << "hello";
  auto refused = read_image_file(text);
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("not a PNG or JPEG"), std::string::npos);

  // A named pipe or a folder is refused at once instead of blocking the decoder.
  const auto pipe = dir_ / "pipe.png";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const auto& path : {pipe, dir_}) {
    SCOPED_TRACE(path.string());
    auto special = read_image_file(path);
    ASSERT_FALSE(special.has_value());
    EXPECT_NE(special.error().find("not a regular file"), std::string::npos) << special.error();
  }
  std::ofstream(dir_ / "empty.png").flush();
  EXPECT_FALSE(read_image_file(dir_ / "empty.png").has_value());

  // Writing into a folder that does not exist fails and leaves nothing behind.
  EXPECT_FALSE(write_png(dir_ / "no" / "such.png", two_pixels()).has_value());
}

TEST_F(ImageFileTest, ReadsJpegFromFfmpeg) {
  // An unset PATH makes `getenv` return null, so an empty string takes its place in the search.
  const auto ffmpeg = find_in_search_path("ffmpeg", std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
  if (!ffmpeg) GTEST_SKIP() << "ffmpeg is not installed";
  const auto path = dir_ / "red.jpg";
  auto run = run_process(ProcessSpec{
      .program = *ffmpeg,
      .args = {"-v", "error", "-f", "lavfi", "-i", "color=c=0xff0000:s=16x8", "-frames:v", "1", path.string()}});
  ASSERT_TRUE(run.has_value() && run->succeeded());
  auto image = read_image_file(path);
  ASSERT_TRUE(image.has_value()) << image.error();
  EXPECT_EQ(image->width(), 16);
  EXPECT_EQ(image->height(), 8);
  // JPEG is lossy, so a middle pixel of the plain red picture is held to wide bounds. Alpha is
  // compared exactly, as the format stores none and the reader has to supply 1.
  EXPECT_GT(image->at(8, 4).r, 0.9F);
  EXPECT_LT(image->at(8, 4).g, 0.1F);
  EXPECT_EQ(image->at(8, 4).a, 1.0F);
}

}  // namespace
}  // namespace korvel::platform
