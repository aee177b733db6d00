// Pictures of whole overlays compared with reviewed PNGs under tests/golden. Regenerate them
// with KORVEL_UPDATE_GOLDEN=1 (then look at every changed picture before committing it).
#include "tools/overlayforge/overlay_program.h"
#include "tools/overlayforge/tests/test_support.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

namespace korvel::overlayforge {
namespace {

namespace fs = std::filesystem;
using testing::pixel_at;

// Without KORVEL_SOURCE_DIR the path is relative, so the test then has to run from the root of the
// source tree.
fs::path golden_dir() {
  const char* source = std::getenv("KORVEL_SOURCE_DIR");
  return fs::path(source != nullptr ? source : ".") / "tools/overlayforge/tests/golden";
}

// A picture with gradients, rings and a checker corner, so placement and masking show.
fs::path make_picture() {
  // The process id keeps test processes that run side by side from overwriting or deleting one
  // another's picture.
  const fs::path path = fs::temp_directory_path() / ("overlayforge-golden-" + std::to_string(::getpid()) + ".png");
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 320, 240);
  cairo_t* cr = cairo_create(surface);
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 320, 240);
  cairo_pattern_add_color_stop_rgb(gradient, 0, 0.95, 0.3, 0.1);
  cairo_pattern_add_color_stop_rgb(gradient, 0.5, 0.9, 0.85, 0.2);
  cairo_pattern_add_color_stop_rgb(gradient, 1, 0.1, 0.4, 0.9);
  cairo_set_source(cr, gradient);
  cairo_paint(cr);
  cairo_pattern_destroy(gradient);
  cairo_set_line_width(cr, 9);
  // The radii run from 22 to 132. The last ring exceeds the half height of 120 and is cut off at
  // the top and bottom.
  for (int ring = 1; ring <= 6; ++ring) {
    cairo_set_source_rgb(cr, ring % 2 ? 0.1 : 1, 0.2, ring % 2 ? 0.5 : 0.3);
    cairo_arc(cr, 160, 120, ring * 22, 0, 2 * std::numbers::pi);
    cairo_stroke(cr);
  }
  // The checker fills 48 by 48 pixels in the top-left corner alone, so a flipped or shifted
  // picture looks different.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x)
      if ((x + y) % 2 == 0) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_rectangle(cr, x * 12, y * 12, 12, 12);
        cairo_fill(cr);
      }
  cairo_destroy(cr);
  cairo_surface_write_to_png(surface, path.c_str());
  cairo_surface_destroy(surface);
  return path;
}

// A file that cannot be opened yields an empty string, not an error.
std::string read_text(const fs::path& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

class Golden : public ::testing::TestWithParam<const char*> {};

TEST_P(Golden, MatchesTheReviewedPicture) {
  const std::string name = GetParam();
  const fs::path picture = make_picture();
  std::string json = read_text(golden_dir() / (name + ".json"));
  // Replaces each occurrence; 9 is the length of the marker. The path goes into the JSON text
  // unescaped, so the temporary directory's name must not contain quotes or backslashes.
  for (auto at = json.find("@PICTURE@"); at != std::string::npos; at = json.find("@PICTURE@"))
    json.replace(at, 9, picture.string());
  const OverlayConfig config = testing::read_or_throw(json);
  const auto rendered = render_overlay(config, testing::catalog());
  // Removed before the first assertion, because a failing ASSERT leaves the function at once.
  fs::remove(picture);
  ASSERT_TRUE(rendered) << rendered.error().message;

  const fs::path golden = golden_dir() / (name + ".png");
  // Being set is enough, even to 0. The test ends as skipped, so a run that rewrites the pictures
  // does not look like a passed comparison.
  if (std::getenv("KORVEL_UPDATE_GOLDEN") != nullptr) {
    const auto png = encode_png(rendered->get());
    ASSERT_TRUE(png);
    std::ofstream(golden, std::ios::binary)
        .write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    GTEST_SKIP() << "wrote " << golden;
  }

  cairo_surface_t* expected = cairo_image_surface_create_from_png(golden.c_str());
  ASSERT_EQ(cairo_surface_status(expected), CAIRO_STATUS_SUCCESS) << "missing " << golden;
  const int width = cairo_image_surface_get_width(expected), height = cairo_image_surface_get_height(expected);
  // The sizes must agree before the loop below, which reads both pictures at the same coordinates.
  ASSERT_EQ(width, cairo_image_surface_get_width(rendered->get()));
  ASSERT_EQ(height, cairo_image_surface_get_height(rendered->get()));

  // Rasteriser updates move edge pixels a little; a real change moves many pixels a lot.
  int far_off = 0;
  double total = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto a = pixel_at(expected, x, y), b = pixel_at(rendered->get(), x, y);
      // The largest difference over the four channels stands for the pixel, so a change in a
      // single channel is not averaged away.
      const int worst = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
      far_off += worst > 32;
      total += worst;
    }
  cairo_surface_destroy(expected);
  const double pixels = double(width) * height;
  // The two limits catch different changes. In a picture of 100 by 100, at most 20 pixels may be
  // far off, which finds a small part that moved; a shift of 2 levels everywhere passes that but
  // fails the mean limit.
  EXPECT_LE(far_off, pixels * 0.002) << name << ": " << far_off << " pixels differ by more than 32";
  EXPECT_LT(total / pixels, 1.0) << name << ": mean difference " << total / pixels;
}

// Each name stands for a pair in the golden directory: the configuration as .json and the expected
// picture as .png.
INSTANTIATE_TEST_SUITE_P(Overlays, Golden,
                         ::testing::Values("stroke_shadow", "glow", "callout_thought", "callout_speech",
                                           "media_fill_text", "media_fill_inverted", "media_fill_shape", "layout_runs",
                                           "warp"));

}  // namespace
}  // namespace korvel::overlayforge
