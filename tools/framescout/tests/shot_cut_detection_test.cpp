#include "tools/framescout/shot_cut_detection.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvel::framescout {
namespace {

// A plane of one byte value, with `padding` extra bytes at the end of every row.
struct Plane {
  int width, height, padding;
  std::vector<std::uint8_t> bytes;
  Plane(int w, int h, std::uint8_t value, int pad = 0)
      : width(w), height(h), padding(pad), bytes(static_cast<size_t>((w + pad) * h), value) {}
  std::uint8_t& at(int y, int x) { return bytes[static_cast<size_t>(y * (width + padding) + x)]; }
  LumaPlane view(bool limited = false) const { return {bytes.data(), width, height, width + padding, limited}; }
};

TEST(LumaGrid, CellsFollowThePictureAndIgnoreRowPadding) {
  // Left half dark, right half bright, with bright padding bytes that must never be read.
  Plane plane(1920, 1080, 0, 64);
  for (int y = 0; y < plane.height; ++y) {
    for (int x = 0; x < plane.width + plane.padding; ++x) {
      plane.bytes[static_cast<size_t>(y * (plane.width + plane.padding) + x)] = x >= 960 ? 200 : 10;
    }
  }
  const auto grid = luma_grid(plane.view());
  ASSERT_TRUE(grid);
  for (int i = 0; i < kGridHeight; ++i) {
    for (int j = 0; j < kGridWidth; ++j) {
      EXPECT_EQ((*grid)[static_cast<size_t>(i * kGridWidth + j)], j < 32 ? 10.0 : 200.0) << i << "," << j;
    }
  }
}

TEST(LumaGrid, EachCellMeansFourBytes) {
  // One bright pixel in a 256 x 144 plane lands in exactly one cell, as a quarter of its value,
  // when it is one of the four bytes the cell reads; a pixel between them is never seen.
  Plane hit(256, 144, 0);
  hit.at(1, 3) = 200;  // cell (0, 0) reads rows 1 and 3, columns 1 and 3
  const auto grid = luma_grid(hit.view());
  ASSERT_TRUE(grid);
  EXPECT_EQ((*grid)[0], 50.0);
  for (size_t k = 1; k < grid->size(); ++k) EXPECT_EQ((*grid)[k], 0.0);

  Plane miss(256, 144, 0);
  miss.at(2, 2) = 200;
  const auto missed = luma_grid(miss.view());
  ASSERT_TRUE(missed);
  for (double v : *missed) EXPECT_EQ(v, 0.0);
}

TEST(LumaGrid, LimitedRangeIsStretchedAndTinyPlanesStillFill) {
  struct Case {
    std::uint8_t stored;
    bool limited;
    double want;
  };
  for (const Case& c : {Case{16, true, 0}, Case{235, true, 255}, Case{126, true, 128}, Case{5, true, 0},
                        Case{250, true, 255}, Case{16, false, 16}}) {
    SCOPED_TRACE(static_cast<int>(c.stored));
    const auto grid = luma_grid(Plane(64, 36, c.stored).view(c.limited));
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->front(), c.want);
    EXPECT_EQ(grid->back(), c.want);
  }
  const auto tiny = luma_grid(Plane(1, 1, 77).view());
  ASSERT_TRUE(tiny);
  for (double v : *tiny) EXPECT_EQ(v, 77.0);
  EXPECT_FALSE(luma_grid(LumaPlane{}));
}

struct Step {
  std::uint8_t level;  // the whole frame at one byte value
  std::optional<double> cut_score;
};

void run_steps(double threshold, const std::vector<Step>& steps) {
  ShotCutDetector detector(threshold);
  double t = 0;
  for (size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE(k);
    const auto cut = detector.step(Plane(320, 180, steps[k].level).view(), t);
    ASSERT_EQ(cut.has_value(), steps[k].cut_score.has_value());
    if (cut) {
      EXPECT_EQ(cut->score, *steps[k].cut_score);
      EXPECT_EQ(cut->t, t);
    }
    t += 1.0 / 30;
  }
}

TEST(ShotCutDetector, ScoresTheJumpOverThePreviousDifference) {
  // The first frame never cuts; black to white after steady frames scores 100.
  run_steps(10, {{0, std::nullopt}, {0, std::nullopt}, {255, 100.0}, {255, std::nullopt}});
  // The second examined frame is compared with a previous difference of 0.
  run_steps(10, {{0, std::nullopt}, {255, 100.0}});
  // Difference 40 after 34.9 (itself a cut): score 5.1, no cut. Difference 40 after 1.96: score 38.039, a cut.
  run_steps(10, {{0, std::nullopt}, {89, 34.902}, {191, std::nullopt}});
  run_steps(10, {{0, std::nullopt}, {5, std::nullopt}, {107, 38.039}});
  // A steady strong change counts once: only its first frame spikes.
  run_steps(10, {{0, std::nullopt}, {0, std::nullopt}, {100, 39.216}, {200, std::nullopt}, {100, std::nullopt}});
  // Identical frames score 0, a cut at threshold 0; a negative threshold cuts every frame after the first.
  run_steps(0, {{50, std::nullopt}, {50, 0.0}, {50, 0.0}});
  run_steps(-1, {{50, std::nullopt}, {60, 3.922}, {60, 0.0}});
}

TEST(ShotCutDetector, PassedOverFramesKeepTheStateAndEarlyCutsReportZero) {
  ShotCutDetector detector(10);
  EXPECT_FALSE(detector.step(Plane(32, 18, 0).view(), 0.0));
  EXPECT_FALSE(detector.step(LumaPlane{}, 0.033));  // no memory: passed over
  const auto cut = detector.step(Plane(32, 18, 255).view(), -0.0003);
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->score, 100.0);
  EXPECT_EQ(cut->t, 0.0);
}

}  // namespace
}  // namespace korvel::framescout
