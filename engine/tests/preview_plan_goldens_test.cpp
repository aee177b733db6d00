// The plans the pages' preview plan writer produces for the shared golden projects must all be read
// by the engine's plan reader as intended: the right lanes, instructions and size, and every layer,
// look-ahead, transition side and matte pointing at something that exists.
#include "engine/composition_plan.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <variant>

namespace korvel::engine {
namespace {

// Without the environment variable the path is relative, so the test must then be started from the
// root of the source tree.
std::filesystem::path goldens_folder() {
  const char* source = std::getenv("KORVEL_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "preview" / "ui" / "plan" / "goldens";
}

// Binary mode keeps the bytes as stored. A file that can't be opened gives an empty string and no
// error here, so callers have to check the parse result.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Counts and output settings compared with one parsed plan; `audio` is the number of audio
// segments. The map below is keyed by the golden's file name without ".plan.json", so a new golden
// needs an entry there under that name.
struct Facts {
  std::size_t lanes;
  std::size_t instructions;
  double width;
  double height;
  ColorKind hdr;
  std::size_t audio;
};

// What each golden plan must hold once read.
const std::map<std::string, Facts>& expected_facts() {
  // Built once and returned by reference, which matters to the caller: it compares an iterator
  // from one call with end() from another, and that is valid only because both belong to the same
  // map.
  static const std::map<std::string, Facts> facts = {
      {"no-video-tracks", {0, 1, 1920, 1080, ColorKind::sdr, 1}},
      {"empty-timeline", {1, 0, 1920, 1080, ColorKind::sdr, 0}},
      {"opaque-over-lower", {2, 3, 1920, 1080, ColorKind::sdr, 0}},
      {"transition-prefetch", {3, 4, 1920, 1080, ColorKind::sdr, 0}},
      {"track-matte", {2, 1, 1920, 1080, ColorKind::sdr, 0}},
      {"audio-41-clips", {1, 1, 1920, 1080, ColorKind::sdr, 41}},
      {"render-1280x720", {1, 1, 1280, 720, ColorKind::sdr, 0}},
      {"render-720x1280", {1, 1, 720, 1280, ColorKind::sdr, 0}},
      {"render-34x18", {1, 1, 34, 18, ColorKind::sdr, 0}},
      {"hdr-pq", {1, 1, 1920, 1080, ColorKind::pq, 0}},
  };
  return facts;
}

// Uses EXPECT, so one dangling reference is reported with its lane and segment and the remaining
// references are still checked.
void expect_resolves(const CompositionPlan& plan, const PlanSegmentRef& ref, const std::string& what) {
  EXPECT_NE(plan.segment(ref), nullptr) << what << " [" << ref.lane << ", " << ref.segment << "] does not resolve";
}

// Works in both directions: a golden file without facts fails inside the loop, and facts without a
// golden file fail at the count after it. An ASSERT that fails inside the loop ends the whole
// test, so the files after it go unchecked.
TEST(PreviewPlanGoldens, EveryGoldenPlanReadsAsWritten) {
  std::set<std::string> seen;
  for (const auto& entry : std::filesystem::directory_iterator(goldens_folder())) {
    const std::string file = entry.path().filename().string();
    const std::string suffix = ".plan.json";
    // The length test must come first, because the sizes are unsigned and the subtraction would
    // wrap for a shorter name. For "hdr-pq.plan.json", 16 characters less the suffix's 10 leaves
    // 6, so the comparison starts at index 6 and the name becomes "hdr-pq".
    if (file.size() <= suffix.size() || file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0) continue;
    const std::string name = file.substr(0, file.size() - suffix.size());
    SCOPED_TRACE(name);
    seen.insert(name);

    auto read = parse_composition_plan(read_text(entry.path()));
    ASSERT_TRUE(read.has_value()) << read.error();
    const CompositionPlan& plan = *read;
    const auto facts = expected_facts().find(name);
    ASSERT_NE(facts, expected_facts().end()) << "a golden plan without expected facts";
    EXPECT_EQ(plan.lanes.size(), facts->second.lanes);
    EXPECT_EQ(plan.instructions.size(), facts->second.instructions);
    EXPECT_DOUBLE_EQ(plan.render_width, facts->second.width);
    EXPECT_DOUBLE_EQ(plan.render_height, facts->second.height);
    EXPECT_EQ(plan.hdr_output, facts->second.hdr);
    EXPECT_EQ(plan.audio.size(), facts->second.audio);
    EXPECT_FALSE(plan.media_key.empty());
    // Has to stop the test when absent, since the optional is dereferenced below. An empty list is
    // fine.
    ASSERT_TRUE(plan.transitions.has_value());

    for (const PlanInstruction& instruction : plan.instructions) {
      for (const PlanLayerRef& layer : instruction.layers) {
        if (const auto* segment = std::get_if<PlanSegmentRef>(&layer)) {
          expect_resolves(plan, *segment, "layer");
        } else if (const auto* transition = std::get_if<PlanTransitionRef>(&layer)) {
          EXPECT_LT(transition->index, plan.transitions->size());
        } else {
          // A layer may hold a kind other than a segment or a transition reference; the goldens
          // must contain none of those.
          ADD_FAILURE() << "a layer the writer never writes";
        }
      }
      for (const PlanSegmentRef& ahead : instruction.prefetch) expect_resolves(plan, ahead, "prefetch");
    }
    for (const PlanTransition& transition : *plan.transitions) {
      // One side may be absent, but a transition with neither would have no picture to show.
      EXPECT_TRUE(transition.from || transition.to);
      if (transition.from) expect_resolves(plan, *transition.from, "transition from");
      if (transition.to) expect_resolves(plan, *transition.to, "transition to");
    }
    for (const PlanLane& lane : plan.lanes) {
      for (const PlanSegment& segment : lane.segments) {
        ASSERT_TRUE(segment.path.has_value());
        EXPECT_EQ(segment.path->front(), '/');
        EXPECT_GT(segment.duration, 0.0005);
        EXPECT_FALSE(segment.transforms.empty());
        if (segment.matte) {
          // The matte's indices are signed while a segment reference is unsigned. A negative one
          // would turn into a huge number in the casts below, so it is ruled out first.
          ASSERT_GE(segment.matte->lane, 0);
          ASSERT_GE(segment.matte->segment, 0);
          expect_resolves(
              plan,
              {static_cast<std::uint64_t>(segment.matte->lane), static_cast<std::uint64_t>(segment.matte->segment)},
              "matte");
        }
      }
    }
    for (const PlanAudioSegment& sound : plan.audio) {
      EXPECT_TRUE(sound.has_volume_points);
      EXPECT_GE(sound.volume_points.size(), 2u);
    }
  }
  // Comparing sizes is enough: the set holds no duplicates and every name in it was found in the
  // facts, so equal counts mean the same names.
  EXPECT_EQ(seen.size(), expected_facts().size()) << "golden plans missing from " << goldens_folder();
}

TEST(PreviewPlanGoldens, TransitionLooksAheadAndMatteIsLuma) {
  const auto transition = parse_composition_plan(read_text(goldens_folder() / "transition-prefetch.plan.json"));
  ASSERT_TRUE(transition.has_value());
  // Exactly one transition is required before front() is used, as front() on an empty list is
  // undefined.
  ASSERT_EQ(transition->transitions->size(), 1u);
  EXPECT_DOUBLE_EQ(transition->transitions->front().start_frame, 100);
  EXPECT_DOUBLE_EQ(transition->transitions->front().frames, 30);
  // [118, 130) decodes the lane's segment that follows the transition.
  const PlanInstruction& ahead = transition->instructions.at(2);
  // The transition starts at frame 100 and lasts 30, so it ends at frame 130. At 30 frames per
  // second that is 130 / 30, about 4.333 s, where this instruction must end too.
  EXPECT_NEAR(ahead.end, 130.0 / 30, 1e-9);
  ASSERT_EQ(ahead.prefetch.size(), 1u);
  // Lane 0, second segment: both indices count from zero.
  EXPECT_EQ(ahead.prefetch.front(), (PlanSegmentRef{0, 1}));

  const auto matte = parse_composition_plan(read_text(goldens_folder() / "track-matte.plan.json"));
  ASSERT_TRUE(matte.has_value());
  // at() throws on a missing lane or segment, which fails the test instead of reading out of
  // range.
  const PlanSegment& target = matte->lanes.at(0).segments.at(0);
  ASSERT_TRUE(target.matte.has_value());
  EXPECT_TRUE(target.matte->luma);
  EXPECT_TRUE(target.matte->inverted);
}

}  // namespace
}  // namespace korvel::engine
