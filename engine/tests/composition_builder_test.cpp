/*
 * Runs plan text through the whole builder path on real media: parse, buildComposition,
 * buildVideoComposition and buildAudioMix, checking the resulting tracks, layers, colour state and
 * gain curves. The media files are made with FFmpeg once for the suite and shared through the
 * static fixture members, while each test makes its own CompositionBuilder and so starts with
 * fresh builder state. buildVideoComposition takes a pointer to the composition built from the
 * same plan, so the tests call buildComposition first. What the builder remembers of its last
 * build, such as alpha and colour state, is read between or after those calls.
 */
#include "engine/composition_builder.h"

#include "engine_fixtures.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace korvel::engine {
namespace {

using testing::TempFolder;

// Everything here is static because the suite set-up fills it before any fixture object exists.
// Tests that need to change a file must copy it first, as the clips are shared by the whole suite.
class CompositionBuilderTest : public ::testing::Test {
 protected:
  // The order matters: the rotated clips are made from the upright one, so that file has to exist
  // before the loop runs.
  static void SetUpTestSuite() {
    folder_ = new TempFolder();
    clip12_ = testing::make_clip(*folder_, "twelve.mp4", 12);
    clip6_ = testing::make_clip(*folder_, "six.mp4", 6);
    const std::string upright = testing::make_clip(*folder_, "upright.mp4", 1);
    for (const char* tag : {"90", "180", "270"}) {
      rotated_[tag] = *folder_ / (std::string("rotated") + tag + ".mp4");
      // The stream copy leaves the coded picture as it is and only adds the rotate tag. The clips
      // therefore differ in metadata alone, and an orientation found later can only come from that
      // tag.
      testing::run_ffmpeg({"-i", upright, "-c", "copy", "-metadata:s:v", std::string("rotate=") + tag, rotated_[tag]});
    }
    alpha_ = *folder_ / "alpha.mov";
    // ProRes 4444 with a yuva pixel format stores a real alpha plane, here half transparent. The
    // mp4 clips give the opaque counterpart in the compositor cases.
    testing::run_ffmpeg({"-f", "lavfi", "-i", "color=c=red@0.5:s=32x18:r=10:d=1,format=yuva444p10le", "-c:v",
                         "prores_ks", "-profile:v", "4444", alpha_});
    tone_ = *folder_ / "tone.wav";
    testing::run_ffmpeg({"-f", "lavfi", "-i", "sine=d=3", tone_});
  }
  // GoogleTest calls this once after the suite's last test, which makes it the single owner of the
  // folder object.
  static void TearDownTestSuite() { delete folder_; }

  // Returns a value, so it cannot use ASSERT, which needs a void function. A parse error is
  // recorded as a plain failure with the plan text, and the test carries on with an empty plan.
  static CompositionPlan plan(const std::string& text) {
    auto parsed = parse_composition_plan(text);
    EXPECT_TRUE(parsed.has_value()) << text;
    return parsed ? std::move(*parsed) : CompositionPlan{};
  }

  // Composition segments of lane 0 as (start, duration, has media) in seconds.
  static std::vector<std::tuple<double, double, bool>> lane0(const Composition& c) {
    std::vector<std::tuple<double, double, bool>> out;
    // at(0) throws when the composition has no video track, so a missing lane fails the test
    // instead of reading out of bounds. A lane whose segments were all dropped must still have its
    // track, with an empty list.
    for (const auto& s : c.videoTracks.at(0).segments) {
      out.emplace_back(seconds_from_ticks(s.start), seconds_from_ticks(s.duration), s.path.has_value());
    }
    return out;
  }

  static inline TempFolder* folder_ = nullptr;
  static inline std::string clip12_, clip6_, alpha_, tone_;
  static inline std::map<std::string, std::string> rotated_;
};

using Pieces = std::vector<std::tuple<double, double, bool>>;

// Each row wraps its segments in a single lane and lists the pieces expected on the track, empty
// time included.
TEST_F(CompositionBuilderTest, PlacesSegmentsOnTheirLane) {
  struct Case {
    const char* name;
    std::string segments;
    double duration;
    Pieces want;
  };
  const std::string a = clip12_;
  const std::string b = clip6_;
  // The numbers follow from the 12 s clip. From source second 8 only 4 s remain, so a request for
  // 10 s gives 4 s, and at speed 2 those 4 s fill 2 s. A start of 3 after an end of 2.9998 leaves
  // 0.0002 s, which is dropped and the segment moves up to 2.9998; a start of 3.001 leaves 0.0012
  // s, which becomes an empty piece. Speeds of zero or below, or very close to 1, count as 1.
  const Case cases[] = {
      {"overlap goes to the end",
       fmt::format(R"([{{"path":"{0}","duration":2}},{{"path":"{0}","timelineStart":1,"duration":2}}])", a),
       0,
       {{0, 2, true}, {2, 2, true}}},
      {"gap within half a millisecond ignored",
       fmt::format(R"([{{"path":"{0}","duration":2.9998}},{{"path":"{0}","timelineStart":3,"duration":1}}])", a),
       0,
       {{0, 2.9998, true}, {2.9998, 1, true}}},
      {"gap becomes empty time",
       fmt::format(R"([{{"path":"{0}","duration":2.9998}},{{"path":"{0}","timelineStart":3.001,"duration":1}}])", a),
       0,
       {{0, 2.9998, true}, {2.9998, 0.0012, false}, {3.001, 1, true}}},
      {"cut at the end of the source",
       fmt::format(R"([{{"path":"{0}","sourceStart":8,"duration":10}}])", a),
       0,
       {{0, 4, true}}},
      {"speed 2 halves the time",
       fmt::format(R"([{{"path":"{0}","sourceStart":8,"duration":10,"speed":2}}])", a),
       0,
       {{0, 2, true}}},
      {"speed 1.0005 plays at normal rate",
       fmt::format(R"([{{"path":"{0}","duration":2,"speed":1.0005}}])", a),
       0,
       {{0, 2, true}}},
      {"speed 0 plays at normal rate",
       fmt::format(R"([{{"path":"{0}","duration":2,"speed":0}}])", a),
       0,
       {{0, 2, true}}},
      {"negative speed plays at normal rate",
       fmt::format(R"([{{"path":"{0}","duration":2,"speed":-1}}])", a),
       0,
       {{0, 2, true}}},
      {"padded to the plan's duration",
       fmt::format(R"([{{"path":"{0}","duration":6}}])", b),
       10,
       {{0, 6, true}, {6, 4, false}}},
      {"nothing for tiny, missing, past-the-end or pathless segments",
       fmt::format(R"([{{"path":"{0}","duration":0.0005}},{{"path":"/no/such.mp4","duration":1}},
                      {{"path":"{0}","sourceStart":13,"duration":1}},{{"duration":1}}, 5])",
                   a),
       0,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CompositionBuilder builder;
    // The segments text is passed as an argument, so fmt does not scan its braces a second time;
    // only the literal here needs doubled braces. A plan duration of 0 asks for no padding.
    auto composition = builder.buildComposition(
        plan(fmt::format(R"({{"duration":{},"lanes":[{{"segments":{}}}]}})", c.duration, c.segments)));
    ASSERT_TRUE(composition.has_value());
    const Pieces got = lane0(*composition);
    // Stops the row on a wrong count, because the loop below indexes both lists with one counter.
    ASSERT_EQ(got.size(), c.want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      // The tolerance has to stay below 0.0002, or a start of 2.9998 could not be told from 3 and
      // the row about the ignored gap would prove nothing.
      EXPECT_NEAR(std::get<0>(got[i]), std::get<0>(c.want[i]), 1e-4) << i;
      EXPECT_NEAR(std::get<1>(got[i]), std::get<1>(c.want[i]), 1e-4) << i;
      EXPECT_EQ(std::get<2>(got[i]), std::get<2>(c.want[i])) << i;
    }
  }
}

// The segment takes 4 s of source from second 2 at speed 2, so it fills 4 / 2 = 2 s of the
// timeline, from 1 to 3. Time 2.0 lies 1 s inside it and maps to 2 + 1 * 2 = 4. The end is
// exclusive: 3.0 already has no source.
TEST_F(CompositionBuilderTest, MapsCompositionTimeToSourceTime) {
  CompositionBuilder builder;
  auto composition = builder.buildComposition(plan(fmt::format(
      R"({{"lanes":[{{"segments":[{{"path":"{0}","sourceStart":2,"duration":4,"timelineStart":1,"speed":2}}]}}]}})",
      clip12_)));
  ASSERT_TRUE(composition.has_value());
  // sourceAt takes a track ID and not a lane index, so the ID is read from the built track.
  const std::int32_t track = composition->videoTracks[0].trackID;
  EXPECT_FALSE(composition->sourceAt(track, 0.5).has_value());  // empty time before the segment
  auto source = composition->sourceAt(track, 2.0);
  ASSERT_TRUE(source.has_value());
  EXPECT_EQ(*source->path, clip12_);
  EXPECT_NEAR(source->sourceTime, 4.0, 1e-9);                   // 1 s into the segment at speed 2
  EXPECT_FALSE(composition->sourceAt(track, 3.0).has_value());  // past its end
  EXPECT_NEAR(composition->duration(), 3.0, 1e-9);
  EXPECT_NEAR(composition->lastVideoEnd(), 3.0, 1e-9);
}

TEST_F(CompositionBuilderTest, RereadsMediaThatChangedOnDisk) {
  // One builder serves both builds on purpose, since a new one would have nothing cached from the
  // first. It is made with 2, fewer than the four files the loop at the end asks for.
  CompositionBuilder builder(2);
  const std::string path = *folder_ / "changing.mp4";
  std::filesystem::copy_file(clip6_, path, std::filesystem::copy_options::overwrite_existing);
  // The 20 s asked for exceed both clips, so the segment is cut at the end of the source and the
  // composition's length tells which file was read: 6 s before the overwrite, 12 s after.
  const std::string text = fmt::format(R"({{"lanes":[{{"segments":[{{"path":"{}","duration":20}}]}}]}})", path);
  auto first = builder.buildComposition(plan(text));
  ASSERT_TRUE(first.has_value());
  EXPECT_NEAR(first->duration(), 6.0, 0.05);
  // The path stays the same while the content changes, so a cache keyed on the path alone would
  // still answer 6 s.
  std::filesystem::copy_file(clip12_, path, std::filesystem::copy_options::overwrite_existing);
  auto second = builder.buildComposition(plan(text));
  ASSERT_TRUE(second.has_value());
  EXPECT_NEAR(second->duration(), 12.0, 0.05);
  // The cache stays bounded: opening more files than it holds still answers every one.
  for (const std::string& other : {clip12_, clip6_, alpha_, path}) EXPECT_NE(builder.assetForPath(other), nullptr);
}

TEST_F(CompositionBuilderTest, OrientationAndCompositorClass) {
  CompositionBuilder builder;
  // The layers name lanes 0 to 3 in order, so the layer specs below come out as the clips tagged
  // 270, 90 and 180, then the untagged one, which must get orientation 1.
  auto p = plan(fmt::format(R"({{"lanes":[
      {{"segments":[{{"path":"{}","duration":1}}]}},{{"segments":[{{"path":"{}","duration":1}}]}},
      {{"segments":[{{"path":"{}","duration":1}}]}},{{"segments":[{{"path":"{}","duration":1}}]}}],
    "instructions":[{{"layers":[[0,0],[1,0],[2,0],[3,0]]}}]}})",
                            rotated_["270"], rotated_["90"], rotated_["180"], clip6_));
  auto composition = builder.buildComposition(p);
  ASSERT_TRUE(composition.has_value());
  auto video = builder.buildVideoComposition(p, &*composition);
  ASSERT_TRUE(video.has_value());
  ASSERT_EQ(video->instructions.size(), 1u);
  const auto& layers = video->instructions[0].layers;
  ASSERT_EQ(layers.size(), 4u);
  // std::get throws if the layer holds a transition instead, so these lines also check the kind of
  // layer.
  EXPECT_EQ(std::get<KVLayerSpec>(layers[0]).orientation, 6u);
  EXPECT_EQ(std::get<KVLayerSpec>(layers[1]).orientation, 8u);
  EXPECT_EQ(std::get<KVLayerSpec>(layers[2]).orientation, 3u);
  EXPECT_EQ(std::get<KVLayerSpec>(layers[3]).orientation, 1u);
  EXPECT_EQ(video->compositor, CompositorClass::KVPreviewCompositor);

  struct Case {
    const char* extra;
    bool alpha;
    CompositorClass want;
  };
  // Alpha, depth and HDR each affect the class name. The codec alone can ask for depth, without
  // the deep key. HDR takes the place of depth: the last row sets both and gets the alpha HDR
  // class, not the alpha deep one.
  const Case cases[] = {
      {"", false, CompositorClass::KVPreviewCompositor},
      {R"(,"deep":true)", false, CompositorClass::KVPreviewCompositorDeep},
      {R"(,"codec":"prores4444")", true, CompositorClass::KVPreviewCompositorAlphaDeep},
      {"", true, CompositorClass::KVPreviewCompositorAlpha},
      {R"(,"hdrOutput":"hlg")", false, CompositorClass::KVPreviewCompositorHDR},
      {R"(,"hdrOutput":"pq","deep":1)", true, CompositorClass::KVPreviewCompositorAlphaHDR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.extra) + (c.alpha ? " alpha" : ""));
    // The extra keys go in straight after the instructions array, which is why the non-empty ones
    // start with a comma.
    auto q = plan(fmt::format(R"({{"lanes":[{{"segments":[{{"path":"{}","duration":1}}]}}],
                                  "instructions":[{{"layers":[[0,0]]}}]{}}})",
                              c.alpha ? alpha_ : clip6_, c.extra));
    auto built = builder.buildComposition(q);
    ASSERT_TRUE(built.has_value());
    // The flag describes the latest buildComposition. The rows share one builder and switch
    // between opaque and alpha clips, so a flag left over from an earlier row would show here.
    EXPECT_EQ(builder.lastBuildHasAlpha(), c.alpha);
    auto v = builder.buildVideoComposition(q, &*built);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->compositor, c.want);
  }
}

TEST_F(CompositionBuilderTest, InstructionsLayersAndRequiredTracks) {
  CompositionBuilder builder;
  // The first segments of the two lanes name each other as matte, a loop that would not end if
  // mattes were followed without limit. Lane 1 holds 4 + 1 + 1 = 6 s, more than the plan's 4 s,
  // and its last segment names itself as matte.
  auto p = plan(fmt::format(R"({{"duration":4,"fps":0,"lanes":[
      {{"segments":[{{"path":"{0}","duration":4,"transforms":[[1,0,0,0,1]],"dips":[{{"frames":3}}],
                     "matte":{{"lane":1,"segment":0}}}}]}},
      {{"segments":[{{"path":"{0}","duration":4,"matte":{{"lane":0,"segment":0}}}},
                    {{"path":"{0}","duration":1,"matte":{{"lane":-1}}}},
                    {{"path":"{0}","duration":1,"matte":{{"lane":1,"segment":2}}}}]}}],
    "transitions":[{{"from":null,"to":null}},{{"to":[1,0],"frames":0,"plugin":"wipe"}}],
    "instructions":[
      {{"end":2,"layers":[[2,0],[1,0],[0,0],{{"t":7}},{{"t":0}},{{"t":1}},{{"p":[0,0],"m":[1,1],"inv":true}},{{"p":[0,0],"m":[5,0]}}],
        "prefetch":[[1,2],[9,9]]}},
      {{"end":1,"layers":[[0,0]]}},
      {{"end":5,"layers":[[1,1],[1,2]]}}]}})",
                            clip12_));
  auto composition = builder.buildComposition(p);
  ASSERT_TRUE(composition.has_value());
  auto video = builder.buildVideoComposition(p, &*composition);
  ASSERT_TRUE(video.has_value());
  EXPECT_DOUBLE_EQ(video->fps, 1.0);  // fps 0 counts as one frame a second
  // Three instructions go in and two come out. The second ends at 1, before the first one's end at
  // 2, so it covers no time and is dropped, and the next one starts at 2.
  ASSERT_EQ(video->instructions.size(), 2u);
  EXPECT_DOUBLE_EQ(video->instructions[0].start, 0);
  EXPECT_DOUBLE_EQ(video->instructions[0].end, 2);
  EXPECT_DOUBLE_EQ(video->instructions[1].start, 2);
  // The last runs to the composition's end (lane 1 holds 6 s) whatever its own end says.
  EXPECT_DOUBLE_EQ(video->instructions[1].end, 6);
  // The plan's duration can lengthen a composition but does not cut it: 4 s asked for, 6 s kept.
  EXPECT_DOUBLE_EQ(composition->duration(), 6);

  const KVInstruction& first = video->instructions[0];
  const std::int32_t t0 = composition->videoTracks[0].trackID;
  const std::int32_t t1 = composition->videoTracks[1].trackID;
  // [2,0] and {t:7} and {t:0} (both sides missing) and the matted layer with a missing matte draw nothing.
  ASSERT_EQ(first.layers.size(), 4u);
  // Four of the eight entries survive, in plan order: [1,0], [0,0], transition 1 and the matted
  // layer.
  const auto& lane1 = std::get<KVLayerSpec>(first.layers[0]);
  EXPECT_EQ(lane1.trackID, t1);
  ASSERT_TRUE(lane1.matte);
  EXPECT_EQ(lane1.matte->trackID, t0);
  EXPECT_FALSE(lane1.matte->matte);  // mattes are one level deep
  const auto& lane0 = std::get<KVLayerSpec>(first.layers[1]);
  EXPECT_EQ(lane0.transforms.size(), 1u);
  EXPECT_EQ(lane0.dips.size(), 1u);
  const auto& transition = std::get<KVTransitionSpec>(first.layers[2]);
  // One side is enough for a transition to draw. It is dropped only when both are missing, as with
  // transition 0.
  EXPECT_FALSE(transition.from.has_value());
  ASSERT_TRUE(transition.to.has_value());
  EXPECT_EQ(transition.pluginId, "wipe");
  // Zero frames count as one.
  EXPECT_DOUBLE_EQ(transition.frames, 1);
  const auto& matted = std::get<KVLayerSpec>(first.layers[3]);
  // A layer given as picture plus matte uses luma even though the plan names no channel. It shows
  // the same segment as the plain layer before it, yet carries no dips where that one has one.
  ASSERT_TRUE(matted.matte);
  EXPECT_TRUE(matted.matteLuma);
  EXPECT_TRUE(matted.matteInvert);
  EXPECT_FALSE(matted.matteMissing);
  EXPECT_TRUE(matted.dips.empty());
  // Each track is listed once, lane 1's first, as in the drawing order. Prefetch adds nothing
  // here: [1,2] lies on lane 1, already listed, and [9,9] names no segment.
  EXPECT_EQ(first.requiredSourceTrackIDs, (std::vector<std::int32_t>{t1, t0}));

  const auto& second = video->instructions[1];
  ASSERT_EQ(second.layers.size(), 2u);
  // A segment whose own matte cannot be found stays in the list with a flag set. That differs from
  // the picture-plus-matte form above, where a missing matte removes the layer.
  EXPECT_TRUE(std::get<KVLayerSpec>(second.layers[0]).matteMissing);  // negative lane
  EXPECT_TRUE(std::get<KVLayerSpec>(second.layers[1]).matteMissing);  // itself
}

TEST_F(CompositionBuilderTest, NothingToShowAndOutputColourState) {
  CompositionBuilder builder;
  const std::string lanes = fmt::format(R"("lanes":[{{"segments":[{{"path":"{}","duration":1}}]}}])", clip6_);
  struct Case {
    std::string text;
    bool video;
    ColorKind hdr;
    ViewTarget view;
  };
  // No video composition comes out without an instructions list, with an empty one, or when there
  // are no lanes to give the composition any length. In the fourth row HDR output overrides the
  // view target, so mac becomes none.
  const Case cases[] = {
      {"{" + lanes + "}", false, ColorKind::sdr, ViewTarget::none},
      {"{" + lanes + R"(,"instructions":[],"viewTarget":"tv")", false, ColorKind::sdr, ViewTarget::tv},
      {R"({"instructions":[{}]})", false, ColorKind::sdr, ViewTarget::none},
      {"{" + lanes + R"(,"instructions":[{}],"hdrOutput":"pq","viewTarget":"mac","showOverRange":true})", true,
       ColorKind::pq, ViewTarget::none},
      {"{" + lanes + R"(,"instructions":[{}],"viewTarget":"web"})", true, ColorKind::sdr, ViewTarget::web},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The second row's text lacks its closing brace, so it is added here; the other rows are used
    // unchanged.
    auto p = plan(c.text.back() == '}' ? c.text : c.text + "}");
    auto composition = builder.buildComposition(p);
    ASSERT_TRUE(composition.has_value());
    auto video = builder.buildVideoComposition(p, &*composition);
    EXPECT_EQ(video.has_value(), c.video);
    // The colour state is checked outside the if because it must be set even when no video
    // composition is returned: the second row has no video but still expects the tv view.
    EXPECT_EQ(builder.lastColorState().hdrMode, c.hdr);
    EXPECT_EQ(builder.lastColorState().viewTarget, c.view);
    if (video) {
      EXPECT_EQ(video->colorState.viewTarget, c.view);
      // Only HDR output moves the tags away from 1. The web row keeps 1 for both, so a view target
      // changes the colour state and not the tags.
      EXPECT_EQ(video->colorTags.primaries, c.hdr == ColorKind::sdr ? 1 : 9);
      EXPECT_EQ(video->colorTags.transfer, c.hdr == ColorKind::pq ? 16 : 1);
    }
  }
}

TEST_F(CompositionBuilderTest, AudioLanesAndGainCurves) {
  CompositionBuilder builder;
  // Lane numbers lose their fraction, so 1.9 joins lane 1 and -0.5 becomes lane 0. The first two
  // entries thus share a track, ending at 2 + 1 = 3 s.
  auto p = plan(fmt::format(R"({{"audio":[
      {{"path":"{0}","lane":1,"duration":1,"volumePoints":[[1,0.5],[1,0.8],[2,0.8]]}},
      {{"path":"{0}","lane":1.9,"timelineStart":2,"duration":1,"volume":0.3}},
      {{"path":"{0}","lane":-0.5,"duration":2,"volumePoints":[[0,0],[2,1]]}},
      {{"path":"{0}","lane":3,"duration":1,"volumePoints":[[0.5,0.25]]}},
      {{"path":"{0}","lane":4,"duration":1,"timelineStart":2,"volume":0.1}},
      {{"path":"{1}","lane":5,"duration":1}}]}})",
                            tone_, clip6_));
  auto composition = builder.buildComposition(p);
  ASSERT_TRUE(composition.has_value());
  ASSERT_EQ(composition->audioTracks.size(), 4u);  // lanes 1 (twice), 0, 3, 4; the silent clip has no audio
  EXPECT_NEAR(seconds_from_ticks(composition->audioTracks[0].end()), 3.0, 1e-9);
  auto mix = builder.buildAudioMix(p);
  ASSERT_TRUE(mix.has_value());
  // Mix lanes follow the order in which the plan first names them, 1, 0, 3 and 4, so an index here
  // is not a lane number. The clip without audio gets no curve.
  ASSERT_EQ(mix->lanes.size(), 4u);
  const AudioMixLane& one = mix->lanes[0];
  // Before the first point of a curve the gain is 1.
  EXPECT_FLOAT_EQ(one.gainAt(0.5), 1.0f);
  EXPECT_FLOAT_EQ(one.gainAt(1.0), 0.8f);  // the first point is skipped
  EXPECT_FLOAT_EQ(one.gainAt(1.9), 0.8f);
  EXPECT_FLOAT_EQ(one.gainAt(2.5), 0.3f);  // lane 1.9 writes into lane 1's curve
  const AudioMixLane& zero = mix->lanes[1];
  // Halfway between the points (0 s, 0) and (2 s, 1) the gain is 0 + 1 * 1/2 = 0.5.
  EXPECT_FLOAT_EQ(zero.gainAt(1.0), 0.5f);  // ramp
  EXPECT_FLOAT_EQ(zero.gainAt(5.0), 1.0f);
  // A single point is enough: from 0.5 s on, its value holds.
  EXPECT_FLOAT_EQ(mix->lanes[2].gainAt(0.6), 0.25f);
  // A plain volume applies from the entry's start at 2 s; before that the lane stays at 1.
  EXPECT_FLOAT_EQ(mix->lanes[3].gainAt(1.0), 1.0f);
  EXPECT_FLOAT_EQ(mix->lanes[3].gainAt(2.5), 0.1f);
  // A plan without audio gives no mix at all, not a mix with zero lanes.
  EXPECT_FALSE(builder.buildAudioMix(plan("{}")).has_value());
}

}  // namespace
}  // namespace korvel::engine
