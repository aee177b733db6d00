// Transition programs on the GPU layer: the host kernel's guards and alpha floor, compile errors,
// the built-in plug-ins, the edge check, thumbnails and the compositor's transition renderer.

#include "engine/transition_render.h"

#include "engine/compositor.h"
#include "engine/korvel_native.h"
#include "engine/transition_checks.h"
#include "engine/transition_entries.h"
#include "engine/transition_plugins.h"
#include "engine_fixtures.h"
#include "platform/gpu/gpu.h"
#include "platform/image/colour_transfer.h"
#include "platform/image/image_file.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace korvel::engine {
namespace {

using nlohmann::json;
using platform::Image;
using platform::Rgba;
using testing::TempFolder;
namespace fs = std::filesystem;

// KORVEL_SOURCE_DIR has to be set to the source tree before these tests run: getenv answers null
// for an unset variable, and a path cannot be built from null.
fs::path builtin_root() { return fs::path(std::getenv("KORVEL_SOURCE_DIR")) / "engine" / "plugins" / "transitions"; }

// Takes ownership of an engine answer. The parsed value holds its own copies, so the text can be
// released before the value is returned; callers must not free or read it again.
json take(char* text) {
  json value = json::parse(text);
  korvel_free_cstring(text);
  return value;
}

// Calling this again for the same folder replaces both files, because an ofstream truncates what
// it opens. Each stream is a temporary that closes at the end of its statement, so the files are
// complete before a loader reads them.
void make_plugin(const fs::path& folder, const json& manifest, const std::string& source) {
  fs::create_directories(folder);
  std::ofstream(folder / "transition.json") << manifest.dump();
  std::ofstream(folder / "transition.metal") << source;
}

Image flat(int width, int height, Rgba colour) {
  Image image = Image::create(width, height).value();
  image.fill(colour);
  return image;
}

// Checks with EXPECT, so one call reports every channel that is off. The tolerance of 2e-3 that
// many callers pass is about half of one 8-bit step (1/255 is roughly 0.0039).
void expect_pixel(const Rgba& got, const Rgba& want, float tolerance, const std::string& where) {
  EXPECT_NEAR(got.r, want.r, tolerance) << where;
  EXPECT_NEAR(got.g, want.g, tolerance) << where;
  EXPECT_NEAR(got.b, want.b, tolerance) << where;
  EXPECT_NEAR(got.a, want.a, tolerance) << where;
}

class TransitionRenderTest : public ::testing::Test {
 protected:
  // A skip raised in SetUp keeps googletest from running the test body, so a machine without a
  // usable GPU reports these tests as skipped and not as failed. TearDown still runs.
  void SetUp() override {
    if (auto available = platform::gpu::available(); !available) GTEST_SKIP() << available.error();
  }
  // The registry's folders are not part of the fixture and would carry over into the next test,
  // pointing below a folder_ that belonged to this one.
  void TearDown() override { korvel_transitions_set_folders(nullptr, nullptr); }

  // A plug-in loaded straight from a folder of its own.
  TransitionPluginRef load(const std::string& name, const std::string& source, json manifest = json::object()) {
    // The id falls back to the folder name, so a test gives a manifest only when it needs
    // parameters.
    if (!manifest.contains("id")) manifest["id"] = name;
    make_plugin(folder_.path() / name, manifest, source);
    std::vector<std::string> messages;
    auto plugin = loadPlugin(folder_.path() / name, "user", messages);
    // This has to be EXPECT: googletest's fatal assertions work only in functions returning void.
    // The reference is returned even after a failure, which is why callers assert on it before
    // dereferencing. The first loader message is printed as the reason.
    EXPECT_TRUE(plugin && plugin->pipeline) << (messages.empty() ? "" : messages.front());
    return plugin;
  }

  // Googletest builds a new fixture object for each test, so names such as "bad" or "root" can be
  // used again in other tests without meeting old files.
  TempFolder folder_;
};

TEST_F(TransitionRenderTest, GuardsHoldTheEdgesAndTheAlphaFloorFillsHoles) {
  const auto white = load("white", "TRANSITION(uv) { return float4(1.0); }");
  const auto hole = load("hole", "TRANSITION(uv) { return float4(0.0); }");
  ASSERT_TRUE(white && hole);
  const Image from = flat(8, 4, {0.2F, 0.3F, 0.4F, 1});
  const Image to = flat(8, 4, {0.6F, 0.5F, 0.1F, 1});
  struct Case {
    const char* name;
    const KVTransitionPlugin* plugin;
    const Image* to;
    double progress, start_guard, end_guard;
    Rgba want;
  };
  // A guard is the furthest a channel may lie from the picture on its side: white held within 0.1
  // of {0.2, 0.3, 0.4} becomes {0.3, 0.4, 0.5}, and a guard of 1 changes nothing here. In the hole
  // case the mix at 0.25 gives red 0.2 * 0.75 + 0.6 * 0.25 = 0.3, green 0.225 + 0.125 = 0.35 and
  // blue 0.3 + 0.025 = 0.325.
  const Case cases[] = {
      {"start guard 0 keeps the outgoing picture", white.get(), &to, 0.3, 0, 1, {0.2F, 0.3F, 0.4F, 1}},
      {"end guard 0 keeps the incoming picture", white.get(), &to, 0.3, 1, 0, {0.6F, 0.5F, 0.1F, 1}},
      {"a guard of 0.1 limits each channel", white.get(), &to, 0.3, 0.1, 1, {0.3F, 0.4F, 0.5F, 1}},
      {"no guard lets the plug-in speak", white.get(), &to, 0.3, 1, 1, {1, 1, 1, 1}},
      {"alpha 0 between opaque pictures is their mix", hole.get(), &to, 0.25, 1, 1, {0.3F, 0.35F, 0.325F, 1}},
      {"no incoming picture: the floor is 0", hole.get(), nullptr, 0.5, 1, 1, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto out = renderWithPlugin(c.plugin, {&from, c.to}, nullptr, 8, 4, c.progress, c.start_guard, c.end_guard);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->width(), 8);
    ASSERT_EQ(out->height(), 4);
    // One pixel stands for the whole picture, since both inputs are flat and neither program uses
    // uv.
    expect_pixel(out->at(3, 2), c.want, 2e-3F, c.name);
  }
  // The size arrives as a fraction here; the result must still have at least one column, not
  // become an empty picture.
  EXPECT_EQ(renderWithPlugin(white.get(), {&from, &to}, nullptr, 0.4, 4, 0.5, 1, 1)->width(), 1)
      << "a width of 0.4 renders one column";
}

TEST_F(TransitionRenderTest, UvStartsBottomLeftAndUpPointsUp) {
  // Red grows with x, green with y: the top-left output pixel is (0, 1), the bottom-right (1, 0).
  const auto ramp = load("ramp", "TRANSITION(uv) { return float4(uv.x, uv.y, direction.y, 1.0); }",
                         {{"params", {{{"key", "direction"}, {"type", "direction"}, {"default", "up"}}}}});
  ASSERT_TRUE(ramp);
  const Image card = flat(10, 10, {0, 0, 0, 1});
  auto out = renderWithPlugin(ramp.get(), {&card, &card}, nullptr, 10, 10, 0.5, 1, 1);
  ASSERT_TRUE(out);
  // uv is taken at pixel centres: column 0 of 10 lies at 0.5 / 10 = 0.05, and row 0, the top one,
  // at 1 - 0.05 = 0.95. Blue carries direction.y, which is 1 for "up".
  expect_pixel(out->at(0, 0), {0.05F, 0.95F, 1, 1}, 2e-3F, "top-left");
  expect_pixel(out->at(9, 9), {0.95F, 0.05F, 1, 1}, 2e-3F, "bottom-right");

  // getFromColor(uv) at the bottom-left corner reads the picture's bottom-left pixel.
  const auto copy = load("copy", "TRANSITION(uv) { return getFromColor(float2(0.05, 0.05)); }");
  Image marked = flat(10, 10, {0, 0, 0, 1});
  // Images store the top row first, so (0, 9) is the bottom-left pixel. Its centre is exactly uv
  // (0.05, 0.05), so the sample takes no colour from its black neighbours.
  marked.at(0, 9) = Rgba{1, 0, 0, 1};
  out = renderWithPlugin(copy.get(), {&marked, &card}, nullptr, 10, 10, 0.5, 1, 1);
  expect_pixel(out->at(5, 5), {1, 0, 0, 1}, 2e-3F, "sampled corner");
}

TEST_F(TransitionRenderTest, ATransitionPastItsTimeLimitGivesWayToADissolve) {
  // Every pixel runs the whole loop budget over a long body: far longer than the limit below.
  const auto slow = load("slow", R"(#define STEP a = sin(a * 1.3 + cos(a * 0.7)) * cos(a + float(i));
TRANSITION(uv) {
  float a = uv.x;
  for (int i = 0; i < 100000; ++i) { STEP STEP STEP STEP }
  return float4(fract(a), 0.0, 0.0, 1.0);
}
)");
  ASSERT_TRUE(slow);
  const Image from = flat(320, 180, {1, 0, 0, 1});
  const Image to = flat(320, 180, {0, 0, 1, 1});
  ::setenv("KORVEL_GPU_PASS_SECONDS", "0.05", 1);
  // The second attempt checks that one overrun does not spoil the next render: it must end in the
  // same dissolve.
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    auto out = renderWithPlugin(slow.get(), {&from, &to}, nullptr, 320, 180, 0.25, 1, 1);
    ASSERT_TRUE(out);
    // A quarter of the way from red to blue is {0.75, 0, 0.25}. These values are exact in binary
    // floating point, even in half floats, so the tolerance can be far tighter than elsewhere.
    expect_pixel(out->at(160, 90), {0.75F, 0, 0.25F, 1}, 1e-5F, "a plain dissolve");
  }
  ::unsetenv("KORVEL_GPU_PASS_SECONDS");
}

TEST_F(TransitionRenderTest, CompileFailuresNameTheLineOfTheSourceFile) {
  struct Case {
    const char* name;
    std::string source;
    std::string starts;
    std::string mentions;
  };
  // The reported line must count from the start of the plug-in's own file: the stray "+;" is on
  // its third line. The second source is a valid function but defines no transition, so its error
  // is recognised by the kvtx_transition symbol and no line number is expected.
  const Case cases[] = {
      {"syntax error on line 3", "// a comment\nTRANSITION(uv) {\n  return float4(1.0) +;\n}\n",
       "transition.metal 編譯失敗：transition.metal:3:", "error"},
      {"no TRANSITION function", "float4 other(float2 uv) { return float4(uv, 0.0, 1.0); }\n",
       "transition.metal 編譯失敗：", "kvtx_transition"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases write to the same folder, so this also relies on validation reading the files
    // anew on each call.
    make_plugin(folder_.path() / "bad", {{"id", "bad"}}, c.source);
    const std::string folder = (folder_.path() / "bad").string();
    const json report = take(korvel_transitions_validate_json(folder.c_str()));
    EXPECT_EQ(report["ok"], 0);
    // Fatal, because the element at index 0 is read right after it.
    ASSERT_EQ(report["errors"].size(), 1u) << report.dump();
    const std::string error = report["errors"][0];
    EXPECT_TRUE(error.starts_with(c.starts)) << error;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    // The id comes from the manifest and is reported even though the shader did not compile.
    EXPECT_EQ(report["id"], "bad");
  }
}

TEST_F(TransitionRenderTest, EveryBuiltInCompilesAndPassesItsEdgeCheck) {
  // The list is kept by hand: a new built-in is covered only once its name is added. Each name
  // serves both as the folder below builtin_root() and as the id the manifest must declare.
  const std::vector<std::string> ids = {"dissolve", "dipToBlack", "dipToWhite", "dipToColor", "push",
                                        "slide",    "wipe",       "zoomIn",     "zoomOut",    "blur"};
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    const std::string folder = (builtin_root() / id).string();
    const json report = take(korvel_transitions_validate_json(folder.c_str()));
    EXPECT_EQ(report["ok"], 1) << report.dump(1);
    EXPECT_EQ(report["id"], id);
    EXPECT_EQ(report["errors"], json::array());
  }
}

TEST_F(TransitionRenderTest, EdgeCheckFindsAFlashAndNamesItsVariants) {
  const std::string flash = R"(TRANSITION(uv) {
  float4 c = mix(getFromColor(uv), getToColor(uv), progress);
  return c + float4(0.4, 0.4, 0.4, 0.0) * FADE;
}
)";
  // Builds one variant of the program by replacing the FADE placeholder with an expression. The
  // placeholder must be present in the template, since string::replace throws when find returned
  // npos.
  auto source = [&](const std::string& fade) {
    std::string text = flash;
    text.replace(text.find("FADE"), 4, fade);
    return text;
  };
  // The four parameters cover which ones get an edge check of their own. "glow" and "size" have a
  // maximum and count as numbers, "size" even without a type; "mode" is a select and "free" has no
  // maximum, so neither yields a variant.
  const auto bright = load("bright", source("1.0"),
                           {{"params",
                             {{{"key", "glow"}, {"type", "number"}, {"default", 1}, {"max", 2}},
                              {{"key", "size"}, {"default", 0.5}, {"max", 1.5}},
                              {{"key", "mode"}, {"type", "select"}, {"options", {1, 2}}, {"max", 2}},
                              {{"key", "free"}, {"type", "number"}}}}});
  ASSERT_TRUE(bright);
  const json check = KVTransitionsEdgeCheck(*bright);
  EXPECT_EQ(check["ok"], 0);
  std::vector<std::string> variants;
  for (const json& variant : check["variants"]) variants.push_back(variant["variant"]);
  // The order is fixed: the defaults first, then each number alone at its maximum, then all
  // numbers at their maximum together.
  EXPECT_EQ(variants, (std::vector<std::string>{"預設值", "glow=2", "size=1.5", "數字參數全部拉到最大"}));
  const json& report = check["variants"][0]["report"];
  EXPECT_GT(report["startLight"].get<double>(), 8);
  EXPECT_GT(report["endLight"].get<double>(), 8);
  EXPECT_GT(report["start"].get<double>(), 2.5) << "the flash is there at progress 0 too";
  ASSERT_FALSE(report["problems"].empty());
  // The program adds 0.4 to each colour channel even at progress 0, and 0.4 * 255 = 102.
  EXPECT_EQ(report["problems"][0], "進度 0 時跟舊畫面差 102/255（轉場第一格會跳一下）");
  EXPECT_TRUE(check["problems"][0].get<std::string>().starts_with("頭尾檢查（預設值）：進度 0 時跟舊畫面差"));
  bool light_message = false;
  // The message ends in a measured amount and its place in the list is not fixed, so the list is
  // searched for the wording before the number.
  for (const json& problem : report["problems"]) {
    light_message |= problem.get<std::string>().starts_with("一開始（進度 2%）就有光，比新舊畫面都亮 ");
  }
  EXPECT_TRUE(light_message) << report.dump();

  const auto tamed = load("tamed", source("edgeFade(0.2)"));
  const json fixed = KVTransitionsEdgeCheck(*tamed);
  EXPECT_EQ(fixed["ok"], 1) << fixed.dump();
  const json& plain = fixed["variants"][0]["report"];
  // A plug-in without parameters is checked once, with its defaults only.
  EXPECT_EQ(fixed["variants"].size(), 1u);
  EXPECT_LE(plain["start"].get<double>(), 0.5) << "only half-float storage error";
  EXPECT_LT(plain["startLight"].get<double>(), 8) << "a trace of the light stays, below the limit";

  // Built by hand with an error and no program, to show that the check passes the stored error on
  // as its problem.
  KVTransitionPlugin broken;
  broken.pluginId = "broken";
  broken.error = "找不到 transition.metal";
  const json failed = KVTransitionsEdgeCheck(broken);
  EXPECT_EQ(failed["problems"], json({"頭尾檢查（預設值）：找不到 transition.metal"}));
  // The inner report's "ok" is a JSON boolean while the outer one is a number. nlohmann::json
  // never treats false and 0 as equal, so the two forms cannot be swapped in these expectations.
  EXPECT_EQ(failed["variants"][0]["report"]["ok"], false);
}

TEST_F(TransitionRenderTest, ThumbnailStripsAndEdgeReferences) {
  const std::string root = builtin_root().string();
  korvel_transitions_set_folders(root.c_str(), nullptr);
  struct Case {
    int frames, width, height;
    int want_frames, want_width, want_height;
  };
  // The first request is kept as it is; the second is pulled into range on every value: 1 frame
  // becomes 2, width 4000 becomes 512 and height 5 becomes 9.
  for (const Case& c : {Case{14, 160, 90, 14, 160, 90}, Case{1, 4000, 5, 2, 512, 9}}) {
    SCOPED_TRACE(fmt::format("{} x {} x {}", c.frames, c.width, c.height));
    const json strip = take(korvel_transitions_thumbnail_json("wipe", c.frames, c.width, c.height));
    // The failure text is cut to 200 characters because an answer may hold a whole picture as
    // base64.
    ASSERT_EQ(strip["ok"], true) << strip.dump().substr(0, 200);
    EXPECT_EQ(strip["frames"], c.want_frames);
    EXPECT_EQ(strip["width"], c.want_width);
    EXPECT_EQ(strip["height"], c.want_height);
    EXPECT_TRUE(strip["dataUrl"].get<std::string>().starts_with("data:image/png;base64,"));
    const auto png = thumbnail_png(strip);
    ASSERT_TRUE(png) << png.error();
    const fs::path file = folder_.path() / "strip.png";
    std::ofstream(file, std::ios::binary) << *png;
    const auto image = platform::read_image_file(file);
    ASSERT_TRUE(image) << image.error();
    // The frames lie side by side in one row: 14 frames of 160 pixels make a picture 2240 wide,
    // and the adjusted request makes 2 * 512 = 1024.
    EXPECT_EQ(image->width(), c.want_frames * c.want_width);
    EXPECT_EQ(image->height(), c.want_height);
  }
  EXPECT_EQ(take(korvel_transitions_thumbnail_json("nope", 14, 160, 90)),
            json({{"ok", false}, {"error", "找不到這個轉場"}}));

  const json by_id = take(korvel_transitions_edges_json("push"));
  EXPECT_EQ(by_id["id"], "push");
  EXPECT_EQ(by_id["ok"], 1);
  const std::string unregistered = (folder_.path() / "solo").string();
  make_plugin(unregistered, {{"id", "solo"}}, "TRANSITION(uv) { return getToColor(uv); }");
  // The same call accepts a registered id, as with "push" above, or the path of a folder the
  // registry does not know.
  const json by_folder = take(korvel_transitions_edges_json(unregistered.c_str()));
  EXPECT_EQ(by_folder["id"], "solo");
  EXPECT_EQ(by_folder["ok"], 0) << "jumps straight to the incoming picture";
  EXPECT_EQ(KVTransitionsFind("solo"), nullptr) << "examining a folder never registers it";
  // A null name and an unknown one get the same answer, in the shape of an edge report with a list
  // of problems.
  const json missing = json({{"ok", false}, {"problems", {"找不到這個轉場"}}});
  EXPECT_EQ(take(korvel_transitions_edges_json(nullptr)), missing);
  EXPECT_EQ(take(korvel_transitions_edges_json("nope")), missing);
}

TEST_F(TransitionRenderTest, UnknownOrBrokenIdsRenderAsTheDissolvePlugIn) {
  const std::string root = builtin_root().string();
  korvel_transitions_set_folders(root.c_str(), nullptr);
  // Red to blue at half way: the plug-in mixes encoded values, so the middle is (0.5, 0, 0.5).
  const Image from = flat(4, 4, {1, 0, 0, 1});
  const Image to = flat(4, 4, {0, 0, 1, 1});
  for (const char* id : {"dissolve", "no-such-transition"}) {
    SCOPED_TRACE(id);
    auto out = KVTransitionsRenderGuarded(id, {&from, &to}, nullptr, 4, 4, 0.5, 1, 1);
    ASSERT_TRUE(out);
    expect_pixel(out->at(1, 1), {0.5F, 0, 0.5F, 1}, 2e-3F, id);
  }
}

TEST_F(TransitionRenderTest, ASavedShaderRendersAfterAReloadAndABrokenSaveIsListedWithItsError) {
  const fs::path root = folder_.path() / "root";
  const std::string dissolve = (builtin_root() / "dissolve").string();
  fs::create_directories(root);
  // The link puts the real dissolve beside the plug-in under test. The fallback at the end of this
  // test needs it registered, and it is the other of the two entries expected in the list.
  fs::create_directory_symlink(dissolve, root / "dissolve");
  make_plugin(root / "live", {{"id", "live"}}, "TRANSITION(uv) { return getFromColor(uv); }");
  const std::string root_text = root.string();
  korvel_transitions_set_folders(root_text.c_str(), nullptr);
  const Image from = flat(4, 4, {1, 0, 0, 1});
  const Image to = flat(4, 4, {0, 0, 1, 1});
  // Returns the pixel by value, so nothing refers to the rendered picture after the call. At
  // progress 0.25 the result tells the cases apart: red is the first program, blue the second, and
  // {0.75, 0, 0.25} the dissolve.
  auto render = [&] { return KVTransitionsRenderGuarded("live", {&from, &to}, nullptr, 4, 4, 0.25, 1, 1)->at(1, 1); };
  expect_pixel(render(), {1, 0, 0, 1}, 2e-3F, "first version");

  std::ofstream(root / "live" / "transition.metal") << "TRANSITION(uv) { return getToColor(uv); }";
  expect_pixel(render(), {1, 0, 0, 1}, 2e-3F, "a render never reads files: the old program until a reload");
  // The argument 1 asks for a reload. The answer itself is not needed here, but take() still has
  // to release it.
  take(korvel_transitions_list_json(1));
  expect_pixel(render(), {0, 0, 1, 1}, 2e-3F, "saved version after the reload");

  // The missing semicolon breaks the program. After this reload the version that worked before is
  // gone too: the id falls back to the dissolve instead of keeping its last good program.
  std::ofstream(root / "live" / "transition.metal") << "TRANSITION(uv) {\n  return getToColor(uv)\n}\n";
  const json list = take(korvel_transitions_list_json(1));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1]["ok"], 0);
  EXPECT_TRUE(list[1]["error"].get<std::string>().starts_with("transition.metal 編譯失敗：transition.metal:"))
      << list[1];
  expect_pixel(render(), {0.75F, 0, 0.25F, 1}, 2e-3F, "a broken plug-in renders as the dissolve plug-in");
}

// Flat pictures on tracks 1 and 2 and one instruction, for driving compose_frame.
class FlatRequest : public FrameRequest {
 public:
  double time = 0;
  KVInstruction instruction_;
  // Owns the pictures. source_frame hands out plain pointers into this map, so the request must
  // outlive the compose_frame call and its sources must not be replaced meanwhile.
  std::map<std::int32_t, std::unique_ptr<SourceFrame>> sources;

  void add_source(std::int32_t track, Image picture) {
    // Tagged as BT.709 video. Pure red and blue consist of zeros and ones, which the transfer
    // curves leave alone, so tests with such pictures can compare output values directly.
    platform::ColorTags tags;
    tags.transfer = platform::h273::transfer_bt709;
    tags.primaries = platform::h273::primaries_bt709;
    tags.matrix = platform::h273::matrix_bt709;
    sources[track] = std::make_unique<SourceFrame>(std::move(picture), tags, false);
  }
  double composition_time() const override { return time; }
  const KVInstruction* instruction() const override { return &instruction_; }
  const SourceFrame* source_frame(std::int32_t track) const override {
    const auto found = sources.find(track);
    // A track without a picture answers null and is not an error.
    return found == sources.end() ? nullptr : found->second.get();
  }
};

TEST_F(TransitionRenderTest, ComposeFrameDrawsThePlugInOrNothingWhenTheRendererAnswersNothing) {
  const std::string root = builtin_root().string();
  korvel_transitions_set_folders(root.c_str(), nullptr);
  FlatRequest request;
  request.add_source(1, flat(20, 10, {1, 0, 0, 1}));
  request.add_source(2, flat(20, 10, {0, 0, 1, 1}));
  KVTransitionSpec spec;
  spec.from = KVLayerSpec{};
  spec.from->trackID = 1;
  spec.to = KVLayerSpec{};
  spec.to->trackID = 2;
  spec.pluginId = "wipe";
  // No softness means a hard edge, so the pixels at columns 2 and 17, well away from the middle of
  // 20, show one picture each without blending.
  spec.params = json{{"direction", "right"}, {"softness", 0}};
  // Ten frames at 10 frames per second make a transition of one second, so the time 0.5 below is
  // its middle.
  spec.frames = 10;
  spec.fps = 10;
  request.instruction_.layers = {spec};
  request.time = 0.5;  // half way

  install_transition_plugins();
  auto frame = compose_frame(request, OutputColorState{}, 20, 10);
  ASSERT_TRUE(frame);
  // Half way through a wipe to the right, the left half already shows the incoming picture.
  expect_pixel(frame->at(2, 5), {0, 0, 1, 1}, 2e-3F, "left");
  expect_pixel(frame->at(17, 5), {1, 0, 0, 1}, 2e-3F, "right");

  set_transition_hook([](const TransitionFrame&) { return std::optional<Image>(); });
  frame = compose_frame(request, OutputColorState{}, 20, 10);
  // Cleared before the assertion, because a failed ASSERT leaves the function and the hook would
  // stay in place for later tests.
  set_transition_hook(nullptr);
  ASSERT_TRUE(frame);
  expect_pixel(frame->at(2, 5), {0, 0, 0, 1}, 1e-6F, "a transition answered with nothing adds nothing");
}

// A picture whose colour and coverage change across it: opaque, half covered and empty columns,
// in turn from column `shift`.
Image varied(int width, int height, Rgba colour, int shift) {
  Image image = Image::create(width, height).value();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The second picture is made with shift 1, which sets each column against one of different
      // coverage: opaque over half, half over empty and empty over opaque.
      const int column = (x + shift) % 3;
      const float alpha = column == 0 ? 1.0F : column == 1 ? 0.5F : 0.0F;
      const float shade = static_cast<float>(y + 1) / static_cast<float>(height);
      // Colours are premultiplied: each channel is scaled by alpha, so an empty column is zero
      // throughout. Red and green also brighten from top to bottom, blue does not.
      image.row(y)[x] = Rgba{colour.r * shade * alpha, colour.g * shade * alpha, colour.b * alpha, alpha};
    }
  }
  return image;
}

TEST_F(TransitionRenderTest, TheCompositorDrawsThePlainMixAsTheDissolveProgramDoes) {
  // The same mix written so that it is not recognised as the plain one runs as a GPU program.
  const fs::path user = folder_.path() / "user";
  make_plugin(user / "gpu-mix", {{"id", "gpu.mix"}},
              "TRANSITION(uv) {\n  return mix(getFromColor(uv), getToColor(uv), progress) * 1.0;\n}\n");
  const std::string root = builtin_root().string();
  const std::string user_root = user.string();
  // Both roots are needed: the built-in one supplies the dissolve, the user one the GPU program it
  // is compared with.
  korvel_transitions_set_folders(root.c_str(), user_root.c_str());
  FlatRequest request;
  request.add_source(1, varied(24, 12, {1, 0.5F, 0, 1}, 0));
  request.add_source(2, varied(24, 12, {0, 0.25F, 1, 1}, 1));
  KVTransitionSpec spec;
  spec.from = KVLayerSpec{};
  spec.from->trackID = 1;
  spec.to = KVLayerSpec{};
  spec.to->trackID = 2;
  // A fine frame grid, so frames fall within the guards' reach of both edges.
  spec.frames = 1000;
  spec.fps = 1000;
  request.instruction_.transparentBackground = true;
  // The braces copy the spec into the layer list, so it has to be assigned again after each change
  // of id.
  auto frame_of = [&](const char* id) {
    spec.pluginId = id;
    request.instruction_.layers = {spec};
    return compose_frame(request, OutputColorState{}, 24, 12);
  };
  // The guards hold the picture to the outgoing side at the start and to the incoming one at the
  // end; between them it is the plain mix.
  for (const double time : {0.0, 0.02, 0.5, 0.98}) {
    request.time = time;
    // Needed on every pass, because the previous one left the hook that answers nothing in place,
    // and by_program must come from the real renderer.
    install_transition_plugins();
    auto by_program = frame_of("gpu.mix");
    // Drawn by the compositor: the renderer, which would answer nothing, is never asked; an
    // unknown id is the dissolve.
    set_transition_hook([](const TransitionFrame&) { return std::optional<Image>(); });
    for (const char* id : {"dissolve", "no-such-transition"}) {
      SCOPED_TRACE(fmt::format("{} at {:.3f} s", id, time));
      auto drawn_here = frame_of(id);
      ASSERT_TRUE(drawn_here && by_program);
      for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 24; ++x) {
          // The program's pictures pass through half floats.
          expect_pixel(drawn_here->at(x, y), by_program->at(x, y), 2e-3F, fmt::format("pixel {},{}", x, y));
        }
      }
    }
  }
  // Puts the real renderer back, so the hook that answers nothing does not outlast the test.
  install_transition_plugins();
}

TEST_F(TransitionRenderTest, APlainMixTransitionIsDrawnWithoutTheRenderer) {
  FlatRequest request;
  request.add_source(1, flat(8, 4, {1, 0, 0, 1}));
  request.add_source(2, flat(8, 4, {0, 0, 1, 1}));
  KVTransitionSpec spec;
  spec.from = KVLayerSpec{};
  spec.from->trackID = 1;
  spec.to = KVLayerSpec{};
  spec.to->trackID = 2;
  spec.pluginId = "anything";
  spec.frames = 10;
  spec.fps = 10;
  request.instruction_.layers = {spec};
  request.time = 0.5;
  set_transition_hook([](const TransitionFrame&) { return std::optional<Image>(); });
  // The id belongs to no plug-in; only this query declares it a plain mix. With the hook above
  // answering nothing, a correct mix can only have been drawn by the compositor itself.
  set_plain_mix_query([](const KVTransitionSpec& asked) { return asked.pluginId == "anything"; });
  auto frame = compose_frame(request, OutputColorState{}, 8, 4);
  // Both hooks are cleared before the assertion, so a failure cannot leave them set for other
  // tests.
  set_plain_mix_query(nullptr);
  set_transition_hook(nullptr);
  ASSERT_TRUE(frame);
  // Half way, the mixed sRGB values 0.5 in the linear working space, written as BT.709 signal.
  const float half = platform::bt709_encode(platform::srgb_decode(0.5F));
  // With the standard curves, sRGB 0.5 is about 0.214 in linear light and about 0.45 as BT.709
  // signal. That is far enough from 0.5 for this tolerance to notice a skipped conversion.
  expect_pixel(frame->at(3, 2), {half, 0, half, 1}, 2e-3F, "the mix of encoded values");
}

}  // namespace
}  // namespace korvel::engine
