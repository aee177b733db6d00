// Transition plug-in folders, manifests, parameter slots and the registry.

#include "engine/transition_plugins.h"

#include "engine/korvel_native.h"
#include "engine/transition_entries.h"
#include "engine/transition_render.h"
#include "engine_fixtures.h"
#include "platform/gpu/gpu.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace korvel::engine {
namespace {

using nlohmann::json;
using testing::TempFolder;
namespace fs = std::filesystem;

// At progress 0 this gives the "from" colour and at 1 the "to" colour. It is the default source of
// make_plugin, so a test that names no shader gets one that the GPU checks below expect to
// compile.
constexpr const char* kFade = "TRANSITION(uv) {\n  return mix(getFromColor(uv), getToColor(uv), progress);\n}\n";

// Parent folders are made first because an ofstream does not create them. The stream is a
// temporary, so the file is flushed and closed before write returns, and a scan started on the
// next line reads whole files.
void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Writes the two files of a complete plug-in. The folder's name is independent of the manifest's
// id, which lets tests give two folders the same id. A test that needs one of the files missing
// calls write directly instead.
void make_plugin(const fs::path& folder, const json& manifest, const std::string& source = kFade) {
  write(folder / "transition.json", manifest.dump());
  write(folder / "transition.metal", source);
}

// Takes over a string handed out by the C interface and must be given each one just once. The
// parsed value owns copies of its text, so it stays valid after the string is freed.
json take(char* text) {
  json value = json::parse(text);
  korvel_free_cstring(text);
  return value;
}

// Whether a shader compiled can be checked only with a GPU, so expectations that depend on it sit
// behind this test and the rest run on every machine.
bool have_gpu() { return platform::gpu::available().has_value(); }

// Each case sets one parameter and expects the default slots with one of them replaced, so it also
// proves that the value does not disturb the other parameters.
TEST(TransitionSlots, FillEachTypeFromValueThenDefaultThenFallback) {
  // The order of the parameters is the order of the slots: tint is slot 0 and odd is slot 6. The
  // defaults table and the indexes passed to with() rely on it, so a new parameter belongs at the
  // end, with a row added to defaults.
  const json manifest = {
      {"params",
       {{{"key", "tint"}, {"type", "color"}, {"default", "#00FF00"}},
        {{"key", "bare"}, {"type", "color"}},
        {{"key", "way"}, {"type", "direction"}, {"default", "up"}},
        {{"key", "flag"}, {"type", "bool"}},
        {{"key", "pick"}, {"type", "select"}, {"options", {{{"value", "a"}}, "b", 1, "b"}}, {"default", "a"}},
        {{"key", "amount"}, {"type", "number"}, {"default", 0.5}, {"min", 0}, {"max", 2}},
        {{"key", "odd"}, {"type", "sparkle"}, {"default", 3}}}}};
  struct Case {
    const char* name;
    json values;
    std::vector<TransitionSlot> want;
  };
  // What a manifest gives without values: "#00FF00" is opaque green, a colour without a default is
  // opaque black, "up" is +1 in the second component, a bool without a default is 0, and "a" is
  // option index 0.
  const TransitionSlot defaults[] = {{0, 1, 0, 1}, {0, 0, 0, 1},   {0, 1, 0, 0}, {0, 0, 0, 0},
                                     {0, 0, 0, 0}, {0.5, 0, 0, 0}, {3, 0, 0, 0}};
  // Copies the default slots and replaces one, so the cases do not share state.
  auto with = [&](std::size_t slot, TransitionSlot value) {
    std::vector<TransitionSlot> slots(std::begin(defaults), std::end(defaults));
    slots[slot] = value;
    return slots;
  };
  // A select becomes the index of the matching option. The options are {"value":"a"}, "b", 1, "b",
  // so "b" matches 1 and 3 and gives 3, the number 1 gives 2, and the text "1" matches none and
  // falls back to "a", index 0. In a colour each pair of hex digits is divided by 255: AA is 170,
  // so green is about 0.667.
  const Case cases[] = {
      {"no values", nullptr, with(0, defaults[0])},
      {"#FFAA00", {{"tint", "#FFAA00"}}, with(0, {1, 170.0F / 255, 0, 1})},
      {"lower-case hex", {{"tint", "#ffaa00"}}, with(0, {1, 170.0F / 255, 0, 1})},
      {"#FA0 falls back to the default", {{"tint", "#FA0"}}, with(0, {0, 1, 0, 1})},
      {"a colour word falls back to the default", {{"tint", "orange"}}, with(0, {0, 1, 0, 1})},
      {"no default: opaque black", {{"bare", "#FA0"}}, with(1, {0, 0, 0, 1})},
      {"hex reading stops at a non-digit", {{"bare", "#0000zz"}}, with(1, {0, 0, 0, 1})},
      {"left", {{"way", "left"}}, with(2, {-1, 0, 0, 0})},
      {"an unknown word is left", {{"way", "sideways"}}, with(2, {-1, 0, 0, 0})},
      {"right", {{"way", "right"}}, with(2, {1, 0, 0, 0})},
      {"down", {{"way", "down"}}, with(2, {0, -1, 0, 0})},
      {"a number is not a direction: the default", {{"way", 2}}, with(2, {0, 1, 0, 0})},
      {"true for a bool", {{"flag", true}}, with(3, {1, 0, 0, 0})},
      {"a non-zero number for a bool", {{"flag", 2}}, with(3, {1, 0, 0, 0})},
      {"the text \"true\" is not a bool: no default is off", {{"flag", "true"}}, with(3, {0, 0, 0, 0})},
      {"select takes the last equal option", {{"pick", "b"}}, with(4, {3, 0, 0, 0})},
      {"select compares JSON values: \"1\" is not 1", {{"pick", "1"}}, with(4, {0, 0, 0, 0})},
      {"select number", {{"pick", 1}}, with(4, {2, 0, 0, 0})},
      {"number clamped to max", {{"amount", 5}}, with(5, {2, 0, 0, 0})},
      {"number clamped to min", {{"amount", -1}}, with(5, {0, 0, 0, 0})},
      {"a text is not a number: the default", {{"amount", "1.5"}}, with(5, {0.5, 0, 0, 0})},
      {"an unknown type is a number", {{"odd", 7}}, with(6, {7, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // JSON null in the table stands for no values at all and is passed as a null pointer, not as a
    // pointer to a null value.
    const auto slots = transition_param_slots(manifest, c.values.is_null() ? nullptr : &c.values);
    // Stops here on a wrong count, because the loop below indexes c.want with the positions of
    // slots.
    ASSERT_EQ(slots.size(), c.want.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
      for (int k = 0; k < 4; ++k) EXPECT_NEAR(slots[i][k], c.want[i][k], 1e-6) << "slot " << i << " component " << k;
    }
  }
}

// Of the first five entries only "Progress" is accepted. It takes the first of the 16 places, p0
// to p14 take the other 15, and p15 to p19 are dropped. Rejected entries use up no place, or the
// last key would be lower than p14.
TEST(TransitionSlots, AcceptedParametersSkipReservedAndStopAtSixteen) {
  json many = json::array();
  many.push_back({{"key", "progress"}});  // reserved
  many.push_back({{"key", "kvtxGlow"}});  // host prefix
  many.push_back({{"key", "Progress"}});  // reserved names are case-sensitive
  many.push_back({{"key", "9lives"}});    // not a key
  many.push_back("strength");             // not an object
  for (int i = 0; i < 20; ++i) many.push_back({{"key", fmt::format("p{}", i)}, {"default", i}});
  const json manifest = {{"params", many}};
  const auto accepted = accepted_transition_params(manifest);
  ASSERT_EQ(accepted.size(), 16u);
  EXPECT_EQ(accepted[0].key, "Progress");
  EXPECT_EQ(accepted[15].key, "p14");
  EXPECT_EQ(transition_param_slots(manifest, nullptr).size(), 16u);
  EXPECT_EQ(transition_param_slots(json::object(), nullptr).size(), 1u) << "one zero slot without parameters";

  // Each key becomes a macro over its slot, and the type picks the components: a colour has all
  // four, a direction the first two, a number the first. "n" has no type and is read as a number.
  const std::string head = transition_shader_head(
      {{"params", {{{"key", "tint"}, {"type", "color"}}, {{"key", "way"}, {"type", "direction"}}, {{"key", "n"}}}}});
  EXPECT_NE(head.find("#define tint (kvtx_params[0])\n"), std::string::npos);
  EXPECT_NE(head.find("#define way (kvtx_params[1].xy)\n"), std::string::npos);
  EXPECT_NE(head.find("#define n (kvtx_params[2].x)\n"), std::string::npos);
  // The head must end by resetting the line count, so that compiler messages count from the first
  // line of the plug-in's own source. The registry test relies on this when it expects an error at
  // transition.metal:1.
  EXPECT_TRUE(head.ends_with("#line 1\n"));
}

// The first result falls between the ends and is compared with a tolerance. The others must be
// exactly 0 or 1, including the one whose second argument is 0.
TEST(TransitionSlots, GuardValues) {
  EXPECT_NEAR(KVTransitionsGuard(0.025, 0.2), 0.25, 1e-12);
  EXPECT_EQ(KVTransitionsGuard(1, 0), 1.0);
  EXPECT_EQ(KVTransitionsGuard(0.5, 10), 1.0);
  EXPECT_EQ(KVTransitionsGuard(0, 2), 0.0);
}

// The lengths are tested on both sides of the limit: 64 characters pass for an id and 65 fail, 32
// pass for a key and 33 fail. A dot is allowed inside an id but not at its start, and a key may
// not start with an underscore.
TEST(TransitionIds, PatternOfIdsAndKeys) {
  EXPECT_TRUE(is_plugin_id(std::string(64, 'a')));
  EXPECT_FALSE(is_plugin_id(std::string(65, 'a')));
  EXPECT_FALSE(is_plugin_id(".hidden"));
  EXPECT_FALSE(is_plugin_id("two words"));
  EXPECT_TRUE(is_plugin_id("author.cool-wipe_2"));
  EXPECT_TRUE(is_param_key(std::string(32, 'k')));
  EXPECT_FALSE(is_param_key(std::string(33, 'k')));
  EXPECT_FALSE(is_param_key("_under"));
}

// The registry is reached through free functions and outlives a single test, so each test builds
// its roots in its own temporary folder and leaves the registry empty.
class TransitionRegistryTest : public ::testing::Test {
 protected:
  // Runs before folder_ is destroyed, so the registry has let go of the roots by the time the
  // folder goes away.
  void TearDown() override { korvel_transitions_set_folders(nullptr, nullptr); }
  TempFolder folder_;
};

// A repeated id is treated differently by root. Within the built-in root the later folder, b-fade,
// is left out of the list. A user plug-in that takes a built-in's id stays listed, under an id
// made from both names and with an error.
TEST_F(TransitionRegistryTest, ScansSortedFoldersAndKeepsTheFirstHolderOfAnId) {
  const fs::path builtin = folder_.path() / "builtin";
  const fs::path user = folder_.path() / "user";
  make_plugin(builtin / "b-fade", {{"id", "fade"}, {"name", "淡化"}, {"order", 3}, {"extra", true}});
  make_plugin(builtin / "a-fade", {{"id", "fade"}, {"name", "first"}});  // same id, sorted first
  make_plugin(builtin / "_draft", {{"id", "draft"}});                    // skipped by name
  make_plugin(builtin / ".hidden", {{"id", "hidden"}});                  // skipped by name
  write(builtin / "notes.txt", "a plain file is ignored");
  make_plugin(builtin / "broken", {{"id", "broken"}}, "this is not a shader");
  write(builtin / "no-manifest" / "transition.metal", kFade);  // no plug-in object
  write(builtin / "bad-json" / "transition.json", "{");
  make_plugin(builtin / "bad-id", {{"id", "has space"}});
  // The manifest is readable and has a valid id, so this one is listed with an error, unlike the
  // folders above whose manifest is absent, malformed or has a bad id.
  write(builtin / "no-source" / "transition.json", R"({"id":"nosource"})");
  // The folder's name tells the clashing entry apart: id "fade" in folder "mine" is listed as
  // "fade#mine".
  make_plugin(user / "mine", {{"id", "fade"}, {"name", "my fade"}});
  make_plugin(user / "other", {{"id", "user.wipe"}});

  // Named strings keep the pointers from c_str() valid for the whole call below.
  const std::string builtin_text = builtin.string(), user_text = user.string();
  korvel_transitions_set_folders(builtin_text.c_str(), user_text.c_str());
  const json list = take(korvel_transitions_list_json(0));
  std::vector<std::string> ids;
  for (const json& entry : list) ids.push_back(entry["id"]);
  // Built-in plug-ins come first, then the user's, each in order of folder name and not of id:
  // a-fade, broken, no-source, then mine, other.
  EXPECT_EQ(ids, (std::vector<std::string>{"fade", "broken", "nosource", "fade#mine", "user.wipe"}));

  const json& fade = list[0];
  EXPECT_EQ(fade["name"], "first");
  EXPECT_EQ(fade["source"], "builtin");
  EXPECT_EQ(fade["folder"], (builtin / "a-fade").string());
  EXPECT_FALSE(fade.contains("extra")) << "only the listed manifest keys are copied";
  EXPECT_EQ(list[2]["error"], "找不到 transition.metal");
  EXPECT_EQ(list[2]["ok"], 0);
  const json& clash = list[3];
  EXPECT_EQ(clash["ok"], 0) << "a user id that clashes never runs";
  EXPECT_EQ(clash["error"], "id「fade」已經有人用了，請換一個");
  EXPECT_EQ(clash["source"], "user");
  EXPECT_EQ(KVTransitionsFind("fade")->name, "first") << "the built-in keeps its id";
  EXPECT_FALSE(transition_renders_as_itself("fade#mine"));

  // A missing source is found without compiling, so its error was checked above; the results here
  // need a device.
  if (have_gpu()) {
    EXPECT_EQ(fade["ok"], 1);
    EXPECT_EQ(list[4]["ok"], 1);
    EXPECT_EQ(list[1]["ok"], 0);
    // Only the start of the message is compared, because what follows the line number is the
    // compiler's own wording.
    EXPECT_TRUE(list[1]["error"].get<std::string>().starts_with("transition.metal 編譯失敗：transition.metal:1:"))
        << list[1]["error"];
    EXPECT_TRUE(transition_renders_as_itself("fade"));
  }
  // A plug-in held by a renderer stays usable after a reload replaced the table.
  const auto held = KVTransitionsFind("fade");
  korvel_transitions_set_folders(nullptr, nullptr);
  EXPECT_EQ(take(korvel_transitions_list_json(1)), json::array());
  EXPECT_EQ(KVTransitionsFind("fade"), nullptr);
  EXPECT_EQ(held->name, "first");
}

// Linux file names may hold any bytes but a slash and NUL, while JSON text must be UTF-8. The
// bytes \xff and \xfe are never valid UTF-8, so each has to become U+FFFD before the list can be
// written out.
TEST_F(TransitionRegistryTest, FolderNamesThatAreNotUtf8AreListedWithReplacementCharacters) {
  const fs::path builtin = folder_.path() / "builtin";
  const fs::path user = folder_.path() / "user";
  make_plugin(builtin / "fade", {{"id", "fade"}});
  make_plugin(user / "mine\xff", {{"id", "mine"}});
  make_plugin(user / "taken\xfe", {{"id", "fade"}});
  const std::string builtin_text = builtin.string(), user_text = user.string();
  korvel_transitions_set_folders(builtin_text.c_str(), user_text.c_str());
  const json list = take(korvel_transitions_list_json(0));
  ASSERT_TRUE(list.is_array()) << list;
  // The entries are indexed below, so a wrong count has to stop the test here.
  ASSERT_EQ(list.size(), 3U);
  EXPECT_EQ(list[1]["id"], "mine");
  EXPECT_EQ(list[1]["folder"], (user / "mine\uFFFD").string());
  // The id of a clash contains the folder's name, so the replacement has to reach the id as well
  // as the folder field.
  EXPECT_EQ(list[2]["id"], "fade#taken\uFFFD") << "a taken id is listed beside the built-in, never dropped";
  EXPECT_EQ(list[2]["ok"], 0);
  EXPECT_EQ(list[2]["error"], "id「fade」已經有人用了，請換一個");
}

// An empty string and a null pointer both mean that there is no root. An existing root without
// plug-ins gives the same empty list.
TEST_F(TransitionRegistryTest, EmptyRootsListNothingAndReloadPicksUpChanges) {
  korvel_transitions_set_folders("", nullptr);
  EXPECT_EQ(take(korvel_transitions_list_json(0)), json::array());
  const fs::path root = folder_.path() / "root";
  fs::create_directories(root);
  const std::string root_text = root.string();
  korvel_transitions_set_folders(root_text.c_str(), nullptr);
  EXPECT_EQ(take(korvel_transitions_list_json(0)).size(), 0u);
  // Added after the scan, so the list still comes from the table in memory until a call passes 1
  // and reads the folders again.
  make_plugin(root / "late", {{"id", "late"}});
  EXPECT_EQ(take(korvel_transitions_list_json(0)).size(), 0u) << "no rescan without the reload flag";
  EXPECT_EQ(take(korvel_transitions_list_json(1)).size(), 1u);
}

// A load on a thread of its own answers look-ups made right after it began as a load on the
// caller's thread would: each new set of roots is waited for, never answered from the tables before it.
TEST_F(TransitionRegistryTest, LookUpsWaitForALoadOnItsOwnThread) {
  const fs::path first = folder_.path() / "first";
  const fs::path second = folder_.path() / "second";
  // Six plug-ins, each with its own id. p5 sorts last, so finding "one.5" straight after the load
  // began shows that the look-up waited for the whole scan and not just for its first entries.
  for (int i = 0; i < 6; ++i) make_plugin(first / fmt::format("p{}", i), {{"id", fmt::format("one.{}", i)}});
  make_plugin(second / "only", {{"id", "two"}});
  transitions_set_folders_in_background(first.string(), std::nullopt);
  ASSERT_NE(KVTransitionsFind("one.5"), nullptr);
  EXPECT_EQ(KVTransitionsList().size(), 6u);

  transitions_set_folders_in_background(second.string(), std::nullopt);
  // "one.0" was in the previous table, so a look-up that did not wait would still find it.
  EXPECT_EQ(KVTransitionsFind("one.0"), nullptr) << "the earlier tables are not answered once new roots are set";
  const json list = KVTransitionsList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["id"], "two");

  // Roots that are not UTF-8 name no folder here either.
  transitions_set_folders_in_background(std::string("\xff"), std::nullopt);
  EXPECT_EQ(KVTransitionsList(), json::array());
}

TEST_F(TransitionRegistryTest, ValidationReportsEachLoadFailure) {
  // has_id tells how far loading got: once the manifest has been read and its id accepted, the
  // report carries both id and manifest, even if a later step fails.
  struct Case {
    const char* name;
    // A function, so that a case's files are written when its turn comes in the loop and not while
    // the table is built.
    std::function<fs::path()> make;
    std::vector<std::string> errors;
    bool has_id;
  };
  // The cases fail at successive steps: no manifest, a manifest that is not an object, an id one
  // character over the limit, then no shader. "[1]" is valid JSON, so the expected message has no
  // parser detail after its colon.
  const Case cases[] = {
      {"empty path", [] { return fs::path(); }, {"找不到 transition.json"}, false},
      {"manifest is an array",
       [&] {
         write(folder_.path() / "array" / "transition.json", "[1]");
         return folder_.path() / "array";
       },
       {"transition.json 不是正確的 JSON："},
       false},
      {"id of 65 characters",
       [&] {
         make_plugin(folder_.path() / "long", {{"id", std::string(65, 'x')}});
         return folder_.path() / "long";
       },
       {"id 只能用英數字、點、底線、連字號（例如 author.cool-wipe）"},
       false},
      {"no shader",
       [&] {
         write(folder_.path() / "nosrc" / "transition.json", R"({"id":"nosrc"})");
         return folder_.path() / "nosrc";
       },
       {"找不到 transition.metal"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = c.make().string();
    const json report = take(korvel_transitions_validate_json(folder.c_str()));
    EXPECT_EQ(report["ok"], 0);
    // Compares the whole list, so a further error reported after the first would fail the case
    // too.
    EXPECT_EQ(report["errors"], json(c.errors));
    EXPECT_EQ(report.contains("id"), c.has_id);
    EXPECT_EQ(report.contains("manifest"), c.has_id);
    EXPECT_FALSE(report.contains("edges"));
  }
  // A null path is reported just as the empty path in the table is.
  EXPECT_EQ(take(korvel_transitions_validate_json(nullptr))["errors"], json({"找不到 transition.json"}));
}

}  // namespace
}  // namespace korvel::engine
