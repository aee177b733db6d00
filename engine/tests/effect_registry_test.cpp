/*
 * Tests the registry that scans the built-in and user folders, gives each effect its id and
 * reloads it after an edit. Each test writes effect folders, sets the roots and then works through
 * the list and the look-ups, which is where changes on disk are noticed. The roots are shared by
 * the whole process, so the fixture clears them after each test. Files are looked at again only
 * after about a second, which is why some tests wait or poll.
 */
#include "engine/effect_registry.h"

#include "engine/effect_render.h"
#include "engine/tests/effect_test_support.h"
#include "engine/tests/engine_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace korvel::engine {
namespace {

using nlohmann::json;
using testing::TempFolder;
using testing::write_file;

void write_effect(const std::string& folder, const std::string& id, const std::string& source) {
  write_file(folder + "/effect.json", json{{"id", id}, {"name", id}, {"version", 1}}.dump());
  write_file(folder + "/effect.metal", source);
}

// Two plain colours, so that one rendered pixel tells which version of a shader ran.
constexpr const char* kRed = "EFFECT(uv) { return float4(1.0, 0.0, 0.0, 1.0); }\n";
constexpr const char* kGreen = "EFFECT(uv) { return float4(0.0, 1.0, 0.0, 1.0); }\n";

// Gives a copy of the first entry with this id, or JSON null when the list has none.
json entry_of(const json& list, const std::string& id) {
  for (const json& e : list) {
    if (e["id"] == id) return e;
  }
  return nullptr;
}

class EffectRegistry : public ::testing::Test {
 protected:
  void SetUp() override {
    if (auto gl = platform::gpu::available(); !gl) GTEST_SKIP() << gl.error();
  }
  // Runs before temp is destroyed, so the registry lets go of the roots while their folders still
  // exist.
  void TearDown() override { KVEffectsSetFolders(std::nullopt, std::nullopt); }
  // Must stay above the two paths, which are built from it when the fixture is constructed.
  TempFolder temp;
  std::string builtin = temp / "builtin";
  std::string user = temp / "user";
};

TEST_F(EffectRegistry, LaterFoldersNeverTakeAnIdThatIsUsed) {
  write_effect(builtin + "/a", "glow", kRed);
  write_effect(builtin + "/b", "glow", kRed);
  write_effect(user + "/mine", "glow", kGreen);
  // A complete effect that must still not be listed, here under a folder name with a leading
  // underscore. With the folder that has no manifest, two of the five are passed over and three
  // entries remain.
  write_effect(user + "/_luts", "luts", kRed);
  std::filesystem::create_directories(user + "/no-manifest");
  KVEffectsSetFolders(builtin, user);
  const json list = KVEffectsList();
  ASSERT_EQ(list.size(), 3U) << list.dump();
  EXPECT_EQ(list[0]["id"], "glow");
  EXPECT_EQ(list[0]["source"], "builtin");
  EXPECT_EQ(list[0]["ok"], 1);
  // A marked id is the wanted id, then # and the folder's name. The clash inside the built-in root
  // is handled like the one between the roots.
  for (const auto& [index, id] : {std::pair{1, "glow#b"}, std::pair{2, "glow#mine"}}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(list[index]["id"], id);
    EXPECT_EQ(list[index]["ok"], 0);
    EXPECT_EQ(list[index]["error"], "id「glow」已經有人用了，請換一個");
  }
  EXPECT_EQ(KVEffectsFind("glow")->folder, builtin + "/a");
}

// A user folder whose id is taken, edited without changing the id: it keeps its marked id and its
// message, takes its entry's place, and is not loaded again by the look-ups after the edit.
TEST_F(EffectRegistry, AnEditedFolderWhoseIdIsTakenStaysMarkedAndLoadsOnce) {
  write_effect(builtin + "/a", "glow", kRed);
  write_effect(user + "/mine", "glow", kGreen);
  KVEffectsSetFolders(builtin, user);
  ASSERT_EQ(entry_of(KVEffectsList(), "glow#mine")["ok"], 0);
  write_file(user + "/mine/effect.metal", std::string(kRed) + "// edited\n");
  // Longer than the second in which look-ups don't go back to the files, so the next one sees the
  // edit.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));

  auto edited = KVEffectsFind("glow#mine");
  ASSERT_TRUE(edited);
  EXPECT_EQ(edited->pluginId, "glow#mine");
  EXPECT_EQ(edited->error, "id「glow」已經有人用了，請換一個");
  EXPECT_FALSE(edited->pipeline);
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  // Compares the plug-in objects themselves: a second load would give a new one, even with equal
  // contents.
  EXPECT_EQ(KVEffectsFind("glow#mine"), edited) << "loaded again on a look-up after the edit";
  const json entry = entry_of(KVEffectsList(), "glow#mine");
  EXPECT_EQ(entry["ok"], 0);
  EXPECT_EQ(entry["error"], "id「glow」已經有人用了，請換一個");
  EXPECT_EQ(KVEffectsFind("glow")->folder, builtin + "/a");
}

TEST_F(EffectRegistry, EditedShadersReloadAndBrokenOnesKeepTheLastGoodVersion) {
  write_effect(user + "/live", "live", kRed);
  KVEffectsSetFolders(std::nullopt, user);
  ASSERT_EQ(entry_of(KVEffectsList(), "live")["ok"], 1);
  auto picture = platform::Image::create(4, 4).value();
  // Looks the effect up afresh on each call, because the look-up is what picks up an edit. The -1
  // colour stands for "nothing to run" and can't come from a render, whose results are clamped to
  // 0..1.
  auto colour_now = [&] {
    auto plugin = KVEffectsFind("live");
    const KVEffectPlugin* runnable = plugin ? runnable_effect(*plugin) : nullptr;
    if (runnable == nullptr) return platform::Rgba{-1, -1, -1, -1};
    return render_effect_pass(*runnable, picture, json::object(), 0).value().at(0, 0);
  };
  EXPECT_EQ(colour_now(), (platform::Rgba{1, 0, 0, 1}));

  // Saving the shader changes the render within about a second.
  write_file(user + "/live/effect.metal", std::string(kGreen) + "// saved again\n");
  // Polls and stops as soon as the colour turns green. The 20 seconds only bound a failure, which
  // the check after the loop then reports.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (colour_now() != platform::Rgba{0, 1, 0, 1} && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(colour_now(), (platform::Rgba{0, 1, 0, 1}));

  // A broken save is listed with the compiler's message; renders keep the last good version.
  write_file(user + "/live/effect.metal", "EFFECT(uv) {\n  return nope;\n}\n");
  json entry;
  const auto broken_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The entry has to be read once before its ok field can be tested, hence the loop with its
  // condition at the end.
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    entry = entry_of(KVEffectsList(), "live");
  } while (entry["ok"] == 1 && std::chrono::steady_clock::now() < broken_deadline);
  EXPECT_EQ(entry["ok"], 0);
  EXPECT_TRUE(entry["error"].get<std::string>().starts_with("effect.metal 編譯失敗：effect.metal:2:10: error: "))
      << entry["error"];
  EXPECT_EQ(colour_now(), (platform::Rgba{0, 1, 0, 1}));
}

TEST_F(EffectRegistry, LookUpsWithinASecondTouchNoFile) {
  write_effect(user + "/steady", "steady", kRed);
  KVEffectsSetFolders(std::nullopt, user);
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(entry_of(KVEffectsList(), "steady")["ok"], 1);
  // With the folder gone, an entry that is still ok can only come from what the registry
  // remembers.
  std::filesystem::remove_all(user + "/steady");
  const json again = entry_of(KVEffectsList(), "steady");
  // Past a second a new scan would be right to drop the entry, so a slow run is skipped and not
  // failed. The limit of 900 ms leaves some room below that second.
  if (std::chrono::steady_clock::now() - started >= std::chrono::milliseconds(900)) {
    GTEST_SKIP() << "the machine took a second between two look-ups";
  }
  EXPECT_EQ(again["ok"], 1);
}

TEST_F(EffectRegistry, FoldersAreCachedByTheirTextAndDroppedWithNewRoots) {
  write_effect(user + "/direct", "direct", kRed);
  const std::string plain = user + "/direct";
  auto first = KVEffectsFindFolder(plain);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->source, "folder");
  EXPECT_EQ(KVEffectsFindFolder(plain), first);
  // The same folder with a slash at the end is another text, so it is loaded as a plug-in of its
  // own.
  EXPECT_NE(KVEffectsFindFolder(plain + "/"), first);
  KVEffectsSetFolders(builtin, user);
  EXPECT_NE(KVEffectsFindFolder(plain), first);
  EXPECT_EQ(KVEffectsFindFolder(""), nullptr);
}

}  // namespace
}  // namespace korvel::engine
