/*
 * Checks three helpers of the window and shell commands without opening a window: where a title
 * bar click puts the menu, which project paths may be revealed, and how a command's text argument
 * is read or refused. Each test runs a table of inputs and wanted results through one helper.
 */
#include "app/main_window.h"

#include "app/shell_commands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace korvel::app {
namespace {

TEST(TitlebarBandTest, OnlyTheTopBandOfTheFrameOpensTheMenu) {
  struct Case {
    std::string name;
    double x, y;
    bool opens;
  };
  // The band includes its lower edge, so y = 48 opens the menu and y = 49 does not. The point must
  // also lie inside the frame: x = 1601 is past the width of 1600, and y = -3 is above the top.
  const std::vector<Case> cases = {
      {"in the title bar", 300, 20, true},       {"top edge", 0, 0, true},
      {"exactly 48 points down", 300, 48, true}, {"one point lower", 300, 49, false},
      {"on the page", 300, 400, false},          {"bottom band of the window", 300, 890, false},
      {"right of the frame", 1601, 10, false},   {"above the frame (shadow)", 300, -3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::WindowClick click{"main", c.x, c.y, 1600, 900};
    auto position = titlebar_menu_position(click);
    EXPECT_EQ(position.has_value(), c.opens);
    if (position) {
      EXPECT_EQ(*position, (std::pair{c.x, c.y}));
    }
  }
}

TEST(RevealCheckTest, NeedsAnExistingAbsolutePath) {
  char pattern[] = "/tmp/korvel-reveal-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  std::string existing = std::string(pattern) + "/p.kvcut";
  // The temporary stream closes at the end of this statement, so the file exists before the checks
  // run.
  std::ofstream(existing) << "{}";
  struct Case {
    std::string path;
    bool want;
  };
  // The last row names the existing file as a URL and is still refused: only a plain absolute path
  // counts.
  for (const Case& c : std::vector<Case>{{existing, true},
                                         {std::string(pattern) + "/deleted.kvcut", false},
                                         {"", false},
                                         {"   \t", false},
                                         {"p.kvcut", false},
                                         {"file://" + existing, false}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(is_revealable_project_path(c.path), c.want);
  }
  std::filesystem::remove_all(pattern);
}

TEST(TextArgumentTest, NamesTheKeyAndTheCommandWhenRefusing) {
  platform::CommandRequest request;
  request.name = "set_editor_window_title";
  struct Case {
    std::variant<nlohmann::json, platform::Bytes> payload;
    std::string want;  // the value, or the start of the refusal
  };
  // Extra keys are ignored, and a null value is refused with the same text as a missing key.
  const std::vector<Case> cases = {
      {nlohmann::json{{"title", "柯維迅裁 — a"}, {"extra", 1}}, "柯維迅裁 — a"},
      {nlohmann::json::object(),
       "invalid args `title` for command `set_editor_window_title`: command set_editor_window_title missing required "
       "key title"},
      {nlohmann::json{{"title", nullptr}},
       "invalid args `title` for command `set_editor_window_title`: command set_editor_window_title missing required "
       "key title"},
      {nlohmann::json{{"title", 3}},
       "invalid args `title` for command `set_editor_window_title`: invalid type: number, expected a string"},
      {platform::Bytes{1, 2},
       "invalid args `title` for command `set_editor_window_title`: the call used a bytes payload where a value for "
       "the key was expected"},
  };
  for (const auto& c : cases) {
    request.payload = c.payload;
    auto value = text_argument(request, "title");
    // Value and refusal are both strings, so one column covers success and failure.
    EXPECT_EQ(value ? *value : value.error(), c.want);
  }
}

}  // namespace
}  // namespace korvel::app
