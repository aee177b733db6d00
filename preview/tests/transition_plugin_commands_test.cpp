// The transition plug-in commands pass the engine's JSON through to the page.

#include "preview/transition_plugin_commands.h"

#include "engine/transition_entries.h"
#include "preview/effect_plugins.h"
#include "preview/engine_answers.h"
#include "project/tests/command_test_table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace korvel::preview {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

TEST(TransitionPluginCommands, ListValidateAndThumbnailAnswerTheEnginesJson) {
  project::testing::CommandTestTable table;
  ASSERT_TRUE(register_transition_plugin_commands(table));
  EXPECT_FALSE(register_transition_plugin_commands(table)) << "each handler is set once";

  const fs::path root = fs::temp_directory_path() / "korvel-transition-commands-test";
  fs::remove_all(root);
  fs::create_directories(root / "fade");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // engine looks. With no transition.metal beside it, the plug-in is still listed, but with an
  // error.
  std::ofstream(root / "fade" / "transition.json") << R"({"id":"fade","name":"淡化"})";
  korvel_transitions_set_folders(root.c_str(), nullptr);

  const json listed = table.call("list_transition_plugins", json::object());
  ASSERT_EQ(listed["plugins"].size(), 1u);
  EXPECT_EQ(listed["plugins"][0]["id"], "fade");
  EXPECT_EQ(listed["plugins"][0]["error"], "找不到 transition.metal");
  // The user folder in the answer comes from HOME, not from the folders handed to the engine
  // above, and is null when HOME is unset.
  const char* home = std::getenv("HOME");
  EXPECT_EQ(listed["userFolder"],
            home != nullptr ? json((fs::path(home) / "Documents" / "柯維迅裁_轉場外掛").string()) : json(nullptr));

  // nlohmann::json holds 0 and false to be unequal, so this expects a number under `ok`, while the
  // thumbnail answer below expects a boolean.
  EXPECT_EQ(table.call("validate_transition_plugin", {{"folder", (root / "missing").string()}}),
            (json{{"ok", 0}, {"errors", {"找不到 transition.json"}}}));
  // The explicit length of 3 keeps the NUL and the b; without it the string would end after the a.
  EXPECT_EQ(table.call("validate_transition_plugin", {{"folder", std::string("a\0b", 3)}})["errors"],
            json({"找不到 transition.json"}))
      << "a text holding a NUL reaches the engine as the empty text";
  EXPECT_EQ(table.call("transition_thumbnail", {{"pluginId", "fade"}}),
            (json{{"ok", false}, {"error", "找不到 transition.metal"}}));

  // The engine keeps its folders between calls, so they are cleared before the test folder goes
  // away.
  korvel_transitions_set_folders(nullptr, nullptr);
  fs::remove_all(root);
}

TEST(TransitionPluginFolders, StartUpSeedsTheUsersFolderWithTheGuides) {
  const fs::path home = fs::temp_directory_path() / "korvel-transition-home-test";
  fs::remove_all(home);
  fs::create_directories(home);
  const char* saved = std::getenv("HOME");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  const std::string saved_home = saved != nullptr ? saved : "";
  ::setenv("HOME", home.c_str(), 1);

  const fs::path builtin = builtin_transitions_folder(std::nullopt);
  EXPECT_TRUE(fs::exists(builtin / "dissolve" / "transition.json")) << builtin;
  const fs::path user = home / "Documents" / "柯維迅裁_轉場外掛";
  EXPECT_EQ(user_transitions_folder(), user);
  fs::create_directories(user);
  // The user's AGENTS.md has the built-in size and a later time: it stays. README.txt is one byte
  // longer: it is replaced.
  const auto size_of = [](const fs::path& path) { return fs::file_size(path); };
  // Filled with x, so that an overwrite shows in the first character. The stream is closed by the
  // end of the statement; a later flush would undo the time set next.
  std::ofstream(user / "AGENTS.md") << std::string(size_of(builtin / "AGENTS.md"), 'x');
  fs::last_write_time(user / "AGENTS.md", fs::last_write_time(builtin / "AGENTS.md") + std::chrono::hours(1));
  // The size alone must cause this replacement, so the file differs by a single byte and its time
  // is left as written.
  std::ofstream(user / "README.txt") << std::string(size_of(builtin / "README.txt") + 1, 'y');

  init_transitions(std::nullopt);
  std::ifstream agents(user / "AGENTS.md");
  EXPECT_EQ(agents.get(), 'x') << "a same-size, newer guide is the user's own";
  std::ifstream readme(user / "README.txt");
  std::ifstream original(builtin / "README.txt");
  // Compares the whole contents, which shows that the y filler is gone and that nothing was
  // appended to it.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(readme), {}),
            std::string(std::istreambuf_iterator<char>(original), {}));
  const json registered = engine::transitions_list_json(false);
  EXPECT_EQ(registered.size(), 10u) << "the built-in plug-ins are registered";

  if (saved != nullptr) ::setenv("HOME", saved_home.c_str(), 1);
  // Clears the folders that init_transitions set, so later tests do not see this home.
  korvel_transitions_set_folders(nullptr, nullptr);
  fs::remove_all(home);
}

}  // namespace
}  // namespace korvel::preview
