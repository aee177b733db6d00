/*
 * Asks for single frames of short FFmpeg test clips and checks the picture files, the cache beside
 * them and the decoder sessions kept between requests. A request passes its checks, then looks in
 * the cache, and needs a decoder session only when no usable picture is there. The backend that
 * does the decoding is a table of functions shared by the whole process, and some tests swap
 * entries in it to act out a hang or a failure. The fixture puts the native backend back around
 * each test, and its project root is new each time, so no cached frame carries over.
 */
#include "preview/native_video_decoder.h"

#include "engine/entry_text.h"
#include "platform/media/tests/media_fixtures.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <future>
#include <limits>
#include <memory>
#include <string>

namespace korvel::preview {
namespace {

namespace fs = std::filesystem;
using platform::testing::run_ffmpeg;

// The clips are made once for the suite because encoding is slow, while root_ belongs to one test,
// so its first request finds an empty cache.
class NativeVideoDecoderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    clips_ = std::make_unique<platform::testing::TempFolder>();
    // Five clips are one more than the four sessions that may stay open, so the last one forces an
    // older session out.
    for (int i = 0; i < 5; ++i) {
      run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x360:rate=30:duration=1", "-c:v", "libx264", "-preset",
                  "ultrafast", "-pix_fmt", "yuv420p", clip(i).string()});
    }
  }
  static void TearDownTestSuite() { clips_.reset(); }
  // The backend is set both before and after a test, so a stub left behind by a failed assertion
  // cannot reach the next one.
  void SetUp() override { set_decoder_backend(native_decoder_backend()); }
  void TearDown() override { set_decoder_backend(native_decoder_backend()); }

  static fs::path clip(int index) { return *clips_ / ("clip" + std::to_string(index) + ".mp4"); }

  // Without an edge the limit is 1280. The clips are 640 wide and are not enlarged, so the picture
  // keeps its 640 × 360.
  NativeVideoFrameRequest request(double seconds, std::optional<std::uint32_t> edge = std::nullopt) const {
    return {.sourcePath = clip(0).string(),
            .projectRootPath = root_.path().string(),
            .assetId = "asset_1",
            .sourceSeconds = seconds,
            .maxEdge = edge};
  }

  static std::unique_ptr<platform::testing::TempFolder> clips_;
  platform::testing::TempFolder root_;
};

std::unique_ptr<platform::testing::TempFolder> NativeVideoDecoderTest::clips_;

TEST_F(NativeVideoDecoderTest, RefusesBadRequestsWithTheirMessages) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The process id keeps the name apart from that of another run, so finding the folder at the end
  // can only mean that this run made it.
  const std::string relative_root = "korvel-relative-root-" + std::to_string(::getpid());
  fs::path not_a_folder = root_.path() / "file.txt";
  std::ofstream(not_a_folder) << "x";
  struct Case {
    const char* name;
    NativeVideoFrameRequest request;
    std::string want;
  };
  // The path in the "missing source" row has blanks around it and its message has none: the path
  // is trimmed before it is looked up and before it is reported. A folder is refused as a source
  // with the same message as a missing file.
  const Case cases[] = {
      {"negative time", {clip(0).string(), root_.path().string(), "a", -0.5, {}}, "指定的影片時間無效。"},
      {"NaN", {clip(0).string(), root_.path().string(), "a", nan, {}}, "指定的影片時間無效。"},
      {"infinity", {clip(0).string(), root_.path().string(), "a", inf, {}}, "指定的影片時間無效。"},
      {"relative source", {"clips/a.mp4", root_.path().string(), "a", 0, {}}, "原生解碼需要完整的影片路徑。"},
      {"missing source", {"  /nowhere/a.mp4 ", root_.path().string(), "a", 0, {}}, "找不到影片檔案：/nowhere/a.mp4"},
      {"a folder as source",
       {root_.path().string(), root_.path().string(), "a", 0, {}},
       "找不到影片檔案：" + root_.path().string()},
      {"relative project root", {clip(0).string(), relative_root, "a", 0, {}}, "專案根目錄必須是完整路徑。"},
      {"project root is a file",
       {clip(0).string(), not_a_folder.string(), "a", 0, {}},
       "找不到專案根目錄：" + not_a_folder.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = prepare_native_video_frame_blocking(c.request);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.want);
  }
  // A relative root is refused before anything is made in the working folder.
  EXPECT_FALSE(fs::exists(relative_root));
}

TEST_F(NativeVideoDecoderTest, ClampsTheEdgeTheCommandAsksFor) {
  struct Case {
    std::optional<std::uint32_t> asked;
    std::uint32_t want;
  };
  // An asked edge is held between 320 and 1920, so 100 becomes 320 and 4000 becomes 1920. No edge
  // means 1280, and 640 lies inside the range and stays.
  for (const Case& c : {Case{100, 320}, Case{4000, 1920}, Case{std::nullopt, 1280}, Case{640, 640}}) {
    EXPECT_EQ(effective_max_edge(c.asked), c.want);
  }
}

TEST_F(NativeVideoDecoderTest, TheSecondRequestIsServedFromTheCache) {
  auto first = prepare_native_video_frame_blocking(request(0.5));
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_FALSE(first->reused);
  EXPECT_EQ(first->decoder, "FFmpeg");
  EXPECT_EQ(first->width, 640u);
  EXPECT_EQ(first->height, 360u);
  // At 30 frames a second frame 15 lies exactly at 0.5 s, so the time of the decoded frame must
  // match the one asked for.
  EXPECT_NEAR(first->ptsSeconds, 0.5, 1e-6);
  // The service answers with a resolved path. The root is resolved here too, or a symbolic link in
  // the temporary folder's path would make equal folders look different.
  const fs::path folder = fs::canonical(root_.path()) / "cache" / "native-video-frames";
  EXPECT_EQ(fs::path(first->outputPath).parent_path(), folder);
  // The sidecar has the picture's name with another extension, and the two together make one cache
  // entry.
  EXPECT_TRUE(fs::exists(fs::path(first->outputPath).replace_extension(".json")));

  auto second = prepare_native_video_frame_blocking(request(0.5));
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_TRUE(second->reused);
  EXPECT_EQ(second->outputPath, first->outputPath);
  EXPECT_EQ(second->ptsSeconds, first->ptsSeconds);
  // The decode time of the first run comes back, not a new measurement, because the answer is read
  // from the sidecar.
  EXPECT_EQ(second->decodeMs, first->decodeMs);

  // A picture cut short (512 bytes or less) is decoded again.
  std::ofstream(first->outputPath, std::ios::trunc) << "short";
  // The sidecar is still whole at this point. Only the picture's size, 5 bytes now, tells the
  // cache that the entry is unusable.
  auto third = prepare_native_video_frame_blocking(request(0.5));
  ASSERT_TRUE(third.has_value()) << third.error();
  EXPECT_FALSE(third->reused);
  EXPECT_GT(fs::file_size(third->outputPath), 512u);
}

TEST_F(NativeVideoDecoderTest, SidecarsLackingAKeyDoNotCount) {
  NativeVideoFrameResult result{"/p/a.jpg", 640, 360, 0.5, 90, "FFmpeg", 12, false};
  auto round_trip = parse_frame_sidecar(to_json(result).dump());
  ASSERT_TRUE(round_trip.has_value());
  EXPECT_EQ(*round_trip, result);
  // Each key is required, even reused. A sidecar that lacks one counts as no cache entry instead
  // of being filled up with defaults.
  for (const char* key :
       {"outputPath", "width", "height", "ptsSeconds", "rotationDegrees", "decoder", "decodeMs", "reused"}) {
    SCOPED_TRACE(key);
    nlohmann::json lacking = to_json(result);
    lacking.erase(key);
    EXPECT_FALSE(parse_frame_sidecar(lacking.dump()).has_value());
  }
  // Text that is not JSON must give an empty result and not an exception.
  EXPECT_FALSE(parse_frame_sidecar("{").has_value());
}

TEST_F(NativeVideoDecoderTest, CacheNamesTellRequestsApart) {
  const fs::path source = "/media/a.mov";
  const std::string base = frame_cache_name(source, "asset_1", 1.0, 1280);
  // The name is 16 lower-case hexadecimal digits, whatever characters the source path or asset id
  // contain, so it can serve as a file name anywhere.
  EXPECT_EQ(base.size(), 16u);
  EXPECT_EQ(base.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(frame_cache_name(source, "asset_1", 1.0, 1280), base);
  // A tenth of a microsecond already gives another name: the time goes into it without being
  // rounded to frames or milliseconds, so two near requests cannot share a wrong picture.
  EXPECT_NE(frame_cache_name(source, "asset_1", 1.0000001, 1280), base);
  EXPECT_NE(frame_cache_name(source, "asset_2", 1.0, 1280), base);
  EXPECT_NE(frame_cache_name(source, "asset_1", 1.0, 640), base);
  EXPECT_NE(frame_cache_name("/media/b.mov", "asset_1", 1.0, 1280), base);
}

// Without a project root the frames go to the user's own cache folder, which only the user may
// enter, never to a folder that every account on the machine can write to.
TEST_F(NativeVideoDecoderTest, WithoutAProjectTheCacheIsPrivateToTheUser) {
  platform::testing::TempFolder cache_home;
  const char* saved = std::getenv("XDG_CACHE_HOME");
  // The value is copied before setenv is called, since that call may make the pointer from getenv
  // invalid.
  const std::string restore = saved ? saved : "";
  ::setenv("XDG_CACHE_HOME", cache_home.path().c_str(), 1);
  // A root of blanks counts as no root, and so leads to the same private folder as a missing one.
  for (std::optional<std::string> root : {std::optional<std::string>(), std::optional<std::string>("  \t ")}) {
    NativeVideoFrameRequest asked = request(0.2);
    asked.projectRootPath = root;
    auto result = prepare_native_video_frame_blocking(asked);
    ASSERT_TRUE(result.has_value()) << result.error();
    const fs::path shared = cache_home.path() / "柯維迅裁" / "korvel-ai-editor-preview";
    EXPECT_EQ(fs::path(result->outputPath).parent_path(), shared / "cache" / "native-video-frames");
    struct stat status {};
    ASSERT_EQ(::stat(shared.c_str(), &status), 0);
    // Mode 0700 lets only the owner read, write or enter. Checking this upper folder is enough,
    // because the cache below it can be reached only through it.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
  }
  // A variable that was not set before is removed and not set to an empty text, which other code
  // could tell apart.
  if (saved)
    ::setenv("XDG_CACHE_HOME", restore.c_str(), 1);
  else
    ::unsetenv("XDG_CACHE_HOME");
}

TEST_F(NativeVideoDecoderTest, KeepsAtMostFourSessionsAndStartsAfreshAfterShutdown) {
  for (int i = 0; i < 5; ++i) {
    NativeVideoFrameRequest asked = request(0);
    asked.sourcePath = clip(i).string();
    auto result = prepare_native_video_frame_blocking(asked);
    ASSERT_TRUE(result.has_value()) << result.error();
    // The count goes 1, 2, 3, 4 and stays at 4 for the fifth clip.
    EXPECT_EQ(decoder_session_count(), std::min<std::size_t>(i + 1, 4));
  }
  // One file at two sizes has two sessions.
  auto other_size = prepare_native_video_frame_blocking(request(0, 320));
  ASSERT_TRUE(other_size.has_value()) << other_size.error();
  EXPECT_EQ(other_size->width, 320u);

  shutdown_all();
  // Shutdown empties the registry but does not close the service for good: the next request starts
  // a session again, and the count is then 1.
  EXPECT_EQ(decoder_session_count(), 0u);
  auto after = prepare_native_video_frame_blocking(request(0.3));
  ASSERT_TRUE(after.has_value()) << after.error();
  EXPECT_EQ(decoder_session_count(), 1u);
}

// A decoder that never answers must not hold the request forever: the wait ends with a message,
// the stuck session leaves the registry, and the next request gets a fresh one.
TEST_F(NativeVideoDecoderTest, ADecodeThatHangsTimesOut) {
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  DecoderBackend stuck = native_decoder_backend();
  // The stub holds the future by value, as the stuck call is still running after the request has
  // returned. It also ignores the time limit passed as its last argument, so the caller has to end
  // the wait itself.
  stuck.decode_jpeg = [released](KorvelNativeVideoDecoder*, const char*, NativeDecodedFrameInfo*, char* error,
                                 std::size_t capacity, double) {
    released.wait();
    engine::copy_error_message(error, capacity, "released");
    return false;
  };
  // The limit of 300 ms appears in the expected message as 0.3 seconds.
  set_decoder_backend(stuck, std::chrono::milliseconds(300));
  auto result = prepare_native_video_frame_blocking(request(0));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "原生解碼逾時：0.3 秒內沒有回傳畫格。");
  EXPECT_EQ(decoder_session_count(), 0u);
  // Lets the stuck call return while the test is still running, before the native backend is put
  // back.
  release->set_value();

  set_decoder_backend(native_decoder_backend());
  auto next = prepare_native_video_frame_blocking(request(0));
  ASSERT_TRUE(next.has_value()) << next.error();
}

TEST_F(NativeVideoDecoderTest, BackendFailuresReachThePageUnchanged) {
  DecoderBackend failing = native_decoder_backend();
  // A backend reports failure by returning null and writing its reason into the caller's buffer.
  // The blanks and the line break around the reason are trimmed; the wording stays.
  failing.create = [](const char*, std::uint32_t, char* error, std::size_t capacity) -> KorvelNativeVideoDecoder* {
    engine::copy_error_message(error, capacity, "  無法開啟解碼器 \n");
    return nullptr;
  };
  set_decoder_backend(failing);
  auto refused = prepare_native_video_frame_blocking(request(0));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "無法開啟解碼器");
  EXPECT_EQ(decoder_session_count(), 0u);  // a failed start registers nothing

  DecoderBackend unavailable = native_decoder_backend();
  // An unavailable backend is refused with a message of its own, and the capabilities answer says
  // the same to a page that asks first.
  unavailable.is_available = [] { return false; };
  set_decoder_backend(unavailable);
  auto none = prepare_native_video_frame_blocking(request(0));
  ASSERT_FALSE(none.has_value());
  EXPECT_EQ(none.error(), "這台電腦無法使用原生解碼。");
  const nlohmann::json capabilities = native_video_decoder_capabilities();
  EXPECT_EQ(capabilities["available"], false);
  EXPECT_EQ(capabilities["decoder"], "unavailable");
}

TEST(NativeError, TakesTheTextUpToTheFirstNul) {
  // The byte 0xFF can't occur in UTF-8, so it is replaced by U+FFFD, whose bytes are EF BF BD. The
  // outer blanks go, and the z behind the NUL is not read.
  const char invalid[] = {' ', 'a', '\xff', 'b', ' ', '\0', 'z'};
  // The literal is split because b is a hexadecimal digit: written in one piece, it would be taken
  // into the escape \xBD.
  EXPECT_EQ(native_error(invalid),
            "a\xEF\xBF\xBD"
            "b");
  const char empty[4] = {};
  EXPECT_EQ(native_error(empty), "");
}

}  // namespace
}  // namespace korvel::preview
