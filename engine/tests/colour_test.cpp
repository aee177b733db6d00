#include "engine/colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace korvel::engine {
namespace {

using platform::Rgb;

TEST(ColourTest, KindConversionsHitReferenceWhiteAndRoundTrip) {
  struct Case {
    std::string name;
    ColorKind from;
    ColorKind to;
    Rgb in;
    Rgb want;
    double tolerance;
  };
  const Case cases[] = {
      {"SDR white is PQ 203 nits", ColorKind::sdr, ColorKind::pq, {1, 1, 1}, {0.580688, 0.580688, 0.580688}, 1e-4},
      {"SDR white is HLG 75%", ColorKind::sdr, ColorKind::hlg, {1, 1, 1}, {0.75, 0.75, 0.75}, 2e-3},
      {"black stays black", ColorKind::hlg, ColorKind::pq, {0, 0, 0}, {0, 0, 0}, 1e-9},
      {"HLG 75% is PQ 203 nits", ColorKind::hlg, ColorKind::pq, {0.75, 0.75, 0.75}, {0.5807, 0.5807, 0.5807}, 2e-3},
      {"same kind is untouched", ColorKind::pq, ColorKind::pq, {0.1, 0.7, 0.3}, {0.1, 0.7, 0.3}, 0},
      // Rec.709 red lies inside BT.2020: it gains green and blue in the wider primaries.
      {"SDR red in PQ", ColorKind::sdr, ColorKind::pq, {1, 0, 0}, {0.532546, 0.327023, 0.220069}, 1e-4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rgb got = convert_kind(c.from, c.to, c.in);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], c.want[i], c.tolerance);
  }
  for (ColorKind kind : {ColorKind::sdr, ColorKind::hlg, ColorKind::pq}) {
    for (const Rgb signal : {Rgb{0.2, 0.5, 0.9}, Rgb{0.75, 0.75, 0.75}, Rgb{0.05, 0.01, 0.3}}) {
      SCOPED_TRACE(static_cast<int>(kind));
      const Rgb back = working_to_kind(kind, kind_to_working(kind, signal));
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], signal[i], 1e-5);
    }
  }
}

TEST(ColourTest, ViewTargetsShapeTheOutputCurve) {
  // Without a target the output is BT.709-encoded; "web" shows those video values as sRGB, so the
  // sRGB-encoded output equals the BT.709 video value.
  const float mid = 0.18F;
  EXPECT_NEAR(sdr_output_curve(ViewTarget::none)(mid), platform::bt709_encode(mid), 1e-6);
  EXPECT_NEAR(sdr_output_curve(ViewTarget::web)(mid), platform::bt709_encode(mid), 1e-5);
  // A gamma 2.4 display darkens mid tones more than one of gamma 1.961.
  const float tv = sdr_output_curve(ViewTarget::tv)(mid);
  const float mac = sdr_output_curve(ViewTarget::mac)(mid);
  EXPECT_LT(tv, mac);
  EXPECT_NEAR(tv, platform::srgb_encode(std::pow(platform::bt709_encode(mid), 2.4F)), 1e-5);
  for (ViewTarget target : {ViewTarget::none, ViewTarget::web, ViewTarget::mac, ViewTarget::tv}) {
    EXPECT_NEAR(sdr_output_curve(target)(1.0F), 1.0F, 1e-5);
    EXPECT_EQ(sdr_output_curve(target)(0.0F), 0.0F);
  }
}

}  // namespace
}  // namespace korvel::engine
