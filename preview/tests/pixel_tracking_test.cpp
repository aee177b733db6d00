/*
 * Runs pixel tracking from the request to the finished points, on small videos whose motion is
 * known from a formula. A request is checked and turned into a plan, FFmpeg decodes the planned
 * stretch into raw gray frames of 320 × 180, and the tracker turns these into points relative to
 * the starting region. Hooks report the decoder's process id and the analysed frames, which lets
 * the tests stop or kill a run at a chosen frame. Cancel flags are kept under request ids, so they
 * are registered before a run and removed after it. Stopped and failed runs must leave neither a
 * process nor a thread behind.
 */
#include "preview/pixel_tracking.h"

#include "platform/system/process.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace korvel::preview {
namespace {

namespace fs = std::filesystem;

// The texture of the tracker tests, written as an FFmpeg expression of u and v (registers 0 and 1).
constexpr const char* kTexture =
    "st(0,ld(0)/1.8);st(1,ld(1)/1.8);"
    "128+35*sin(ld(0)/2.3)*cos(ld(1)/3.1)+30*sin((0.7*ld(0)+1.3*ld(1))/2.9)"
    "+30*sin((1.1*ld(0)-0.6*ld(1))/4.7)+25*sin((ld(0)*ld(0)+0.6*ld(1)*ld(1))/173)";

// Value noise of u and v (registers 0 and 1) in cells of 5 pixels: a pseudo-random gray level at
// every lattice point, blended bilinearly between them, so small patches never look alike.
std::string noise_texture() {
  // Builds the text of a formula for FFmpeg and computes nothing here. The part after the decimal
  // point of a large sine lies from 0 up to 1, and 255 stretches it to gray levels. The same a and
  // b always give the same level, so neighbouring cells agree on the points they share.
  auto hash = [](const char* a, const char* b) {
    const std::string wave = fmt::format("sin(({})*12.9898+({})*78.233)*43758.5453", a, b);
    return fmt::format("255*({0}-floor({0}))", wave);
  };
  // Registers 2 and 3 hold the cell, 4 and 5 the position inside it from 0 to 1, and 6 to 9 the
  // levels at its four lattice points. The final 30 + 0.75 × level stays between 30 and about 221,
  // so no pixel is clipped to black or white.
  return fmt::format(
      "st(2,floor(ld(0)/5));st(3,floor(ld(1)/5));st(4,ld(0)/5-ld(2));st(5,ld(1)/5-ld(3));"
      "st(6,{});st(7,{});st(8,{});st(9,{});"
      "30+0.75*((1-ld(5))*((1-ld(4))*ld(6)+ld(4)*ld(7))+ld(5)*((1-ld(4))*ld(8)+ld(4)*ld(9)))",
      hash("ld(2)", "ld(3)"), hash("ld(2)+1", "ld(3)"), hash("ld(2)", "ld(3)+1"), hash("ld(2)+1", "ld(3)+1"));
}

class PixelTrackingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps parallel test processes out of each other's folder, which the teardown
    // deletes whole.
    folder_ = fs::temp_directory_path() / fmt::format("korvel-pixel-tracking-{}", ::getpid());
    fs::create_directories(folder_);
  }
  static void TearDownTestSuite() { fs::remove_all(folder_); }

  // A lossless 320 × 180 gray video at 8 frames a second, made by FFmpeg from a source filter graph.
  static fs::path fixture(const std::string& name, const std::string& graph, double seconds) {
    const fs::path path = folder_ / (name + ".mkv");
    // A video is made once and then found by its name, so one name must stand for one graph and
    // one length. Three tests share the moving patch this way.
    if (fs::exists(path)) return path;
    platform::ProcessSpec spec{.program = "ffmpeg",
                               .args = {"-v", "error", "-y", "-f", "lavfi", "-i",
                                        fmt::format("color=c=black:s=320x180:r=8:d={},format=gray,{}", seconds, graph),
                                        "-c:v", "ffv1", "-pix_fmt", "gray", path.string()}};
    auto made = platform::run_process(spec);
    // ASSERT would not compile here, because it returns without a value and this function returns
    // a path.
    EXPECT_TRUE(made && made->succeeded()) << (made ? made->stderr_text : made.error());
    return path;
  }

  // A textured patch of 80 × 60 whose centre travels from (90, 60) by (4, 2) pixels a frame.
  static fs::path moving_patch() {
    // u and v are measured from the patch centre, so the texture travels with the patch. In the
    // last frame, N = 31, the centre is at (214, 122) and the patch still lies fully inside the
    // picture. The single quotes keep FFmpeg from reading the commas of the formula as the start
    // of another filter.
    return fixture("path",
                   fmt::format("geq=lum='st(0,X-(90+4*N));st(1,Y-(60+2*N));"
                               "if(lt(abs(ld(0)),40)*lt(abs(ld(1)),30),{},70+10*sin(X/50))'",
                               kTexture),
                   4.0);
  }

  static PixelTrackingRequest request_for(const fs::path& source, std::uint32_t frames) {
    PixelTrackingRequest request;
    request.requestId = "test";
    request.sourcePath = source.string();
    request.sourceInFrame = 0;
    request.sourceOutFrame = frames;
    // Source, timeline and analysis all run at 8 frames a second here, so analysed frame n belongs
    // to offset n and the tests can use the offset as the frame number.
    request.sourceFps = 8;
    request.timelineDurationFrames = frames;
    request.timelineStartFrameOffset = 0;
    // The end offset is included in the range, so it is one less than the number of frames.
    request.timelineEndFrameOffset = frames - 1;
    request.trackPosition = true;
    // Regions are in percent of the picture, whose 1 % is 3.2 pixels across and 1.8 down. This
    // gives the centre (90, 60) and a size of 80 × 60, exactly the patch in its first frame.
    request.region = {90.0 / 3.2, 60.0 / 1.8, 25.0, 60.0 / 1.8};
    return request;
  }

  static inline fs::path folder_;
};

std::size_t thread_count() {
  std::size_t count = 0;
  // Linux lists one entry for each thread of the process in this folder.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// The thread count once it has come down to `expected`, or what it is after two seconds: a joined
// thread can still be listed in /proc for a moment (the join returns when the kernel clears its id,
// before the task is gone).
std::size_t thread_count_settled(std::size_t expected) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  std::size_t count = thread_count();
  // A count that is still too high after the two seconds is returned as it is, so a thread that
  // really stayed makes the caller's comparison fail.
  while (count > expected && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    count = thread_count();
  }
  return count;
}

TEST_F(PixelTrackingTest, RequestChecksAndAnalysisPlan) {
  PixelTrackingRequest base = request_for("/nowhere/clip.mp4", 100);
  {
    const auto plan = plan_pixel_tracking(base);
    // With no rate asked for, the analysis runs at 8 frames a second. This is a default and not
    // the rate of the source: a later test has a source of 30 and still gets fps=8.
    EXPECT_DOUBLE_EQ(plan.rate, 8.0);
    EXPECT_EQ(plan.radius, 28U);
  }
  struct Clamp {
    std::optional<double> fps;
    std::optional<std::uint32_t> radius;
    double want_rate;
    std::uint32_t want_radius;
  };
  // The rate is held between 2 and 60 and the radius between 8 and 72. Values outside are moved to
  // the nearest limit and not refused.
  for (const Clamp& c : {Clamp{100.0, 500, 60.0, 72}, Clamp{1.0, 3, 2.0, 8}}) {
    auto request = base;
    request.analysisFps = c.fps;
    request.searchRadius = c.radius;
    const auto plan = plan_pixel_tracking(request);
    EXPECT_DOUBLE_EQ(plan.rate, c.want_rate);
    EXPECT_EQ(plan.radius, c.want_radius);
  }

  struct Refusal {
    const char* name;
    std::function<void(PixelTrackingRequest&)> change;
    const char* message;
  };
  // The base request names a file that does not exist, so each row expecting another message also
  // shows that its check comes before the file is looked for. Offset 100 is refused because a clip
  // of 100 frames ends at offset 99.
  const std::vector<Refusal> refusals{
      {"blank id", [](auto& r) { r.requestId = "  "; }, "追蹤請求缺少 request id。"},
      {"zero fps", [](auto& r) { r.sourceFps = 0; }, "影片 FPS 無效。"},
      {"empty stretch", [](auto& r) { r.sourceOutFrame = r.sourceInFrame; }, "影片分析範圍無效。"},
      {"no length", [](auto& r) { r.timelineDurationFrames = 0; }, "目標片段沒有可追蹤的長度。"},
      {"end past clip", [](auto& r) { r.timelineEndFrameOffset = 100; }, "時間軸追蹤範圍無效。"},
      {"perspective with position", [](auto& r) { r.trackPerspective = true; },
       "透視追蹤會取代位置、縮放與旋轉，請勿同時選取。"},
      {"nothing", [](auto& r) { r.trackPosition = false; }, "請至少選擇一個追蹤項目。"},
      {"pin without perspective", [](auto& r) { r.initialCornerPin = PixelTrackingCornerPin{}; },
       "透視四角追蹤框無效。"},
      {"flat pin",
       [](auto& r) {
         // Position has to go off and perspective on, or an earlier rule would refuse the request
         // before the pin is looked at. The pin is 1 % wide and high, 3.2 × 1.8 pixels, which is
         // too small an area.
         r.trackPosition = false;
         r.trackPerspective = true;
         r.initialCornerPin = PixelTrackingCornerPin{{{10, 10}, {11, 10}, {11, 11}, {10, 11}}};
       },
       "透視四角追蹤框無效。"},
      {"relative path", [](auto& r) { r.sourcePath = "clip.mp4"; }, "像素追蹤需要完整的影片路徑。"},
      {"missing file", [](auto& r) { r.sourcePath = " /nowhere/clip.mp4 "; }, "找不到影片檔案：/nowhere/clip.mp4"},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    auto request = base;
    refusal.change(request);
    auto answer = analyze_pixel_tracking_blocking_with_cancel(request, nullptr);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), refusal.message);
  }
}

TEST_F(PixelTrackingTest, LongStretchesAnalyseTheEndNextToTheStartingSide) {
  auto request = request_for("/nowhere/clip.mp4", 7200);
  // At most 180 s are analysed, three quarters of the 240 s. Going forward that keeps the start:
  // 0.75 × 7199 = 5399.25, so the last offset is 5399. Going backward it keeps the end, from
  // offset 7199 - 5399 = 1800 and second 240 - 180 = 60.
  request.sourceFps = 30;  // 240 s
  const auto forward = plan_pixel_tracking(request);
  EXPECT_DOUBLE_EQ(forward.analysedSeconds, 180.0);
  EXPECT_EQ(forward.firstOffset, 0U);
  EXPECT_EQ(forward.lastOffset, 5399U);  // 75 % of 0..7199
  EXPECT_DOUBLE_EQ(forward.startSeconds, 0.0);
  request.direction = PixelTrackingDirection::backward;
  const auto backward = plan_pixel_tracking(request);
  EXPECT_EQ(backward.firstOffset, 1800U);
  EXPECT_EQ(backward.lastOffset, 7199U);
  EXPECT_DOUBLE_EQ(backward.startSeconds, 60.0);
  const auto args = decoder_arguments(backward, "/v.mp4", PixelTrackingDirection::backward);
  // The seek and the length stand before -i, so they apply to the input and FFmpeg skips to second
  // 60. The reverse filter comes last because it holds its whole input in memory, and small gray
  // frames cost least there. The frame limit is 180 s × 8 = 1440.
  EXPECT_EQ(args, (std::vector<std::string>{"-v",
                                            "error",
                                            "-nostdin",
                                            "-ss",
                                            "60.000000",
                                            "-t",
                                            "180.000000",
                                            "-i",
                                            "/v.mp4",
                                            "-an",
                                            "-sn",
                                            "-vf",
                                            "fps=8.000000,scale=320:180:flags=bilinear,format=gray,reverse",
                                            "-frames:v",
                                            "1440",
                                            "-f",
                                            "rawvideo",
                                            "-pix_fmt",
                                            "gray",
                                            "pipe:1"}));

  // One offset: at least one frame, every sample on it.
  auto single = request_for("/nowhere/clip.mp4", 100);
  // The source stretch is 0.05 frame, far less than one analysed frame, so plain rounding would
  // give none.
  single.timelineStartFrameOffset = single.timelineEndFrameOffset = 40;
  single.sourceOutFrame = 0.05;
  const auto one = plan_pixel_tracking(single);
  EXPECT_EQ(one.frameCount, 1U);
  EXPECT_EQ(frame_offset_of(one, PixelTrackingDirection::forward, 0), 40U);
}

TEST_F(PixelTrackingTest, CappedRunsPlaceFramesAtTheirOwnTime) {
  // 180 s at 60 analysed frames a second: the decoder delivers the first 1800 frames (30 s), which
  // belong on the first sixth of the run, not spread over all of it.
  auto request = request_for("/nowhere/clip.mp4", 10800);
  request.sourceFps = 60;
  // The run would need 180 × 60 = 10800 frames, but a plan has at most 1800.
  request.analysisFps = 60;
  const auto plan = plan_pixel_tracking(request);
  EXPECT_EQ(plan.frameCount, 1800U);
  EXPECT_EQ(frame_offset_of(plan, PixelTrackingDirection::forward, 0), 0U);
  EXPECT_EQ(frame_offset_of(plan, PixelTrackingDirection::forward, 1799), 1799U);
  // Going backward, frame 0 belongs to the last offset, 10799, and frame 1799 lies 1799 offsets
  // before it, at 9000.
  EXPECT_EQ(frame_offset_of(plan, PixelTrackingDirection::backward, 1799), 10799U - 1799U);
}

TEST_F(PixelTrackingTest, RegionsBecomeBoxesInsideTheFrame) {
  struct Case {
    const char* name;
    PixelTrackingRegion region;
    TrackingRect want;
  };
  // The narrow region is 6.4 pixels wide and is widened to 13 around its centre. At the left edge
  // the 32 pixel box would start at -16, so it is moved to 0 and not cut. In the last row 288 ×
  // 162 is reduced to 256 × 144 and pushed back inside, to 320 - 256 = 64 and 180 - 144 = 36.
  for (const Case& c : {
           Case{"narrow", {50, 50, 2, 50}, {154, 45, 13, 90}},
           Case{"left edge", {0, 50, 10, 10}, {0, 81, 32, 18}},
           Case{"bottom right", {100, 100, 90, 90}, {64, 36, 256, 144}},
       }) {
    SCOPED_TRACE(c.name);
    auto box = region_to_rect(c.region);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(*box, c.want);
  }
  EXPECT_EQ(region_to_rect({std::nan(""), 50, 10, 10}).error(), "追蹤框選範圍無效。");
}

TEST_F(PixelTrackingTest, OneSamplePerOffsetTheLaterWinningTies) {
  // Offset 3 has two samples of equal confidence, and the later one, with xPercent 3, stays. At
  // offset 1 the later sample is weaker, 0.8 against 0.9, so the earlier one stays. The result is
  // ordered by offset.
  const auto kept = sort_and_deduplicate_points({{.frameOffset = 3, .xPercent = 1, .confidence = 0.5},
                                                 {.frameOffset = 1, .xPercent = 2, .confidence = 0.9},
                                                 {.frameOffset = 3, .xPercent = 3, .confidence = 0.5},
                                                 {.frameOffset = 1, .xPercent = 4, .confidence = 0.8}});
  ASSERT_EQ(kept.size(), 2U);
  EXPECT_EQ(kept[0].xPercent, 2);
  EXPECT_EQ(kept[1].xPercent, 3);
}

TEST_F(PixelTrackingTest, FollowsAPatchOnAKnownPath) {
  const auto source = moving_patch();
  std::vector<PixelTrackingProgress> progress;
  auto answer = analyze_pixel_tracking_blocking_with_cancel(
      request_for(source, 32), nullptr, {.progress = [&](const PixelTrackingProgress& p) { progress.push_back(p); }});
  ASSERT_TRUE(answer.has_value()) << answer.error();
  ASSERT_EQ(answer->points.size(), 32U);
  for (const auto& point : answer->points) {
    SCOPED_TRACE(point.frameOffset);
    // Points hold the movement since the start in percent of the picture, not a position. At
    // offset 10 the patch has moved 40 pixels, which is 12.5 %.
    EXPECT_NEAR(point.xPercent * 3.2, 4.0 * point.frameOffset, 1.0);
    EXPECT_NEAR(point.yPercent * 1.8, 2.0 * point.frameOffset, 1.0);
    EXPECT_EQ(point.scale, 1.0);
    EXPECT_FALSE(point.cornerPin.has_value());
  }
  EXPECT_FALSE(answer->warning.has_value());
  std::vector<std::uint32_t> completed;
  for (const auto& p : progress) completed.push_back(p.completedFrames);
  // Progress is reported for the first frame, after each further four, and for the last one even
  // when it falls between those steps, as 32 does after 29.
  EXPECT_EQ(completed, (std::vector<std::uint32_t>{1, 5, 9, 13, 17, 21, 25, 29, 32}));
  EXPECT_DOUBLE_EQ(progress.back().progress, 1.0);
}

TEST_F(PixelTrackingTest, FollowsGrowthAndTurn) {
  // The formula runs backwards: for each screen pixel it turns back by 3N degrees and divides by
  // 1.03 to the power N to find the texture point to show. On the screen the texture therefore
  // grows by 3 % and turns by 3 degrees a frame. At 8 frames a second 1.25 s are the ten frames
  // asked for.
  const auto source = fixture("turn",
                              fmt::format("geq=lum='st(2,3*N*PI/180);st(3,pow(1.03,N));"
                                          "st(0,(cos(ld(2))*(X-160)+sin(ld(2))*(Y-90))/ld(3));"
                                          "st(1,(-sin(ld(2))*(X-160)+cos(ld(2))*(Y-90))/ld(3));{}'",
                                          kTexture),
                              1.25);
  auto request = request_for(source, 10);
  request.trackScale = request.trackRotation = true;
  // A square of 60 × 60 pixels around the centre of the picture, which is also the centre of the
  // turn, so the position has to stay at zero.
  request.region = {50, 50, 18.75, 60 / 1.8};
  auto answer = analyze_pixel_tracking_blocking_with_cancel(request, nullptr);
  ASSERT_TRUE(answer.has_value()) << answer.error();
  ASSERT_EQ(answer->points.size(), 10U);
  for (const auto& point : answer->points) {
    SCOPED_TRACE(point.frameOffset);
    // Growth multiplies from frame to frame, so the check is on the ratio: 2 % off is allowed at
    // offset 9 as well, where the scale is about 1.305.
    EXPECT_NEAR(point.scale / std::pow(1.03, point.frameOffset), 1.0, 0.02);
    EXPECT_NEAR(point.rotationDegrees, 3.0 * point.frameOffset, 1.0);
    EXPECT_NEAR(point.xPercent * 3.2, 0.0, 1.0);
  }
}

TEST_F(PixelTrackingTest, FollowsAPlaneUnderAKnownProjection) {
  // Each screen pixel shows the texture point that a plane projection of its own frame number N
  // maps it to: the plane drifts by (2, 1) pixels a frame and tilts away more every frame.
  const auto source = fixture("plane",
                              fmt::format("geq=lum='st(5,1+0.00003*N*(X-160)+0.00002*N*(Y-90));"
                                          "st(0,(X-160-2*N)/ld(5));st(1,(Y-90-N)/ld(5));{}'",
                                          noise_texture()),
                              1.25);
  auto request = request_for(source, 10);
  // Perspective replaces the position, and a request for both is refused.
  request.trackPosition = false;
  request.trackPerspective = true;
  request.region = {50, 50, 60, 60};
  // The pin runs from 20 to 80 %, the same rectangle as the region of 60 % around the centre.
  request.initialCornerPin = PixelTrackingCornerPin{{{20, 20}, {80, 20}, {80, 80}, {20, 80}}};
  auto answer = analyze_pixel_tracking_blocking_with_cancel(request, nullptr);
  ASSERT_TRUE(answer.has_value()) << answer.error();
  ASSERT_EQ(answer->points.size(), 10U);
  // The pinned corners as texture points, measured from the centre of the picture: 20 % is x = 64
  // and y = 36, so 64 - 160 = -96 and 36 - 90 = -54. In frame 0 screen and texture agree, which
  // makes these the points to follow.
  const std::vector<cv::Point2d> plane{{-96, -54}, {96, -54}, {96, 54}, {-96, 54}};
  for (const auto& point : answer->points) {
    SCOPED_TRACE(point.frameOffset);
    const double n = point.frameOffset;
    // The same projection as in the video formula, written as a matrix from screen to texture. The
    // last number gathers the constant parts of the divisor; for n = 9 it is 1 - 0.0432 - 0.0162 =
    // 0.9406. Its inverse tells where on the screen the fixed texture points appear.
    const cv::Matx33d screen_to_plane(1, 0, -160 - 2 * n, 0, 1, -90 - n, 0.00003 * n, 0.00002 * n,
                                      1 - 160 * 0.00003 * n - 90 * 0.00002 * n);
    std::vector<cv::Point2d> want;
    cv::perspectiveTransform(plane, want, cv::Mat(screen_to_plane.inv()));
    ASSERT_TRUE(point.cornerPin.has_value());
    // The patches move by whole pixels, and the corners lie outside them, so a corner can be off by
    // up to three pixels while the tilt grows between two whole-pixel steps of the patches.
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR((*point.cornerPin)[i].xPercent * 3.2, want[i].x, 3.0);
      EXPECT_NEAR((*point.cornerPin)[i].yPercent * 1.8, want[i].y, 3.0);
    }
  }
}

TEST_F(PixelTrackingTest, StopsAndFailuresLeaveNoDecoderOrThread) {
  const auto source = moving_patch();
  // A first run starts whatever the process keeps for child processes.
  ASSERT_TRUE(analyze_pixel_tracking_blocking_with_cancel(request_for(source, 32), nullptr).has_value());
  // The count to return to after each stopped run below.
  const std::size_t threads = thread_count();
  // A finished child keeps its /proc entry until its parent has waited for it, so a missing entry
  // shows that the decoder was also collected. The test for pid > 0 fails if the hook was never
  // called and pid is still -1.
  auto gone = [](int pid) { return pid > 0 && !fs::exists(fmt::format("/proc/{}", pid)); };

  {
    SCOPED_TRACE("cancel before the first frame");
    // The flag has to be registered first, as a cancel can only reach an id that is known. The
    // decoder still starts in this run, because gone(pid) needs its real process id.
    auto flag = register_cancellation("early");
    EXPECT_TRUE(cancel_pixel_tracking("early"));
    int pid = -1;
    auto answer = analyze_pixel_tracking_blocking_with_cancel(request_for(source, 32), flag,
                                                              {.decoder_started = [&](int p) { pid = p; }});
    remove_cancellation("early", flag);
    // With no analysed point there is nothing to keep, so an early stop is an error and not a
    // result marked as cancelled.
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), "像素追蹤已取消。");
    EXPECT_TRUE(gone(pid));
    EXPECT_EQ(thread_count_settled(threads), threads);
  }
  {
    SCOPED_TRACE("cancel after ten frames");
    auto flag = register_cancellation("ten");
    int pid = -1;
    auto answer = analyze_pixel_tracking_blocking_with_cancel(request_for(source, 32), flag,
                                                              {.decoder_started = [&](int p) { pid = p; },
                                                               .frame_analysed =
                                                                   [&](std::uint32_t done) {
                                                                     // The cancel comes from inside the run, after frame
                                                                     // 10. Exactly ten points show that the flag is read
                                                                     // again before another frame is analysed.
                                                                     if (done == 10) {
                                                                       EXPECT_TRUE(cancel_pixel_tracking("ten"));
                                                                     }
                                                                   }});
    remove_cancellation("ten", flag);
    // Once its flag is removed the id is unknown, and a late stop answers false.
    EXPECT_FALSE(cancel_pixel_tracking("ten"));
    ASSERT_TRUE(answer.has_value()) << answer.error();
    EXPECT_TRUE(answer->cancelled);
    EXPECT_EQ(answer->points.size(), 10U);
    EXPECT_EQ(answer->warning, "已停止追蹤，保留 10 個完成的分析點。");
    EXPECT_TRUE(gone(pid));
    EXPECT_EQ(thread_count_settled(threads), threads);
  }
  {
    SCOPED_TRACE("a decoder killed from outside");
    int pid = -1;
    auto flag = register_cancellation("killed");
    auto answer = analyze_pixel_tracking_blocking_with_cancel(request_for(source, 32), flag,
                                                              {.decoder_started = [&](int p) { pid = p; },
                                                               .frame_analysed =
                                                                   [&](std::uint32_t done) {
                                                                     // The decoder may have written more frames into the
                                                                     // pipe before it dies, so the run can go on past
                                                                     // frame 3 and the number of points is not fixed.
                                                                     if (done == 3) ::kill(pid, SIGKILL);
                                                                   }});
    remove_cancellation("killed", flag);
    // What was analysed is kept unless the kill cut a frame in two.
    if (answer) {
      EXPECT_GE(answer->points.size(), 3U);
    } else {
      EXPECT_EQ(answer.error(), "影片解碼產生了不完整的畫格。");
    }
    EXPECT_TRUE(gone(pid));
    EXPECT_EQ(thread_count_settled(threads), threads);
  }
  {
    SCOPED_TRACE("a stream cut inside a frame");
    const fs::path fake = folder_ / "fake-ffmpeg";
    std::ofstream(fake) << "#!/bin/sh\nhead -c 1000 /dev/zero\nexec 1>&-\nexec sleep 30\n";
    fs::permissions(fake, fs::perms::owner_all);
    ::setenv("KORVEL_FFMPEG_PATH", fake.c_str(), 1);
    int pid = -1;
    const auto started = std::chrono::steady_clock::now();
    auto flag = register_cancellation("cut");
    // The variable naming the decoder is cleared right after this run, before an ASSERT can leave
    // the test, so that later runs use the real FFmpeg again.
    auto answer = analyze_pixel_tracking_blocking_with_cancel(request_for(source, 32), flag,
                                                              {.decoder_started = [&](int p) { pid = p; }});
    ::unsetenv("KORVEL_FFMPEG_PATH");
    remove_cancellation("cut", flag);
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), "影片解碼產生了不完整的畫格。");
    // Well below the 30 s of sleep: the run has to stop the decoder and must not wait for it to
    // finish on its own.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_TRUE(gone(pid));
    EXPECT_EQ(thread_count_settled(threads), threads);
  }
}

TEST_F(PixelTrackingTest, LongStretchAndUndecodableFile) {
  const auto source = moving_patch();
  auto request = request_for(source, 1920);  // 240 s asked of a 4 s file
  auto answer = analyze_pixel_tracking_blocking_with_cancel(request, nullptr);
  ASSERT_TRUE(answer.has_value()) << answer.error();
  // Asking for more than 180 s is no error; the answer holds the points and carries a warning.
  EXPECT_EQ(answer->warning, "單次最長分析 180 秒，已完成靠近目前影格的區段。");
  // The 32 frames there are belong to the first 4 s of the run's 180 s.
  EXPECT_LE(answer->points.back().frameOffset, 40U);

  const fs::path text = folder_ / "notes.mp4";
  std::ofstream(text) << "not a video\n";
  auto refused = analyze_pixel_tracking_blocking_with_cancel(request_for(text, 32), nullptr);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().starts_with("FFmpeg 無法解碼這段影片：")) << refused.error();
  // There must be more than the fixed opening of the message, so the reason for the failure is
  // passed on to the page.
  EXPECT_GT(refused.error().size(), std::string("FFmpeg 無法解碼這段影片：").size());
}

TEST_F(PixelTrackingTest, RequestKeysAreCheckedBeforeAnythingRuns) {
  nlohmann::json request = {
      {"requestId", "a"},
      {"sourcePath", "/x.mp4"},
      {"sourceInFrame", 0},
      {"sourceOutFrame", 10},
      {"sourceFps", 30},
      {"timelineDurationFrames", 10},
      {"timelineStartFrameOffset", 0},
      {"timelineEndFrameOffset", 9},
      {"direction", "forward"},
      {"trackPosition", true},
      {"trackScale", false},
      {"trackRotation", false},
      {"trackPerspective", false},
      {"region", {{"centerXPercent", 50}, {"centerYPercent", 50}, {"widthPercent", 20}, {"heightPercent", 20}}}};
  auto parsed = parse_pixel_tracking_request(request);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  // These two keys are missing from the request, which is allowed, and they stay empty. A required
  // key that is missing is refused by name further down.
  EXPECT_FALSE(parsed->analysisFps.has_value());
  EXPECT_FALSE(parsed->initialCornerPin.has_value());
  struct Case {
    const char* key;
    nlohmann::json value;
    const char* reason;
  };
  // Each row changes one key in a copy of the good request, so the reason can only come from that
  // key.
  for (const Case& c :
       {Case{"region", nullptr, "invalid type for `region`: null, expected struct PixelTrackingRegion"},
        Case{"timelineEndFrameOffset", -1, "invalid type for `timelineEndFrameOffset`: number, expected u32"},
        Case{"direction", "sideways",
             "unknown variant `sideways` for `direction`, expected `forward` or `backward`"}}) {
    SCOPED_TRACE(c.key);
    auto changed = request;
    changed[c.key] = c.value;
    EXPECT_EQ(parse_pixel_tracking_request(changed).error(), c.reason);
  }
  auto without = request;
  without.erase("trackScale");
  EXPECT_EQ(parse_pixel_tracking_request(without).error(), "missing field `trackScale`");
}

// Two jobs under one request id (a page that reuses an id for its next run while the first ends):
// the older job ending keeps the newer one stoppable, and a stop reaches only the newer job.
TEST(PixelTrackingCancellation, AnEndingJobLeavesANewerJobUnderTheSameIdStoppable) {
  const CancelFlag older = register_cancellation("shared-id");
  const CancelFlag newer = register_cancellation("shared-id");
  // Removal takes the flag as well as the id. The id now belongs to the newer job, so the older
  // flag does not match and the entry stays.
  remove_cancellation("shared-id", older);
  EXPECT_TRUE(cancel_pixel_tracking("shared-id"));
  EXPECT_TRUE(newer->load());
  EXPECT_FALSE(older->load());
  // With the matching flag the entry goes, and the id can no longer be cancelled.
  remove_cancellation("shared-id", newer);
  EXPECT_FALSE(cancel_pixel_tracking("shared-id"));
}

}  // namespace
}  // namespace korvel::preview
