/*
 * Checks how loosely typed JSON parameters become the settings record that the skin filter uses.
 * GetNum is tested for one value in the schema's own units, and MakeSettings for the whole record,
 * where percentages become fractions, choices become integers and the frame size sets the scale.
 * Bad input is expected to give a usable value, never an error. The last test checks the schema
 * table itself, since a default outside its row's range would undermine the fallback cases.
 */
#include "skin/skin_settings.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace {

using kvskin::GetNum;
using kvskin::MakeSettings;
using kvskin::Settings;
using nlohmann::json;

TEST(SkinSettings, EmptyParametersGiveTheDefaults) {
  // A null, an array or a string in place of the parameter object must act like an empty object,
  // so a caller need not check the JSON type first.
  for (const json& params : {json::object(), json(nullptr), json::array({1, 2}), json("text")}) {
    SCOPED_TRACE(params.dump());
    const Settings s = MakeSettings(params, 1920, 1080, 7);
    EXPECT_FLOAT_EQ(s.smoothing, 0.5f);
    EXPECT_FLOAT_EQ(s.radius, 8);
    EXPECT_FLOAT_EQ(s.texture, 1);
    EXPECT_FLOAT_EQ(s.lines, 0.6f);
    EXPECT_FLOAT_EQ(s.spots, 0.8f);
    EXPECT_FLOAT_EQ(s.even, 0.6f);
    EXPECT_FLOAT_EQ(s.mix, 1);
    EXPECT_EQ(s.stabilize, 1);
    // These amounts default to exactly zero, so an unconfigured filter leaves each of them off;
    // the comparison therefore allows no tolerance.
    for (float amount : {s.forehead, s.underEye, s.tear, s.folds, s.darkCircles, s.faceLight, s.shine, s.lipLines,
                         s.lipColor, s.mouthCorner, s.grain}) {
      EXPECT_EQ(amount, 0);
    }
    EXPECT_EQ(s.lightDir, 1);
    EXPECT_EQ(s.faceDetect, 1);
    EXPECT_TRUE(s.faceOnly);
    EXPECT_FLOAT_EQ(s.protect, 0.8f);
    EXPECT_FLOAT_EQ(s.edge, 0.5f);
    EXPECT_EQ(s.maskMode, 0);
    EXPECT_FLOAT_EQ(s.pickColor[0], 224.0f / 255);
    EXPECT_FLOAT_EQ(s.pickColor[1], 171.0f / 255);
    EXPECT_FLOAT_EQ(s.pickColor[2], 140.0f / 255);
    EXPECT_FLOAT_EQ(s.range, 1);
    EXPECT_FLOAT_EQ(s.feather, 3);
    EXPECT_EQ(s.view, 0);
    EXPECT_FLOAT_EQ(s.scale, 1.92f);
    EXPECT_EQ(s.frameIndex, 7);
    EXPECT_EQ(s.originX, 0);
    EXPECT_EQ(s.originY, 0);
  }
}

TEST(SkinSettings, ValuesAreClampedOrFallBackToTheDefault) {
  struct Case {
    const char* name;
    json params;
    const char* key;
    double want;
  };
  // Both are stored in the JSON as numbers, so a check of the value's type alone would let them
  // through.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // A finite number outside the range goes to the nearest limit, while a wrong type, NaN or
  // infinity gives the default: infinite smoothing yields 50, not the maximum. Booleans count as 1
  // or 0, so true for smoothing is 1 and not the default. A key without a schema row yields 0.
  const Case cases[] = {
      {"radius below range", {{"radius", 1}}, "radius", 2},
      {"radius above range", {{"radius", 100}}, "radius", 40},
      {"range below range", {{"range", 10}}, "range", 25},
      {"number given as text", {{"smoothing", "80"}}, "smoothing", 50},
      {"array value", {{"smoothing", json::array({80})}}, "smoothing", 50},
      {"null value", {{"smoothing", nullptr}}, "smoothing", 50},
      {"not a number", {{"smoothing", nan}}, "smoothing", 50},
      {"infinite", {{"smoothing", inf}}, "smoothing", 50},
      {"boolean true", {{"faceOnly", true}}, "faceOnly", 1},
      {"boolean false", {{"faceOnly", false}}, "faceOnly", 0},
      {"boolean for a percentage", {{"smoothing", true}}, "smoothing", 1},
      {"fraction kept", {{"feather", 2.5}}, "feather", 2.5},
      {"unknown key", {{"nothing", 5}}, "nothing", 0},
      {"key is matched exactly", {{"Radius", 30}}, "Radius", 0},
      {"negative clamped", {{"mix", -20}}, "mix", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(GetNum(c.params, c.key), c.want);
  }
}

TEST(SkinSettings, RecordFieldsFollowTheirRows) {
  // Clamping comes before the conversion to a fraction: range 10 rises to 25 and is stored as
  // 0.25, and grain 250 drops to 100 and is stored as 1. Radius and feather keep their units, so
  // feather 60 becomes 50.
  const Settings s = MakeSettings(
      {{"radius", 1}, {"range", 10}, {"smoothing", "80"}, {"forehead", 50}, {"grain", 250}, {"feather", 60}}, 100, 100,
      0);
  EXPECT_FLOAT_EQ(s.radius, 2);
  EXPECT_FLOAT_EQ(s.range, 0.25f);
  EXPECT_FLOAT_EQ(s.smoothing, 0.5f);
  EXPECT_FLOAT_EQ(s.forehead, 0.5f);
  EXPECT_FLOAT_EQ(s.grain, 1);
  EXPECT_FLOAT_EQ(s.feather, 50);
}

TEST(SkinSettings, SelectsAreClampedThenTruncated) {
  struct Case {
    json params;
    int stabilize, lightDir, maskMode, view, faceDetect;
    bool faceOnly;
  };
  // Truncation drops the fraction without rounding, so stabilize 1.9 gives 1. The two face
  // switches differ: faceDetect is the inverse of faceMode, where 0.4 still counts as 0, and
  // faceOnly turns on from 0.5 upwards.
  const Case cases[] = {
      {{{"stabilize", 1.9}}, 1, 1, 0, 0, 1, true},
      {{{"stabilize", 7}, {"lightDir", -3}, {"maskMode", 2.99}, {"view", 9}}, 2, 0, 2, 3, 1, true},
      {{{"faceMode", 1}, {"faceOnly", 0.4}}, 1, 1, 0, 0, 0, false},
      {{{"faceMode", 0.4}, {"faceOnly", 0.5}}, 1, 1, 0, 0, 1, true},
      {{{"faceMode", true}, {"faceOnly", false}}, 1, 1, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.params.dump());
    const Settings s = MakeSettings(c.params, 64, 64, 0);
    EXPECT_EQ(s.stabilize, c.stabilize);
    EXPECT_EQ(s.lightDir, c.lightDir);
    EXPECT_EQ(s.maskMode, c.maskMode);
    EXPECT_EQ(s.view, c.view);
    EXPECT_EQ(s.faceDetect, c.faceDetect);
    EXPECT_EQ(s.faceOnly, c.faceOnly);
  }
}

TEST(SkinSettings, PickedColourReadsThreeChannels) {
  struct Case {
    const char* name;
    json value;
    float r, g, b;
  };
  const float dr = 224.0f / 255, dg = 171.0f / 255, db = 140.0f / 255;
  // The default colour replaces the whole value only when it is not an array or has fewer than
  // three elements. Within a long enough array each channel stands alone: a non-number reads as 0
  // and numbers are clamped to 0..255, then divided by 255, so 51 gives 0.2.
  const Case cases[] = {
      {"clamped", json::array({255, 0, 300}), 1, 0, 1},
      {"text channel is 0", json::array({255, "x", 0}), 1, 0, 0},
      {"two numbers keep the default", json::array({10, 20}), dr, dg, db},
      {"not an array keeps the default", json("224,0,0"), dr, dg, db},
      {"extra elements ignored", json::array({51, 102, 153, 9}), 0.2f, 0.4f, 0.6f},
      {"negative clamped", json::array({-5, 255, nullptr}), 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Settings s = MakeSettings({{"pickColor", c.value}}, 64, 64, 0);
    EXPECT_FLOAT_EQ(s.pickColor[0], c.r);
    EXPECT_FLOAT_EQ(s.pickColor[1], c.g);
    EXPECT_FLOAT_EQ(s.pickColor[2], c.b);
  }
}

TEST(SkinSettings, ScaleFollowsTheLongerSide) {
  struct Case {
    int w, h;
    float want;
  };
  // The scale is the longer side over 1000, with a floor of 0.05: 40x30 would give 0.04 and is
  // raised, while 100x60 gives 0.1.
  for (const Case c : {Case{1920, 1080, 1.92f}, Case{40, 30, 0.05f}, Case{1080, 1920, 1.92f}, Case{8192, 16, 8.192f},
                       Case{16, 16, 0.05f}, Case{100, 60, 0.1f}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    EXPECT_FLOAT_EQ(MakeSettings(json::object(), c.w, c.h, 0).scale, c.want);
  }
}

TEST(SkinSettings, SchemaHasTwentyNineDistinctRowsWithDefaultsInRange) {
  std::set<std::string_view> keys;
  for (const auto& row : kvskin::SkinSettingsSchema) {
    SCOPED_TRACE(std::string(row.key));
    keys.insert(row.key);
    EXPECT_LE(row.min, row.def);
    EXPECT_LE(row.def, row.max);
    // Only rows of kind number point at a record field; rows of other kinds must leave the pointer
    // null.
    EXPECT_EQ(row.field != nullptr, row.kind == kvskin::SettingKind::number);
    EXPECT_FALSE(row.label.empty());
    EXPECT_FALSE(row.group.empty());
  }
  // The set merges equal keys, so a key repeated among 29 rows would leave 28 here.
  EXPECT_EQ(keys.size(), 29U);
}

}  // namespace
