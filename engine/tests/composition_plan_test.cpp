/*
 * Checks how JSON text becomes a CompositionPlan, without touching any media. Text that is not a
 * JSON object is refused as a whole with an error string, while bad values inside an object are
 * replaced by defaults, clamped or dropped. Entries that others refer to by index, such as lanes,
 * segments and transitions, keep their place even when unreadable, so that references still point
 * at the right one. Tests of accepted plans go through one parse helper and then look at the
 * fields or resolve references with plan.segment.
 */
#include "engine/composition_plan.h"

#include <gtest/gtest.h>

namespace korvel::engine {
namespace {

// A refused text is recorded as a failure and replaced by an empty plan, so the caller's later
// checks still run, against defaults.
CompositionPlan parse(const std::string& text) {
  auto plan = parse_composition_plan(text);
  EXPECT_TRUE(plan.has_value()) << text;
  return plan ? std::move(*plan) : CompositionPlan{};
}

TEST(CompositionPlan, RefusesTextThatIsNotAJsonObject) {
  // The texts cover an empty input, a cut-off literal, valid JSON of other types, a cut-off object
  // and a string that is not valid UTF-8. They all have to give the same message.
  for (const char* text : {"", "nul", "[1, 2]", "42", "\"plan\"", "{\"fps\": ", "{\"a\": \"\xff\xfe\"}"}) {
    SCOPED_TRACE(text);
    auto plan = parse_composition_plan(text);
    ASSERT_FALSE(plan.has_value());
    EXPECT_EQ(plan.error(), "invalid plan json");
  }
  EXPECT_TRUE(parse_composition_plan("{}").has_value());
  // The brackets balance, so the text is well-formed JSON and only its depth, far above 512, makes
  // it fail. This case has its own message.
  const std::string deep = "{\"layers\":" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
  auto too_deep = parse_composition_plan(deep);
  ASSERT_FALSE(too_deep.has_value());
  EXPECT_EQ(too_deep.error(), "invalid plan json: nested deeper than 512 levels");
}

TEST(CompositionPlan, TopLevelDefaultsAndClamps) {
  struct Case {
    const char* name;
    const char* text;
    double fps, width, height, duration;
  };
  // An absent key and a wrong type are not treated alike for sizes: an absent height gives 1080,
  // while a null, boolean or string size falls to the minimum of 16. For fps and duration a wrong
  // type gives the default, so "25" as a string leaves fps at 30.
  const Case cases[] = {
      {"empty", "{}", 30, 1920, 1080, 0},
      {"fps 0 counts as 1", R"({"fps": 0})", 1, 1920, 1080, 0},
      {"small size clamps to 16", R"({"renderWidth": 4, "renderHeight": -3})", 30, 16, 16, 0},
      {"fractional size kept", R"({"renderWidth": 640.5, "renderHeight": 360})", 30, 640.5, 360, 0},
      {"wrong types take defaults", R"({"fps": "25", "duration": [1]})", 30, 1920, 1080, 0},
      {"a size that is not a number counts as 16", R"({"renderWidth": true, "renderHeight": "720"})", 30, 16, 16, 0},
      {"a null size counts as 16", R"({"renderWidth": null})", 30, 16, 1080, 0},
      {"values", R"({"fps": 25, "duration": 12.5})", 25, 1920, 1080, 12.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CompositionPlan plan = parse(c.text);
    EXPECT_DOUBLE_EQ(plan.fps, c.fps);
    EXPECT_DOUBLE_EQ(plan.render_width, c.width);
    EXPECT_DOUBLE_EQ(plan.render_height, c.height);
    EXPECT_DOUBLE_EQ(plan.duration, c.duration);
  }
}

TEST(CompositionPlan, OutputColourKeys) {
  struct Case {
    const char* text;
    ColorKind hdr;
    ViewTarget view;
  };
  // HDR names match in any letter case, but view targets must match exactly, so "Web" gives none.
  // Unknown names and numbers fall back to sdr. The parser keeps a view target next to HDR output,
  // as the hlg row shows; the builder is what drops it.
  const Case cases[] = {
      {R"({"hdrOutput": "PQ"})", ColorKind::pq, ViewTarget::none},
      {R"({"hdrOutput": "SMPTE2084"})", ColorKind::pq, ViewTarget::none},
      {R"({"hdrOutput": "Hlg", "viewTarget": "web"})", ColorKind::hlg, ViewTarget::web},
      {R"({"hdrOutput": "ARIB-STD-B67"})", ColorKind::hlg, ViewTarget::none},
      {R"({"hdrOutput": "hdr10", "viewTarget": "Web"})", ColorKind::sdr, ViewTarget::none},
      {R"({"hdrOutput": 2, "viewTarget": "tv"})", ColorKind::sdr, ViewTarget::tv},
      {R"({"viewTarget": "mac"})", ColorKind::sdr, ViewTarget::mac},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const CompositionPlan plan = parse(c.text);
    EXPECT_EQ(plan.hdr_output, c.hdr);
    EXPECT_EQ(plan.view_target, c.view);
  }
  // Numbers work as flags, with 0 as false and others as true. The codec alone is enough for deep
  // output, even with deep set to false, but its name must match in letter case.
  const CompositionPlan flags =
      parse(R"({"transparent": 1, "straightOutput": true, "showOverRange": 0, "codec": "prores4444", "deep": false})");
  EXPECT_TRUE(flags.transparent);
  EXPECT_TRUE(flags.straight_output);
  EXPECT_FALSE(flags.show_over_range);
  EXPECT_TRUE(flags.wants_deep());
  EXPECT_FALSE(parse(R"({"codec": "ProRes4444"})").wants_deep());
  EXPECT_TRUE(parse(R"({"deep": 2})").wants_deep());
}

TEST(CompositionPlan, SegmentsKeepTheirPositionsAndDefaults) {
  // One segment carries a good and a bad form of many keys at once, so the counts below tell which
  // entries were dropped.
  const CompositionPlan plan = parse(R"({
    "lanes": [
      {"segments": [
        {"path": "/m/a.mov", "sourceStart": 1.5, "duration": 2, "timelineStart": 0.5, "speed": 2,
         "transformStartFrame": 10,
         "transforms": [[1, 2, 3, 4, 0.5], [2, 0, 0, 0, 1, 3, 4, 99], [1, 2, 3, 4], "row", [1, "x", 0, 0, 1]],
         "colorSource": "pq", "alpha": "straight", "blend": "multiply",
         "curves": [0, 0, 0, 1, 1, 1], "dips": [{"color": [1], "startFrame": 5, "direction": "out"}, 3],
         "effects": [{"skin": true, "params": 4}, {"plugin": "glow", "track": {"key": "c", "t": [0, 1], "x": [1, 2, 3], "y": [0, 0]}},
                     {"dir": "/fx/x"}, {"nothing": 1}, "skip"],
         "effectStart": 2.5,
         "matte": {"lane": -1, "segment": 2.9, "channel": "luma", "inverted": 1}},
        7,
        {"path": 12, "curves": [1, 2, 3, 4, 5]}
      ]},
      "not a lane",
      {"segments": {}}
    ]})");
  // The string among the lanes and the number among the segments still take up a slot. Without
  // that, the references behind them would shift by one.
  ASSERT_EQ(plan.lanes.size(), 3u);
  ASSERT_EQ(plan.lanes[0].segments.size(), 3u);
  EXPECT_FALSE(plan.lanes[1].has_segment_list);
  EXPECT_FALSE(plan.lanes[2].has_segment_list);

  const PlanSegment& s = plan.lanes[0].segments[0];
  EXPECT_EQ(s.path, "/m/a.mov");
  EXPECT_DOUBLE_EQ(s.source_start, 1.5);
  EXPECT_DOUBLE_EQ(s.speed, 2);
  // Two of the five rows survive. A row needs five numbers; the sixth and seventh default to 1 and
  // anything after them is ignored. A short row, a string or a row with a non-number inside is
  // dropped whole.
  ASSERT_EQ(s.transforms.size(), 2u);
  EXPECT_EQ(s.transforms[0], (PlanTransformRow{1, 2, 3, 4, 0.5, 1, 1}));
  EXPECT_EQ(s.transforms[1], (PlanTransformRow{2, 0, 0, 0, 1, 3, 4}));
  EXPECT_EQ(s.color_source, ColorKind::pq);
  EXPECT_TRUE(s.straight_alpha);
  EXPECT_EQ(s.blend, "multiply");
  EXPECT_EQ(s.curves.size(), 6u);
  ASSERT_EQ(s.dips.size(), 1u);
  // A colour list that is too short is filled with 0, and a dip without a frame count lasts 1
  // frame.
  EXPECT_DOUBLE_EQ(s.dips[0].red, 1);
  EXPECT_DOUBLE_EQ(s.dips[0].green, 0);
  EXPECT_DOUBLE_EQ(s.dips[0].frames, 1);
  EXPECT_TRUE(s.dips[0].out);
  // Of five entries, the object without a known key and the plain string are dropped. Params of
  // the wrong type become an object, so users of an effect need not check for it.
  ASSERT_EQ(s.effects.size(), 3u);
  EXPECT_EQ(s.effects[0].kind, PlanEffect::Kind::skin);
  EXPECT_TRUE(s.effects[0].params.is_object());
  EXPECT_EQ(s.effects[1].kind, PlanEffect::Kind::plugin);
  ASSERT_TRUE(s.effects[1].track.has_value());
  EXPECT_EQ(s.effects[1].track->t.size(), 2u);  // the shortest list sets the count
  EXPECT_EQ(s.effects[2].kind, PlanEffect::Kind::folder);
  EXPECT_EQ(s.effects[2].target, "/fx/x");
  EXPECT_DOUBLE_EQ(s.effect_start, 2.5);
  ASSERT_TRUE(s.matte.has_value());
  EXPECT_EQ(s.matte->lane, -1);
  // 2.9 is cut to 2, not rounded to 3.
  EXPECT_EQ(s.matte->segment, 2);
  EXPECT_TRUE(s.matte->luma);
  EXPECT_TRUE(s.matte->inverted);

  // A non-object segment keeps its place but has no path.
  EXPECT_FALSE(plan.lanes[0].segments[1].path.has_value());
  EXPECT_FALSE(plan.lanes[0].segments[2].path.has_value());
  EXPECT_TRUE(plan.lanes[0].segments[2].curves.empty());  // five numbers are too few
  // A segment without a path still resolves, so a non-null result does not mean there is media to
  // show. The next three lines return null for an index past the end, a lane without a segment
  // list and a lane past the last.
  EXPECT_NE(plan.segment({0, 2}), nullptr);
  EXPECT_EQ(plan.segment({0, 3}), nullptr);
  EXPECT_EQ(plan.segment({1, 0}), nullptr);
  EXPECT_EQ(plan.segment({3, 0}), nullptr);
}

TEST(CompositionPlan, LayerReferenceForms) {
  // The shape of an entry picks its type: an array is a segment, an object with p is a picture
  // with a matte, and another object is a transition, with index 0 if t is absent.
  const CompositionPlan plan = parse(R"({
    "transitions": [{"from": [0, 0], "to": null, "frames": 0.5, "params": [1]}, 5],
    "instructions": [
      {"end": 2, "layers": [[0, 1, 9], {"t": 7}, {}, {"p": [0, 0], "m": [1, 0], "inv": true}, {"p": [0, 0]},
                             [0], "x", [-1, 0], [1.7, 2.2]],
       "prefetch": [[1, 0], [2], "no"]},
      "junk"
    ]})");
  ASSERT_EQ(plan.instructions.size(), 1u);  // an instruction that is not an object is skipped
  const auto& layers = plan.instructions[0].layers;
  // Nine entries in, nine out: those that cannot be read stay as std::monostate.
  ASSERT_EQ(layers.size(), 9u);
  EXPECT_EQ(std::get<PlanSegmentRef>(layers[0]), (PlanSegmentRef{0, 1}));
  EXPECT_EQ(std::get<PlanTransitionRef>(layers[1]).index, 7u);
  EXPECT_EQ(std::get<PlanTransitionRef>(layers[2]).index, 0u);  // {} is transition 0
  const auto& matted = std::get<PlanMattedRef>(layers[3]);
  EXPECT_EQ(matted.picture, (PlanSegmentRef{0, 0}));
  EXPECT_EQ(matted.matte, (PlanSegmentRef{1, 0}));
  EXPECT_TRUE(matted.inverted);
  EXPECT_EQ(plan.segment(std::get<PlanMattedRef>(layers[4]).matte), nullptr);  // missing m never resolves
  EXPECT_TRUE(std::holds_alternative<std::monostate>(layers[5]));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(layers[6]));
  // The parser keeps the negative lane as written and leaves it to the lookup to answer null.
  EXPECT_EQ(plan.segment(std::get<PlanSegmentRef>(layers[7])), nullptr);   // a negative lane never resolves
  EXPECT_EQ(std::get<PlanSegmentRef>(layers[8]), (PlanSegmentRef{1, 2}));  // fractions cut
  // Unlike layers, prefetch entries that cannot be read are dropped, here [2] and the string.
  EXPECT_EQ(plan.instructions[0].prefetch.size(), 1u);

  ASSERT_TRUE(plan.transitions.has_value());
  // The number 5 keeps its slot as a transition with neither side, because layers name transitions
  // by index.
  ASSERT_EQ(plan.transitions->size(), 2u);
  const PlanTransition& t = (*plan.transitions)[0];
  EXPECT_EQ(t.from, (PlanSegmentRef{0, 0}));
  EXPECT_FALSE(t.to.has_value());
  EXPECT_EQ(t.plugin, "dissolve");
  // Half a frame is raised to the minimum of 1. Params given as a list count as absent, since only
  // an object is accepted.
  EXPECT_DOUBLE_EQ(t.frames, 1);
  EXPECT_FALSE(t.params.has_value());
  EXPECT_EQ(t.easing, "linear");
  EXPECT_FALSE((*plan.transitions)[1].from.has_value());
  // A missing list stays distinct from an empty one, which is why the field is optional.
  EXPECT_FALSE(parse("{}").transitions.has_value());
}

TEST(CompositionPlan, AudioEntries) {
  const CompositionPlan plan = parse(R"({"audio": [
      {"path": "/a.wav", "lane": 1.9, "volumePoints": [[1, 0.5], [1, 0.8], "x", [2], [2, 0.8]], "volume": 0.3},
      {"path": "/b.wav", "lane": -0.5, "volume": 0.25},
      {"path": "/c.wav", "volumePoints": []}]})");
  ASSERT_EQ(plan.audio.size(), 3u);
  EXPECT_EQ(plan.audio[0].lane, 1);
  EXPECT_TRUE(plan.audio[0].has_volume_points);
  // The string and the one-number point are dropped, leaving three of five. Two points at the same
  // time are both kept here; the builder settles which one counts.
  ASSERT_EQ(plan.audio[0].volume_points.size(), 3u);
  EXPECT_DOUBLE_EQ(plan.audio[0].volume_points[2].seconds, 2);
  // Cutting goes towards zero, so -0.5 becomes lane 0 and not -1.
  EXPECT_EQ(plan.audio[1].lane, 0);
  EXPECT_DOUBLE_EQ(plan.audio[1].volume, 0.25);
  // An empty points list counts as none given.
  EXPECT_FALSE(plan.audio[2].has_volume_points);
}

}  // namespace
}  // namespace korvel::engine
