/*
 * Checks how the options of a built-in page call are read from JSON into typed values, and the
 * exact text of a refusal. `BuiltinArguments::read` takes the options as a whole and refuses
 * anything that is neither an object nor null. Its result then hands out one key at a time as
 * text, flag or list of records, and each record has readers of its own whose refusals carry the
 * path to the record.
 */
#include "platform/shell/builtin_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvel::platform {
namespace {

using nlohmann::json;

TEST(BuiltinArguments, ReadsOptionsOfTheirKindsAndTreatsAbsentAndNullAsEmpty) {
  const json args = {{"title", "匯出"},
                     {"multiple", true},
                     {"defaultPath", nullptr},
                     {"filters", {{{"name", "專案"}, {"extensions", {"kvcut", "json"}}}, {{"name", "全部"}}}}};
  auto read = BuiltinArguments::read(args, "dialog.open");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->text("title"), "匯出");
  EXPECT_EQ(read->text("defaultPath"), "");
  EXPECT_EQ(read->flag("multiple"), true);
  // Compared with the value, not by truth: a result that holds false still counts as true, so
  // EXPECT_FALSE would look for a refusal.
  EXPECT_EQ(read->flag("directory"), false);
  auto filters = read->record_list("filters");
  ASSERT_TRUE(filters);
  ASSERT_EQ(filters->size(), 2u);
  EXPECT_EQ((*filters)[0].text_list("extensions"), (std::vector<std::string>{"kvcut", "json"}));
  // The second filter has only a name; its missing extensions read as an empty list.
  EXPECT_EQ((*filters)[1].text_list("extensions"), std::vector<std::string>{});
  // A call without a body sends no options at all.
  auto none = BuiltinArguments::read(nullptr, "window.set_fullscreen");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->flag("value"), false);
}

TEST(BuiltinArguments, RefusesWrongKindsNamingTheKey) {
  struct Case {
    std::string name;
    json args;
    std::string want;
  };
  // Returns the first refusal met. Each case spoils one value, and the keys it leaves out read as
  // empty, so the spoiled one is reported.
  auto first_refusal = [](const json& args, const std::string& builtin) -> std::string {
    auto read = BuiltinArguments::read(args, builtin);
    if (!read) return read.error();
    if (auto flag = read->flag("multiple"); !flag) return flag.error();
    if (auto flag = read->flag("value"); !flag) return flag.error();
    auto filters = read->record_list("filters");
    if (!filters) return filters.error();
    for (const auto& filter : *filters) {
      if (auto name = filter.text("name"); !name) return name.error();
      if (auto list = filter.text_list("extensions"); !list) return list.error();
    }
    return "accepted";
  };
  // The texts are compared whole. Indexes start at 0: `filters[0].extensions` at index 1 is the
  // second extension of the first filter.
  const std::vector<Case> cases = {
      {"dialog.open({multiple: 1})",
       {{"multiple", 1}},
       "invalid args `multiple` for dialog.open: invalid type: number, expected a boolean"},
      {"a filter named by a number",
       {{"filters", {{{"name", 123}, {"extensions", {"kvcut"}}}}}},
       "invalid args `filters[0].name` for dialog.open: invalid type: number, expected a string"},
      {"set_fullscreen({value: 'yes'})",
       {{"value", "yes"}},
       "invalid args `value` for dialog.open: invalid type: string, expected a boolean"},
      {"a filter that is no object",
       {{"filters", {"kvcut"}}},
       "invalid args `filters` for dialog.open: invalid type at index 0: string, expected an object"},
      {"an extension that is no string",
       {{"filters", {{{"extensions", {"kvcut", false}}}}}},
       "invalid args `filters[0].extensions` for dialog.open: invalid type at index 1: boolean, expected a string"},
      {"options that are no object", json::array({true}),
       "invalid args for dialog.open: invalid type: array, expected an object of options"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(first_refusal(c.args, "dialog.open"), c.want);
  }
}

}  // namespace
}  // namespace korvel::platform
