/*
 * Checks composited frames pixel by pixel, along with the helpers that feed them. A test fills a
 * fake frame request with ready pictures by track number and with layer or transition specs,
 * compose() runs compose_frame on it, and the resulting pixels are compared with expected values.
 * SDR output holds BT.709-encoded signal values while opacity, dissolves and effects act in linear
 * light, so many expected values are built in linear light and then encoded. The effect hook, the
 * transition hook, the runtime directory variable and the frame counter outlive a single test:
 * tests that install a hook clear it again, and the statistics test starts from whatever count
 * earlier tests left.
 */
#include "engine/compositor.h"

#include "engine/colour.h"
#include "engine/colour_cube.h"
#include "engine/engine_context.h"
#include "engine/layer_render.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace korvel::engine {
namespace {

using platform::Image;
using platform::Rgba;

// One step of an 8-bit channel. Half of it is the largest error that still rounds back to the same
// byte.
constexpr float kByte = 1.0F / 255.0F;

// Source pictures by track id, and one instruction, at one time.
class TestRequest : public FrameRequest {
 public:
  // In seconds. Tests that think in frames divide by 30, so frame 105 is set as 105 / 30.0.
  double time = 0;
  KVInstruction instruction_;
  // When false, instruction() returns null, which is how a request with nothing to draw is
  // simulated.
  bool has_instruction = true;
  // The request owns the frames and source_frame() lends out raw pointers, so a pointer is good
  // until its track is given another picture.
  std::map<std::int32_t, std::unique_ptr<SourceFrame>> sources;

  // Adding to a track that already has a picture replaces it, and several tests rely on this to
  // change the tags between two composes. The tags describe the values but do not convert them:
  // the picture is stored as given, and the matrix stays BT.709 even when transfer and primaries
  // are set to PQ or HLG ones.
  void add_source(std::int32_t track, Image picture, int transfer = platform::h273::transfer_bt709,
                  int primaries = platform::h273::primaries_bt709) {
    platform::ColorTags tags;
    tags.transfer = transfer;
    tags.primaries = primaries;
    tags.matrix = platform::h273::matrix_bt709;
    sources[track] = std::make_unique<SourceFrame>(std::move(picture), tags, false);
  }
  double composition_time() const override { return time; }
  const KVInstruction* instruction() const override { return has_instruction ? &instruction_ : nullptr; }
  // An unknown track gives null, not an error. Tests use an unused track number, such as 99 or 7,
  // to stand for a layer whose picture is not available.
  const SourceFrame* source_frame(std::int32_t track) const override {
    const auto found = sources.find(track);
    return found == sources.end() ? nullptr : found->second.get();
  }
};

// The colour is stored exactly as passed, so a half-transparent one has to be premultiplied by the
// caller unless the layer is marked straightAlpha.
Image solid(int width, int height, Rgba colour) {
  auto image = Image::create(width, height);
  image->fill(colour);
  return std::move(*image);
}

// A single transform row holds for the whole layer, because rows are held before the first and
// after the last one. The default row is the identity: fitted to the frame, fully opaque.
KVLayerSpec layer_on(std::int32_t track, PlanTransformRow row = {}) {
  KVLayerSpec layer;
  layer.trackID = track;
  layer.transforms = {row};
  return layer;
}

// A failed compose is recorded as a test failure but does not stop the test; an empty image comes
// back in place of the frame. The default colour state is used by the tests that expect SDR
// output.
Image compose(const TestRequest& request, int width, int height, OutputColorState colour = {}) {
  auto frame = compose_frame(request, colour, width, height);
  EXPECT_TRUE(frame.has_value());
  return frame ? std::move(*frame) : Image{};
}

// Alpha is left out of the comparison, so tests where coverage matters check it separately.
void expect_rgb(const Rgba& got, float r, float g, float b, float tolerance = 1e-4F) {
  EXPECT_NEAR(got.r, r, tolerance);
  EXPECT_NEAR(got.g, g, tolerance);
  EXPECT_NEAR(got.b, b, tolerance);
}

// Calls blend_pixel directly, without a frame around it. Both inputs and the result are
// premultiplied, and the formulas treat channels separately, so red alone is enough to tell the
// modes apart.
TEST(CompositorTest, BlendModesFollowTheSeparableCompositingFormulas) {
  struct Case {
    std::string name;
    std::optional<std::string> blend;
    Rgba source;
    Rgba backdrop;
    float want_red;
    float want_alpha;
  };
  // Overlay switches formula on the backdrop and hard light on the source. Backdrop 0.4 gives
  // 2·0.5·0.4 = 0.4, while backdrop 0.8 gives 1 − 2·0.5·0.2 = 0.8. Hard light with source 0.8
  // gives 1 − 2·0.2·0.6 = 0.76, and with 0.3 it gives 2·0.3·0.4 = 0.24. Screen is 0.5 + 0.4 − 0.2
  // = 0.7. Source-over is 0.25 + 0.5·0.4 = 0.45, which is also what the misspelt "Multiply" must
  // give, where a real multiply would give 0.3.
  const Case cases[] = {
      {"multiply", "multiply", {0.5F, 0, 0, 1}, {0.4F, 0, 0, 1}, 0.2F, 1},
      {"screen", "screen", {0.5F, 0, 0, 1}, {0.4F, 0, 0, 1}, 0.7F, 1},
      {"overlay dark backdrop", "overlay", {0.5F, 0, 0, 1}, {0.4F, 0, 0, 1}, 0.4F, 1},
      {"overlay light backdrop", "overlay", {0.5F, 0, 0, 1}, {0.8F, 0, 0, 1}, 0.8F, 1},
      {"hard light light source", "hardLight", {0.8F, 0, 0, 1}, {0.4F, 0, 0, 1}, 0.76F, 1},
      {"hard light dark source", "hardLight", {0.3F, 0, 0, 1}, {0.4F, 0, 0, 1}, 0.24F, 1},
      {"darken", "darken", {0.5F, 0, 0, 1}, {0.4F, 0, 0, 1}, 0.4F, 1},
      {"lighten", "lighten", {0.5F, 0, 0, 1}, {0.4F, 0, 0, 1}, 0.5F, 1},
      {"difference", "difference", {0.3F, 0, 0, 1}, {0.8F, 0, 0, 1}, 0.5F, 1},
      {"add", "add", {0.3F, 0, 0, 1}, {0.4F, 0, 0, 1}, 0.7F, 1},
      // cs 0.25 at αs 0.5 is Cs 0.5: 0.4·0.5 + 0.5·1·(0.4·0.5) = 0.3
      {"half-covered multiply", "multiply", {0.25F, 0, 0, 0.5F}, {0.4F, 0, 0, 1}, 0.3F, 1},
      // over a transparent backdrop any mode is plain source-over
      {"screen over nothing", "screen", {0.25F, 0, 0, 0.5F}, {0, 0, 0, 0}, 0.25F, 0.5F},
      {"normal is source-over", "normal", {0.25F, 0, 0, 0.5F}, {0.4F, 0, 0, 1}, 0.45F, 1},
      {"names are exact", "Multiply", {0.25F, 0, 0, 0.5F}, {0.4F, 0, 0, 1}, 0.45F, 1},
      {"no blend", std::nullopt, {0.5F, 0, 0, 1}, {0.4F, 0, 0, 1}, 0.5F, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A missing or unknown name has to come out of blend_mode_from as normal, so a bad name still
    // draws the layer.
    const Rgba got = blend_pixel(blend_mode_from(c.blend), c.source, c.backdrop);
    EXPECT_NEAR(got.r, c.want_red, 1e-6);
    EXPECT_NEAR(got.a, c.want_alpha, 1e-6);
  }
}

TEST(CompositorTest, AnSdrSourceAtIdentityComesBackUnchanged) {
  TestRequest request;
  auto picture = Image::create(4, 2);
  // Colours with very different channels would show a leak between primaries. The 16 and 235 byte
  // values would show a mistaken range expansion, which would push them to 0 and 1.
  const Rgba values[] = {
      {0, 0, 0, 1},           {1, 1, 1, 1},          {0.5F, 0.25F, 0.75F, 1},  {16 * kByte, 235 * kByte, 0.01F, 1},
      {0.02F, 0.9F, 0.3F, 1}, {0.6F, 0.6F, 0.1F, 1}, {0.33F, 0.66F, 0.99F, 1}, {0.08F, 0.081F, 0.082F, 1}};
  // Index 5 lands at x 1, y 1: four values to a row, in the same order as they are read back
  // below.
  for (int i = 0; i < 8; ++i) picture->at(i % 4, i / 4) = values[i];
  request.add_source(1, std::move(*picture));
  request.instruction_.layers = {layer_on(1)};
  const Image out = compose(request, 4, 2);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    // The trip to working values and back may lose a little precision, but less than what would
    // change an 8-bit result.
    expect_rgb(out.at(i % 4, i / 4), values[i].r, values[i].g, values[i].b, 0.5F * kByte);
    EXPECT_FLOAT_EQ(out.at(i % 4, i / 4).a, 1.0F);
  }
}

TEST(CompositorTest, BlendModesApplyOnlyAboveAnotherImageOnSrgbValues) {
  TestRequest request;
  request.add_source(1, solid(2, 2, {0.6F, 0.6F, 0.6F, 1}));
  request.add_source(2, solid(2, 2, {0.5F, 0.5F, 0.5F, 1}));
  KVLayerSpec top = layer_on(2);
  top.blend = "multiply";
  // With the multiply layer alone there is no image under it. Multiplying with the black
  // background would give 0, so 0.5 shows that the background does not count as a backdrop.
  request.instruction_.layers = {top};
  EXPECT_NEAR(compose(request, 2, 2).at(0, 0).r, 0.5F, 1e-4);  // first image drawn: normal

  request.instruction_.layers = {layer_on(1), top};
  // Takes a BT.709 signal value to linear light and on to sRGB coding, the form in which the blend
  // formula is applied. Multiplying the linear or the BT.709 values instead would give a different
  // grey.
  auto srgb = [](float video) { return platform::srgb_encode(platform::bt709_decode(video)); };
  // The product is an sRGB value, so it is decoded to linear light before being encoded for the
  // output.
  const float want = platform::bt709_encode(platform::srgb_decode(srgb(0.6F) * srgb(0.5F)));
  EXPECT_NEAR(compose(request, 2, 2).at(1, 1).r, want, 1e-4);
}

TEST(CompositorTest, TransformsPlaceRotateAndHideLayers) {
  // A 4×4 frame and a 4×4 picture with one bright quadrant at the top left.
  auto marked = Image::create(4, 4);
  marked->fill({0, 0, 0, 1});
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) marked->at(x, y) = {1, 1, 1, 1};
  TestRequest request;
  request.add_source(1, std::move(*marked));

  struct Case {
    std::string name;
    // Positional order is scale, x, y, rotation in degrees, opacity, stretch x, stretch y. Scale,
    // opacity and stretches are factors with 1 as neutral; x and y are percentages of the fitted
    // size.
    PlanTransformRow row;
    int bright_x;  // a pixel that must be bright
    int bright_y;
    int dark_x;  // a pixel that must be dark
    int dark_y;
  };
  // With x 50 the 4-pixel-wide picture moves by 2, so the bright columns 0 and 1 land on 2 and 3
  // and column 0 shows the background. At scale 0.5 the picture covers pixels 1 to 2 in both
  // directions, leaving one bright pixel at (1, 1) and a dark one at (2, 2).
  const Case cases[] = {
      {"identity", {}, 0, 0, 3, 3},
      {"rotation 90 turns clockwise on screen", {1, 0, 0, 90, 1, 1, 1}, 3, 0, 0, 0},
      {"rotation -90 turns counter-clockwise", {1, 0, 0, -90, 1, 1, 1}, 0, 3, 0, 0},
      {"x 50 moves half the fitted width right", {1, 50, 0, 0, 1, 1, 1}, 2, 0, 0, 0},
      {"y 50 moves half the fitted height down", {1, 0, 50, 0, 1, 1, 1}, 0, 2, 0, 0},
      {"scale 0.5 shrinks around the centre", {0.5, 0, 0, 0, 1, 1, 1}, 1, 1, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    request.instruction_.layers = {layer_on(1, c.row)};
    const Image out = compose(request, 4, 4);
    // The loose limits leave room for resampling at the edges while still telling a bright
    // quadrant from a dark one.
    EXPECT_GT(out.at(c.bright_x, c.bright_y).r, 0.9F);
    EXPECT_LT(out.at(c.dark_x, c.dark_y).r, 0.1F);
  }

  struct Visibility {
    std::string name;
    PlanTransformRow row;
    float want_red;
  };
  // Values within a small margin of 0 or 1 snap to it. Drawn as it stands, opacity 0.0005 would
  // encode to about 0.002, and 0.9995 would fall about 0.0002 short of white, both outside the
  // 1e-4 tolerance. Opacity 0.5 keeps half the light, so the expected signal is the encoded half,
  // not 0.5 itself.
  const Visibility visibility[] = {
      {"opacity 0.0005 draws nothing", {1, 0, 0, 0, 0.0005, 1, 1}, 0},
      {"opacity 0.9995 draws fully", {1, 0, 0, 0, 0.9995, 1, 1}, 1},
      {"opacity 0.5 over black", {1, 0, 0, 0, 0.5, 1, 1}, platform::bt709_encode(0.5F)},
      {"stretch x 0 hides", {1, 0, 0, 0, 1, 0, 1}, 0},
      {"scale 0.0004 hides", {0.0004, 0, 0, 0, 1, 1, 1}, 0},
  };
  for (const Visibility& c : visibility) {
    SCOPED_TRACE(c.name);
    request.instruction_.layers = {layer_on(1, c.row)};
    EXPECT_NEAR(compose(request, 4, 4).at(0, 0).r, c.want_red, 1e-4);
  }
}

TEST(CompositorTest, SmallDisplayAveragesInsteadOfSkippingPixels) {
  // One-pixel stripes shown at a third of their size: every output pixel mixes black and white
  // instead of landing on a single stripe.
  auto stripes = Image::create(12, 12);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) stripes->at(x, y) = x % 2 == 0 ? Rgba{1, 1, 1, 1} : Rgba{0, 0, 0, 1};
  TestRequest request;
  request.add_source(1, std::move(*stripes));
  // A third of 12 is 4 pixels, centred, so the layer covers columns and rows 4 to 7.
  request.instruction_.layers = {layer_on(1, {1.0 / 3.0, 0, 0, 0, 1, 1, 1})};
  const Image out = compose(request, 12, 12);
  for (int x = 4; x < 8; ++x) {
    SCOPED_TRACE(x);
    // Averaging happens in linear light, so the signal is decoded first. Three stripes fall under
    // an output pixel and one or two of them are white, so a plain average is 1/3 or 2/3, inside
    // the limits of 0.3 and 0.7. Hitting a single stripe would give 0 or 1.
    const float linear = platform::bt709_decode(out.at(x, 6).r);
    EXPECT_GT(linear, 0.3F);
    EXPECT_LT(linear, 0.7F);
  }
  EXPECT_LT(out.at(1, 1).r, 1e-6F);  // outside the layer

  // A tiny picture shrunk the same way keeps its place and size.
  request.add_source(2, solid(4, 4, {1, 1, 1, 1}));
  // 4 pixels at 0.45 make 1.8, centred from 1.1 to 2.9. Rows and columns 0 and 3 stay empty, and
  // pixel (1, 1) is covered for 0.9 of its width and height.
  request.instruction_.layers = {layer_on(2, {0.45, 0, 0, 0, 1, 1, 1})};
  const Image small = compose(request, 4, 4);
  EXPECT_LT(small.at(0, 0).r, 1e-6F);
  EXPECT_LT(small.at(1, 3).r, 1e-6F);
  EXPECT_GT(small.at(1, 1).r, 0.5F);
}

TEST(CompositorTest, FittingAndOrientation) {
  // A 2×1 picture, left red and right green, shown in a 2×2 frame: fitted to the full width and
  // centred vertically (black above and below).
  auto pair = Image::create(2, 1);
  pair->at(0, 0) = {1, 0, 0, 1};
  pair->at(1, 0) = {0, 1, 0, 1};
  TestRequest request;
  request.add_source(1, std::move(*pair));
  request.instruction_.layers = {layer_on(1)};
  // The frame is 4×4 here, so the picture doubles to 4×2 and fills rows 1 and 2, with rows 0 and 3
  // left black.
  Image out = compose(request, 4, 4);
  EXPECT_GT(out.at(0, 1).r, 0.9F);
  EXPECT_GT(out.at(3, 2).g, 0.9F);
  EXPECT_LT(out.at(0, 0).r + out.at(3, 3).g, 0.01F);

  // Orientation 6 stands the picture up with a quarter turn clockwise: red on top, green below.
  KVLayerSpec turned = layer_on(1);
  turned.orientation = 6;
  request.instruction_.layers = {turned};
  // Once turned, the picture is 1×2 and fills this frame exactly. Fitting before turning would
  // leave it at the wrong size.
  out = compose(request, 1, 2);
  EXPECT_GT(out.at(0, 0).r, 0.9F);
  EXPECT_GT(out.at(0, 1).g, 0.9F);
  turned.orientation = 8;
  // The instruction holds its own copy of the layer, so a changed spec has to be assigned again
  // before composing.
  request.instruction_.layers = {turned};
  out = compose(request, 1, 2);
  EXPECT_GT(out.at(0, 0).g, 0.9F);
  EXPECT_GT(out.at(0, 1).r, 0.9F);
}

TEST(CompositorTest, TransformRowsInterpolateAndHold) {
  KVLayerSpec layer;
  layer.startFrame = 100;
  // One row per frame, counted from startFrame: these two belong to frames 100 and 101.
  layer.transforms = {{1, 0, 0, 0, 1, 1, 1}, {2, 10, -10, 90, 0, 1, 3}};
  struct Case {
    double frame;
    double scale;
    double stretch_y;
  };
  // Frame 100.5 is halfway, so scale goes from 1 to 1.5 and stretch y from 1 to 2. Frame 99 holds
  // the first row and 250 the last; neither is extrapolated.
  for (const Case c : {Case{100.5, 1.5, 2}, Case{99, 1, 1}, Case{100, 1, 1}, Case{250, 2, 3}}) {
    SCOPED_TRACE(c.frame);
    const PlanTransformRow row = transform_at(layer, c.frame);
    EXPECT_DOUBLE_EQ(row.scale, c.scale);
    EXPECT_DOUBLE_EQ(row.stretch_y, c.stretch_y);
  }
  EXPECT_DOUBLE_EQ(transform_at(layer, 100.5).rotation, 45);
  // A layer with no rows at all must still be drawable, so it gets the identity row.
  EXPECT_EQ(transform_at(KVLayerSpec{}, 3), PlanTransformRow{});
}

TEST(CompositorTest, LumaAndAlphaMattes) {
  TestRequest request;
  request.add_source(1, solid(2, 1, {1, 1, 1, 1}));
  auto half = Image::create(2, 1);
  half->at(0, 0) = {1, 1, 1, 1};  // left: white, opaque
  half->at(1, 0) = {0, 0, 0, 0};  // right: nothing
  request.add_source(2, std::move(*half));
  // Shared between the cases below, so it must not be changed in place.
  const auto matte = std::make_shared<KVLayerSpec>(layer_on(2));

  struct Case {
    std::string name;
    bool luma;
    bool invert;
    // Set when the matte is known to be gone. The matte pointer is then left empty, unlike the
    // case where a matte exists but its track has no frame.
    bool missing;
    bool matte_has_frame;
    float want_left;
    float want_right;
  };
  // No matte and no matte frame both count as zero coverage, so the layer is hidden, or fully
  // shown when inverted. The right half of the matte is zero in both colour and alpha, which makes
  // luma and alpha mattes agree here.
  const Case cases[] = {
      {"luma", true, false, false, true, 1, 0},
      {"alpha", false, false, false, true, 1, 0},
      {"inverted luma", true, true, false, true, 0, 1},
      {"missing matte hides", true, false, true, true, 0, 0},
      {"missing matte inverted shows", false, true, true, true, 1, 1},
      {"matte without a frame hides", true, false, false, false, 0, 0},
      {"matte without a frame inverted shows", true, true, false, false, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KVLayerSpec layer = layer_on(1);
    layer.matteLuma = c.luma;
    layer.matteInvert = c.invert;
    layer.matteMissing = c.missing;
    if (!c.missing) layer.matte = matte;
    if (!c.matte_has_frame) {
      // A separate copy is pointed at a track without a picture, so the shared matte keeps its own
      // track for the other cases.
      auto copy = std::make_shared<KVLayerSpec>(*matte);
      copy->trackID = 99;
      layer.matte = copy;
    }
    request.instruction_.layers = {layer};
    const Image out = compose(request, 2, 1);
    EXPECT_NEAR(out.at(0, 0).r, c.want_left, 1e-4);
    EXPECT_NEAR(out.at(1, 0).r, c.want_right, 1e-4);
  }

  // A matte far above reference white (a PQ peak shown in SDR) uncovers fully, never more: the
  // layer keeps its own colour and alpha; inverted, it hides the layer.
  request.add_source(3, solid(2, 1, {1, 1, 1, 1}), platform::h273::transfer_pq, platform::h273::primaries_bt2020);
  for (const bool invert : {false, true}) {
    SCOPED_TRACE(invert ? "bright matte inverted" : "bright matte");
    KVLayerSpec layer = layer_on(1);
    layer.matteLuma = true;
    layer.matteInvert = invert;
    layer.matte = std::make_shared<KVLayerSpec>(layer_on(3));
    request.instruction_.layers = {layer};
    // Over the opaque black background alpha would be 1 whatever the matte did. A transparent
    // background lets the layer's real coverage be read from the output.
    request.instruction_.transparentBackground = true;
    const Image out = compose(request, 2, 1);
    EXPECT_NEAR(out.at(0, 0).r, invert ? 0 : 1, 1e-4);
    EXPECT_NEAR(out.at(0, 0).a, invert ? 0 : 1, 1e-4);
  }
}

TEST(CompositorTest, DipsFadeTheLayersBelowOnly) {
  TestRequest request;
  request.add_source(1, solid(2, 1, {1, 1, 1, 1}));
  request.add_source(2, solid(1, 1, {0, 0, 1, 1}));
  KVLayerSpec base = layer_on(1);
  // Fields are red, green, blue, start frame, length in frames, and whether the layer fades
  // towards the colour (true) or in from it (false).
  base.dips = {PlanDip{0, 0, 0, 100, 10, true}};
  request.instruction_.layers = {base};
  struct Case {
    double frame;
    float want;
  };
  // At frame 105 the dip is (105 − 100) / 10 = 0.5 done, leaving half of the white light. The end
  // frame 110 still belongs to the dip and is fully black; 111 is past it and 99 before it, so
  // both show the layer untouched.
  for (const Case c :
       {Case{100, 1}, Case{105, platform::bt709_encode(0.5F)}, Case{110, 0}, Case{111, 1}, Case{99, 1}}) {
    SCOPED_TRACE(c.frame);
    request.time = c.frame / 30.0;
    EXPECT_NEAR(compose(request, 2, 1).at(0, 0).r, c.want, 1e-3);
  }
  base.dips = {PlanDip{1, 0, 0, 0, 0, false}};  // length 0 counts as 1; fading in from red
  request.time = 0;
  request.instruction_.layers = {base};
  // The layer is white, so zero green and blue mean that the red covers it completely at the start
  // of the fade.
  expect_rgb(compose(request, 2, 1).at(0, 0), 1, 0, 0, 1e-4F);

  // A dip on the lower layer covers it but not the blue layer above (which covers the right half).
  KVLayerSpec above = layer_on(2, {1, 50, 0, 0, 1, 1, 1});
  base.dips = {PlanDip{0, 0, 0, 0, 1, true}};
  // Frame 1 is the last frame of a dip that starts at 0 with length 1, so the black is at full
  // strength.
  request.time = 1.0 / 30.0;
  request.instruction_.layers = {base, above};
  const Image out = compose(request, 2, 1);
  expect_rgb(out.at(0, 0), 0, 0, 0);
  EXPECT_GT(out.at(1, 0).b, 0.9F);
}

TEST(CompositorTest, FrameTimeSnapsToTheFirstLayerRate) {
  KVInstruction instruction;
  // 1.9999999 s is frame 59.999997 at 30 fps and has to count as frame 60. Plain truncation would
  // show frame 59. An instruction without layers falls back to 30 fps.
  EXPECT_DOUBLE_EQ(snapped_frame_time(1.9999999, &instruction), 2.0);
  // 1.98 s is frame 59.4, which becomes frame 59; a null instruction also means 30 fps.
  EXPECT_DOUBLE_EQ(snapped_frame_time(1.98, nullptr), 59.0 / 30.0);
  KVLayerSpec none = layer_on(1);
  none.fps = 0;
  KVTransitionSpec transition;
  transition.fps = 25;
  // The first layer has no usable rate, so the search goes on to the transition and its 25 fps.
  instruction.layers = {none, transition};
  // 0.05 · 25 = 1.25 becomes frame 1, and 1 / 25 = 0.04.
  EXPECT_DOUBLE_EQ(snapped_frame_time(0.05, &instruction), 0.04);
}

TEST(CompositorTest, EasingCurves) {
  struct Case {
    const char* easing;
    double p;
    double want;
  };
  // The curves are quadratic: ease_in is p², ease_out is 1 − (1 − p)², and ease_in_out joins 2p²
  // to 1 − 2(1 − p)² at the middle, so 0.25 gives 0.125 and 0.75 gives 0.875. An unknown name such
  // as "bounce" falls back to linear.
  for (const Case c : {Case{"ease_in", 0.5, 0.25}, Case{"ease_out", 0.5, 0.75}, Case{"ease_in_out", 0.25, 0.125},
                       Case{"ease_in_out", 0.75, 0.875}, Case{"linear", 0.3, 0.3}, Case{"bounce", 0.3, 0.3}}) {
    SCOPED_TRACE(std::string(c.easing) + " " + std::to_string(c.p));
    EXPECT_NEAR(ease_progress(c.easing, c.p), c.want, 1e-12);
  }
}

TEST(CompositorTest, TransitionsDissolveInLinearLight) {
  TestRequest request;
  request.add_source(1, solid(2, 1, {1, 0, 0, 1}));
  request.add_source(2, solid(2, 1, {0, 0, 1, 1}));
  KVTransitionSpec transition;
  transition.from = layer_on(1);
  transition.to = layer_on(2);
  // No renderer exists for this id, so the built-in dissolve has to take over; the transition must
  // not fail or leave a gap.
  transition.pluginId = "no-such-plug-in";
  transition.startFrame = 0;
  transition.frames = 10;
  request.instruction_.layers = {transition};
  request.time = 5.0 / 30.0;
  // Frame 5 of 10 is progress 0.5, and both sides give half their light. Mixing the encoded values
  // would give 0.5 in red and blue, darker than the encoded half.
  expect_rgb(compose(request, 2, 1).at(0, 0), platform::bt709_encode(0.5F), 0, platform::bt709_encode(0.5F));
  request.time = 20.0 / 30.0;  // past the end: all incoming
  expect_rgb(compose(request, 2, 1).at(0, 0), 0, 0, 1);

  // Only an outgoing side fades to the transparent background.
  transition.to.reset();
  request.instruction_.layers = {transition};
  request.instruction_.transparentBackground = true;
  request.time = 5.0 / 30.0;
  const Rgba out = compose(request, 2, 1).at(0, 0);
  // With nothing coming in, the missing half stays uncovered, so alpha falls with progress.
  EXPECT_NEAR(out.a, 0.5F, 1e-5);
}

TEST(CompositorTest, TransparentAndStraightOutput) {
  TestRequest request;
  request.add_source(1, solid(2, 1, {1, 1, 1, 1}));
  request.instruction_.layers = {layer_on(1, {1, 0, 0, 0, 0.5, 1, 1})};
  struct Case {
    std::string name;
    bool transparent;
    bool straight;
    Rgba want;
  };
  // White at opacity 0.5 encodes differently by background. Over black the light is halved first
  // and then encoded. On transparency the colour is encoded as full white and then multiplied by
  // alpha, giving 0.5, or left at 1 when straight. Straight output has no effect on an opaque
  // frame.
  const Case cases[] = {
      {"opaque black background", false, false, {platform::bt709_encode(0.5F), 0, 0, 1}},
      {"premultiplied on transparency", true, false, {0.5F, 0, 0, 0.5F}},
      {"straight on transparency", true, true, {1, 0, 0, 0.5F}},
      {"straight needs transparency", false, true, {platform::bt709_encode(0.5F), 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    request.instruction_.transparentBackground = c.transparent;
    request.instruction_.straightOutput = c.straight;
    const Rgba out = compose(request, 2, 1).at(1, 0);
    // The check reads red and alpha, so the zeros for green and blue in the table are not
    // expectations.
    EXPECT_NEAR(out.r, c.want.r, 1e-4);
    EXPECT_NEAR(out.a, c.want.a, 1e-5);
  }
  // A null instruction composes to black and is not an error, even with a source still present in
  // the request.
  request.has_instruction = false;
  expect_rgb(compose(request, 2, 1).at(0, 0), 0, 0, 0);
}

TEST(CompositorTest, OverRangeStripesOnlyInSdrWithAViewerTarget) {
  TestRequest request;
  auto picture = Image::create(64, 64);
  picture->fill({1, 1, 1, 1});
  for (int y = 0; y < 64; ++y)
    for (int x = 32; x < 64; ++x) picture->at(x, y) = {1.05F, 0.5F, 0.5F, 1};  // over range in working values
  request.add_source(1, std::move(*picture));
  request.instruction_.layers = {layer_on(1)};
  // Counts tinted pixels in the in-range left half and the over-range right half separately, so
  // stripes spilling onto the white side would be noticed.
  auto striped_pixels = [&](OutputColorState colour) {
    const Image out = compose(request, 64, 64, colour);
    int left = 0, right = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        // Stripes pull green below the 0.5 of the right half while red stays high. Plain white has
        // green 1 and a clipped pixel keeps green 0.5, so neither counts as tinted.
        const bool tinted = out.at(x, y).g < 0.45F && out.at(x, y).r > 0.5F;
        (x < 32 ? left : right) += tinted ? 1 : 0;
      }
    return std::pair{left, right};
  };
  // The state is the output kind, the viewer target and the switch for the warning stripes.
  const auto [white, over] = striped_pixels({ColorKind::sdr, ViewTarget::web, true});
  EXPECT_EQ(white, 0);
  // The right half has 32 · 64 = 2048 pixels, so these limits ask for a pattern that covers part
  // of it.
  EXPECT_GT(over, 200);
  EXPECT_LT(over, 1500);  // stripes, not a fill
  // A viewer target and the switch are both needed: turning off either one removes the stripes.
  EXPECT_EQ(striped_pixels({ColorKind::sdr, ViewTarget::none, true}).second, 0);
  EXPECT_EQ(striped_pixels({ColorKind::sdr, ViewTarget::web, false}).second, 0);
}

TEST(CompositorTest, HdrOutputConvertsOtherKindsAndKeepsItsOwn) {
  TestRequest request;
  auto pq_layer = layer_on(2);
  // The layer names its own kind, and this is compared with the output kind to decide whether its
  // values need converting.
  pq_layer.colorKind = ColorKind::pq;
  request.add_source(1, solid(1, 1, {1, 1, 1, 1}));
  request.add_source(2, solid(1, 1, {0.3F, 0.4F, 0.5F, 1}), platform::h273::transfer_pq,
                     platform::h273::primaries_bt2020);
  const OutputColorState pq{ColorKind::pq, ViewTarget::none, false};

  request.instruction_.layers = {layer_on(1)};
  const Rgba white = compose(request, 1, 1, pq).at(0, 0);
  // An SDR layer in PQ output goes through the same colour cube as this sample, so the compositor
  // and the cube must agree.
  const platform::Rgb want = colour_cube_sample(ColorKind::sdr, ColorKind::pq, {1, 1, 1});
  expect_rgb(white, float(want[0]), float(want[1]), float(want[2]), 1e-4F);
  // A fixed anchor: an error in the cube itself would move both sides of the check above and go
  // unnoticed.
  EXPECT_NEAR(white.r, 0.5807F, 2e-3);

  request.instruction_.layers = {pq_layer};
  // Source and output are both PQ, so the signal passes through unconverted. The tolerance is
  // tighter than for the cube because no conversion error is allowed here.
  expect_rgb(compose(request, 1, 1, pq).at(0, 0), 0.3F, 0.4F, 0.5F, 1e-6F);

  // The same PQ source in SDR output is decoded by its tags and clipped by the output.
  const Rgba sdr = compose(request, 1, 1).at(0, 0);
  // The expected value takes the path through linear working values, not through the cube.
  const platform::Rgb expected = working_to_kind(ColorKind::sdr, kind_to_working(ColorKind::pq, {0.3, 0.4, 0.5}));
  expect_rgb(sdr, float(expected[0]), float(expected[1]), float(expected[2]), 2e-3F);
}

}  // namespace
}  // namespace korvel::engine

namespace korvel::engine {
namespace {

TEST(LayerEffectsTest, TrackedParametersInterpolateAndHold) {
  PlanEffect effect;
  effect.params = {{"amount", 3}};
  // The track holds a parameter name, sample times, x values and y values; the result is a
  // two-number array under that name.
  effect.track = PlanEffectTrack{"centre", {0, 1}, {10, 20}, {0, 0}};
  struct Case {
    double time;
    double want_x;
  };
  // A quarter of the way from 10 to 20 is 12.5. Times before the first or after the last sample
  // hold the end values.
  for (const Case c : {Case{0.25, 12.5}, Case{-1, 10}, Case{2, 20}, Case{1, 20}}) {
    SCOPED_TRACE(c.time);
    const nlohmann::json params = effect_params_at(effect, c.time);
    // Ordinary parameters must come through next to the tracked one.
    EXPECT_EQ(params["amount"], 3);
    EXPECT_DOUBLE_EQ(params["centre"][0].get<double>(), c.want_x);
    EXPECT_DOUBLE_EQ(params["centre"][1].get<double>(), 0);
  }
  // Two samples at the same time leave no span to divide by, so the first one is taken.
  effect.track = PlanEffectTrack{"centre", {1, 1}, {10, 20}, {5, 6}};
  EXPECT_DOUBLE_EQ(effect_params_at(effect, 1)["centre"][0].get<double>(), 10);  // the first point
  // The lists have 3, 1 and 2 entries. The shortest sets how many samples can be used, and a
  // single sample holds at any time.
  effect.track = PlanEffectTrack{"centre", {0, 1, 2}, {1}, {1, 2}};              // one usable sample
  EXPECT_DOUBLE_EQ(effect_params_at(effect, 5)["centre"][0].get<double>(), 1);
  effect.track.reset();
  EXPECT_FALSE(effect_params_at(effect, 0).contains("centre"));
}

TEST(LayerEffectsTest, EffectsRunInOrderAtDisplaySizeAndFailuresAreSkipped) {
  TestRequest request;
  request.add_source(1, solid(8, 8, {0.5F, 0.5F, 0.5F, 1}));
  KVLayerSpec layer = layer_on(1);
  for (const char* id : {"first", "missing", "last"}) {
    PlanEffect effect;
    effect.target = id;
    layer.effects.push_back(effect);
  }
  // Effect time runs from this point: composition time 1.0 gives t = 0.5, while the frame index
  // still counts from the composition start, 1.0 · 30 = 30.
  layer.effectStart = 0.5;
  request.instruction_.layers = {layer};
  request.time = 1.0;

  std::vector<std::string> seen;
  // The hook stays installed after the call and captures a local vector by reference, so it has to
  // be removed before the test ends.
  set_layer_effect_hook([&](const PlanEffect& effect, const nlohmann::json&, const Image& picture, double time,
                            std::int64_t frame_index, const OutputColorState&) -> std::optional<Image> {
    seen.push_back(
        fmt::format("{} {}x{} t={} f={}", effect.target, picture.width(), picture.height(), time, frame_index));
    // An empty result means the effect failed; the next effect then receives the picture this one
    // was given.
    if (effect.target == "missing") return std::nullopt;
    Image out = picture.clone();
    for (Rgba& p : out.pixels()) p.r *= 0.5F;  // each working effect halves red
    return out;
  });
  const Image out = compose(request, 4, 4);
  set_layer_effect_hook(nullptr);
  // The source is 8×8 but the frame is 4×4: effects run on the picture at the size it is shown.
  // The failing effect was called, yet did not stop the last one.
  EXPECT_EQ(seen, (std::vector<std::string>{"first 4x4 t=0.5 f=30", "missing 4x4 t=0.5 f=30", "last 4x4 t=0.5 f=30"}));
  // Two halvings leave a quarter of the red. Hook pictures hold linear light, so the factor
  // applies between decoding and encoding.
  EXPECT_NEAR(out.at(1, 1).r, platform::bt709_encode(platform::bt709_decode(0.5F) * 0.25F), 1e-4);
  EXPECT_NEAR(out.at(1, 1).g, 0.5F, 1e-4);
}

TEST(LayerEffectsTest, EffectsSeeTheTurnedPictureUpright) {
  // A 2×1 picture, left red and right green, stored for a quarter turn clockwise: upright it is
  // red on top of green, and that is what effects and the frame both get.
  auto pair = Image::create(2, 1);
  pair->at(0, 0) = {1, 0, 0, 1};
  pair->at(1, 0) = {0, 1, 0, 1};
  TestRequest request;
  request.add_source(1, std::move(*pair));
  KVLayerSpec layer = layer_on(1);
  layer.orientation = 6;
  // One default effect is enough to make the hook run; its contents do not matter here.
  layer.effects = {PlanEffect{}};
  request.instruction_.layers = {layer};

  std::vector<Image> seen;
  set_layer_effect_hook([&](const PlanEffect&, const nlohmann::json&, const Image& picture, double, std::int64_t,
                            const OutputColorState&) -> std::optional<Image> {
    // The hook gets a reference to the compositor's picture, so a copy is kept for the checks
    // after composing.
    seen.push_back(picture.clone());
    return picture.clone();
  });
  const Image out = compose(request, 1, 2);
  set_layer_effect_hook(nullptr);
  // Stops the test here if the hook did not run once, since the checks below index the first
  // entry.
  ASSERT_EQ(seen.size(), 1U);
  ASSERT_EQ(seen[0].width(), 1);
  ASSERT_EQ(seen[0].height(), 2);
  EXPECT_GT(seen[0].at(0, 0).r, 0.9F);
  EXPECT_GT(seen[0].at(0, 1).g, 0.9F);
  EXPECT_GT(out.at(0, 0).r, 0.9F);
  EXPECT_GT(out.at(0, 1).g, 0.9F);
}

TEST(LayerColourTest, HdrSourcesWithoutHdrTagsAreRetaggedAndLogged) {
  // The process id keeps parallel test runs from sharing a folder, and so a log.
  const auto dir = std::filesystem::temp_directory_path() / ("korvel-colour-debug-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  std::filesystem::create_directories(colour_debug_flag_path().parent_path());
  // An empty file will do: its presence is what turns logging on.
  std::ofstream(colour_debug_flag_path()) << "";
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // the flag is re-read once a second

  TestRequest request;
  const Rgba signal{0.75F, 0.75F, 0.75F, 1};
  KVLayerSpec hlg = layer_on(1);
  // The kind says HLG while the source tags may say otherwise; the kind is what decides how the
  // values are read.
  hlg.colorKind = ColorKind::hlg;
  request.instruction_.layers = {hlg};
  const platform::Rgb expected = working_to_kind(ColorKind::sdr, kind_to_working(ColorKind::hlg, {0.75, 0.75, 0.75}));
  // Tagged BT.709 (wrong for an HLG clip): read as HLG all the same, and the repair is logged.
  request.add_source(1, solid(2, 2, signal));
  EXPECT_NEAR(compose(request, 2, 2).at(0, 0).r, expected[0], 2e-3);
  // Tagged correctly: read as HLG without a repair.
  request.add_source(1, solid(2, 2, signal), platform::h273::transfer_hlg, platform::h273::primaries_bt2020);
  // The same result as with the wrong tags: the repair changes how the source is labelled, not how
  // it ends up looking.
  EXPECT_NEAR(compose(request, 2, 2).at(0, 0).r, expected[0], 2e-3);

  std::ifstream in(colour_debug_log_path());
  std::ostringstream text;
  text << in.rdbuf();
  const std::string log = text.str();
  // A ready picture has no decoder layout: no luma is measured and the format has no code.
  EXPECT_NE(log.find("t=0.0000 avg=-1.0 min=-1.0 track=1 kind=1 fmt=???? transfer=bt709 primaries=bt709 matrix=bt709"),
            std::string::npos)
      << log;
  const std::string repaired = "t=0.0000 track=1  -> 補上 HDR 標記\n";
  // Stops here if the line is absent; otherwise both searches below would return npos and agree
  // with each other.
  ASSERT_NE(log.find(repaired), std::string::npos);
  EXPECT_EQ(log.find(repaired), log.rfind(repaired));  // only the mis-tagged frame
  std::filesystem::remove(colour_debug_flag_path());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace korvel::engine

namespace korvel::engine {
namespace {

TEST(CompositorStatisticsTest, OneLineEvery120Frames) {
  const auto dir = std::filesystem::temp_directory_path() / ("korvel-frame-stats-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  // Counts just the statistics lines, as the same log can hold other messages.
  auto count_lines = [] {
    std::ifstream in(engine_log_path());
    int lines = 0;
    for (std::string line; std::getline(in, line);) lines += line.starts_with("frames=") ? 1 : 0;
    return lines;
  };
  // Frames composed by earlier tests count too: wait for the first line, then check the spacing.
  const int before = count_lines();
  TestRequest request;
  request.add_source(1, solid(2, 2, {1, 1, 1, 1}));
  request.instruction_.layers = {layer_on(1)};
  int lines_seen = 0;
  // At most 120 frames are needed to reach the next line; 240 is a limit so that a missing line
  // ends in a failure and not an endless loop. The loop stops on the very frame that wrote the
  // line, which starts the count afresh.
  for (int i = 0; i < 240 && lines_seen == 0; ++i) {
    (void)compose_frame(request, {}, 2, 2);
    lines_seen = count_lines() - before;
  }
  ASSERT_EQ(lines_seen, 1);
  // 119 more frames must not add a line; the one after them, the 120th, must.
  for (int i = 0; i < 119; ++i) (void)compose_frame(request, {}, 2, 2);
  EXPECT_EQ(count_lines() - before, 1);
  (void)compose_frame(request, {}, 2, 2);
  EXPECT_EQ(count_lines() - before, 2);
  std::ifstream in(engine_log_path());
  std::string last, line;
  while (std::getline(in, line)) last = line;
  // Checks the shape of the line but not its numbers, since the timings differ from run to run.
  EXPECT_TRUE(last.starts_with("frames=") && last.find(" avg=") != std::string::npos && last.ends_with("fps")) << last;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace korvel::engine

namespace korvel::engine {
namespace {

TEST(TransitionHookTest, GuardsAndSidesReachTheRenderer) {
  struct Case {
    double d;
    double duration;
    double want;
  };
  // 0.025 into a duration of 0.2 gives 0.25, which fits a linear ramp over half the duration. A
  // zero duration gives 1 and avoids a division by zero, a distance of 0 gives 0, and a distance
  // beyond the ramp is capped at 1.
  for (const Case c : {Case{0.025, 0.2, 0.25}, Case{1, 0, 1}, Case{0.5, 10, 1}, Case{0, 2, 0}}) {
    SCOPED_TRACE(c.d);
    EXPECT_NEAR(transition_guard(c.d, c.duration), c.want, 1e-12);
  }

  TestRequest request;
  request.add_source(1, solid(2, 1, {1, 0, 0, 1}));
  KVTransitionSpec transition;
  transition.from = layer_on(1);
  // The side is set but has no picture, so the renderer must see it as null while the outgoing
  // side still arrives.
  transition.to = layer_on(7);  // no picture on this track
  transition.frames = 30;
  transition.startFrame = 0;
  request.instruction_.layers = {transition};
  request.time = 0;
  std::vector<std::string> seen;
  set_transition_hook([&](const TransitionFrame& frame) -> std::optional<Image> {
    seen.push_back(fmt::format("{} {} p={} guards={},{}", frame.from != nullptr ? "from" : "-",
                               frame.to != nullptr ? "to" : "-", frame.progress, frame.start_guard, frame.end_guard));
    // Premultiplied linear values: blue at full strength with half coverage.
    return solid(2, 1, {0, 0, 0.5F, 0.5F});
  });
  const Rgba out = compose(request, 2, 1).at(0, 0);
  // The hook refers to the local list, so it must be gone before that list is.
  set_transition_hook(nullptr);
  // At the first frame progress is 0, the start guard is still closed and the end guard is fully
  // open. The single entry also shows that the renderer ran once.
  EXPECT_EQ(seen, std::vector<std::string>{"from - p=0 guards=0,1"});
  expect_rgb(out, 0, 0, platform::bt709_encode(0.5F));  // half-covering blue over black
}

}  // namespace
}  // namespace korvel::engine

namespace korvel::engine {
namespace {

TEST(LayerColourTest, StraightAndPremultipliedSourcesInBothOutputs) {
  struct Case {
    std::string name;
    bool straight;
    Rgba stored;
    bool hdr;
    float want_red;  // output signal over black
  };
  // Stored 0.25 at alpha 0.5 is divided back to 0.5 before decoding, because the transfer curve is
  // not linear, and is multiplied by alpha again afterwards. In HDR no curve is applied when the
  // kinds match, so 0.5 · 0.5 and the stored 0.25 both end at 0.25.
  const Case cases[] = {
      {"straight, SDR: read as sRGB, then premultiplied",
       true,
       {0.5F, 0, 0, 0.5F},
       false,
       platform::bt709_encode(platform::srgb_decode(0.5F) * 0.5F)},
      {"premultiplied, SDR: decoded by its tags",
       false,
       {0.25F, 0, 0, 0.5F},
       false,
       platform::bt709_encode(platform::bt709_decode(0.5F) * 0.5F)},
      {"straight, HDR: raw values premultiplied", true, {0.5F, 0, 0, 0.5F}, true, 0.25F},
      {"premultiplied, HDR: raw values", false, {0.25F, 0, 0, 0.5F}, true, 0.25F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestRequest request;
    request.add_source(1, solid(2, 2, c.stored), platform::h273::transfer_pq, platform::h273::primaries_bt2020);
    // Replaces the PQ-tagged picture added above with a BT.709 one for the SDR cases.
    if (!c.hdr) request.add_source(1, solid(2, 2, c.stored));
    KVLayerSpec layer = layer_on(1);
    layer.straightAlpha = c.straight;
    layer.colorKind = c.hdr ? ColorKind::pq : ColorKind::sdr;
    request.instruction_.layers = {layer};
    // The output kind equals the layer's kind in both branches, so no conversion between kinds
    // gets mixed into the result.
    const OutputColorState colour{c.hdr ? ColorKind::pq : ColorKind::sdr, ViewTarget::none, false};
    EXPECT_NEAR(compose(request, 2, 2, colour).at(0, 0).r, c.want_red, 1e-4);
  }
}

}  // namespace
}  // namespace korvel::engine
