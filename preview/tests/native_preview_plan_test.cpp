// Plan updates against the plan held: which apply, what they change, and which are refused whole.
#include "preview/native_preview_plan.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel::preview {
namespace {

using nlohmann::json;

// Builds a new plan on each call, so a test can change its copy and still compare with an
// untouched one. Lane 0 has two segments, which makes 2 the first index past the end.
json sample_plan() {
  return json::parse(R"({"duration": 3, "mediaKey": "k",
    "lanes": [{"trackId": "v1", "segments": [{"clipId": "a", "transforms": [[1, 0, 0, 0, 1]]}, {"clipId": "b"}]}],
    "instructions": [{"start": 0, "end": 3, "layers": [[0, 0]]}]})");
}

TEST(NativePreviewPlan, UpdatesReplaceTheValuesTheyNameOrAreRefusedWhole) {
  // fits tells whether the update is accepted, changed whether an accepted one altered a value. An
  // update can fit and change nothing, as when it sets duration to the 3 it already has.
  struct Case {
    const char* name;
    const char* update;
    bool fits;
    bool changed;
    const char* path;  // a JSON pointer into the plan after the update
    const char* want;
  };
  // In the first row the new segment has the transform [2, 5, 0, 0, 1], so the path ending in /0/1
  // reads 5. In the row with the bad index, duration is set to 4 before segment 2 is found
  // missing, and it must still read 3 afterwards.
  const Case cases[] = {
      {"a segment replaced",
       R"({"base": "p1", "id": "p2", "changes": [[["lanes", 0, "segments", 0], {"clipId": "a", "transforms": [[2, 5, 0, 0, 1]]}]]})",
       true, true, "/lanes/0/segments/0/transforms/0/1", "5"},
      {"a top-level value and a list item",
       R"({"base": "p1", "id": "p2", "changes": [[["duration"], 4], [["instructions", 0, "end"], 4]]})", true, true,
       "/instructions/0/end", "4"},
      {"values equal to the held ones", R"({"base": "p1", "id": "p2", "changes": [[["duration"], 3]]})", true, false,
       "/duration", "3"},
      {"no changes", R"({"base": "p1", "id": "p2", "changes": []})", true, false, "/mediaKey", "\"k\""},
      {"another base", R"({"base": "p0", "id": "p2", "changes": [[["duration"], 4]]})", false, false, "/duration", "3"},
      {"no id of its own", R"({"base": "p1", "changes": [[["duration"], 4]]})", false, false, "/duration", "3"},
      {"an index past the end, after a good change",
       R"({"base": "p1", "id": "p2", "changes": [[["duration"], 4], [["lanes", 0, "segments", 2], {}]]})", false, false,
       "/duration", "3"},
      {"a key the plan lacks", R"({"base": "p1", "id": "p2", "changes": [[["hdrOutput"], "pq"]]})", false, false,
       "/duration", "3"},
      {"an empty path", R"({"base": "p1", "id": "p2", "changes": [[[], {}]]})", false, false, "/duration", "3"},
      {"a negative index", R"({"base": "p1", "id": "p2", "changes": [[["lanes", -1], {}]]})", false, false, "/duration",
       "3"},
      {"a change that is not a pair", R"({"base": "p1", "id": "p2", "changes": [[["duration"]]]})", false, false,
       "/duration", "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeldPreviewPlan held{sample_plan(), "p1"};
    auto applied = apply_plan_update(held, json::parse(c.update));
    if (c.fits) {
      ASSERT_TRUE(applied);
      EXPECT_EQ(*applied, c.changed);
      // The id moves on to p2 even when no value changed; otherwise the next update, based on p2,
      // would be refused.
      EXPECT_EQ(held.id, "p2");
    } else {
      EXPECT_EQ(applied, std::unexpected(std::string(kPlanUpdateMismatch)));
      EXPECT_EQ(held.id, "p1");
      // Comparing the whole plan also catches a change outside the one path that the row names.
      EXPECT_EQ(held.plan, sample_plan()) << "a refused update changes nothing";
    }
    EXPECT_EQ(held.plan.at(json::json_pointer(c.path)), json::parse(c.want));
  }
}

TEST(NativePreviewPlan, NoUpdateAppliesToAPlanWithoutIdAndTheIdComesOffAWholePlan) {
  // An empty id marks a plan that has none. The update's base is empty too, so a plain comparison
  // of the two would wrongly accept it.
  HeldPreviewPlan none{sample_plan(), ""};
  EXPECT_FALSE(apply_plan_update(none, json::parse(R"({"base": "", "id": "p2", "changes": []})")));

  json plan = sample_plan();
  // take_plan_id returns the id and also removes its key, so that the plan equals the sample
  // again.
  plan[std::string(kPlanIdKey)] = "p7";
  EXPECT_EQ(take_plan_id(plan), "p7");
  EXPECT_EQ(plan, sample_plan());
  json odd = sample_plan();
  // The key is removed even when its value is unusable, here the number 7.
  odd[std::string(kPlanIdKey)] = 7;
  EXPECT_EQ(take_plan_id(odd), "") << "an id that is not text is no id";
  EXPECT_EQ(odd, sample_plan());

  // An update is recognised by having the update key alone. A second key such as lanes makes the
  // object a whole plan.
  EXPECT_TRUE(is_plan_update(json{{std::string(kPlanUpdateKey), json::object()}}));
  EXPECT_FALSE(is_plan_update(sample_plan()));
  EXPECT_FALSE(is_plan_update(json{{std::string(kPlanUpdateKey), json::object()}, {"lanes", json::array()}}))
      << "a plan with more keys is a plan";
}

}  // namespace
}  // namespace korvel::preview
