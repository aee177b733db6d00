/*
 * Calls write_thumbnail with real media, with a tool path that leads nowhere and with a script
 * that fails, then judges the file left on disk. Raster results are read back through gdk-pixbuf,
 * so their format comes from the content and not from the extension, while SVG cards are compared
 * as text. A test that wants the placeholder card points KORVEL_FFMPEG_PATH elsewhere before the
 * call. The label rules are checked on the SVG text directly, with no file written.
 */
#include "project/asset_thumbnails.h"
#include "project/tests/media_test_support.h"

#include <fmt/format.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace korvel::project {
namespace {
namespace fs = std::filesystem;
using testing::make_media;
using testing::read_text;
using testing::ScopedEnvironment;
using testing::TemporaryFolder;
using testing::write_script;

// What a picture file really holds: its format by content, and its size.
struct PictureInfo {
  std::string format;
  int width = 0;
  int height = 0;
};

// A file that gdk-pixbuf does not recognise leaves `format` empty, so a comparison with "jpeg" or
// "png" fails in the test instead of crashing here.
PictureInfo picture_info(const fs::path& file) {
  PictureInfo info;
  GdkPixbufFormat* format = gdk_pixbuf_get_file_info(file.c_str(), &info.width, &info.height);
  if (format) {
    // The name is a fresh copy that the caller must free; the format itself belongs to gdk-pixbuf
    // and must not be freed.
    gchar* name = gdk_pixbuf_format_get_name(format);
    info.format = name;
    g_free(name);
  }
  return info;
}

// The colour at one point of a picture, as #rrggbb.
std::array<int, 3> pixel(const fs::path& file, int x, int y) {
  GdkPixbuf* picture = gdk_pixbuf_new_from_file(file.c_str(), nullptr);
  // -1 lies outside the range of a channel. The smallest channel wanted in these tests is 0x10
  // (16), so with a tolerance of 8 an unreadable picture cannot match by accident.
  if (!picture) return {-1, -1, -1};
  // Rows may be padded, so the step from row to row is the rowstride and not width times channels.
  // A pixel has three or four bytes, depending on alpha; the first three are the colour.
  const guchar* at =
      gdk_pixbuf_get_pixels(picture) + y * gdk_pixbuf_get_rowstride(picture) + x * gdk_pixbuf_get_n_channels(picture);
  std::array<int, 3> rgb = {at[0], at[1], at[2]};
  // The pixel bytes go away with the picture, so the colour has to be copied out before this.
  g_object_unref(picture);
  return rgb;
}

// JPEG is lossy, so colours are compared with some slack: a wanted 0x26 (38) accepts 30 to 46.
void expect_colour_near(std::array<int, 3> got, std::array<int, 3> want) {
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], 8) << "channel " << i;
}

// Members are destroyed in reverse order: the folder is removed first, then the environment is put
// back.
class AssetThumbnailsTest : public ::testing::Test {
 protected:
  ScopedEnvironment env_;
  TemporaryFolder folder_;
};

TEST_F(AssetThumbnailsTest, FramesFromVideosAndImages) {
  make_media(folder_ / "long.mp4",
             {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25", "-t", "2", "-pix_fmt", "yuv420p"});
  make_media(folder_ / "short.mp4",
             {"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25", "-t", "0.5", "-pix_fmt", "yuv420p"});
  make_media(folder_ / "still.png", {"-f", "lavfi", "-i", "testsrc2=size=400x300", "-frames:v", "1"});
  // The height follows from scaling to a width of 320 with the proportions kept: 640x360 gives 360
  // * 320 / 640 = 180, and 400x300 gives 300 * 320 / 400 = 240.
  struct Case {
    const char* source;
    const char* kind;
    int height;
  };
  // The short video has no frame at one second; the second try at 0.1 s makes it.
  for (const Case& c :
       {Case{"long.mp4", "video", 180}, Case{"short.mp4", "video", 180}, Case{"still.png", "image", 240}}) {
    SCOPED_TRACE(c.source);
    const fs::path target = folder_ / (std::string(c.source) + ".jpg");
    auto written = write_thumbnail(target, folder_ / c.source, c.kind, c.source);
    ASSERT_TRUE(written) << written.error();
    const auto info = picture_info(target);
    EXPECT_EQ(info.format, "jpeg");
    EXPECT_EQ(info.width, 320);
    EXPECT_EQ(info.height, c.height);
  }
}

TEST_F(AssetThumbnailsTest, PlaceholderCardsAreRealPicturesOfTheirFileType) {
  env_.set("KORVEL_FFMPEG_PATH", "/nope");  // no FFmpeg: every kind gets its card
  auto jpeg = write_thumbnail(folder_ / "v.jpg", folder_ / "v.mp4", "video", "clip.mp4");
  ASSERT_TRUE(jpeg) << jpeg.error();
  const auto info = picture_info(folder_ / "v.jpg");
  EXPECT_EQ(info.format, "jpeg");
  EXPECT_EQ(info.width, 320);
  EXPECT_EQ(info.height, 180);
  // The card's coloured panel spans x 10 to 310 and y 10 to 170, as the SVG text below shows. The
  // point (290, 150) is inside it and clear of the lettering; (3, 90) is in the 10-pixel margin.
  expect_colour_near(pixel(folder_ / "v.jpg", 290, 150), {0x26, 0x45, 0x6e});  // the video card's blue
  expect_colour_near(pixel(folder_ / "v.jpg", 3, 90), {0x10, 0x11, 0x14});     // the dark frame

  ASSERT_TRUE(write_thumbnail(folder_ / "i.png", folder_ / "i.png", "image", "x"));
  EXPECT_EQ(picture_info(folder_ / "i.png").format, "png");
  expect_colour_near(pixel(folder_ / "i.png", 290, 150), {0x2f, 0x5d, 0x48});

  ASSERT_TRUE(write_thumbnail(folder_ / "s.svg", folder_ / "s.srt", "subtitle", "subs.srt"));
  // The whole file is compared, so spacing counts too, including the line that holds just two
  // spaces. The audio card has its waveform path at that indent.
  EXPECT_EQ(
      read_text(folder_ / "s.svg"),
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"320\" height=\"180\" viewBox=\"0 0 320 180\">\n"
      "  <rect width=\"320\" height=\"180\" rx=\"12\" fill=\"#101114\"/>\n"
      "  <rect x=\"10\" y=\"10\" width=\"300\" height=\"160\" rx=\"10\" fill=\"#333a46\"/>\n"
      "  \n"
      "  <text x=\"24\" y=\"72\" fill=\"#f3efe7\" font-family=\"Arial, sans-serif\" font-size=\"22\" "
      "font-weight=\"700\">SUBTITLE</text>\n"
      "  <text x=\"24\" y=\"112\" fill=\"#d7dde7\" font-family=\"Arial, sans-serif\" font-size=\"16\">subs.srt</text>\n"
      "</svg>\n");
}

TEST_F(AssetThumbnailsTest, AudioAlwaysGetsTheWaveformCardWithoutRunningFfmpeg) {
  // The script leaves the file `ran` behind whenever it is started, which makes a run visible even
  // though it fails.
  write_script(folder_ / "ffmpeg", "touch '" + (folder_ / "ran").string() + "'; exit 1");
  env_.set("KORVEL_FFMPEG_PATH", (folder_ / "ffmpeg").string());
  ASSERT_TRUE(write_thumbnail(folder_ / "a.svg", folder_ / "a.wav", "audio", "a.wav"));
  EXPECT_FALSE(fs::exists(folder_ / "ran"));
  const std::string svg = read_text(folder_ / "a.svg");
  EXPECT_NE(svg.find("fill=\"#1e3759\""), std::string::npos);
  EXPECT_NE(svg.find("  <path d=\"M24 122 L34 92 L44 136 L54 70"), std::string::npos);
  EXPECT_NE(
      svg.find("L284 130 L294 106\" stroke=\"#87b7ef\" stroke-width=\"6\" fill=\"none\" stroke-linecap=\"round\"/>"),
      std::string::npos);
  EXPECT_NE(svg.find(">AUDIO</text>"), std::string::npos);

  // The video whose tries all fail: the stand-in tool ran, then the card took its place.
  ASSERT_TRUE(write_thumbnail(folder_ / "v.jpg", folder_ / "v.mp4", "video", "v"));
  // The same script does leave its mark here, so its absence after the audio call means that the
  // tool was not started.
  EXPECT_TRUE(fs::exists(folder_ / "ran"));
  EXPECT_EQ(picture_info(folder_ / "v.jpg").format, "jpeg");
}

// Imports run on several pool threads at once, each drawing its own cards.
TEST_F(AssetThumbnailsTest, CardsAreDrawnOnManyThreadsAtOnce) {
  // Set before the threads start, because changing the environment while other threads read it is
  // a data race.
  env_.set("KORVEL_FFMPEG_PATH", "/nope");
  std::vector<std::thread> threads;
  std::atomic<int> written = 0;
  for (int t = 0; t < 6; ++t) {
    // `t` is captured by value because the loop changes it while earlier threads still run; the
    // rest is shared by reference and outlives the threads.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        // Thread and round number make each target unique, so no two threads write the same file.
        const fs::path target = folder_ / fmt::format("{}-{}.jpg", t, i);
        if (write_thumbnail(target, folder_ / "x.mp4", "video", target.filename().string()) &&
            picture_info(target).format == "jpeg") {
          ++written;
        }
      }
    });
  }
  // Joining first makes the count final: 6 threads with 5 cards each give 30.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(written, 30);
}

TEST_F(AssetThumbnailsTest, LabelsAreCutAndEscaped) {
  struct Case {
    std::string label;
    std::string shown;
  };
  // The limit is 32 characters, not bytes: the Chinese label has 36 characters of three bytes each
  // and keeps 32. It applies before escaping: the Tom label has 20 characters, grows to 40 once
  // escaped, and is still shown whole.
  const Case cases[] = {
      {std::string(40, 'a'), std::string(32, 'a') + "..."},
      {std::string(32, 'b'), std::string(32, 'b')},
      {"片段一二三四五六七八九十片段一二三四五六七八九十片段一二三四五六七八九十",
       "片段一二三四五六七八九十片段一二三四五六七八九十片段一二三四五六..."},
      {"Tom & \"Jerry\" <1> 's", "Tom &amp; &quot;Jerry&quot; &lt;1&gt; 's"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Size 16 picks the label line, as the title uses 22, and the closing tag rules out extra text
    // after the label.
    EXPECT_NE(placeholder_card_svg("video", c.label).find("font-size=\"16\">" + c.shown + "</text>"),
              std::string::npos);
  }
  EXPECT_EQ(escape_svg("a&<>\"'"), "a&amp;&lt;&gt;&quot;'");
}

TEST_F(AssetThumbnailsTest, OnlyAnUnwritableCardFails) {
  env_.set("KORVEL_FFMPEG_PATH", "/nope");
  // The parent folder `missing` is not created beforehand, and write_thumbnail is expected to
  // report that rather than create it.
  auto failed = write_thumbnail(folder_ / "missing" / "a.svg", folder_ / "a.wav", "audio", "a");
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("failed to write thumbnail: ")) << failed.error();
}

}  // namespace
}  // namespace korvel::project
