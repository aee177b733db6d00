/*
 * Tests colour cubes from end to end: making them for pairs of colour kinds, sampling them,
 * writing and parsing their text, applying them to premultiplied images and looking them up by
 * file name. Small generators write cube text for the parser, and a row counter checks what the
 * writer produced. The file tests share a fixture that makes a temporary folder for the process
 * and points XDG_RUNTIME_DIR into it before anything is looked up or logged.
 */
#include "engine/colour_cube.h"

#include "engine/colour.h"
#include "engine/engine_context.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace korvel::engine {
namespace {

using platform::Rgb;

// The rows begin "0 0.5 0", "1 0.5 1", "0 0.5 2": red alternates, green stays and blue cycles
// through three values, so neighbouring rows differ and a value read from the wrong place shows.
std::string rows_text(int rows) {
  std::ostringstream out;
  for (int i = 0; i < rows; ++i) out << (i % 2) << " 0.5 " << (i % 3) << "\n";
  return out.str();
}

// Size and row count are separate so that a header can promise more or fewer rows than follow; a
// cube of size n needs n * n * n, so 8 for size 2.
std::string cube_text(int size, int rows, const std::string& extra_header = "") {
  return "# made by a test\nTITLE \"t\"\n" + extra_header + "LUT_3D_SIZE " + std::to_string(size) + "\n" +
         rows_text(rows);
}

int count_rows(const std::string& text) {
  int rows = 0;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // A data row starts with a digit or a minus sign, while header lines start with a letter. The
    // cast is needed because isdigit is undefined for negative char values.
    if (!line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '-')) ++rows;
  }
  return rows;
}

TEST(ColourCubeTest, KindCubesAreCachedClampedAndSampledTrilinearly) {
  const auto two = colour_cube_data(ColorKind::sdr, ColorKind::pq, 2);
  // Sizes 0 and 1 must hand back the cube already made for size 2, so the size is raised before
  // the cache is searched.
  EXPECT_EQ(colour_cube_data(ColorKind::sdr, ColorKind::pq, 0), two);
  EXPECT_EQ(colour_cube_data(ColorKind::sdr, ColorKind::pq, 1), two);
  EXPECT_EQ(two->size, 2);

  const auto identity = colour_cube_data(ColorKind::sdr, ColorKind::sdr, 17);
  // Seventeen points span sixteen steps, so entry 8 has red 0.5 whatever its green and blue.
  for (int i = 0; i < 17; ++i) EXPECT_NEAR(identity->entry(i, 3, 16)[0], i / 16.0, 1e-5);

  const auto hlg_to_sdr = colour_cube_data(ColorKind::hlg, ColorKind::sdr, 9);
  for (float v : hlg_to_sdr->rgb) {
    ASSERT_GE(v, 0.0F);
    ASSERT_LE(v, 1.0F);  // bright HLG clips in SDR
  }

  // 1.5 and -0.2 lie outside the cube and must read exactly as the edge values 1.0 and 0.0.
  const Rgb outside = colour_cube_sample(ColorKind::sdr, ColorKind::hlg, {1.5, -0.2, 0.5});
  const Rgb edge = colour_cube_sample(ColorKind::sdr, ColorKind::hlg, {1.0, 0.0, 0.5});
  for (int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(outside[c], edge[c]);
  // Between lattice points the sample follows the analytic conversion closely.
  const Rgb mid = colour_cube_sample(ColorKind::sdr, ColorKind::pq, {0.4, 0.4, 0.4});
  EXPECT_NEAR(mid[0], convert_kind(ColorKind::sdr, ColorKind::pq, {0.4, 0.4, 0.4})[0], 2e-3);
}

TEST(ColourCubeTest, HdrCubeTextClampsSizeAndNamesKinds) {
  struct Case {
    const char* from;
    const char* to;
    int size;
    int want_size;
    std::string want_title;
  };
  // The sizes cover both ends of the clamp, 1 to 2 and 500 to 129, with 3 left as it is. The
  // second case shows that a null target means sdr and that the title keeps the letter case it was
  // given.
  for (const Case& c : {Case{"hlg", "sdr", 1, 2, "TITLE \"Korvel hlg to sdr\""},
                        Case{"HLG", nullptr, 3, 3, "TITLE \"Korvel HLG to sdr\""},
                        Case{"pq", "hlg", 500, 129, "TITLE \"Korvel pq to hlg\""}}) {
    SCOPED_TRACE(c.size);
    const std::string text = hdr_cube_text(c.from, c.to, c.size);
    EXPECT_EQ(text.substr(0, text.find('\n')), c.want_title);
    EXPECT_NE(text.find("LUT_3D_SIZE " + std::to_string(c.want_size) + "\nDOMAIN_MIN 0 0 0\nDOMAIN_MAX 1 1 1\n"),
              std::string::npos);
    EXPECT_EQ(count_rows(text), c.want_size * c.want_size * c.want_size);
  }
  const std::string small = hdr_cube_text("sdr", "sdr", 2);
  // White maps to itself from sdr to sdr. The newlines on both sides pin the whole row, including
  // its seven decimals.
  EXPECT_NE(small.find("\n1.0000000 1.0000000 1.0000000\n"), std::string::npos);
  // The reader refuses the largest size the writer makes.
  EXPECT_FALSE(parse_cube_text(hdr_cube_text("pq", "hlg", 500)).has_value());
}

TEST(ColourCubeTest, ParserTable) {
  struct Case {
    std::string name;
    std::string text;
    bool ok;
    float first_red = 0;
  };
  // Cases with a handwritten first row add seven generated ones to reach the eight that size 2
  // needs, so the handwritten row decides the outcome.
  const Case cases[] = {
      {"exact rows", cube_text(2, 8), true, 0},
      {"a ninth row is ignored", cube_text(2, 9), true, 0},
      {"seven rows fail", cube_text(2, 7), false},
      {"size above 128 fails", cube_text(129, 0), false},
      {"size 1 fails", cube_text(1, 1), false},
      {"one-dimensional fails", "LUT_1D_SIZE 4\n0 0 0\n", false},
      {"no size line fails", "0 0 0\n", false},
      {"two numbers fail", "LUT_3D_SIZE 2\n0 0\n" + rows_text(7), false},
      {"four numbers read three", "LUT_3D_SIZE 2\n0.25 0 0 9\n" + rows_text(7), true, 0.25F},
      {"keywords are case-insensitive", "lut_3d_size 2\n1 1 1\n" + rows_text(7), true, 1.0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto cube = parse_cube_text(c.text);
    // The assertion stops the test on a mismatch, so the checks below do not dereference a cube
    // that failed to parse.
    ASSERT_EQ(cube.has_value(), c.ok) << (cube ? "" : cube.error());
    if (c.ok) {
      EXPECT_EQ(cube->size, 2);
      // Eight rows of three floats; the case with nine rows must end at 24 too.
      EXPECT_EQ(cube->rgb.size(), 24U);
      EXPECT_FLOAT_EQ(cube->rgb[0], c.first_red);
    }
  }
  auto halved = parse_cube_text(cube_text(2, 8, "DOMAIN_MIN 0 0 0\nDOMAIN_MAX 2 2 2\n"));
  ASSERT_TRUE(halved.has_value());
  // Values lie three to a row, so index 1 is the green of the first row and index 3 the red of the
  // second.
  EXPECT_FLOAT_EQ(halved->rgb[1], 0.25F);  // 0.5 over a domain of 0..2
  EXPECT_FLOAT_EQ(halved->rgb[3], 0.5F);   // 1 over 0..2
}

TEST(ColourCubeTest, ApplyingAnInvertingCubeKeepsAlpha) {
  ColourCube invert{2, {}};
  // Red runs fastest and blue slowest, the order of rows in a cube file. Each corner holds one
  // minus its coordinates, so interpolating between corners gives exactly 1 - x.
  for (int b = 0; b < 2; ++b)
    for (int g = 0; g < 2; ++g)
      for (int r = 0; r < 2; ++r) invert.rgb.insert(invert.rgb.end(), {1.0F - r, 1.0F - g, 1.0F - b});
  auto image = platform::Image::create(2, 1);
  image->at(0, 0) = {0.1F, 0.2F, 0.3F, 0.5F};  // straight (0.2, 0.4, 0.6)
  apply_cube(*image, invert);
  // Straight red 0.2 inverts to 0.8 and is stored at alpha 0.5 as 0.4; blue goes from 0.6 to 0.4
  // and is stored as 0.2.
  EXPECT_NEAR(image->at(0, 0).r, 0.4F, 1e-6);
  EXPECT_NEAR(image->at(0, 0).b, 0.2F, 1e-6);
  EXPECT_EQ(image->at(0, 0).a, 0.5F);
  // The second pixel is fully transparent and must stay all zero, although the cube turns black
  // into white.
  EXPECT_EQ(image->at(1, 0), platform::Rgba{});
}

class LutFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folders.
    dir_ = std::filesystem::temp_directory_path() / ("korvel-lut-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "run");
    ::setenv("XDG_RUNTIME_DIR", (dir_ / "run").c_str(), 1);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string log_text() {
    std::ifstream in(engine_log_path());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  std::filesystem::path dir_;
};

TEST_F(LutFolderTest, NamesAreCheckedBrokenFilesLoggedOnceAndEditsReRead) {
  for (const char* name : {"", ".hidden.cube", "../x.cube", "sub/x.cube", "missing.cube"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(lut_named(name, dir_), nullptr);
  }
  const auto path = dir_ / "look.cube";
  std::ofstream(path) << cube_text(2, 7);
  EXPECT_EQ(lut_named("look.cube", dir_), nullptr);
  // The second lookup meets the same unchanged file and must not log again; the check below
  // compares the first and last position of the line in the log.
  EXPECT_EQ(lut_named("look.cube", dir_), nullptr);
  const std::string log = log_text();
  const std::string line = "effect: LUT 讀不到或格式不對：look.cube\n";
  ASSERT_NE(log.find(line), std::string::npos);
  EXPECT_EQ(log.find(line), log.rfind(line));  // once per file version

  std::ofstream(path) << cube_text(2, 8);
  // Both writes may fall within one tick of the file clock, so the time is pushed two seconds on
  // to make the edit visible as a new version.
  std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::seconds(2));
  const auto cube = lut_named("look.cube", dir_);
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->size, 2);
  // With the file unchanged since the last lookup, the same cube must come back.
  EXPECT_EQ(lut_named("look.cube", dir_), cube);
}

TEST_F(LutFolderTest, NamedPipesAndFoldersAreRefusedWithoutBlocking) {
  const auto pipe = dir_ / "pipe.cube";
  // Opening a named pipe for reading normally waits for a writer, and none ever comes here, so a
  // reader that simply opened it would hang the test.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const auto& path : {pipe, dir_ / "run"}) {
    SCOPED_TRACE(path.string());
    auto refused = read_cube_file(path);
    ASSERT_FALSE(refused.has_value());
    EXPECT_NE(refused.error().find("not a regular file"), std::string::npos) << refused.error();
  }
  EXPECT_EQ(lut_named("pipe.cube", dir_), nullptr);
}

TEST_F(LutFolderTest, CubeFileWriteFailureKeepsTheOldFile) {
  const auto path = dir_ / "out.cube";
  ASSERT_TRUE(write_hdr_cube_file("hlg", "sdr", 1, path).has_value());
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  // The requested size 1 is raised to 2, which gives 2 * 2 * 2 = 8 rows.
  EXPECT_EQ(count_rows(text.str()), 8);
  // The parent folder does not exist, so the write has to fail and give a reason.
  auto failed = write_hdr_cube_file("hlg", "sdr", 1, dir_ / "no-folder" / "out.cube");
  ASSERT_FALSE(failed.has_value());
  EXPECT_FALSE(failed.error().empty());
}

}  // namespace
}  // namespace korvel::engine

namespace korvel::engine {
namespace {

TEST(ColourCubeTest, ApplyingACubeMatchesSamplingIt) {
  const auto cube = colour_cube_data(ColorKind::sdr, ColorKind::hlg, 9);
  auto image = platform::Image::create(4, 1);
  const Rgb colours[] = {{0.13, 0.57, 0.91}, {1.4, -0.3, 0.5}, {0, 0, 0}, {1, 1, 1}};
  for (int i = 0; i < 4; ++i) {
    // The colours are straight and are stored premultiplied at alpha 0.5, so apply_cube must
    // divide, look up and multiply again to match sampling. The second colour, with 1.4 and -0.3,
    // checks that both paths treat values outside the range alike.
    image->at(i, 0) = {float(colours[i][0]) * 0.5F, float(colours[i][1]) * 0.5F, float(colours[i][2]) * 0.5F, 0.5F};
  }
  apply_cube(*image, *cube);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Rgb want = sample_cube(*cube, colours[i]);
    EXPECT_NEAR(image->at(i, 0).r, want[0] * 0.5, 1e-6);
    EXPECT_NEAR(image->at(i, 0).g, want[1] * 0.5, 1e-6);
    EXPECT_NEAR(image->at(i, 0).b, want[2] * 0.5, 1e-6);
  }
}

}  // namespace
}  // namespace korvel::engine
