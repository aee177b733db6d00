/*
 * Runs the built program as a separate process and checks what a user would see: exit status, both
 * output streams and the files left behind. A test writes a JSON config into the fixture's own
 * temporary folder, passes its path to run, and then inspects the Outcome or loads the written PNG
 * through cairo. run forks, sends the child's output into two pipes, and reads both to their end
 * before it collects the exit status. The folder is emptied before and removed after each test, so
 * checks on which files exist start from a known state.
 */
#include "tools/overlayforge/tests/test_support.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace korvel::overlayforge {
namespace {

namespace fs = std::filesystem;
using testing::pixel_at;

// A status of −1 means that the pipes could not be made and nothing ran; an exit code or a signal
// is reported as a number from 0 up.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Reads until the end of the stream and then closes fd. The end arrives only when no process holds
// the write side open, so run has to close its own copies before calling this.
std::string drain(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

// Runs the program with `args`, optionally in `cwd` and with files limited to `max_file_bytes`
// (the file-size signal ignored, so a write past it fails instead of killing the process).
Outcome run(std::vector<std::string> args, const fs::path& cwd = {}, std::optional<rlim_t> max_file_bytes = {}) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  // The path goes in as argv[0] as well, which is why the usage test expects it in the message.
  args.insert(args.begin(), OVERLAYFORGE_PATH);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(out[0]), ::close(err[0]), ::close(out[1]), ::close(err[1]);
    // The child leaves with _exit so that it does not run the test program's exit handlers or
    // flush its copied buffers. Status 127 means that the program was not started.
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(127);
    if (max_file_bytes) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{*max_file_bytes, *max_file_bytes};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // execv needs a list that ends in a null pointer. The pointers refer to the strings in args,
    // which stay in place until the program is replaced.
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  Outcome outcome;
  outcome.out = drain(out[0]);
  outcome.err = drain(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // Death by a signal is mapped to 128 plus its number, so a test can tell a crash from an
  // ordinary exit by checking for a status below 128.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return outcome;
}

// Process id and test name together give every test a separate folder. SetUp clears it first,
// since an interrupted run with the same id could have left files there.
class OverlayforgeCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("overlayforge-cli-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The temporary stream closes within its statement, so the file is complete before a child
  // process reads it. A second call with the same name replaces the earlier config.
  fs::path write_config(const std::string& json, const std::string& name = "config.json") {
    const fs::path path = dir_ / name;
    std::ofstream(path) << json;
    return path;
  }
  // Path and text are pasted in unescaped, so neither may contain quotes or backslashes, and style
  // has to be a complete JSON object.
  std::string config(const fs::path& output, const std::string& style, int width = 320, int height = 180,
                     const std::string& text = "字幕 Title") {
    return R"({"width": )" + std::to_string(width) + R"(, "height": )" + std::to_string(height) + R"(, "text": ")" +
           text + R"(", "outputPath": ")" + output.string() + R"(", "style": )" + style + "}";
  }

  fs::path dir_;
};

// Owns the surface and must not be copied, or it would be destroyed twice. Cairo returns an error
// surface instead of null when loading fails, so check its status before trusting the size.
struct Png {
  cairo_surface_t* surface;
  ~Png() { cairo_surface_destroy(surface); }
  int width() const { return cairo_image_surface_get_width(surface); }
  int height() const { return cairo_image_surface_get_height(surface); }
};

// The bounding box of the pixels that are not transparent.
struct Bounds {
  // The starting values are inverted so that the first inked pixel sets all four. An empty picture
  // leaves right at −1, which the tests use to detect it. The edges are inclusive.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Bounds inked(cairo_surface_t* surface) {
  Bounds b;
  for (int y = 0; y < cairo_image_surface_get_height(surface); ++y)
    for (int x = 0; x < cairo_image_surface_get_width(surface); ++x)
      if (pixel_at(surface, x, y).a > 0)
        b.left = std::min(b.left, x), b.right = std::max(b.right, x), b.top = std::min(b.top, y),
        b.bottom = std::max(b.bottom, y);
  return b;
}

TEST_F(OverlayforgeCli, UsageWithoutArgument) {
  const Outcome outcome = run({});
  EXPECT_EQ(outcome.status, 64);
  EXPECT_EQ(outcome.err, std::string("Usage: ") + OVERLAYFORGE_PATH + " <config.json>\n");
  EXPECT_EQ(outcome.out, "");
}

TEST_F(OverlayforgeCli, UnreadableConfigurationsWriteNothing) {
  const fs::path output = dir_ / "out.png";
  struct Case {
    const char* name;
    std::string json;
    const char* mentions;
  };
  // Each message has to name what is wrong. The pen point is refused although its media fill is
  // never switched on.
  const Case cases[] = {
      {"numeric weight", config(output, R"({"fontWeight": 700})"), "fontWeight"},
      {"not JSON", "{", "JSON"},
      {"pen point without yPercent",
       config(output, R"({"mediaFill": {"matte": {"kind": "pen", "points": [{"xPercent": 3}]}}})"), "yPercent"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = run({write_config(c.json).string()});
    EXPECT_NE(outcome.status, 0);
    EXPECT_NE(outcome.err.find(c.mentions), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_FALSE(fs::exists(output));
  }
  const Outcome missing = run({(dir_ / "absent.json").string()});
  EXPECT_NE(missing.status, 0);
  EXPECT_NE(missing.err.find("absent.json"), std::string::npos);

  // This config parses, but a width of 100000 is beyond the 32767 that a cairo image surface
  // allows, so the failure comes from creating the canvas.
  const Outcome huge = run({write_config(config(output, "{}", 100000, 10)).string()});
  EXPECT_EQ(huge.status, 1);
  EXPECT_EQ(huge.err, "Failed to create bitmap\n");
  EXPECT_FALSE(fs::exists(output));
}

TEST_F(OverlayforgeCli, InputsThatWouldLoseThePictureAreRefused) {
  const fs::path output = dir_ / "out.png";
  const fs::path not_a_picture = dir_ / "notes.png";
  std::ofstream(not_a_picture) << "not a picture";
  const fs::path pipe = dir_ / "pipe.png";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);  // nothing ever writes into it
  // Inserts the picture path right after the opening brace, at index 1, with a trailing comma to
  // join it to the existing fields.
  const auto with_fill = [&](const fs::path& picture) {
    std::string json = config(output, R"({"mediaFill": {"enabled": true}})");
    json.insert(1, R"("mediaFillPath": ")" + picture.string() + R"(", )");
    return json;
  };
  struct Case {
    const char* name;
    std::string json;
    int status;
    std::string message;
  };
  const fs::path config_path = dir_ / "config.json";
  // Status 66 stands for an input that cannot be used and 73 for an output that cannot be written.
  // The last case must stay last, because the check after the loop expects its config to be the
  // one left on disk.
  const Case cases[] = {
      {"missing media fill", with_fill(dir_ / "absent.png"), 66,
       "cannot use the media fill: cannot open the picture " + (dir_ / "absent.png").string() +
           ": No such file or directory\n"},
      {"media fill that is not a picture", with_fill(not_a_picture), 66,
       "cannot use the media fill: the picture " + not_a_picture.string() + " is neither PNG nor JPEG\n"},
      {"media fill that is a folder", with_fill(dir_), 66,
       "cannot use the media fill: cannot open the picture " + dir_.string() + ": not a regular file (a folder)\n"},
      {"media fill that is a pipe", with_fill(pipe), 66,
       "cannot use the media fill: cannot open the picture " + pipe.string() + ": not a regular file (a named pipe)\n"},
      {"output over the configuration", config(config_path, "{}"), 73,
       "cannot write " + config_path.string() + ": it would replace the input " + config_path.string() + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = run({write_config(c.json).string()});
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.err, c.message);
    EXPECT_FALSE(fs::exists(output));
  }
  // The config names itself as the output, so finding its text unchanged shows that the refusal
  // came before anything was written.
  std::stringstream kept;
  kept << std::ifstream(config_path).rdbuf();
  EXPECT_EQ(kept.str(), config(config_path, "{}"));
  // A media fill that is switched off needs no picture.
  const Outcome off = run({write_config(config(output, R"({"mediaFill": {"enabled": false}})")).string()});
  EXPECT_EQ(off.status, 0) << off.err;
  // A configuration that is a pipe is refused, not waited on.
  const Outcome piped = run({pipe.string()});
  EXPECT_EQ(piped.status, 66);
  EXPECT_EQ(piped.err, "cannot read " + pipe.string() + ": not a regular file (a named pipe)\n");
}

TEST_F(OverlayforgeCli, WritesThePngCreatingFolders) {
  const fs::path output = dir_ / "a" / "b" / "c" / "out.png";
  // A size of 0 × −5 is raised to 1 × 1, and the arguments after the first are ignored.
  const Outcome outcome = run({write_config(config(output, "{}", 0, -5)).string(), "ignored-second-argument"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  Png png{cairo_image_surface_create_from_png(output.c_str())};
  ASSERT_EQ(cairo_surface_status(png.surface), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(png.width(), 1);
  EXPECT_EQ(png.height(), 1);
  // Cairo loads a PNG as ARGB32 only when it has transparency to keep, so this shows that the
  // alpha channel was written.
  EXPECT_EQ(cairo_image_surface_get_format(png.surface), CAIRO_FORMAT_ARGB32);

  // A relative output path resolves against the working directory.
  const Outcome relative = run({write_config(config("rel/out.png", "{}")).string()}, dir_);
  EXPECT_EQ(relative.status, 0) << relative.err;
  EXPECT_TRUE(fs::exists(dir_ / "rel" / "out.png"));
}

TEST_F(OverlayforgeCli, DegeneratePinsStillWriteThePicture) {
  const fs::path output = dir_ / "warped.png";
  const std::string at = R"({"xPercent": 40, "yPercent": 40})";
  const std::string pin = R"({"topLeft": )" + at + R"(, "topRight": )" + at + R"(, "bottomRight": )" + at +
                          R"(, "bottomLeft": )" + at + "}";
  const Outcome outcome = run({write_config(config(output, R"({"perspectiveTransform": {"source": )" + pin +
                                                               R"(, "destination": )" + pin + "}}"))
                                   .string()});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  Png png{cairo_image_surface_create_from_png(output.c_str())};
  EXPECT_EQ(cairo_surface_status(png.surface), CAIRO_STATUS_SUCCESS);
  // Checks that the overlay was really drawn, not merely that a PNG of the right kind was saved.
  EXPECT_GE(inked(png.surface).right, 0);
}

TEST_F(OverlayforgeCli, FailedWriteLeavesTheExistingFile) {
  const fs::path output = dir_ / "out.png";
  std::ofstream(output) << "previous";
  // A limit of 64 bytes is less than the PNG needs, so writing fails partway. It is set in the
  // child alone and does not affect the files this test writes.
  const Outcome outcome = run({write_config(config(output, "{}")).string()}, {}, rlim_t{64});
  EXPECT_NE(outcome.status, 0);
  EXPECT_NE(outcome.err.find(output.string()), std::string::npos) << outcome.err;
  std::stringstream kept;
  kept << std::ifstream(output).rdbuf();
  EXPECT_EQ(kept.str(), "previous");
  // The two entries are the config and the old output; a leftover temporary file would be a third.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);  // no partial sibling
}

TEST_F(OverlayforgeCli, OutputPathsThatCannotBeWrittenFailWithAMessage) {
  std::ofstream(dir_ / "plain-file") << "x";
  struct Case {
    const char* name;
    std::string output;
  };
  const Case cases[] = {
      {"empty", ""},
      {"an existing folder", dir_.string()},
      {"inside a file", (dir_ / "plain-file" / "out.png").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Running inside the test folder keeps a relative or empty path from reaching any other place.
    const Outcome outcome = run({write_config(config(c.output, "{}")).string()}, dir_);
    EXPECT_NE(outcome.status, 0);
    EXPECT_LT(outcome.status, 128);  // an exit with a message, not a crash
    EXPECT_FALSE(outcome.err.empty());
    EXPECT_EQ(outcome.out, "");
  }
}

TEST_F(OverlayforgeCli, EmptyStyleDrawsWhiteTextInTheDarkBox) {
  const fs::path output = dir_ / "out.png";
  ASSERT_EQ(run({write_config(config(output, "{}", 400, 300)).string()}).status, 0);
  Png png{cairo_image_surface_create_from_png(output.c_str())};
  const Bounds box = inked(png.surface);
  // The bounds are inclusive, so the box really ends at right + 1, and its centre is half of left
  // + right + 1. For y, 82 % of 300 is 246.
  EXPECT_NEAR((box.left + box.right + 1) / 2.0, 200, 1);
  EXPECT_NEAR((box.top + box.bottom + 1) / 2.0, 246, 1);  // 82 % down
  // A corner of the box just inside its rounded edge: black at alpha 0.62.
  const auto corner = pixel_at(png.surface, box.left + 6, box.top + 6);
  // 0.62 × 255 is 158.1, stored as 158.
  EXPECT_EQ(corner.a, 158);
  EXPECT_EQ(corner.r + corner.g + corner.b, 0);
  // Somewhere a glyph pixel is opaque white.
  bool white = false;
  for (int y = box.top; y <= box.bottom && !white; ++y)
    for (int x = box.left; x <= box.right && !white; ++x) {
      const auto p = pixel_at(png.surface, x, y);
      white = p.a == 255 && p.r == 255 && p.g == 255 && p.b == 255;
    }
  EXPECT_TRUE(white);
}

TEST_F(OverlayforgeCli, WithoutBoxOnlyGlyphsAreDrawn) {
  const fs::path output = dir_ / "out.png";
  ASSERT_EQ(run({write_config(config(output, R"({"backgroundBox": {"enabled": false}})", 400, 300)).string()}).status,
            0);
  Png png{cairo_image_surface_create_from_png(output.c_str())};
  const Bounds glyphs = inked(png.surface);
  // Without this check an empty picture would pass everything below, since its bounds are negative
  // in size and transparent pixels have equal channels.
  ASSERT_GE(glyphs.right, 0);
  EXPECT_LT(glyphs.right - glyphs.left, 200);
  EXPECT_LT(glyphs.bottom - glyphs.top, 50);
  for (int y = 0; y < png.height(); ++y)
    for (int x = 0; x < png.width(); ++x) {
      // Colours are stored multiplied by alpha, so white at half coverage has all four channels
      // near 128, and a trace of the dark box would make alpha larger than the rest.
      const auto p = pixel_at(png.surface, x, y);
      ASSERT_TRUE(p.r == p.a && p.g == p.a && p.b == p.a) << x << "," << y;  // white at any coverage
    }
}

}  // namespace
}  // namespace korvel::overlayforge
