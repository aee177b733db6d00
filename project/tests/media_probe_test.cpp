/*
 * Probes small generated media with the real FFmpeg tools, then checks the parsing steps on
 * hand-written ffprobe and astats answers. The MediaProbeTest fixture makes its files once and
 * shares them in one static folder, to which some tests add files of their own. Its tests check
 * what is read from good files and how unreadable files, missing tools, named pipes and oversized
 * pictures are refused. The suites after it call the parsing functions directly, so exact edge
 * values can be tried without making media for them.
 */
#include "project/media_probe.h"

#include "project/tests/media_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace korvel::project {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;
using testing::make_media;
using testing::ScopedEnvironment;
using testing::TemporaryFolder;
using testing::write_text;

// Media made once for the suite with the system's ffmpeg.
class MediaProbeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new TemporaryFolder();
    // Two generated inputs, picture and sound, go into one file. Equal values for -g and
    // -keyint_min, with scene-cut detection off, fix the keyframes at each 15th frame, which the
    // interval check relies on.
    make_media(path("ntsc.mp4"), {"-f",
                                  "lavfi",
                                  "-i",
                                  "testsrc2=size=160x90:rate=30000/1001",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  "sine=frequency=440:sample_rate=48000",
                                  "-ac",
                                  "2",
                                  "-t",
                                  "2",
                                  "-c:v",
                                  "libx264",
                                  "-g",
                                  "15",
                                  "-keyint_min",
                                  "15",
                                  "-sc_threshold",
                                  "0",
                                  "-pix_fmt",
                                  "yuv420p",
                                  "-c:a",
                                  "aac",
                                  "-metadata",
                                  "creation_time=2024-05-01T10:00:00Z"});
    make_media(path("silent.mp4"),
               {"-f", "lavfi", "-i", "testsrc2=size=64x48:rate=25", "-t", "1", "-pix_fmt", "yuv420p"});
    make_media(path("still.png"), {"-f", "lavfi", "-i", "testsrc2=size=192x108", "-frames:v", "1"});
    make_media(path("mono.wav"), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "1", "-ac", "1"});
    // The extension promises a movie but the content is text, so the refusal has to come from
    // reading the file and not from its name.
    write_text(path("notes.mp4"), "just some text, not a movie\n");
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  static fs::path path(const std::string& name) { return folder_->path() / name; }

  static TemporaryFolder* folder_;
};
// Set by SetUpTestSuite and null again after the suite, so path() may only be called between the
// two.
TemporaryFolder* MediaProbeTest::folder_ = nullptr;

TEST_F(MediaProbeTest, VideoAtNtscRateWithStereoSound) {
  // The second argument is the project's frame rate. It differs from the file's own rate on
  // purpose, so that a mix-up of the two shows.
  auto probe = probe_media(path("ntsc.mp4"), 25);
  ASSERT_TRUE(probe) << probe.error();
  EXPECT_EQ(probe->kind, "video");
  EXPECT_DOUBLE_EQ(probe->frame_rate, 30000.0 / 1001.0);
  EXPECT_NEAR(probe->duration_seconds, 2.0, 0.05);
  // Lengths are counted in project frames: about 2 s × 25 = 50, where the file's own 29.97 fps
  // would give 60.
  EXPECT_EQ(probe->duration_frames, static_cast<std::uint64_t>(std::llround(25 * probe->duration_seconds)));
  EXPECT_EQ(probe->width, 160u);
  EXPECT_EQ(probe->height, 90u);
  EXPECT_EQ(probe->video_codec_name, "h264");
  EXPECT_EQ(probe->capture_time, "2024-05-01T10:00:00.000000Z");
  ASSERT_TRUE(probe->container_format_name);
  // ffprobe names this container with a comma-separated list of formats, so the test looks for one
  // of them inside the text.
  EXPECT_NE(probe->container_format_name->find("mp4"), std::string::npos);
  ASSERT_EQ(probe->audio_streams.size(), 1u);
  // The encoder decides the real bit rate, so the expected object borrows the value from the
  // answer and only its type is checked afterwards.
  EXPECT_EQ(probe->audio_streams[0], (json{{"index", 1},
                                           {"codecName", "aac"},
                                           {"sampleRate", 48000},
                                           {"channels", 2},
                                           {"channelLayout", "stereo"},
                                           {"bitRate", probe->audio_streams[0]["bitRate"]}}));
  EXPECT_TRUE(probe->audio_streams[0]["bitRate"].is_number_unsigned());

  // Keyframes every 15 frames: 0, 15, 30, 45 over about two seconds.
  auto interval = probe_keyframe_interval(path("ntsc.mp4"));
  ASSERT_TRUE(interval) << interval.error();
  // Four keyframes leave three gaps, so the result is 2 s / 3, about 0.667. It is an average over
  // the whole duration, not the 0.5 s between neighbouring keyframes.
  EXPECT_NEAR(*interval, 2.0 / 3.0, 0.02);
}

TEST_F(MediaProbeTest, StillSoundOnlyAndSilentVideo) {
  auto still = probe_media(path("still.png"), 30);
  ASSERT_TRUE(still) << still.error();
  EXPECT_EQ(still->kind, "image");
  // A still has no length of its own and gets 5 s; at the project's 30 fps that is 150 frames. Its
  // frame rate is the project's too.
  EXPECT_EQ(still->duration_seconds, 5);
  EXPECT_EQ(still->duration_frames, 150u);
  EXPECT_EQ(still->frame_rate, 30);
  EXPECT_EQ(still->width, 192u);
  EXPECT_EQ(still->height, 108u);
  EXPECT_EQ(still->video_codec_name, "png");

  auto mono = probe_media(path("mono.wav"), 30);
  ASSERT_TRUE(mono) << mono.error();
  EXPECT_EQ(mono->kind, "audio");
  EXPECT_EQ(mono->duration_frames, 30u);
  EXPECT_EQ(mono->frame_rate, 30);
  EXPECT_EQ(mono->width, std::nullopt);
  EXPECT_EQ(mono->video_codec_name, std::nullopt);
  ASSERT_EQ(mono->audio_streams.size(), 1u);
  EXPECT_EQ(mono->audio_streams[0]["channels"], 1);

  // The sine source has an amplitude of 1/8: about -18 dB peak, -21 dB RMS.
  auto stats = probe_audio_channel_stats(path("mono.wav"), &mono->audio_streams[0]);
  ASSERT_TRUE(stats) << stats.error();
  EXPECT_EQ((*stats)["channels"], 1);
  EXPECT_NEAR((*stats)["leftPeak"].get<double>(), 0.125, 0.005);
  EXPECT_NEAR((*stats)["leftRms"].get<double>(), 0.125 / std::sqrt(2.0), 0.005);
  EXPECT_EQ((*stats)["rightPeak"], (*stats)["leftPeak"]);
  EXPECT_EQ((*stats)["rightRms"], (*stats)["leftRms"]);

  auto silent = probe_media(path("silent.mp4"), 30);
  ASSERT_TRUE(silent) << silent.error();
  EXPECT_EQ(silent->kind, "video");
  // The video keeps its own 25 fps although the project runs at 30.
  EXPECT_EQ(silent->frame_rate, 25);
  EXPECT_TRUE(silent->audio_streams.empty());
}

TEST_F(MediaProbeTest, FailuresNameTheirCause) {
  auto text = probe_media(path("notes.mp4"), 30);
  ASSERT_FALSE(text);
  EXPECT_TRUE(text.error().starts_with("ffprobe 無法分析素材：")) << text.error();
  EXPECT_NE(text.error().find("notes.mp4"), std::string::npos) << text.error();
  // The tool's output ends in a line break, which must be trimmed before the message is shown.
  EXPECT_NE(text.error().back(), '\n');

  ScopedEnvironment env;
  env.set("KORVEL_FFPROBE_PATH", "/nope");
  auto missing_tool = probe_media(path("ntsc.mp4"), 30);
  ASSERT_FALSE(missing_tool);
  EXPECT_EQ(missing_tool.error(), "KORVEL_FFPROBE_PATH 指定的工具不存在：/nope");
  // Both probes give the same message, as each needs ffprobe and finds that the configured path
  // does not exist.
  auto keyframes = probe_keyframe_interval(path("ntsc.mp4"));
  ASSERT_FALSE(keyframes);
  EXPECT_EQ(keyframes.error(), "KORVEL_FFPROBE_PATH 指定的工具不存在：/nope");
}

// A leading dash could be taken for a command-line option and "concat:" for an FFmpeg protocol.
// The file is tried once by its bare relative name and once by a full path that holds the colon.
TEST_F(MediaProbeTest, NamesThatLookLikeOptionsOrProtocolsAreReadAsFiles) {
  fs::create_directories(path("concat:x"));
  fs::copy_file(path("silent.mp4"), path("concat:x") / "-clip.mp4");
  const fs::path previous = fs::current_path();
  fs::current_path(path("concat:x"));
  auto dashed = probe_media("-clip.mp4", 30);
  // The working folder belongs to the whole process, so it is put back before the assertion, which
  // would leave the test early on failure.
  fs::current_path(previous);
  ASSERT_TRUE(dashed) << dashed.error();
  EXPECT_EQ(dashed->kind, "video");
  auto colon = probe_media(path("concat:x") / "-clip.mp4", 30);
  ASSERT_TRUE(colon) << colon.error();
  EXPECT_EQ(colon->frame_rate, 25);
}

// A named pipe never reaches the FFmpeg tools: each probe refuses it at once instead of waiting for a
// writer for ever.
TEST_F(MediaProbeTest, NamedPipesAreRefusedBeforeAnyToolRuns) {
  const fs::path fifo = testing::make_named_pipe(folder_->path() / "pipes", "clip.mp4");
  // The probes return different result types; turning each into a text lets the table hold them as
  // one kind of function.
  auto message = [](const auto& result) { return result ? std::string("no failure") : result.error(); };
  struct Case {
    const char* name;
    std::function<std::string()> call;
    std::string prefix;
  };
  const std::vector<Case> cases = {
      {"probe_media", [&] { return message(probe_media(fifo, 30)); }, "ffprobe 無法分析素材："},
      {"probe_keyframe_interval", [&] { return message(probe_keyframe_interval(fifo)); },
       "ffprobe 偵測 keyframe 失敗："},
      {"probe_audio_channel_stats", [&] { return message(probe_audio_channel_stats(fifo, nullptr)); },
       "failed to run ffmpeg astats: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The time limit turns a probe that blocks into a failed test instead of a hung run. An empty
    // result means the call had not returned.
    const auto error = testing::result_within(fifo, std::chrono::seconds(20), c.call);
    ASSERT_TRUE(error) << c.name << " was still waiting on a named pipe after 20 s";
    // The reason and the path are the same for the three probes; only the prefix tells which one
    // refused.
    EXPECT_EQ(*error, c.prefix + "not a regular file (a named pipe)：" + fifo.string());
  }
}

// The head of a one-bit grey PNG: enough for ffprobe to read its size, however large it says it is.
void write_png_head(const fs::path& file, std::uint32_t width, std::uint32_t height) {
  // CRC-32 as PNG uses it, lowest bit first: start with all ones, invert at the end. The term 0u -
  // (value & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
  // applied without a branch.
  auto crc = [](const std::string& bytes) {
    std::uint32_t value = 0xffffffffu;
    for (const unsigned char byte : bytes) {
      value ^= byte;
      for (int bit = 0; bit < 8; ++bit) value = (value >> 1) ^ (0xedb88320u & (0u - (value & 1u)));
    }
    return ~value;
  };
  // PNG stores numbers with the high byte first: 16000 is 0x3E80 and becomes 00 00 3E 80.
  auto big_endian = [](std::uint32_t value) {
    return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                       static_cast<char>(value)};
  };
  // The length counts the data alone, while the checksum covers the type and the data.
  auto chunk = [&](const std::string& type, const std::string& data) {
    return big_endian(static_cast<std::uint32_t>(data.size())) + type + data + big_endian(crc(type + data));
  };
  // The explicit length of 5 is needed because the text holds zero bytes, at which a plain literal
  // would end.
  const std::string header = big_endian(width) + big_endian(height) + std::string("\x01\0\0\0\0", 5);
  write_text(file, std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", "") + chunk("IEND", ""));
}

// A picture gets its size or a clear refusal, never 0 × 0: FFmpeg answers 0 × 0 for a picture too
// large to decode (16384 × 16384 here), and the refusal carries its reason.
TEST_F(MediaProbeTest, LargePicturesGiveTheirSizeOrARefusal) {
  // A size below the decoder's limit is reported as written in the header, although the file holds
  // no pixel data.
  write_png_head(path("wide.png"), 16000, 16000);
  auto wide = probe_media(path("wide.png"), 30);
  ASSERT_TRUE(wide) << wide.error();
  EXPECT_EQ(wide->kind, "image");
  EXPECT_EQ(wide->width, 16000u);
  EXPECT_EQ(wide->height, 16000u);

  write_png_head(path("huge.png"), 16384, 16384);
  auto huge = probe_media(path("huge.png"), 30);
  ASSERT_FALSE(huge) << "answered " << huge->width.value_or(0) << " × " << huge->height.value_or(0);
  EXPECT_TRUE(huge.error().starts_with("讀不出素材的畫面大小：")) << huge.error();
  EXPECT_NE(huge.error().find("16384x16384"), std::string::npos) << huge.error();
}

// What a timeline cannot use is refused with a message: a frame rate a movie cannot have, and a
// picture size of 0.
TEST(UsableProbeMetadataTest, RefusesAbsurdRatesAndEmptyPictures) {
  struct Case {
    const char* name;
    json reply;
    std::string errors;
    std::string want;  // the refusal; empty when the metadata is usable
  };
  // One video stream of 2 s with a fixed height of 1080, so that only the rate or the width makes
  // a case unusable.
  auto movie = [](const char* rate, int width) {
    return json{{"streams", {{{"codec_type", "video"}, {"avg_frame_rate", rate}, {"width", width}, {"height", 1080}}}},
                {"format", {{"duration", "2"}}}};
  };
  // The limit is inclusive: 1000 fps passes and 1001 is refused. For an empty picture, ffprobe's
  // own error text is trimmed and used as the reason; without one the message gives the reported
  // size. Sound has no picture size at all and still passes.
  const std::vector<Case> cases = {
      {"NTSC", movie("30000/1001", 1920), "", ""},
      {"the highest rate", movie("1000/1", 1920), "", ""},
      {"just above it", movie("1001/1", 1920), "", "素材的影格率不合理：1001 fps（最多 1000 fps）"},
      {"1e308 fps", movie("1e308/1", 1920), "", "素材的影格率不合理：1e+308 fps（最多 1000 fps）"},
      {"zero width, no reason", movie("25/1", 0), "", "讀不出素材的畫面大小：ffprobe 回報 0 × 1080"},
      {"zero width with ffprobe's reason", movie("25/1", 0), " Invalid image size\n",
       "讀不出素材的畫面大小：Invalid image size"},
      {"sound only", json{{"streams", {{{"codec_type", "audio"}}}}, {"format", {{"duration", "2"}}}}, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The answer is first reduced to metadata and then judged, with ffprobe's error text passed
    // alongside.
    auto usable = usable_probe_metadata(probe_metadata_from_ffprobe("a.mp4", c.reply, 30), c.errors);
    if (c.want.empty()) {
      EXPECT_TRUE(usable) << usable.error();
    } else {
      ASSERT_FALSE(usable);
      EXPECT_EQ(usable.error(), c.want);
    }
  }
}

// The reduction of ffprobe's answer, on answers written by hand.
TEST(ProbeMetadataTest, ReducesFfprobeAnswers) {
  const json ntsc = {
      {"streams", {{{"codec_type", "video"}, {"avg_frame_rate", "30000/1001"}, {"duration", "10.010000"}}}},
      {"format", {{"duration", "10.010000"}}}};
  auto video = probe_metadata_from_ffprobe("a.mp4", ntsc, 25);
  // 10.01 s × 25 = 250.25, rounded to 250 frames.
  EXPECT_EQ(video.duration_frames, 250u);
  EXPECT_NEAR(video.frame_rate, 29.97, 0.001);

  const json zero_rate = {{"streams", {{{"codec_type", "video"}, {"avg_frame_rate", "0/0"}, {"r_frame_rate", "25/1"}}}},
                          {"format", {{"duration", "4"}}}};
  // An average rate that is present but unusable, "0/0", gives the project's 30 and not the 25 in
  // r_frame_rate. That field is used when the average is missing, as the next case shows.
  EXPECT_EQ(probe_metadata_from_ffprobe("a.mp4", zero_rate, 30).frame_rate, 30);
  const json only_r = {{"streams", {{{"codec_type", "video"}, {"r_frame_rate", "25/1"}}}}};
  EXPECT_EQ(probe_metadata_from_ffprobe("a.mp4", only_r, 30).frame_rate, 25);

  const json unknown_length = {{"streams", {{{"codec_type", "video"}}}}, {"format", {{"duration", "N/A"}}}};
  auto unknown = probe_metadata_from_ffprobe("a.mov", unknown_length, 30);
  // A length that is not a number becomes 0, not the 5 s given to stills.
  EXPECT_EQ(unknown.duration_seconds, 0);
  EXPECT_EQ(unknown.duration_frames, 0u);

  auto nothing = probe_metadata_from_ffprobe("a.dat", json{{"format", json::object()}}, 24);
  // With no streams and an extension that decides nothing, the result is an image of 5 s, which at
  // 24 fps is 120 frames.
  EXPECT_EQ(nothing.kind, "image");
  EXPECT_EQ(nothing.duration_frames, 120u);

  const json tagged = {
      {"format", {{"tags", {{"com.apple.quicktime.creationdate", "   "}, {"creation_time", " 2020 "}}}}},
      {"streams", {{{"codec_type", "video"}, {"tags", {{"date", "later"}}}}}}};
  // A blank tag is passed over, and the first one with text is returned with its spaces intact.
  // The tags of the container come before those of a stream, which serve only as a fallback here.
  EXPECT_EQ(probe_metadata_from_ffprobe("a.mp4", tagged, 30).capture_time, " 2020 ");
  const json stream_tag = {{"streams", {{{"codec_type", "video"}, {"tags", {{"date", "from stream"}}}}}}};
  EXPECT_EQ(probe_metadata_from_ffprobe("a.mp4", stream_tag, 30).capture_time, "from stream");

  // A GIF has a video stream and is a video; an image extension wins over the streams.
  const json animated = {{"streams", {{{"codec_type", "video"}, {"codec_name", "gif"}}}}};
  // The extensions are compared without regard to case. The same answer gives a video or an image
  // depending on the name alone.
  EXPECT_EQ(probe_metadata_from_ffprobe("a.GIF", animated, 30).kind, "video");
  EXPECT_EQ(probe_metadata_from_ffprobe("a.JPG", animated, 30).kind, "image");
}

TEST(AudioStreamInfoTest, IntegersFromNumbersOrDigitTexts) {
  struct Case {
    const char* name;
    json stream;
    json want;
  };
  // Digit texts may start with a plus, so "+2" reads as 2, but a lone "+", a minus sign or a
  // decimal point makes a value unreadable. A floating-point 2.0 is refused as well, although it
  // is whole. An unreadable index becomes 0, and the other fields become null.
  const Case cases[] = {
      {"texts of digits",
       {{"index", "+2"},
        {"codec_name", "aac"},
        {"sample_rate", "48000"},
        {"channels", 2},
        {"channel_layout", "stereo"},
        {"bit_rate", "128000"}},
       {{"index", 2},
        {"codecName", "aac"},
        {"sampleRate", 48000},
        {"channels", 2},
        {"channelLayout", "stereo"},
        {"bitRate", 128000}}},
      {"unreadable values give the defaults",
       {{"index", -1}, {"codec_name", 3}, {"sample_rate", "4.5"}, {"channels", "+"}, {"bit_rate", ""}},
       {{"index", 0},
        {"codecName", nullptr},
        {"sampleRate", nullptr},
        {"channels", nullptr},
        {"channelLayout", nullptr},
        {"bitRate", nullptr}}},
      {"fraction and sign",
       {{"index", 1.5}, {"sample_rate", "-48000"}, {"channels", 2.0}},
       {{"index", 0},
        {"codecName", nullptr},
        {"sampleRate", nullptr},
        {"channels", nullptr},
        {"channelLayout", nullptr},
        {"bitRate", nullptr}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(audio_stream_info(c.stream), c.want);
  }
}

TEST(AudioLevelsTest, DecibelTextsAndAstatsOutput) {
  struct Case {
    const char* text;
    std::optional<double> want;
  };
  // The linear level is 10^(dB / 20): -20 gives 0.1 and -6.0206 gives about 0.5. Minus infinity is
  // silence, 0, and a level above 0 dB is capped at 1. Text without a number gives no value, which
  // is different from silence.
  const Case levels[] = {{"-inf", 0.0},   {" -INF dB", 0.0},  {"3.0", 1.0},          {"-6.0206", 0.5},
                         {"-20 dB", 0.1}, {"", std::nullopt}, {"loud", std::nullopt}};
  for (const auto& c : levels) {
    SCOPED_TRACE(c.text);
    const auto level = parse_db_to_linear(c.text);
    ASSERT_EQ(level.has_value(), c.want.has_value());
    if (level) {
      EXPECT_NEAR(*level, *c.want, 1e-4);
    }
  }

  // Copies the shape of the astats log: a prefix on each line, one Windows line ending, a channel
  // without an RMS line, a third channel and a closing overall block.
  const std::string astats =
      "[Parsed_astats_0 @ 0x1] Channel: 1\n"
      "[Parsed_astats_0 @ 0x1] Peak level dB: -6.0206\r\n"
      "[Parsed_astats_0 @ 0x1] RMS level dB: -20\n"
      "[Parsed_astats_0 @ 0x1] Channel: 2\n"
      "[Parsed_astats_0 @ 0x1] Peak level dB: -inf\n"
      "[Parsed_astats_0 @ 0x1] Channel: 3\n"
      "[Parsed_astats_0 @ 0x1] Peak level dB: 0\n"
      "[Parsed_astats_0 @ 0x1] Overall\n"
      "[Parsed_astats_0 @ 0x1] Peak level dB: 0\n"
      "[Parsed_astats_0 @ 0x1] RMS level dB: 0\n";
  const json six = {{"channels", 6}};
  const json stats = audio_channel_stats_from_astats(astats, &six);
  // Six channels are reported as 2, because only a left and a right level are kept; channel 3 must
  // not overwrite them.
  EXPECT_EQ(stats["channels"], 2);
  EXPECT_NEAR(stats["leftPeak"].get<double>(), 0.5, 1e-4);
  EXPECT_NEAR(stats["leftRms"].get<double>(), 0.1, 1e-9);
  EXPECT_EQ(stats["rightPeak"], 0.0);
  // Channel 2 has no RMS line of its own; the overall block after the channels changes nothing.
  EXPECT_TRUE(stats["rightRms"].is_null());

  // Without a stream record the sound is taken as mono, so the right side repeats the left even
  // though the text has a silent channel 2.
  const json mono = audio_channel_stats_from_astats(astats, nullptr);
  EXPECT_EQ(mono["channels"], 1);
  EXPECT_EQ(mono["rightPeak"], mono["leftPeak"]);
  EXPECT_EQ(mono["rightRms"], mono["leftRms"]);
}

TEST(KeyframeIntervalTest, CountsKeyframesOverTheDuration) {
  EXPECT_DOUBLE_EQ(keyframe_interval_from_csv("frame,I\nframe,P\nframe,I\nframe,I \nformat,6.000000\n"), 3.0);
  // A single keyframe has no gap to measure and an unknown duration gives nothing to divide, so
  // both answer 0.
  EXPECT_EQ(keyframe_interval_from_csv("frame,I\nformat,6.0\n"), 0);
  EXPECT_EQ(keyframe_interval_from_csv("frame,I\nframe,I\nformat,N/A\n"), 0);
  // When two format lines appear the later duration counts: 4 s over one gap is 4. A frame line
  // without a type is ignored.
  EXPECT_DOUBLE_EQ(keyframe_interval_from_csv("frame,I\nformat,1\nframe,I\nformat,4\nframe\n"), 4.0);
}

}  // namespace
}  // namespace korvel::project
