/*
 * Checks how a strip of small pictures is sampled from a video, stored in the project's cache
 * folder and reused. The first tests look at the pure pieces: cache keys, folder names, FFmpeg
 * arguments and the choice of project folder. The fixture tests then generate real strips from a 2
 * s clip and read a log of FFmpeg runs to tell a reused strip from a remade one. Run counts add up
 * within a test, so its steps depend on their order.
 */
#include "project/derived/filmstrip.h"
#include "project/tests/derived_test_support.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace korvel::project {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using testing::count_ffmpeg_runs;
using testing::line_count;
using testing::make_media;
using testing::ScopedEnvironment;
using testing::shift_modified_time;
using testing::TemporaryFolder;
using testing::write_text;

// Leaving out either end of the clip range asks for the whole source.
FilmstripRequest request_for(std::uint32_t frames, std::optional<double> in = std::nullopt,
                             std::optional<double> out = std::nullopt) {
  FilmstripRequest request;
  request.frame_count = frames;
  request.clip_in_frame = in;
  request.clip_out_frame = out;
  return request;
}

// Gives the value after the first match, or an empty string when the option is absent or last.
// That lets the tables below write "" for an option that must not appear.
std::string argument_after(const std::vector<std::string>& args, const std::string& name) {
  const auto found = std::find(args.begin(), args.end(), name);
  return found == args.end() || found + 1 == args.end() ? std::string() : *(found + 1);
}

TEST(FilmstripPiecesTest, KeysAndAssetFolders) {
  struct KeyCase {
    FilmstripRequest request;
    std::string want;
  };
  // Frame numbers are cut toward zero: 12.9 gives 12 and -0.5 gives 0, without a minus sign. A
  // range with only its start set falls back to the "full" key.
  for (const auto& c : std::vector<KeyCase>{{request_for(8, 12.9, 345.2), "12_345_8"},
                                            {request_for(8, -5, 100), "-5_100_8"},
                                            {request_for(2, -0.5, 3), "0_3_2"},
                                            {request_for(8, 12), "full_8"},
                                            {request_for(8), "full_8"}}) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(filmstrip_key(c.request), c.want);
  }
  struct NameCase {
    std::string asset_id;
    std::string want;
  };
  // Names made only of dots or blanks become "media", because ".." would lead out of the strips
  // folder. In "../x" replacing the slash is enough, as ".._x" is one plain folder name.
  for (const auto& c : std::vector<NameCase>{{"asset_1", "asset_1"},
                                             {"../x", ".._x"},
                                             {"..", "media"},
                                             {".", "media"},
                                             {"  ", "media"},
                                             {"a:b", "a_b"}}) {
    SCOPED_TRACE(c.asset_id);
    EXPECT_EQ(filmstrip_asset_folder_name(c.asset_id), c.want);
  }
}

TEST(FilmstripPiecesTest, ArgumentsSampleTheRangeEvenly) {
  struct Case {
    std::string name;
    FilmstripRequest request;
    double probed;
    double fps;
    std::vector<std::pair<std::string, std::string>> want;  // option → value ("" for absent)
    bool key_frames_only;
  };
  // The rate is (pictures - 1) / seconds, which puts the first and last samples at the ends of the
  // range. Frames 0 to 105 at 30 fps are 3.5 s, so 8 pictures give 7 / 3.5 = 2; 150 frames are 5 s
  // and give 7 / 5 = 1.4. One picture would give 0 and is raised to 0.01. A reversed range keeps
  // its start, 90 / 30 = 3 s, with a length of 0.010 s.
  const std::vector<Case> cases = {
      {"range reversed", request_for(8, 90, 60), 0, 30, {{"-ss", "3.000"}, {"-t", "0.010"}}, false},
      {"one frame of a 20 s source", request_for(1), 20, 30, {{"-vf", "fps=0.01,scale=160:-2"}, {"-ss", ""}}, true},
      {"8 frames over 3.5 s", request_for(8, 0, 105), 0, 30, {{"-vf", "fps=2,scale=160:-2"}, {"-t", "3.500"}}, false},
      {"unreadable source", request_for(8), 0, 30, {{"-vf", "fps=1,scale=160:-2"}, {"-frames:v", "8"}}, false},
      {"24 fps range over 12 s", request_for(3, 24, 312), 0, 24, {{"-ss", "1.000"}, {"-t", "12.000"}}, true},
      {"1.4 frames a second", request_for(8, 0, 150), 0, 30, {{"-vf", "fps=1.4,scale=160:-2"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FilmstripRequest request = c.request;
    request.source_path = "/media/clip.mov";
    const auto args = filmstrip_ffmpeg_arguments(request, "/p/cache/filmstrips/a/k", c.probed, c.fps);
    EXPECT_EQ(args.front(), "-y");
    EXPECT_EQ(std::find(args.begin(), args.end(), "-hwaccel"), args.end());
    for (const auto& [option, value] : c.want) EXPECT_EQ(argument_after(args, option), value) << option;
    // In this table only the sparse samples, one picture in 20 s and three in 12 s, decode key
    // frames alone; the denser ones need the frames between.
    EXPECT_EQ(argument_after(args, "-skip_frame") == "nokey", c.key_frames_only);
    // The "file:" prefix keeps FFmpeg from reading a colon in a path as the end of a protocol
    // name.
    EXPECT_EQ(argument_after(args, "-i"), "file:/media/clip.mov");
    EXPECT_EQ(argument_after(args, "-q:v"), "5");
    EXPECT_EQ(args.back(), "/p/cache/filmstrips/a/k/thumb_%02d.jpg");
  }
  // A "%" in the folder names no picture number.
  EXPECT_EQ(filmstrip_ffmpeg_arguments(request_for(3), "/p/cache/filmstrips/a%d/full_3", 1, 30).back(),
            "/p/cache/filmstrips/a%%d/full_3/thumb_%02d.jpg");
}

TEST(FilmstripPiecesTest, ProjectFolderOfTheRequest) {
  TemporaryFolder data;
  const ProjectFolders folders{data / "data", data / "config"};
  struct Case {
    std::string name;
    json project;
    std::string want;  // a path, or the failure message
  };
  // The project file comes first and gives its parent folder, then the root, then a folder made
  // from the id. A blank entry counts as absent, but a relative one is a failure and does not fall
  // through to the data folder. An id that is not text, such as the number 7, is treated like a
  // missing one.
  const std::vector<Case> cases = {
      {"project file", {{"projectFilePath", "/work/trip/trip.kvcut"}, {"projectRootPath", "/else"}}, "/work/trip"},
      {"blank file, root", {{"projectFilePath", "  "}, {"projectRootPath", "/work/root"}}, "/work/root"},
      {"relative file", {{"projectFilePath", "trip.kvcut"}}, "failed to resolve project folder"},
      {"relative root", {{"projectRootPath", "here/root"}}, "failed to resolve project folder"},
      {"unsaved", {{"id", "project:7"}}, (data / "data/projects/project_7").string()},
      {"unsaved without id", {{"id", 7}}, (data / "data/projects/project_korvel_001").string()},
      {"not an object", json::array(), (data / "data/projects/project_korvel_001").string()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto folder = filmstrip_project_folder(folders, c.project);
    // One string stands for either outcome, so a path where a failure was expected shows up as a
    // mismatch.
    EXPECT_EQ(folder ? folder->string() : folder.error(), c.want);
  }
}

class FilmstripTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clip is made before counting starts, so that its own FFmpeg run does not appear in the
    // log.
    make_media(clip_, {"-f", "lavfi", "-i", "testsrc2=size=320x180:rate=30:duration=2", "-c:v", "libx264", "-preset",
                       "ultrafast", "-g", "10", "-pix_fmt", "yuv420p"});
    count_ffmpeg_runs(env_, folder_.path(), runs_);
  }

  FilmstripRequest request(std::uint32_t frames, std::string asset_id = "asset_1") {
    FilmstripRequest made = request_for(frames);
    // No clip range is set, so these strips are stored under "full_" and the picture count.
    made.project = {{"projectRootPath", root_.string()}, {"fps", 30}};
    made.source_path = clip_.string();
    made.asset_id = std::move(asset_id);
    return made;
  }

  ScopedEnvironment env_;
  // Must stay above the paths below, whose initial values are built from it in declaration order.
  TemporaryFolder folder_;
  fs::path clip_ = folder_ / "clip.mp4";
  fs::path root_ = folder_ / "project";
  fs::path runs_ = folder_ / "runs.log";
  ProjectFolders folders_{folder_ / "data", folder_ / "config"};
};

// A strip is answered again only while every picture its run wrote is there and the source is
// unchanged; otherwise it is made again.
TEST_F(FilmstripTest, CompleteStripsAreReusedIncompleteOrStaleOnesRemade) {
  const fs::path strip = root_ / "cache/filmstrips/asset_1/full_4";
  auto made = generate_filmstrip_blocking(folders_, request(4));
  ASSERT_TRUE(made) << made.error();
  EXPECT_FALSE((*made)["cached"]);
  // The last sample falls on the source's end, where FFmpeg may have no picture left to give.
  const json want = (*made)["frames"];
  ASSERT_GE(want.size(), 3u);
  ASSERT_LE(want.size(), 4u);
  for (std::size_t i = 0; i < want.size(); ++i)
    EXPECT_EQ(want[i], (strip / fmt::format("thumb_{:02d}.jpg", i + 1)).string());
  const auto streams = testing::probe_streams(strip / "thumb_01.jpg");
  ASSERT_EQ(streams.size(), 1u);
  // The 320x180 clip is scaled to a width of 160, and the height follows the shape: 90.
  EXPECT_EQ(streams[0]["width"], 160);
  EXPECT_EQ(streams[0]["height"], 90);

  EXPECT_EQ(*generate_filmstrip_blocking(folders_, request(4)), (json{{"cached", true}, {"frames", want}}));
  // Still one run: the second answer came from the cache.
  EXPECT_EQ(line_count(runs_), 1u);

  // Removes the third picture because it exists whether the run gave three or four.
  fs::remove(strip / "thumb_03.jpg");
  EXPECT_EQ(*generate_filmstrip_blocking(folders_, request(4)), (json{{"cached", false}, {"frames", want}}))
      << "a strip with a missing picture is not complete";
  EXPECT_EQ(line_count(runs_), 2u);

  shift_modified_time(clip_, 5s);
  EXPECT_FALSE((*generate_filmstrip_blocking(folders_, request(4)))["cached"]) << "a changed source";
  EXPECT_EQ(line_count(runs_), 3u);
  // Remaking the strip also records the source's new state; otherwise it would count as stale on
  // each call.
  EXPECT_TRUE((*generate_filmstrip_blocking(folders_, request(4)))["cached"]);
  EXPECT_EQ(line_count(runs_), 3u);
}

// Pictures left by an earlier run without a record of it (two of eight here) are not a strip: the
// strip is made. A run that wrote no picture (one sample of a 2 s clip falls between its frames)
// answers an empty list and is tried again next time.
TEST_F(FilmstripTest, LeftoverPicturesAndEmptyRuns) {
  const fs::path strip = root_ / "cache/filmstrips/asset_1/full_8";
  write_text(strip / "thumb_01.jpg", "old");
  write_text(strip / "thumb_02.jpg", "old");
  // Number 9 lies past the 8 requested, so the new run would not overwrite it. It has to be
  // deleted on its own.
  write_text(strip / "thumb_09.jpg", "beyond the count");
  auto made = generate_filmstrip_blocking(folders_, request(8));
  ASSERT_TRUE(made) << made.error();
  EXPECT_FALSE((*made)["cached"]);
  // Seven are enough, as the eighth sample falls on the end of the clip.
  EXPECT_GE((*made)["frames"].size(), 7u);
  EXPECT_NE(testing::read_text(strip / "thumb_01.jpg"), "old");
  EXPECT_FALSE(fs::exists(strip / "thumb_09.jpg"));
  EXPECT_EQ(line_count(runs_), 1u);

  // A single picture is sampled at 0.01 a second, which yields nothing from a 2 s clip. That is a
  // success with an empty list, yet it must not be cached: the two attempts add two runs to the
  // earlier one, making 3.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto single = generate_filmstrip_blocking(folders_, request(1));
    ASSERT_TRUE(single) << single.error();
    EXPECT_EQ(*single, (json{{"cached", false}, {"frames", json::array()}}));
  }
  EXPECT_EQ(line_count(runs_), 3u);
}

TEST_F(FilmstripTest, NamesWithPercentSignsAndFailures) {
  auto made = generate_filmstrip_blocking(folders_, request(3, "clip%d"));
  ASSERT_TRUE(made) << made.error();
  // Guards the index below: reading element 1 of a shorter constant or empty list would not be a
  // clean test failure.
  ASSERT_GE((*made)["frames"].size(), 2u);
  // The folder keeps its single "%" both in the answer and on disk; doubling it is only for
  // FFmpeg's output pattern.
  EXPECT_EQ((*made)["frames"][1], (root_ / "cache/filmstrips/clip%d/full_3/thumb_02.jpg").string());
  EXPECT_TRUE(fs::exists(root_ / "cache/filmstrips/clip%d/full_3/thumb_02.jpg"));

  FilmstripRequest missing = request(3, "gone");
  missing.source_path = (folder_ / "gone.mp4").string();
  auto failed = generate_filmstrip_blocking(folders_, missing);
  ASSERT_FALSE(failed);
  EXPECT_TRUE(failed.error().starts_with("產生影片縮圖條失敗：")) << failed.error();
  // The message has to name the file, so the user can tell which source failed.
  EXPECT_NE(failed.error().find("gone.mp4"), std::string::npos) << failed.error();

  FilmstripRequest no_folder = request(3);
  // Replaces the whole project object and with it the valid root. The source still exists, so only
  // the relative project file can cause the failure.
  no_folder.project = {{"projectFilePath", "trip.kvcut"}};
  EXPECT_EQ(generate_filmstrip_blocking(folders_, no_folder).error(), "failed to resolve project folder");
}

}  // namespace
}  // namespace korvel::project
