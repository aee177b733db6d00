// Runs the korvel-native-render program as its callers do and checks exit codes, messages and files.

#include "engine_fixtures.h"
#include "platform/system/process.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace korvel::engine {
namespace {

using testing::TempFolder;

// The tool as its callers run it, given two minutes.
platform::ProcessResult run_tool(const std::vector<std::string>& args) {
  return testing::run_render_tool(args, {}, std::chrono::seconds(120));
}

// A plan that shows one movie for `seconds` at 10 frames per second, 64 x 36, with extra top-level
// keys and segment keys spliced in.
std::string one_clip_plan(const std::string& clip, double seconds, const std::string& top = "",
                          const std::string& segment = "") {
  // Doubled braces come out as single ones. `seconds` fills {1} in three places, so the plan, its
  // segment and its one instruction end together. `top` and `segment` must each start with a
  // comma, as in `,"fps":1e9`. A key in `top` may repeat one written before it, and the later
  // value is the one the tool goes by.
  return fmt::format(R"({{"duration":{1},"fps":10,"renderWidth":64,"renderHeight":36{2},
      "lanes":[{{"segments":[{{"path":"{0}","duration":{1}{3}}}]}}],
      "instructions":[{{"end":{1},"layers":[[0,0]]}}]}})",
                     clip, seconds, top, segment);
}

// A one-second sound file without pictures.
std::string make_tone(const TempFolder& folder) {
  const std::string audio = folder / "voice.wav";
  // The sine source lasts one second (d=1) and gives the file an audio stream only, which the
  // "audio only" case of the unreadable sources depends on.
  testing::run_ffmpeg({"-f", "lavfi", "-i", "sine=d=1", audio});
  return audio;
}

// Returns the whole content of a file, used to compare outputs byte for byte. A file that cannot
// be opened gives an empty string, so two missing files would compare equal; callers check the
// tool's exit code or compare with known content as well.
std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(RenderTool, CommandLineShapesAndExitCodes) {
  TempFolder folder;
  const std::string plan = folder / "plan.json";
  // An empty object is valid JSON, so reading this plan succeeds and the failure comes later, as
  // "nothing to render". The temporary stream closes at the end of the statement, so the text is
  // on disk before the tool starts.
  std::ofstream(plan) << "{}";
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string message;
  };
  // Exit code 2 marks a command line the tool cannot act on, 1 a command it understood that then
  // failed. A known command with too few arguments counts as unknown. The encoding options are
  // checked before the plan's content: with the same empty plan, a bad option gives 2 where a
  // plain render gives 1.
  const Case cases[] = {
      {{}, 2, "usage: korvel-native-render render|list|validate ...\n"},
      {{"render", plan}, 2, "unknown command\n"},
      {{"frame", plan, "1"}, 2, "unknown command\n"},
      {{"hdr-cube", "hlg", "sdr", "9"}, 2, "unknown command\n"},
      {{"paint"}, 2, "unknown command\n"},
      {{"render", folder / "missing.json", folder / "out.mov"}, 1, "cannot read plan: "},
      {{"frame", folder / "missing.json", "0", folder / "out.png"}, 1, "frame failed: cannot read plan\n"},
      {{"render", folder.path().string(), folder / "out.mov"},
       1,
       fmt::format("cannot read plan: {}\n", folder.path().string())},
      {{"frame", folder.path().string(), "0", folder / "out.png"}, 1, "frame failed: cannot read plan\n"},
      {{"render", plan, folder / "out.mov"}, 1, "render failed: nothing to render\n"},
      {{"frame", plan, "0", folder / "out.png"}, 1, "frame failed: nothing to render\n"},
      // Delivery encoding options: a known codec with the size and frame count, each with a value.
      {{"render", plan, folder / "out.mov", "--encode", "mpeg2", "--size", "64x36", "--frames", "3"},
       2,
       "render failed: unknown codec mpeg2\n"},
      {{"render", plan, folder / "out.mov", "--encode", "h264"},
       2,
       "render failed: --encode needs --size and --frames\n"},
      {{"render", plan, folder / "out.mov", "--encode", "h264", "--size", "64by36", "--frames", "3"},
       2,
       "render failed: size 64by36 is not WxH\n"},
      {{"render", plan, folder / "out.mov", "--encode", "h264", "--size", "64x36", "--frames", "0"},
       2,
       "render failed: frames 0 out of range\n"},
      {{"render", plan, folder / "out.mov", "--encode", "h264", "--preset", "x;y", "--size", "64x36", "--frames", "3"},
       2,
       "render failed: unknown preset x;y\n"},
      {{"render", plan, folder / "out.mov", "--crf", "18"}, 2, "render failed: options need --encode\n"},
      {{"render", plan, folder / "out.mov", "--encode"}, 2, "render failed: --encode needs a value\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{}", fmt::join(c.args, " ")));
    const auto result = run_tool(c.args);
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, c.exit);
    // rfind with position 0 can match only at the very start, so this is a prefix test. The
    // message for the missing plan needs it, as its expected text stops before the path.
    EXPECT_EQ(result.stderr_text.rfind(c.message, 0), 0u) << result.stderr_text;
    EXPECT_TRUE(result.stdout_text.empty());
  }
  // The cases share these two output names, so one check after the loop covers every run.
  EXPECT_FALSE(std::filesystem::exists(folder / "out.mov"));
  EXPECT_FALSE(std::filesystem::exists(folder / "out.png"));
}

TEST(RenderTool, UnreadablePlansLeaveTheOutputAlone) {
  TempFolder folder;
  const std::string out = folder / "out.mov";
  // Stands for an earlier result the user would lose if the tool opened or replaced its output
  // before it had a usable plan.
  std::ofstream(out) << "existing movie";
  const std::string bad = folder / "bad.json";
  // The byte 0xFF occurs nowhere in valid UTF-8, so the file can be opened but its text cannot be
  // taken as a plan.
  std::ofstream(bad) << "{\"fps\": \"\xff\"}";  // not UTF-8
  const std::string pipe = folder / "pipe.json";
  // Opening a pipe for reading normally blocks until a writer comes. A tool that just opened its
  // plan would hang here until the time limit, so this case checks that it gives up by itself.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);  // nothing ever writes into it
  for (const std::string& plan : {folder / "missing.json", bad, pipe}) {
    const auto result = run_tool({"render", plan, out});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.stderr_text, "cannot read plan: " + plan + "\n");
  }
  EXPECT_EQ(read_text(out), "existing movie");
  // A plan nested far deeper than any real one is not read as a plan.
  const std::string deep = folder / "deep.json";
  // The brackets are balanced, so the text is well-formed JSON and only its depth is wrong. The
  // message therefore starts with "render failed" rather than "cannot read plan": the file was
  // read and then refused while parsing.
  std::ofstream(deep) << "{\"lanes\":" << std::string(100000, '[') << std::string(100000, ']') << "}";
  const auto result = run_tool({"render", deep, out});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.stderr_text, "render failed: invalid plan json: nested deeper than 512 levels\n");
  EXPECT_EQ(read_text(out), "existing movie");
}

TEST(RenderTool, HdrCubeSizesClamp) {
  TempFolder folder;
  struct Case {
    const char* size;
    int points;
  };
  // The accepted range is 2 to 129 points a side: 1 is raised to 2, 500 is lowered to 129, 3 stays
  // as it is, and text without a number ends at the lowest size.
  for (const Case& c : {Case{"1", 2}, Case{"3", 3}, Case{"500", 129}, Case{"x", 2}}) {
    SCOPED_TRACE(c.size);
    const std::string out = folder / "cube.cube";
    const auto result = run_tool({"hdr-cube", "hlg", "sdr", c.size, out});
    ASSERT_EQ(result.exit_code, 0) << result.stderr_text;
    std::ifstream in(out);
    std::string line;
    // The first two lines are the title and the size, in that order; the colour rows are counted
    // from what follows.
    std::getline(in, line);
    EXPECT_EQ(line, "TITLE \"Korvel hlg to sdr\"");
    std::getline(in, line);
    EXPECT_EQ(line, fmt::format("LUT_3D_SIZE {}", c.points));
    // At 129 points the file would hold 129 x 129 x 129 = 2146689 rows, so only the small cubes
    // are counted.
    if (c.points > 3) continue;
    int rows = 0;
    while (std::getline(in, line)) {
      // A colour row starts with a digit, while header keywords start with a letter and blank
      // lines are skipped. The cast keeps isdigit defined for bytes above 127.
      if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) ++rows;
    }
    // One row for each grid point: 8 for size 2, 27 for size 3.
    EXPECT_EQ(rows, c.points * c.points * c.points);
  }
  // The parent folders do not exist, so the output cannot be created. Only the start of the
  // message is compared, since the rest is the cause.
  const auto failed = run_tool({"hdr-cube", "pq", "sdr", "2", folder / "no/such/x.cube"});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_EQ(failed.stderr_text.rfind("hdr-cube failed: ", 0), 0u);
}

TEST(RenderTool, RendersMoviesAndFrames) {
  TempFolder folder;
  const std::string a = testing::make_clip(folder, "a.mp4", 2);
  const std::string b = folder / "b.mp4";
  // Bars instead of the first clip's picture, with the same size, rate and length, so the
  // crossfade runs between two different sources.
  testing::run_ffmpeg({"-f", "lavfi", "-i", "smptebars=s=64x36:r=10:d=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", b});
  const std::string plan = folder / "plan.json";
  // Two clips crossfading over the second second, with a picture-in-picture overlay on top.
  std::ofstream(plan) << fmt::format(R"({{"duration":3,"fps":10,"renderWidth":64,"renderHeight":36,
      "lanes":[{{"segments":[{{"path":"{0}","duration":2}}]}},
               {{"segments":[{{"path":"{1}","duration":2,"timelineStart":1}}]}},
               {{"segments":[{{"path":"{0}","duration":3,"transforms":[[0.3,30,-30,0,1]]}}]}}],
      "transitions":[{{"from":[0,0],"to":[1,0],"startFrame":10,"frames":10}}],
      "instructions":[{{"end":1,"layers":[[0,0],[2,0]]}},{{"end":2,"layers":[{{"t":0}},[2,0]]}},
                      {{"end":3,"layers":[[1,0],[2,0]]}}]}})",
                                     a, b);
  const std::string movie = folder / "out.mov";
  // The output already exists here: a successful render has to replace it, and the probe below
  // would find no video in the old text.
  std::ofstream(movie) << "old";
  auto rendered = run_tool({"render", plan, movie});
  ASSERT_EQ(rendered.exit_code, 0) << rendered.stderr_text;
  auto probed = testing::probe_video(movie, "codec_name,profile,width,height,nb_frames,duration");
  EXPECT_EQ(probed["codec_name"], "prores");
  EXPECT_EQ(probed["profile"], "Standard");
  EXPECT_EQ(probed["width"], "64");
  EXPECT_EQ(probed["height"], "36");
  // 3 s at 10 frames per second make 30 frames, the overlapping second of the crossfade counted
  // once.
  EXPECT_EQ(probed["nb_frames"], "30");
  EXPECT_NEAR(std::atof(probed["duration"].c_str()), 3.0, 0.001);

  // Encoded for delivery: H.264 of exactly the asked frames, a progress line after each.
  const std::string delivered = folder / "out.mp4";
  // The plan's own length gives 30 frames, but 32 are asked for, so the test shows that --frames
  // decides the length of the delivered movie and not the plan.
  auto encoded = run_tool({"render", plan, delivered, "--encode", "h264", "--crf", "20", "--size", "64x36", "--frames",
                           "32", "--progress", "1"});
  ASSERT_EQ(encoded.exit_code, 0) << encoded.stderr_text;
  EXPECT_EQ(testing::probe_video(delivered, "codec_name")["codec_name"], "h264");
  EXPECT_EQ(testing::probe_video(delivered, "nb_frames")["nb_frames"], "32");
  // Only the first two and last two lines are compared. The last number has to match the asked
  // frame count, so progress must run to the very end.
  EXPECT_TRUE(encoded.stdout_text.starts_with("frame=1\nframe=2\n")) << encoded.stdout_text;
  EXPECT_TRUE(encoded.stdout_text.ends_with("frame=31\nframe=32\n")) << encoded.stdout_text;

  // A frame past the end is the last frame; a time without a number is 0 s.
  const std::string late = folder / "late.png";
  const std::string last = folder / "last.png";
  const std::string zero = folder / "zero.png";
  const std::string words = folder / "words.png";
  // At 10 frames per second 2.95 s falls in frame 29, which covers 2.9 to 3.0 s and is the last of
  // 30; 100 s has to give the same picture. The first pair is spelled out because it fixes the
  // element type that the braced ones after it convert to.
  for (const auto& [seconds, out] : {std::pair{"100", late}, {"2.95", last}, {"0", zero}, {"soon", words}}) {
    auto frame = run_tool({"frame", plan, seconds, out});
    ASSERT_EQ(frame.exit_code, 0) << frame.stderr_text;
  }
  EXPECT_EQ(read_text(late), read_text(last));
  EXPECT_EQ(read_text(zero), read_text(words));
  // Without this line the two comparisons above would also pass if the tool wrote the same picture
  // for every time.
  EXPECT_NE(read_text(zero), read_text(last));
  EXPECT_EQ(testing::probe_video(late, "width")["width"], "64");
}

TEST(RenderTool, OutputsThatWouldReplaceAnInputAreRefused) {
  TempFolder folder;
  const std::string clip = testing::make_clip(folder, "src.mp4", 1);
  const std::string audio = make_tone(folder);
  const std::string plan = folder / "plan.json";
  std::ofstream(plan) << fmt::format(R"({{"duration":1,"fps":10,"renderWidth":64,"renderHeight":36,
      "lanes":[{{"segments":[{{"path":"{0}","duration":1}}]}}],"audio":[{{"path":"{1}","duration":1}}],
      "instructions":[{{"end":1,"layers":[[0,0]]}}]}})",
                                     clip, audio);
  // A second name for the clip: comparing the paths as text would not notice that the output and
  // the input are one file.
  std::filesystem::create_symlink(clip, folder / "link.mp4");
  const std::string clip_bytes = read_text(clip);
  const std::string plan_bytes = read_text(plan);
  const std::string audio_bytes = read_text(audio);
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Protected inputs are the plan itself and the video and audio files it names, for both
  // commands. For the link the message gives the path as the caller wrote it and then the input it
  // leads to.
  const Case cases[] = {
      {{"render", plan, clip}, fmt::format("render failed: output {0} would replace the input {0}\n", clip)},
      {{"render", plan, plan}, fmt::format("render failed: output {0} would replace the input {0}\n", plan)},
      {{"render", plan, audio}, fmt::format("render failed: output {0} would replace the input {0}\n", audio)},
      {{"render", plan, folder / "link.mp4"},
       fmt::format("render failed: output {} would replace the input {}\n", folder / "link.mp4", clip)},
      {{"frame", plan, "0", clip}, fmt::format("frame failed: output {0} would replace the input {0}\n", clip)},
      {{"frame", plan, "0", plan}, fmt::format("frame failed: output {0} would replace the input {0}\n", plan)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{}", fmt::join(c.args, " ")));
    const auto result = run_tool(c.args);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.stderr_text, c.message);
  }
  // A refusal must come before anything is written, so the inputs are compared with the bytes read
  // before the first run.
  EXPECT_EQ(read_text(clip), clip_bytes);
  EXPECT_EQ(read_text(plan), plan_bytes);
  EXPECT_EQ(read_text(audio), audio_bytes);
  // Moving a finished file onto this path would replace the link and leave the clip intact, which
  // the byte comparison alone would miss.
  EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.mp4"));
}

TEST(RenderTool, AbsurdRatesSizesAndLengthsAreRefusedUpFront) {
  TempFolder folder;
  const std::string clip = testing::make_clip(folder, "a.mp4", 1);
  struct Case {
    std::string plan;
    std::string message;
  };
  // The first three plans repeat a key that one_clip_plan has already written, and the messages
  // show the later value. In the last one the segment starts at 100000 s and lasts 1 s, so the
  // composition ends at 100001 s, above the 86400 s of a day.
  const Case cases[] = {
      {one_clip_plan(clip, 1, R"(,"fps":1e9)"),
       "render failed: frame rate 1000000000.000 is above 480 frames per second\n"},
      {one_clip_plan(clip, 1, R"(,"renderWidth":100000)"),
       "render failed: render size 100000x36 is above 8192 pixels a side\n"},
      {one_clip_plan(clip, 1, R"(,"renderHeight":9000)"),
       "render failed: render size 64x9000 is above 8192 pixels a side\n"},
      // Without a duration the whole composition is exported.
      {fmt::format(R"({{"fps":10,"renderWidth":64,"renderHeight":36,"instructions":[{{"end":1,"layers":[[0,0]]}}],
           "lanes":[{{"segments":[{{"path":"{}","duration":1,"timelineStart":100000}}]}}]}})",
                   clip),
       "render failed: length 100001.000000 s is above 24 hours\n"},
  };
  const std::string plan = folder / "plan.json";
  const std::string out = folder / "out.mov";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plan);
    std::ofstream(plan) << c.plan;
    const auto result = run_tool({"render", plan, out});
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_EQ(result.stderr_text, c.message);
    // The refusal must come before the output is opened, so not even an empty file is left behind.
    EXPECT_FALSE(std::filesystem::exists(out));
  }
  // A frame needs no length, but its size is bounded all the same.
  std::ofstream(plan) << one_clip_plan(clip, 1, R"(,"renderWidth":100000)");
  // The same plan width as in the render case gives the same text after the command's own prefix,
  // so both commands share the limit of 8192.
  const auto frame = run_tool({"frame", plan, "0", folder / "out.png"});
  EXPECT_EQ(frame.exit_code, 1);
  EXPECT_EQ(frame.stderr_text, "frame failed: render size 100000x36 is above 8192 pixels a side\n");
}

TEST(RenderTool, TemporaryFilesOfKilledRendersAreSweptAtTheNextRun) {
  TempFolder folder;
  const std::string clip = testing::make_clip(folder, "a.mp4", 1);
  const std::string plan = folder / "plan.json";
  std::ofstream(plan) << one_clip_plan(clip, 1);
  // A writer that has ended, and one that still runs (this test).
  const pid_t gone = ::fork();
  // _exit ends the child at once, without running the test program's exit handlers or flushing its
  // copied output buffers a second time. The parent then waits for it, because an ended child that
  // has not been waited for still holds its process number and would look alive.
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  // The name holds the target's file name, the writer's process number and two more number fields.
  // This is the one file that meets every condition for removal: same target, ended writer, both
  // fields numeric.
  const std::string stale = folder / fmt::format(".out.mov.writing-{}-1765950000000000000-0", gone);
  // Differs from the stale file only in its process number, which is this test's own. Removing it
  // would take the file away from a render still in progress.
  const std::string running = folder / fmt::format(".out.mov.writing-{}-1765950000000000000-0", ::getpid());
  // Its writer has ended too, but it belongs to another output, and a run clears up only after its
  // own target.
  const std::string other_target = folder / fmt::format(".other.mov.writing-{}-1765950000000000000-0", gone);
  // Here and in the next name a field is not a number, once a letter and once nothing at all. Such
  // a file does not follow the naming pattern, so it is left alone even though the rest fits.
  const std::string other_name = folder / fmt::format(".out.mov.writing-{}-x-0", gone);
  const std::string empty_field = folder / fmt::format(".out.mov.writing-{}--0", gone);
  for (const std::string& path : {stale, running, other_target, other_name, empty_field})
    std::ofstream(path) << "partial";
  const auto result = run_tool({"render", plan, folder / "out.mov"});
  ASSERT_EQ(result.exit_code, 0) << result.stderr_text;
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_TRUE(std::filesystem::exists(running));
  EXPECT_TRUE(std::filesystem::exists(other_target));
  EXPECT_TRUE(std::filesystem::exists(other_name));
  EXPECT_TRUE(std::filesystem::exists(empty_field));
}

TEST(RenderTool, SourcesThatCannotBeReadFailTheRenderAndNameTheFile) {
  TempFolder folder;
  const std::string clip = testing::make_clip(folder, "a.mp4", 1);
  const std::string audio = make_tone(folder);
  const std::string text = folder / "notes.mp4";
  std::ofstream(text) << "not a movie";
  const std::string missing = folder / "missing.mp4";
  const std::string plan = folder / "plan.json";
  struct Case {
    std::string source;
    std::string cause;
  };
  // One case for each way a source can be unusable: absent, a folder, sound without pictures, and
  // a file that is no media at all. The first cause is the system's own text for a missing file.
  const Case cases[] = {
      {missing, "No such file or directory"},
      {folder.path().string(), "not a regular file (a folder)"},
      {audio, "has no video track (audio only)"},
      {text, "not a movie"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // The unreadable source sits on a second lane above a good one: the render would otherwise
    // succeed with that lane's picture missing.
    std::ofstream(plan) << fmt::format(R"({{"duration":1,"fps":10,"renderWidth":64,"renderHeight":36,
        "lanes":[{{"segments":[{{"path":"{0}","duration":1}}]}},{{"segments":[{{"path":"{1}","duration":1}}]}}],
        "instructions":[{{"end":1,"layers":[[0,0],[1,0]]}}]}})",
                                       clip, c.source);
    const auto render = run_tool({"render", plan, folder / "out.mov"});
    EXPECT_EQ(render.exit_code, 1);
    EXPECT_EQ(render.stderr_text, fmt::format("render failed: cannot read video {}: {}\n", c.source, c.cause));
    // A single frame goes through the same check of the sources, so the cause must match word for
    // word and only the command's prefix differs.
    const auto frame = run_tool({"frame", plan, "0", folder / "out.png"});
    EXPECT_EQ(frame.exit_code, 1);
    EXPECT_EQ(frame.stderr_text, fmt::format("frame failed: cannot read video {}: {}\n", c.source, c.cause));
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "out.mov"));
  EXPECT_FALSE(std::filesystem::exists(folder / "out.png"));
}

TEST(RenderTool, DecodeFailuresNameTheFileOnceWithoutLibraryChatter) {
  TempFolder folder;
  // A movie whose header is whole and whose last pictures are cut off.
  const std::string whole = folder / "whole.mp4";
  // faststart moves the movie's index to the front of the file. Without it the index would sit at
  // the end and be lost in the cut, and the file would fail to open instead of failing while
  // decoding.
  testing::run_ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=64x36:r=10:d=2", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                       "-movflags", "+faststart", whole});
  const std::string cut = folder / "cut.mp4";
  const std::string bytes = read_text(whole);
  // Keeps the first nine tenths: 10000 bytes become 9000. Multiplying before dividing keeps the
  // whole-number result from losing more than the last fraction.
  std::ofstream(cut, std::ios::binary) << bytes.substr(0, bytes.size() * 9 / 10);
  const std::string plan = folder / "plan.json";
  // The plan spans the clip's full 2 s, so the render has to reach the pictures that were cut off.
  std::ofstream(plan) << one_clip_plan(cut, 2);
  const auto result = run_tool({"render", plan, folder / "out.mov"});
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.stderr_text.rfind("render failed: ", 0), 0u) << result.stderr_text;
  // The movie opens: the failure comes from decoding, not from the check of the sources.
  EXPECT_EQ(result.stderr_text.find("cannot read video"), std::string::npos) << result.stderr_text;
  // Exactly one line break means one message: lines printed by the decoding library itself would
  // add more.
  EXPECT_EQ(std::count(result.stderr_text.begin(), result.stderr_text.end(), '\n'), 1) << result.stderr_text;
  const auto first = result.stderr_text.find("cut.mp4");
  ASSERT_NE(first, std::string::npos) << result.stderr_text;
  // Searching on from just behind the first match finds a second mention, as would happen if two
  // layers of the code each put the file name in front of the message.
  EXPECT_EQ(result.stderr_text.find("cut.mp4", first + 1), std::string::npos) << result.stderr_text;
  EXPECT_FALSE(std::filesystem::exists(folder / "out.mov"));
}

TEST(RenderTool, PartsOfThePlanThatAreNotBuiltAreNamedInOneWarning) {
  TempFolder folder;
  const std::string a = testing::make_clip(folder, "a.mp4", 2);
  const std::string runtime = folder / "runtime";
  const std::string plan = folder / "plan.json";
  // "glow" is used twice but must be named once. The lane with "unshown" is in no instruction's
  // layers and the transition "unused" has no {"t":2}, so neither affects the picture and neither
  // is named. The entry with "skin" brings no warning either.
  std::ofstream(plan) << fmt::format(R"({{"duration":2,"fps":10,"renderWidth":64,"renderHeight":36,
      "lanes":[{{"segments":[{{"path":"{0}","duration":2,
                  "effects":[{{"plugin":"glow","params":{{}}}},{{"skin":true}},{{"plugin":"glow"}}]}}]}},
               {{"segments":[{{"path":"{0}","duration":2,"effects":[{{"plugin":"unshown"}}]}}]}}],
      "transitions":[{{"from":[0,0],"to":[0,0],"plugin":"page-curl"}},{{"from":[0,0],"plugin":"wipe"}},
                     {{"from":[0,0],"plugin":"unused"}}],
      "instructions":[{{"end":1,"layers":[{{"t":0}},{{"t":1}}]}},{{"end":2,"layers":[[0,0]]}}]}})",
                                     a);
  // "wipe" is a built-in transition plug-in and draws as itself; "page-curl" is none.
  const std::string want = "left out (not built yet): effect \"glow\", transition \"page-curl\"";
  // The frame at 1.5 s lies in the second instruction, which has no transition, yet "page-curl" is
  // still expected: the warning covers the whole plan and not just the moment drawn.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"render", plan, folder / "out.mov"}, {"frame", plan, "1.5", folder / "out.png"}}) {
    SCOPED_TRACE(args[0]);
    // An empty folder for each pass, so that the log found below can only come from this run.
    std::filesystem::remove_all(runtime);
    std::filesystem::create_directories(runtime);
    // Started directly because run_tool takes arguments only, and here the child needs its own
    // XDG_RUNTIME_DIR to keep its log inside the test folder.
    const auto result = platform::run_process(
        {.program = testing::render_tool_path(), .args = args, .env = {{"XDG_RUNTIME_DIR", runtime}}});
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->exit_code, 0) << result->stderr_text;
    EXPECT_EQ(result->stderr_text, "warning: " + want + "\n");
    std::string log;
    // Searches at any depth, so the test does not depend on the subfolder the log is kept in. If
    // there is no log, the text stays empty and the check below fails.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(runtime)) {
      if (entry.path().filename() == "korvel-native-preview.log") log = read_text(entry.path().string());
    }
    // The built-in effect plug-ins compiled while the plan was checked log their own lines first.
    EXPECT_TRUE(log.ends_with(want + "\n")) << log;
  }
  // A plan that draws only what is built renders without a word.
  std::ofstream(plan) << one_clip_plan(a, 2);
  // Compared with an empty text, since callers may show whatever the tool prints there: a plan
  // without left-out parts must not bring even an empty warning.
  const auto plain = run_tool({"render", plan, folder / "out.mov"});
  EXPECT_EQ(plain.exit_code, 0);
  EXPECT_EQ(plain.stderr_text, "");
}

}  // namespace
}  // namespace korvel::engine
