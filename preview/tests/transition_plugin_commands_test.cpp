// The transition plug-in commands pass the engine's JSON through to the page.

#include "preview/transition_plugin_commands.h"

#include "engine/transition_entries.h"
#include "project/tests/command_test_table.h"

#include <gtest/gtest.h>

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
  std::ofstream(root / "fade" / "transition.json") << R"({"id":"fade","name":"淡化"})";
  korvel_transitions_set_folders(root.c_str(), nullptr);

  const json listed = table.call("list_transition_plugins", json::object());
  ASSERT_EQ(listed["plugins"].size(), 1u);
  EXPECT_EQ(listed["plugins"][0]["id"], "fade");
  EXPECT_EQ(listed["plugins"][0]["error"], "找不到 transition.metal");
  const char* home = std::getenv("HOME");
  EXPECT_EQ(listed["userFolder"],
            home != nullptr ? json((fs::path(home) / "Documents" / "柯維迅裁_轉場外掛").string()) : json(nullptr));

  EXPECT_EQ(table.call("validate_transition_plugin", {{"folder", (root / "missing").string()}}),
            (json{{"ok", 0}, {"errors", {"找不到 transition.json"}}}));
  EXPECT_EQ(table.call("validate_transition_plugin", {{"folder", std::string("a\0b", 3)}})["errors"],
            json({"找不到 transition.json"}))
      << "a text holding a NUL reaches the engine as the empty text";
  EXPECT_EQ(table.call("transition_thumbnail", {{"pluginId", "fade"}}),
            (json{{"ok", false}, {"error", "找不到 transition.metal"}}));
  EXPECT_EQ(take_json(nullptr), json(nullptr));

  korvel_transitions_set_folders(nullptr, nullptr);
  fs::remove_all(root);
}

}  // namespace
}  // namespace korvel::preview
