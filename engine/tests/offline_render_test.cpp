/*
 * Renders small plans to movies, single frames and PNGs, then checks them with ffprobe, the ffmpeg
 * tool and the engine's own readers. The fixture tests share one folder and two clips made once;
 * most build plan JSON from these and hand it to the render functions. Output paths are reused
 * between cases, so a case has to inspect its file before the next render replaces it. The
 * transition hooks and the stored-frame switch carry over from test to test until they are reset.
 * The last tests call the C entry points with raw buffers.
 */
#include "engine/offline_render.h"

#include "engine/compositor.h"
#include "engine/korvel_native.h"
#include "engine/layer_render.h"
#include "engine_fixtures.h"
#include "platform/image/image_file.h"
#include "platform/media/frame_convert.h"
#include "platform/media/media_reader.h"
#include "platform/system/process.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace korvel::engine {
namespace {

using testing::TempFolder;

// Both clips are 64 x 36 at 10 fps for two seconds, 20 frames each, which is where the expected
// frame counts come from. They show different patterns, so a crossfade between them changes the
// picture. Tests may add files to the folder but must leave a.mp4 and b.mp4 as they are.
class OfflineRenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TempFolder();
    clip_a_ = testing::make_clip(*folder_, "a.mp4", 2);
    clip_b_ = *folder_ / "b.mp4";
    testing::run_ffmpeg(
        {"-f", "lavfi", "-i", "smptebars=s=64x36:r=10:d=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", clip_b_});
  }
  // The clips and the files the tests wrote go with the folder object, so it has to live until the
  // last test of the suite is done.
  static void TearDownTestSuite() { delete folder_; }

  // Two clips crossfading over the second second, with a small turned overlay on top.
  static std::string crossfade_plan(const std::string& extra = "") {
    // Doubled braces are literal ones for fmt, and clip a is used twice through {0}. At 10 fps the
    // transition's frames 10 to 19 are the second from 1.0 to 2.0, where clip a is still running
    // and clip b, placed at 1 on the timeline, has begun. `extra` is spliced in after a value, so
    // it must begin with a comma.
    return fmt::format(R"({{"duration":3,"fps":10,"renderWidth":64,"renderHeight":36{2},
      "lanes":[{{"segments":[{{"path":"{0}","duration":2}}]}},
               {{"segments":[{{"path":"{1}","duration":2,"timelineStart":1}}]}},
               {{"segments":[{{"path":"{0}","duration":3,"transforms":[[0.4,30,-30,10,0.8]]}}]}}],
      "transitions":[{{"from":[0,0],"to":[1,0],"startFrame":10,"frames":10}}],
      "instructions":[{{"end":1,"layers":[[0,0],[2,0]]}},{{"end":2,"layers":[{{"t":0}},[2,0]]}},
                      {{"end":3,"layers":[[1,0],[2,0]]}}]}})",
                       clip_a_, clip_b_, extra);
  }

  static std::string single_clip_plan(double duration, const std::string& extra = "") {
    // A duration of 0 leaves the key out altogether, and the movie then takes its length from the
    // clip: 20 frames. The duration text brings its own trailing comma, while `extra` must bring a
    // leading one.
    return fmt::format(R"({{{1}"fps":10,"renderWidth":64,"renderHeight":36{2},
      "lanes":[{{"segments":[{{"path":"{0}","duration":2}}]}}],"instructions":[{{"layers":[[0,0]]}}]}})",
                       clip_a_, duration > 0 ? fmt::format(R"("duration":{},)", duration) : "", extra);
  }

  static inline TempFolder* folder_ = nullptr;
  static inline std::string clip_a_, clip_b_;
};

TEST_F(OfflineRenderTest, RendersProResMoviesOfTheRightLengthSizeAndProfile) {
  struct Case {
    const char* name;
    std::string plan;
    const char* profile;
    const char* frames;
    const char* transfer = "bt709";
  };
  // The clip ends at 2.0 s. A duration of 2.2 is pulled back to that end, giving 20 frames, while
  // 2.3 is kept and gives 23; ExportLength checks the same rule without rendering. The transparent
  // case also asks for h264, to show that transparency decides the codec.
  const Case cases[] = {
      {"crossfade and overlay", crossfade_plan(), "Standard", "30"},
      {"transparent", crossfade_plan(R"(,"transparent":true,"codec":"h264")"), "4444", "30"},
      {"prores4444 codec", single_clip_plan(0, R"(,"codec":"prores4444")"), "4444", "20"},
      {"duration just past the video ends with it", single_clip_plan(2.2), "Standard", "20"},
      {"duration well past the video keeps empty frames", single_clip_plan(2.3), "Standard", "23"},
      {"viewer target writes sRGB values", single_clip_plan(0, R"(,"viewTarget":"web")"), "Standard", "20",
       "iec61966-2-1"},
  };
  // The movie's form: 4:2:2 ProRes 422 Standard, or 4:4:4 with alpha as ProRes 4444 (which the
  // decoder hands out at 12 bits), with BT.709 primaries and matrix in limited range.
  auto form_of = [](const char* profile) {
    // One side is made a std::string because comparing two char pointers would compare addresses,
    // not text.
    return std::string(profile) == "4444" ? std::pair{"ap4h", "yuva444p12le"} : std::pair{"apcn", "yuv422p10le"};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases write to the same path, so from the second one on the render also has to replace
    // an existing movie.
    const std::string out = *folder_ / "movie.mov";
    auto rendered = render_plan_to_file(c.plan, out);
    ASSERT_TRUE(rendered.has_value()) << rendered.error();
    // An entry that ffprobe does not report reads as an empty string from the map, so a missing
    // tag fails its comparison like a wrong one.
    auto probed = testing::probe_video(
        out,
        "codec_name,codec_tag_string,profile,pix_fmt,width,height,nb_frames,color_transfer,color_primaries,"
        "color_space,color_range");
    EXPECT_EQ(probed["codec_name"], "prores");
    EXPECT_EQ(probed["codec_tag_string"], form_of(c.profile).first);
    EXPECT_EQ(probed["pix_fmt"], form_of(c.profile).second);
    EXPECT_EQ(probed["color_primaries"], "bt709");
    EXPECT_EQ(probed["color_space"], "bt709");
    EXPECT_EQ(probed["color_range"], "tv");
    EXPECT_EQ(probed["profile"], c.profile);
    EXPECT_EQ(probed["width"], "64");
    EXPECT_EQ(probed["height"], "36");
    EXPECT_EQ(probed["nb_frames"], c.frames);
    EXPECT_EQ(probed["color_transfer"], c.transfer);
  }
}

// The engine encodes a delivery movie itself: the asked codec and frame count, black after the
// plan's picture ends, the same picture the intermediate movie holds, progress after every frame.
TEST_F(OfflineRenderTest, DeliveryMoviesHaveTheAskedCodecFramesAndPicture) {
  struct Case {
    const char* name;
    platform::VideoCodec codec;
    const char* container;
    const char* codec_name;
    const char* profile;
    const char* pix_fmt;
  };
  const Case cases[] = {
      {"h264", platform::VideoCodec::h264, "mp4", "h264", "High", "yuv420p"},
      {"hevc", platform::VideoCodec::hevc, "mp4", "hevc", "Main", "yuv420p"},
      {"prores hq", platform::VideoCodec::prores_422_hq, "mov", "prores", "HQ", "yuv422p10le"},
  };
  // Rendered without a DeliveryEncoding, this is the ProRes movie of the same plan; its picture at
  // 1 second is the yardstick for the deliveries.
  const std::string reference = *folder_ / "reference.mov";
  ASSERT_TRUE(render_plan_to_file(single_clip_plan(0), reference).has_value());
  auto picture_at = [](const std::string& file, double seconds) {
    auto reader = platform::VideoReader::open(file);
    EXPECT_TRUE(reader.has_value());
    auto frame = reader->frame_at(seconds);
    EXPECT_TRUE(frame.has_value());
    auto image = platform::convert_frame_to_image(*frame, false);
    EXPECT_TRUE(image.has_value());
    return std::move(*image);
  };
  const platform::Image shown = picture_at(reference, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = *folder_ / fmt::format("delivery.{}", c.container);
    std::vector<std::int64_t> heard;
    // The plan shows 20 frames; 25 are asked for.
    const DeliveryEncoding encoding{.codec = c.codec,
                                    .crf = 10,
                                    .preset = c.codec == platform::VideoCodec::hevc ? "ultrafast" : "medium",
                                    .container = c.container,
                                    .width = 64,
                                    .height = 36,
                                    .frames = 25,
                                    .progress = [&](std::int64_t frames) { heard.push_back(frames); }};
    auto rendered = render_plan_to_file(single_clip_plan(0), out, encoding);
    ASSERT_TRUE(rendered.has_value()) << rendered.error();
    auto probed =
        testing::probe_video(out, "codec_name,profile,pix_fmt,width,height,nb_frames,color_space,color_range");
    EXPECT_EQ(probed["codec_name"], c.codec_name);
    EXPECT_EQ(probed["profile"], c.profile);
    EXPECT_EQ(probed["pix_fmt"], c.pix_fmt);
    EXPECT_EQ(probed["width"], "64");
    EXPECT_EQ(probed["nb_frames"], "25");
    EXPECT_EQ(probed["color_space"], "bt709");
    EXPECT_EQ(probed["color_range"], "tv");
    // Twenty-five calls ending at 25 show that the five frames after the plan's end are reported
    // as well.
    ASSERT_EQ(heard.size(), 25u);
    EXPECT_EQ(heard.back(), 25);
    const platform::Image middle = picture_at(out, 1.0);
    // The mean green difference over the 2304 pixels is compared, not single pixels, because these
    // encodings are lossy. The limit of 0.03 on the 0..1 scale is about 7.7 steps of 255.
    double error = 0;
    for (int y = 0; y < 36; ++y) {
      for (int x = 0; x < 64; ++x) error += std::abs(middle.at(x, y).g - shown.at(x, y).g);
    }
    EXPECT_LT(error / (64 * 36), 0.03);
    // With 25 frames the last one, number 24, starts at 2.4 s, which is well after the plan's
    // picture ends at 2.0 s.
    const platform::Image past_end = picture_at(out, 2.4);
    EXPECT_NEAR(past_end.at(32, 18).r + past_end.at(32, 18).g + past_end.at(32, 18).b, 0.0, 0.03);
  }
  // A plan whose render size is not the asked one is refused before anything is written.
  const std::string kept = *folder_ / "kept.mp4";
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the render is called.
  std::ofstream(kept) << "precious";
  auto refused = render_plan_to_file(single_clip_plan(0), kept, {.width = 1280, .height = 720, .frames = 10});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(), "render size 64x36 differs from the asked 1280x720");
  std::ifstream in(kept);
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "precious");
}

TEST_F(OfflineRenderTest, ExportLength) {
  struct Case {
    double duration;
    double last_video;
    std::optional<double> want;
  };
  // Each row is duration, end of the last video, wanted length. A little past the video ends with
  // it (10.2 gives 10.0), further past is kept (10.3), and a shorter duration is kept too (9.0). A
  // duration of 0 gives no length at all, and without video there is no end to pull 10.1 back to.
  const Case cases[] = {
      {10.2, 10.0, 10.0}, {10.3, 10.0, 10.3}, {0, 10.0, std::nullopt}, {10.1, 0, 10.1}, {9.0, 10.0, 9.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration);
    CompositionPlan plan;
    plan.duration = c.duration;
    Composition composition;
    // A last_video of 0 leaves the composition without any video track, which is a different case
    // from a track of no length.
    if (c.last_video > 0) {
      composition.videoTracks.push_back({1, {{0, ticks_from_seconds(c.last_video), "x", 0, c.last_video}}});
    }
    const auto got = export_length(plan, composition);
    // Must stop the test on a mismatch, since the lines below read *c.want whenever there is an
    // answer.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_NEAR(*got, *c.want, 1e-9);
    }
  }
}

TEST_F(OfflineRenderTest, FrameRequestsClampToTheComposition) {
  // The clip's 20 frames cover 0 to 2.0 s, and the last one is shown from 1.9. A request at 100
  // must therefore match the one at 1.95, and one at -1 must match 0.
  auto last = render_frame(single_clip_plan(0), 100);
  auto near_end = render_frame(single_clip_plan(0), 1.95);
  auto first = render_frame(single_clip_plan(0), -1);
  auto zero = render_frame(single_clip_plan(0), 0);
  auto middle = render_frame(single_clip_plan(0), 1.0);
  ASSERT_TRUE(last && near_end && first && zero && middle);
  ASSERT_EQ(last->width(), 64);
  ASSERT_EQ(last->height(), 36);
  // Pixels must be exactly equal. The loops run over the size of `a`, so both pictures have to be
  // the same size.
  auto same = [](const platform::Image& a, const platform::Image& b) {
    for (int y = 0; y < a.height(); ++y) {
      for (int x = 0; x < a.width(); ++x) {
        if (!(a.at(x, y) == b.at(x, y))) return false;
      }
    }
    return true;
  };
  EXPECT_TRUE(same(*last, *near_end));
  EXPECT_TRUE(same(*first, *zero));
  EXPECT_FALSE(same(*zero, *middle));  // the test pattern moves
}

// Frames asked for one after another (decoders reading ahead on their own threads) are the frames
// a fresh source gives for each time alone, through the crossfade and the small turned overlay.
TEST_F(OfflineRenderTest, FramesReadAheadMatchFramesReadAlone) {
  auto plan = parse_composition_plan(crossfade_plan());
  ASSERT_TRUE(plan.has_value());
  CompositionBuilder builder;
  auto composition = builder.buildComposition(*plan);
  ASSERT_TRUE(composition.has_value());
  // Needs the composition built just before, so the two build calls have to stay in this order.
  auto video = builder.buildVideoComposition(*plan, &*composition);
  ASSERT_TRUE(video.has_value());
  // Kept for all 30 frames so that its decoders run on from one request to the next, while `alone`
  // is built anew in each step and has no earlier frames to lean on.
  CompositionFrameSource running(*composition, *video);
  // Steps 0 to 9 show clip a, 10 to 19 the crossfade and 20 to 29 clip b, with the overlay on top
  // throughout.
  for (int k = 0; k < 30; ++k) {
    SCOPED_TRACE(k);
    auto ahead = running.frameAt(k / 10.0);
    CompositionFrameSource alone(*composition, *video);
    auto single = alone.frameAt(k / 10.0);
    ASSERT_TRUE(ahead && single);
    bool same = true;
    for (int y = 0; y < 36 && same; ++y) {
      for (int x = 0; x < 64 && same; ++x) same = ahead->at(x, y) == single->at(x, y);
    }
    EXPECT_TRUE(same);
  }
}

// A still-frame request for the same plan after its source file was replaced shows the new file.
TEST_F(OfflineRenderTest, FrameSessionsFollowReplacedFiles) {
  const std::string source = *folder_ / "replaced.mp4";
  auto make = [&](const char* colour) {
    testing::run_ffmpeg({"-f", "lavfi", "-i", fmt::format("color=c={}:s=64x36:r=10:d=1", colour), "-c:v", "libx264",
                         "-pix_fmt", "yuv420p", source});
  };
  // The plan text is the same for all three requests, so only the file behind the path can tell
  // the renderer that a picture kept from before is out of date.
  const std::string plan = fmt::format(
      R"({{"fps":10,"renderWidth":64,"renderHeight":36,"lanes":[{{"segments":[{{"path":"{}","duration":1}}]}}],
          "instructions":[{{"layers":[[0,0]]}}]}})",
      source);
  make("red");
  auto red = render_frame(plan, 0.5);
  auto again = render_frame(plan, 0.2);
  make("blue");
  auto blue = render_frame(plan, 0.5);
  ASSERT_TRUE(red && again && blue);
  // The limits are loose because encoding to 4:2:0 video and back does not return pure red or blue
  // exactly.
  EXPECT_GT(red->at(32, 18).r, 0.8F);
  EXPECT_GT(again->at(32, 18).r, 0.8F);
  EXPECT_LT(blue->at(32, 18).r, 0.2F);
  EXPECT_GT(blue->at(32, 18).b, 0.8F);
}

// The checksum of every decoded frame of a movie, as the ffmpeg tool prints them.
std::vector<std::string> frame_checksums(const std::string& file) {
  platform::ProcessSpec spec{.program = "ffmpeg",
                             .args = {"-v", "error", "-i", file, "-map", "0:v", "-f", "framemd5", "-"}};
  auto run = platform::run_process(spec);
  EXPECT_TRUE(run && run->succeeded());
  std::vector<std::string> sums;
  std::istringstream lines(run ? run->stdout_text : "");
  for (std::string line; std::getline(lines, line);) {
    // Header lines start with '#'. The rest hold one frame each and are kept whole, so a changed
    // timestamp or size counts as a difference just as a changed checksum does.
    if (!line.empty() && line.front() != '#') sums.push_back(line);
  }
  return sums;
}

// Layers in place over the whole frame are drawn from the decoded frame's rows, and frames that
// show only such a layer are encoded from the stored samples without composing them: every frame of
// the movie is the one drawing from working pictures gives, whatever else the frame shows.
TEST_F(OfflineRenderTest, FramesReadFromStoredSamplesEncodeAsComposed) {
  // Tagged with the transfer that the web viewer target writes, so that source and target agree in
  // the case that uses it.
  const std::string srgb_clip = *folder_ / "srgb.mp4";
  testing::run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x36:r=10:d=2", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                       "-color_trc", "iec61966-2-1", srgb_clip});
  auto plan_of = [](const std::string& clip, const std::string& options, const std::string& transforms) {
    return fmt::format(R"({{"fps":10,"renderWidth":64,"renderHeight":36{0},
      "lanes":[{{"segments":[{{"path":"{1}","duration":2,"transforms":{2}}}]}}],
      "instructions":[{{"layers":[[0,0]]}}]}})",
                       options, clip, transforms);
  };
  struct Case {
    const char* name;
    std::string plan;
    bool plain_mix = false;  // the crossfade drawn as the plain mix (as the render tool draws it)
  };
  // The transform [1,0,0,0,1] leaves the layer in place over the whole frame. The case with three
  // entries leaves that state at the third frame, so one movie has to switch from one way of
  // drawing to the other.
  const Case cases[] = {
      {"no viewer target", plan_of(clip_a_, "", "[[1,0,0,0,1]]")},
      {"mac viewer target", plan_of(clip_a_, R"(,"viewTarget":"mac")", "[[1,0,0,0,1]]")},
      {"sRGB source, web viewer target", plan_of(srgb_clip, R"(,"viewTarget":"web")", "[[1,0,0,0,1]]")},
      {"in place for two frames, then scaled and moved",
       plan_of(clip_a_, R"(,"viewTarget":"mac")", "[[1,0,0,0,1],[1,0,0,0,1],[0.5,10,0,0,1]]")},
      {"over-range stripes", plan_of(clip_a_, R"(,"viewTarget":"tv","showOverRange":true)", "[[1,0,0,0,1]]")},
      // A crossfade under a small turned overlay: covered rows and columns, both sides in place.
      {"crossfade and overlay", crossfade_plan(R"(,"viewTarget":"mac")")},
      {"crossfade and overlay, transparent", crossfade_plan(R"(,"transparent":true)")},
      {"plain-mix crossfade and overlay", crossfade_plan(R"(,"viewTarget":"mac")"), true},
      {"plain-mix crossfade and overlay, no viewer target", crossfade_plan(), true},
  };
  // A crf of 0 makes x264 lossless, so encoder loss cannot hide a small difference in the
  // pictures. The 22 frames go two past the single clip's 20 and cut the 30-frame crossfade plans
  // short.
  const DeliveryEncoding lossless{
      .codec = platform::VideoCodec::h264, .crf = 0, .preset = "ultrafast", .width = 64, .height = 36, .frames = 22};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first index is the stored-frame setting, false or true as 0 or 1; the second is 0 for
    // H.264 and 1 for ProRes.
    std::vector<std::string> sums[2][2];
    if (c.plain_mix) {
      // The hook answers with no picture of its own and the query says yes to every transition,
      // which together leave the crossfade to the plain mix.
      set_transition_hook([](const TransitionFrame&) { return std::optional<platform::Image>(); });
      set_plain_mix_query([](const KVTransitionSpec&) { return true; });
    }
    for (const bool stored : {true, false}) {
      set_stored_frame_reading(stored);
      const std::string h264 = *folder_ / "stored.mp4";
      const std::string prores = *folder_ / "stored.mov";
      const bool encoded =
          render_plan_to_file(c.plan, h264, lossless).has_value() && render_plan_to_file(c.plan, prores).has_value();
      // Switched back before the ASSERT, which returns from the test on failure and would
      // otherwise leave later tests with stored frames turned off.
      set_stored_frame_reading(true);
      ASSERT_TRUE(encoded);
      sums[stored][0] = frame_checksums(h264);
      sums[stored][1] = frame_checksums(prores);
    }
    set_plain_mix_query(nullptr);
    set_transition_hook(nullptr);
    // Two empty lists would compare equal, so the sizes are checked before the lists are.
    EXPECT_EQ(sums[1][0].size(), 22u);
    EXPECT_FALSE(sums[1][1].empty());
    EXPECT_TRUE(sums[1][0] == sums[0][0]) << "H.264 frames differ";
    EXPECT_TRUE(sums[1][1] == sums[0][1]) << "ProRes frames differ";
  }
}

// One SDR source drawn at identity gives the picture the ffmpeg tool decodes from the same frame.
TEST_F(OfflineRenderTest, IdentityFrameMatchesTheToolsDecode) {
  const std::string source = *folder_ / "still.mp4";
  // Lossless 4:4:4 leaves no chroma upsampling for the two decoding paths to do differently, and
  // the BT.709 tags leave neither of them to guess the colours.
  testing::run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x36:r=10:d=1", "-c:v", "libx264", "-qp", "0", "-pix_fmt",
                       "yuv444p", "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709", source});
  const std::string plan = fmt::format(
      R"({{"fps":10,"renderWidth":64,"renderHeight":36,"lanes":[{{"segments":[{{"path":"{}","duration":1}}]}}],
          "instructions":[{{"layers":[[0,0]]}}]}})",
      source);
  auto frame = render_frame(plan, 0);
  ASSERT_TRUE(frame.has_value()) << frame.error();
  platform::ProcessSpec spec{
      .program = "ffmpeg",
      .args = {"-v", "error", "-i", source, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"}};
  auto decoded = platform::run_process(spec);
  ASSERT_TRUE(decoded && decoded->succeeded());
  // Raw rgb24 has no header, so one frame is exactly 64 * 36 * 3 = 6912 bytes. The check also
  // keeps the indexing below inside the text.
  ASSERT_EQ(decoded->stdout_text.size(), 64u * 36 * 3);
  double worst = 0;
  for (int y = 0; y < 36; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Three bytes a pixel, row by row: pixel (2, 1) starts at byte (64 + 2) * 3 = 198. They are
      // read as unsigned because a plain char may be signed, which would turn values above 127
      // negative.
      const auto* want = reinterpret_cast<const unsigned char*>(&decoded->stdout_text[(y * 64 + x) * 3]);
      const platform::Rgba got = frame->at(x, y);
      for (int k = 0; k < 3; ++k) {
        const float value = k == 0 ? got.r : k == 1 ? got.g : got.b;
        worst = std::max(worst, std::abs(value * 255.0 - want[k]));
      }
    }
  }
  // The largest error of a single channel, in steps of 255; two steps leave room for rounding in
  // the colour conversion.
  EXPECT_LE(worst, 2.0);
}

TEST_F(OfflineRenderTest, FramePngIsOpaqueEvenForTransparentPlans) {
  const std::string out = *folder_ / "frame.png";
  auto written = render_frame_to_png(crossfade_plan(R"(,"transparent":true)"), out, 0.5);
  ASSERT_TRUE(written.has_value()) << written.error();
  // ffprobe reads a PNG as a video stream of one frame. The format rgb24 means that no alpha
  // channel is stored at all, not merely that alpha is full.
  EXPECT_EQ(testing::probe_video(out, "pix_fmt")["pix_fmt"], "rgb24");
  auto image = platform::read_image_file(out);
  ASSERT_TRUE(image.has_value());
  EXPECT_EQ(image->width(), 64);
  EXPECT_FLOAT_EQ(image->at(0, 0).a, 1.0f);
}

TEST_F(OfflineRenderTest, FailuresNameTheCauseAndLeaveExistingFilesAlone) {
  const std::string out = *folder_ / "keep.mov";
  const std::string png = *folder_ / "keep.png";
  for (const std::string& path : {out, png}) std::ofstream(path) << "precious";
  struct Case {
    const char* name;
    std::string plan;
    const char* message;
  };
  // A movie and a still of the same plan must fail with the same message. The two "nothing to
  // render" plans differ in what they lack: one has a clip but no instructions, the other an
  // instruction but no lanes.
  const Case cases[] = {
      {"not json", "{nope", "invalid plan json"},
      {"not an object", "[]", "invalid plan json"},
      {"no instructions",
       fmt::format(R"({{"lanes":[{{"segments":[{{"path":"{}","duration":1}}]}}],"instructions":[]}})", clip_a_),
       "nothing to render"},
      {"no media", R"({"instructions":[{}]})", "nothing to render"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto movie = render_plan_to_file(c.plan, out);
    ASSERT_FALSE(movie.has_value());
    EXPECT_EQ(movie.error(), c.message);
    auto frame = render_frame_to_png(c.plan, png, 0);
    ASSERT_FALSE(frame.has_value());
    EXPECT_EQ(frame.error(), c.message);
  }
  // A render that fails after it has started writing (the picture is too large to compose), also
  // for sizes beyond what an int holds.
  for (const char* width : {"40000", "4294967616", "1e19"}) {
    SCOPED_TRACE(width);
    const std::string plan = single_clip_plan(0, fmt::format(R"(,"renderWidth":{})", width));
    EXPECT_FALSE(render_plan_to_file(plan, out).has_value());
    EXPECT_FALSE(render_frame_to_png(plan, png, 0).has_value());
  }
  for (const std::string& path : {out, png}) {
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "precious") << path;
  }
  // Nothing half-written is left beside them (temporary siblings are hidden files).
  for (const auto& entry : std::filesystem::directory_iterator(folder_->path())) {
    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
  }
}

TEST(NativeEntries, ErrorBuffersFollowTheCopyRules) {
  // Bounded copy: the rest of the buffer is cleared and the last byte is NUL.
  char buffer[64];
  std::memset(buffer, 'x', sizeof buffer);
  // "[1]" is well-formed JSON but not an object, which is refused with the same message as broken
  // text.
  EXPECT_EQ(korvel_native_render_plan_to_file("[1]", "/tmp/unused.mov", buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "invalid plan json");
  for (size_t i = std::strlen("invalid plan json"); i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], '\0') << i;

  // A missing plan is an error like any other, and a buffer of one byte has room for the closing
  // NUL alone.
  char one = 'x';
  EXPECT_EQ(korvel_native_render_plan_to_file(nullptr, "/tmp/unused.mov", &one, 1), 0);
  EXPECT_EQ(one, '\0');
  EXPECT_EQ(korvel_native_render_frame_to_png("{}", "/tmp/unused.png", nullptr, 0, 0), 0);

  char small[8];
  std::memset(small, 'x', sizeof small);
  EXPECT_EQ(korvel_native_render_frame_to_png(nullptr, "/tmp/unused.png", small, sizeof small, 0), 0);
  // Eight bytes hold seven characters and the NUL, so the message is cut after its first word.
  EXPECT_STREQ(small, "invalid");

  // A long message in 1024 bytes: the first 1023 bytes, then NUL, for both ways of copying.
  TempFolder folder;
  // The folder does not exist, so writing fails, and the 2000 letters make a message that names
  // the path too long for the 1024 bytes. The plan below is a good one, so the output path is what
  // goes wrong.
  const std::string long_path = "/nonexistent-korvel/" + std::string(2000, 'a') + "/x.cube";
  const std::string plan = fmt::format(R"({{"renderWidth":16,"renderHeight":16,
      "lanes":[{{"segments":[{{"path":"{}","duration":1}}]}}],"instructions":[{{"layers":[[0,0]]}}]}})",
                                       testing::make_clip(folder, "a.mp4", 1));
  char big[1024];
  std::memset(big, 'x', sizeof big);
  EXPECT_EQ(korvel_native_render_plan_to_file(plan.c_str(), long_path.c_str(), big, sizeof big), 0);
  EXPECT_EQ(big[1023], '\0');
  EXPECT_EQ(std::strlen(big), 1023u) << big;
  // Filled again so that the first call's message cannot pass for the second's.
  std::memset(big, 'x', sizeof big);
  EXPECT_EQ(korvel_hdr_cube_file("hlg", nullptr, 9, long_path.c_str(), big, sizeof big), 0);
  EXPECT_EQ(big[1023], '\0');
  EXPECT_EQ(std::strlen(big), 1023u);

  // The buffer is untouched on success.
  std::memset(big, 'x', sizeof big);
  // An error copy would begin at the first byte, so looking at that byte alone is enough to show
  // that nothing was written.
  EXPECT_EQ(korvel_hdr_cube_file("pq", "sdr", 3, (folder / "ok.cube").c_str(), big, sizeof big), 1);
  EXPECT_EQ(big[0], 'x');
}

TEST(NativeEntries, ModifierKeysComeFromTheInstalledSource) {
  EXPECT_EQ(korvel_current_modifier_keys(), 0) << "no source installed: no display to read";
  // The unary plus turns the lambda into a plain function pointer, the form in which a C entry
  // takes a callback.
  korvel_set_modifier_keys_source(+[]() -> int32_t { return 5; });
  EXPECT_EQ(korvel_current_modifier_keys(), 5) << "Ctrl and Alt held";
  // Bits 8 to 30 are set along with 8; keeping the lowest four leaves 8.
  korvel_set_modifier_keys_source(+[]() -> int32_t { return 0x7fffff00 | 8; });
  EXPECT_EQ(korvel_current_modifier_keys(), 8) << "bits above the four keys are 0";
  // Removing the source leaves none behind for other tests in the same process, some of which
  // begin by expecting 0.
  korvel_set_modifier_keys_source(nullptr);
  EXPECT_EQ(korvel_current_modifier_keys(), 0);
}

}  // namespace
}  // namespace korvel::engine
