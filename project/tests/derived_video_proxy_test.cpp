#include "project/derived/video_proxy.h"
#include "project/media_probe.h"
#include "project/tests/derived_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

namespace korvel::project {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::count_ffmpeg_runs;
using testing::line_count;
using testing::make_media;
using testing::probe_streams;
using testing::ScopedEnvironment;
using testing::shift_modified_time;
using testing::TemporaryFolder;
using testing::write_script;
using testing::write_text;

// The top-level boxes of an MP4 file in the order they are stored.
std::vector<std::string> top_level_boxes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> boxes;
  // Jumps from box to box by their sizes without reading the contents, and ends when no full
  // 8-byte header is left.
  for (std::uint64_t at = 0;;) {
    unsigned char header[16];
    in.seekg(static_cast<std::streamoff>(at));
    if (!in.read(reinterpret_cast<char*>(header), 8)) break;
    // A box starts with its size, 4 bytes with the highest first, followed by a 4-letter name.
    // Bytes 00 00 00 20 give 32, so the next box begins 32 bytes further on.
    std::uint64_t size = (std::uint64_t{header[0]} << 24) | (header[1] << 16) | (header[2] << 8) | header[3];
    // A size of 1 means that the real size follows the name as 8 bytes, which is how boxes too
    // large for 32 bits are stored.
    if (size == 1 && in.read(reinterpret_cast<char*>(header + 8), 8)) {
      size = 0;
      for (int i = 8; i < 16; ++i) size = (size << 8) | header[i];
    }
    boxes.emplace_back(reinterpret_cast<char*>(header + 4), 4);
    // A size below that of the header cannot lead to a next box; 0 means that the box runs to the
    // end of the file. Without this stop a 0 would read the same box for ever.
    if (size < 8) break;
    at += size;
  }
  return boxes;
}

// A name that is absent gives the number of boxes, which is larger than the position of any box
// present.
std::ptrdiff_t position(const std::vector<std::string>& boxes, const std::string& name) {
  return std::find(boxes.begin(), boxes.end(), name) - boxes.begin();
}

class VideoProxyTest : public ::testing::Test {
 protected:
  // A small silent clip, quick to encode.
  fs::path small_clip() {
    const fs::path clip = folder_ / "small.mp4";
    // Encoded on the first request only; later calls within the same test get the same file with
    // an unchanged modification time, on which reuse depends.
    if (!fs::exists(clip)) {
      make_media(clip, {"-f", "lavfi", "-i", "testsrc2=size=160x90:rate=30:duration=0.5", "-c:v", "libx264", "-preset",
                        "ultrafast", "-pix_fmt", "yuv420p"});
    }
    return clip;
  }

  ScopedEnvironment env_;
  TemporaryFolder folder_;
  // Not created by the fixture: the proxy function has to make the folders it needs.
  fs::path root_ = folder_ / "project";
};

TEST(VideoProxyPiecesTest, FrameRateGroupAndFilter) {
  struct Case {
    double fps;
    double bounded;
    long long group;
    std::string filter_rate;
  };
  // Rates are held between 1 and 120, and rates that are not finite become 30. The group size is
  // half a second of frames, rounded: 29.97 / 2 = 14.985 gives 15, and 1 / 2 = 0.5 gives 1.
  for (const auto& c : std::vector<Case>{{0, 1, 1, "fps=1.000000,"},
                                         {240, 120, 60, "fps=120.000000,"},
                                         {29.97, 29.97, 15, "fps=29.970000,"},
                                         {30, 30, 15, "fps=30.000000,"},
                                         {std::nan(""), 30, 15, "fps=30.000000,"},
                                         {-std::numeric_limits<double>::infinity(), 30, 15, "fps=30.000000,"}}) {
    SCOPED_TRACE(c.fps);
    const double bounded = bounded_proxy_fps(c.fps);
    EXPECT_DOUBLE_EQ(bounded, c.bounded);
    EXPECT_EQ(proxy_group_size(bounded), c.group);
    EXPECT_NE(proxy_video_filter(bounded).find(c.filter_rate), std::string::npos);
  }
  // The picture is fitted inside 1280×720 with its shape kept and both sides even, as yuv420p
  // needs.
  EXPECT_EQ(proxy_video_filter(30),
            "scale=1280:720:force_original_aspect_ratio=decrease:force_divisible_by=2:flags=fast_bilinear,"
            "fps=30.000000,format=yuv420p");
}

TEST(VideoProxyPiecesTest, ArgumentsEncodeInSoftwareAndReportProgress) {
  // The source name begins with a dash to show that it still arrives as a file and not as an
  // option.
  const auto args = video_proxy_ffmpeg_arguments("/m/-clip.mov", "/p/out.partial.mp4", "libx264", 29.97);
  const auto at = [&](const std::string& arg) { return std::find(args.begin(), args.end(), arg) - args.begin(); };
  EXPECT_EQ(std::find(args.begin(), args.end(), "-hwaccel"), args.end());
  EXPECT_EQ(args[at("-i") + 1], "file:/m/-clip.mov");
  EXPECT_EQ(args[at("-c:v") + 1], "libx264");
  EXPECT_EQ(args[at("-preset") + 1], "veryfast");
  EXPECT_EQ(args[at("-crf") + 1], "22");
  // The largest and the smallest distance between key frames are the same, so key frames come at
  // regular intervals, which makes seeking quick.
  EXPECT_EQ(args[at("-g") + 1], "15");
  EXPECT_EQ(args[at("-keyint_min") + 1], "15");
  // Three places after the first "-map" stands the choice of sound; its question mark makes the
  // stream optional, so that a silent source is no error.
  EXPECT_EQ(args[at("-map") + 3], "0:a:0?");
  EXPECT_EQ(args[at("-movflags") + 1], "+faststart");
  // Progress goes to standard output, where reports can be read while FFmpeg is still running.
  EXPECT_EQ(args[at("-progress") + 1], "pipe:1");
  // The output is a partial name: the final name is meant for a finished file.
  EXPECT_EQ(args.back(), "file:/p/out.partial.mp4");
}

// A 4K clip becomes a 1280×720 H.264 proxy with its index in front; the next request reuses it
// without running FFmpeg; a changed source makes it again.
TEST_F(VideoProxyTest, FourKClipGivesA720pProxyThatIsReusedUntilTheSourceChanges) {
  const fs::path clip = folder_ / "uhd.mp4";
  // Larger than the 1280×720 bound in both directions, so the size check below proves that scaling
  // took place.
  make_media(clip, {"-f", "lavfi", "-i", "testsrc2=size=3840x2160:rate=30:duration=1", "-c:v", "libx264", "-preset",
                    "ultrafast", "-pix_fmt", "yuv420p"});
  const fs::path runs = folder_ / "runs.log";
  // Set up after the clip is made, and the count starts at the first proxy.
  count_ffmpeg_runs(env_, folder_.path(), runs);

  auto made = create_video_proxy_blocking("asset_1", clip.string(), root_.string(), 30);
  ASSERT_TRUE(made) << made.error();
  // The "1080p" in the name does not give the size of the picture, which is 720 lines high.
  const fs::path proxy = root_ / "cache/video-proxies/asset_1_1080p_h264.mp4";
  EXPECT_EQ(*made, (nlohmann::json{{"assetId", "asset_1"},
                                   {"outputPath", proxy.string()},
                                   {"reused", false},
                                   {"videoProxyPath", "cache/video-proxies/asset_1_1080p_h264.mp4"}}));
  // The dump starts with a brace and a quote, so the first key begins at position 2.
  EXPECT_EQ(made->dump().find("assetId"), 2u) << "keys in alphabetical order";
  const auto streams = probe_streams(proxy);
  ASSERT_EQ(streams.size(), 1u) << "a source without sound gives a proxy without sound";
  EXPECT_EQ(streams[0]["codec_name"], "h264");
  EXPECT_EQ(streams[0]["width"], 1280);
  EXPECT_EQ(streams[0]["height"], 720);
  EXPECT_EQ(streams[0]["pix_fmt"], "yuv420p");
  const auto boxes = top_level_boxes(proxy);
  EXPECT_LT(position(boxes, "moov"), position(boxes, "mdat")) << "faststart puts the index first";
  // The partial file must not stay behind once the proxy is in place.
  EXPECT_FALSE(fs::exists(root_ / "cache/video-proxies/asset_1_1080p_h264.partial.mp4"));
  EXPECT_EQ(line_count(runs), 1u);

  auto again = create_video_proxy_blocking("asset_1", clip.string(), root_.string(), 30);
  ASSERT_TRUE(again) << again.error();
  EXPECT_TRUE((*again)["reused"]);
  EXPECT_EQ(line_count(runs), 1u) << "a reused proxy runs no FFmpeg";

  // Moves only the time of the source; its contents and path stay the same, and that is enough to
  // end the reuse.
  shift_modified_time(clip, 5s);
  auto remade = create_video_proxy_blocking("asset_1", clip.string(), root_.string(), 30);
  ASSERT_TRUE(remade) << remade.error();
  EXPECT_FALSE((*remade)["reused"]) << "a changed source makes the proxy again";
  EXPECT_EQ(line_count(runs), 2u);
}

// A proxy from before stamps were kept is reused while it is not older than its source; a source
// path that now names another file makes it again.
TEST_F(VideoProxyTest, ProxiesWithoutStampAndRelinkedSources) {
  const fs::path clip = small_clip();
  const fs::path runs = folder_ / "runs.log";
  count_ffmpeg_runs(env_, folder_.path(), runs);
  ASSERT_TRUE(create_video_proxy_blocking("a", clip.string(), root_.string(), 30));
  const fs::path proxy = root_ / "cache/video-proxies/a_1080p_h264.mp4";
  const fs::path stamp = root_ / "cache/video-proxies/a_1080p_h264.source.json";
  ASSERT_TRUE(fs::exists(stamp));

  // Without the stamp only the two modification times are left to decide, and the proxy was
  // written after its source.
  fs::remove(stamp);
  EXPECT_TRUE((*create_video_proxy_blocking("a", clip.string(), root_.string(), 30))["reused"]);
  // One hour back makes the proxy older than its source, so it is made again: one run for the
  // first proxy, none for the reuse, one for this.
  shift_modified_time(proxy, -3600s);
  EXPECT_FALSE((*create_video_proxy_blocking("a", clip.string(), root_.string(), 30))["reused"]);
  EXPECT_EQ(line_count(runs), 2u);

  const fs::path other = folder_ / "other.mp4";
  fs::copy_file(clip, other);
  // With the same contents and the same modification time, the path is what tells the two sources
  // apart.
  fs::last_write_time(other, fs::last_write_time(clip));
  EXPECT_FALSE((*create_video_proxy_blocking("a", other.string(), root_.string(), 30))["reused"]);
  EXPECT_EQ(line_count(runs), 3u);
}

TEST_F(VideoProxyTest, UnusableProxiesAreReplaced) {
  const fs::path clip = small_clip();
  const fs::path mpeg4 = folder_ / "mpeg4.mp4";
  make_media(mpeg4, {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=1", "-c:v", "mpeg4", "-q:v", "2"});
  // Rules out size as the reason for refusing this file, since the first case below fails with
  // 4095 bytes, one less than this.
  ASSERT_GE(fs::file_size(mpeg4), 4096u);
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> plant;
  };
  // Both planted files are newer than the clip, so age gives no reason to replace them; their size
  // or codec has to.
  const std::vector<Case> cases = {
      {"4095 bytes", [](const fs::path& proxy) { write_text(proxy, std::string(4095, 'x')); }},
      {"not H.264", [&](const fs::path& proxy) { fs::copy_file(mpeg4, proxy, fs::copy_options::overwrite_existing); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path proxy = root_ / "cache/video-proxies/x_1080p_h264.mp4";
    fs::create_directories(proxy.parent_path());
    fs::remove(proxy);
    c.plant(proxy);
    auto made = create_video_proxy_blocking("x", clip.string(), root_.string(), 30);
    ASSERT_TRUE(made) << made.error();
    EXPECT_FALSE((*made)["reused"]);
    // The new proxy has to pass the usability check, or the next request would encode it again.
    EXPECT_TRUE(is_usable_video_proxy(proxy, 30));
  }
}

TEST_F(VideoProxyTest, FileNamesComeFromTheAssetId) {
  const fs::path clip = small_clip();
  struct Case {
    std::string asset_id;
    std::string file_name;
  };
  // Characters that cannot stand in a file name become underscores, and a blank id becomes
  // "media".
  for (const auto& c : std::vector<Case>{{"a/b:c", "a_b_c_1080p_h264.mp4"}, {"   ", "media_1080p_h264.mp4"}}) {
    SCOPED_TRACE(c.asset_id);
    auto made = create_video_proxy_blocking(c.asset_id, clip.string(), root_.string(), 30);
    ASSERT_TRUE(made) << made.error();
    // The answer returns the id as it was given; only the file name is changed.
    EXPECT_EQ((*made)["assetId"], c.asset_id);
    EXPECT_EQ((*made)["videoProxyPath"], "cache/video-proxies/" + c.file_name);
    EXPECT_TRUE(fs::exists(root_ / "cache/video-proxies" / c.file_name));
  }
}

TEST_F(VideoProxyTest, RefusalsAndFailedRuns) {
  const fs::path clip = small_clip();
  const fs::path relative_root = "derived-relative-root";
  // Clears what an earlier run may have left in the working folder, so that the check below speaks
  // for this run.
  fs::remove_all(relative_root);
  EXPECT_EQ(create_video_proxy_blocking("a", (folder_ / "gone.mp4").string(), root_.string(), 30).error(),
            "找不到影片原始檔：" + (folder_ / "gone.mp4").string());
  // A folder exists but is no regular file, so it gets the same message as a missing source.
  EXPECT_EQ(create_video_proxy_blocking("a", folder_.path().string(), root_.string(), 30).error(),
            "找不到影片原始檔：" + folder_.path().string());
  EXPECT_EQ(create_video_proxy_blocking("a", clip.string(), relative_root.string(), 30).error(),
            "專案根目錄必須是絕對路徑。");
  EXPECT_FALSE(fs::exists(relative_root)) << "a relative root is refused before any folder is made";

  write_script(folder_ / "ffmpeg-fails", "echo '  no encoder here  ' >&2\nexit 1");
  env_.set("KORVEL_FFMPEG_PATH", (folder_ / "ffmpeg-fails").string());
  // The message names the encoder that was tried and adds its error output with the blanks
  // trimmed.
  EXPECT_EQ(create_video_proxy_blocking("a", clip.string(), root_.string(), 30).error(),
            "建立影片代理檔失敗。\nlibx264：no encoder here");

  // FFmpeg that reports success but writes something that is no video.
  write_script(folder_ / "ffmpeg-junk", "for a; do out=$a; done\nhead -c 5000 /dev/zero > \"${out#file:}\"");
  // The script takes its last argument as the output, drops the "file:" prefix and writes 5000
  // zero bytes. It ends without an error and the file is not tiny, so only a look at the contents
  // can catch it.
  env_.set("KORVEL_FFMPEG_PATH", (folder_ / "ffmpeg-junk").string());
  EXPECT_EQ(create_video_proxy_blocking("a", clip.string(), root_.string(), 30).error(), "影片代理檔完成後驗證失敗。");
  EXPECT_FALSE(fs::exists(root_ / "cache/video-proxies/a_1080p_h264.partial.mp4"));
  // The junk must not take the final name either, where a later request could find it.
  EXPECT_FALSE(fs::exists(root_ / "cache/video-proxies/a_1080p_h264.mp4"));

  env_.set("KORVEL_FFMPEG_PATH", (folder_ / "no-such-ffmpeg").string());
  const std::string missing = create_video_proxy_blocking("a", clip.string(), root_.string(), 30).error();
  // Only the beginning is compared: it shows that the message names the setting which points to
  // the missing program.
  EXPECT_TRUE(missing.starts_with("建立影片代理檔失敗。\nlibx264：KORVEL_FFMPEG_PATH")) << missing;
}

// A run that hangs is stopped once it goes without progress for the stall limit, and the job fails
// instead of waiting forever; a slow run that keeps reporting progress is left to finish.
TEST_F(VideoProxyTest, HungRunsAreStoppedSlowRunsFinish) {
  const fs::path clip = small_clip();
  // Made while the real FFmpeg is still in use, because the slow script further down copies this
  // proxy as its result.
  ASSERT_TRUE(create_video_proxy_blocking("ready", clip.string(), root_.string(), 30));
  const fs::path ready = root_ / "cache/video-proxies/ready_1080p_h264.mp4";
  // Short enough for a test, yet ten times the 0.3 seconds between the reports of the scripts
  // below.
  const VideoProxyOptions options{.stall_limit = 3s};

  write_script(folder_ / "ffmpeg-hangs", "exec sleep 60");
  env_.set("KORVEL_FFMPEG_PATH", (folder_ / "ffmpeg-hangs").string());
  // The script sleeps for 60 seconds and prints nothing, so the call can only return early by
  // stopping it.
  auto hung = create_video_proxy_blocking("b", clip.string(), root_.string(), 30, options);
  ASSERT_FALSE(hung);
  EXPECT_EQ(hung.error(), "建立影片代理檔失敗。\nlibx264：ffmpeg 超過 3 秒沒有進度，已停止。");
  // The log of the stopped run is cleared away as well.
  EXPECT_FALSE(fs::exists(root_ / "cache/video-proxies/b_1080p_h264.partial.log"));

  // Reports that repeat the same frame and time are no progress.
  write_script(folder_ / "ffmpeg-stuck", "while true; do echo frame=7; echo progress=continue; sleep 0.3; done");
  env_.set("KORVEL_FFMPEG_PATH", (folder_ / "ffmpeg-stuck").string());
  // The output never pauses for long, but frame 7 comes again and again, so the limit runs out as
  // it does in silence.
  auto stuck = create_video_proxy_blocking("b", clip.string(), root_.string(), 30, options);
  ASSERT_FALSE(stuck);
  EXPECT_EQ(stuck.error(), hung.error());

  // Six seconds in all, twice the stall limit, with progress every 0.3 seconds.
  write_script(folder_ / "ffmpeg-slow",
               "for a; do out=$a; done\n"
               "n=0; while [ $n -lt 20 ]; do n=$((n + 1)); echo frame=$n; echo progress=continue; sleep 0.3; done\n"
               "cp '" +
                   ready.string() + "' \"${out#file:}\"\necho progress=end");
  // The script counts frames from 1 to 20 with 0.3 seconds after each, so the limit starts anew
  // with every report. It then delivers a valid proxy, which the final check needs.
  env_.set("KORVEL_FFMPEG_PATH", (folder_ / "ffmpeg-slow").string());
  auto slow = create_video_proxy_blocking("c", clip.string(), root_.string(), 30, options);
  ASSERT_TRUE(slow) << slow.error();
  // Asset "c" had no proxy before, so the slow run itself must have produced this one.
  EXPECT_FALSE((*slow)["reused"]);
}

}  // namespace
}  // namespace korvel::project
