// The effect plug-in commands pass the engine's JSON through to the page, and the frame work of
// run_native_effect_frame renders in place or answers the engine's message.

#include "preview/effect_plugin_commands.h"

#include "engine/effect_entries.h"
#include "platform/gpu/gpu.h"
#include "project/tests/command_test_table.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace korvel::preview {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

class EffectPluginCommands : public ::testing::Test {
 protected:
  // Clearing the folder first matters because one process reuses the same path for both tests. The
  // list test expects exactly one plug-in, so a leftover folder would break its count.
  void SetUp() override {
    fs::remove_all(root_);
    fs::create_directories(root_ / "invert");
    std::ofstream(root_ / "invert" / "effect.json") << R"({"id":"invert","name":"反相","version":1})";
    std::ofstream(root_ / "invert" / "effect.metal")
        << "EFFECT(uv) { float4 c = getColor(uv); return float4(c.a - c.rgb, c.a); }\n";
    korvel_effects_set_folders(nullptr, root_.c_str());
  }
  void TearDown() override {
    // The engine lets go of the folder before it is deleted, so it does not keep a path that no
    // longer exists.
    korvel_effects_set_folders(nullptr, nullptr);
    fs::remove_all(root_);
  }
  // The process id keeps test processes that run side by side out of each other's folders.
  fs::path root_ = fs::temp_directory_path() / ("korvel-effect-commands-test-" + std::to_string(::getpid()));
};

TEST_F(EffectPluginCommands, ListValidateAndStatsAnswerTheEnginesJson) {
  project::testing::CommandTestTable table;
  ASSERT_TRUE(register_effect_plugin_commands(table));
  EXPECT_FALSE(register_effect_plugin_commands(table)) << "each handler is set once";
  const json listed = table.call("list_native_effect_plugins", json::object());
  ASSERT_EQ(listed["plugins"].size(), 1u);
  EXPECT_EQ(listed["plugins"][0]["id"], "invert");
  EXPECT_TRUE(listed.contains("userFolder"));
  // The explicit length 3 keeps the zero byte inside the string; built from the literal alone, it
  // would end after "a".
  EXPECT_EQ(table.call("validate_native_effect_plugin", {{"folder", std::string("a\0b", 3)}})["errors"],
            json({"effect.json 讀不到，或不是合法的 JSON。"}));
  EXPECT_EQ(table.call("native_image_color_stats", {{"path", (root_ / "none.png").string()}}),
            (json{{"ok", false}, {"error", "讀不到圖"}}));
}

TEST_F(EffectPluginCommands, NativeEffectFramesRenderOrSayWhyNot) {
  const std::vector<std::uint8_t> pixels(16 * 16 * 4, 255);
  EXPECT_EQ(render_native_effect_frame(std::string("in\0vert", 7), 16, 16, pixels, "{}", 0).error(), "外掛 id 不合法");
  EXPECT_EQ(render_native_effect_frame("invert", 16, 16, pixels, std::string("{\0}", 3), 0).error(), "參數不合法");
  EXPECT_EQ(render_native_effect_frame("nope", 16, 16, pixels, "{}", 0).error(), "找不到畫面效果外掛");
  // The refusals above are checked on machines without a usable GPU too; only the real render
  // below needs one.
  if (auto gl = platform::gpu::available(); !gl) GTEST_SKIP() << gl.error();
  auto frame = render_native_effect_frame("invert", 16, 16, pixels, "{}", 0);
  ASSERT_TRUE(frame.has_value()) << frame.error();
  // Every input byte is 255, so the shader computes 1 - 1 = 0 for colour and passes alpha on as
  // 255.
  EXPECT_EQ((*frame)[0], 0);
  EXPECT_EQ((*frame)[3], 255);
}

}  // namespace
}  // namespace korvel::preview
