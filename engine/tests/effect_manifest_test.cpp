/*
 * Exercises the checks on an effect's manifest and the helpers around them. The first two tests
 * build manifests in memory, pass them through one helper that collects the messages, and compare
 * text and order together, so a reworded or reordered message fails them. The others cover reading
 * of decimal texts, very long values, folders whose manifest can't be used, the trimming of
 * compiler output and the stamp that changes when a folder's files do.
 */
#include "engine/effect_plugin.h"
#include "engine/tests/effect_test_support.h"
#include "engine/tests/engine_fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <optional>

namespace korvel::engine {
namespace {

using nlohmann::json;
using testing::TempFolder;
using testing::write_file;

// A folder with an effect.metal, so that checks about the manifest alone are seen.
struct Folder {
  TempFolder temp;
  // Members are initialised in the order they are declared, so temp must stay above path, which is
  // built from it. The constructor body then writes the shader once both exist.
  std::string path = temp / "fx";
  Folder() { write_file(path + "/effect.metal", "EFFECT(uv) { return getColor(uv); }\n"); }
};

// Has just enough fields to pass the checks: the cases below that expect an empty list add only
// one valid param to it.
json base_manifest() { return json{{"id", "fx"}, {"name", "效果"}, {"version", 1}}; }

// Complete on purpose, so that a test can take away one field and get one message for it.
json number_param(const std::string& key) {
  return json{{"key", key}, {"label", key}, {"type", "number"}, {"min", 0}, {"max", 1}, {"default", 0.5}};
}

// Drops checkManifest's own result and hands back only the messages, so a case is judged by what
// was reported and in which order.
std::vector<std::string> check(const json& manifest, const std::string& folder) {
  std::vector<std::string> messages;
  (void)checkManifest(manifest, folder, messages);
  return messages;
}

TEST(EffectManifest, MessagesComeInTheirOrder) {
  Folder f;
  struct Case {
    const char* name;
    json manifest;
    std::vector<std::string> want;
  };
  // An id of 65 letters is one past the limit of 64, the name is left out and the version is text,
  // which gives one message for each of the three.
  json three = json::object();
  three["id"] = std::string(65, 'a');
  three["version"] = "1";
  json many = base_manifest();
  many["params"] = json::array();
  // 33 params are one too many, and each has lost its label. One message for the count and 33 for
  // the labels make the 34 expected below, so params past the limit are still checked.
  for (int i = 0; i < 33; ++i) {
    json p = number_param("p" + std::to_string(i));
    p.erase("label");
    many["params"].push_back(p);
  }
  // A refused key is the only message for its param: "2bad" has no label or type either, and
  // neither is reported. "Time" passes beside the reserved "time", so case counts. Of the two
  // params called "a" only the later one is a duplicate. The option value 1 is a number, so it
  // counts as missing and the default "1" matches nothing.
  json params = base_manifest();
  params["params"] = json::array({
      json{{"key", "time"}, {"type", "number"}},
      json{{"key", "Time"}, {"label", "T"}, {"type", "number"}, {"default", 0.5}},
      json{{"key", "KVTXgain"}, {"type", "number"}},
      json{{"key", "2bad"}},
      number_param("a"),
      number_param("a"),
      json{{"key", "pick"},
           {"label", "P"},
           {"type", "select"},
           {"options", json::array({json{{"value", 1}}})},
           {"default", "1"}},
      json{{"key", "hue1"}, {"label", "H"}, {"type", "hue"}, {"default", 400}},
      json{{"key", "odd"}, {"label", "O"}, {"type", "spline"}},
  });
  const Case cases[] = {
      {"long id, no name, text version",
       three,
       {"id 只能用英數字、點、底線、連字號，最長 64 字。", "缺少 name。", "version 必須是數字。"}},
      {"parameter checks",
       params,
       {"params[0].key「time」是保留名稱。", "params[1]（Time）缺少 min。", "params[1]（Time）缺少 max。",
        "params[2].key「KVTXgain」是保留名稱。",
        "params[3].key「2bad」要英文字母開頭，只能有英數字和底線，最長 32 字。", "params[5].key「a」重複。",
        "params[6]（pick）options 每一項都要有 value。", "params[6]（pick）預設值必須是 options 裡的 value。",
        "params[7]（hue1）預設值 400 超出 0～360。", "params[8]（odd）不支援的 type「spline」。"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check(c.manifest, f.path), c.want);
  }
  const auto messages = check(many, f.path);
  // Stops the test here if the count is wrong, since front and back need a list that isn't empty.
  ASSERT_EQ(messages.size(), 34U);
  EXPECT_EQ(messages.front(), "params 最多 32 個。");
  EXPECT_EQ(messages.back(), "params[32]（p32）缺少 label。");
}

TEST(EffectManifest, PointsColoursAndPresets) {
  Folder f;
  auto with_param = [](json param) {
    json m = base_manifest();
    m["params"] = json::array({param});
    return m;
  };
  auto pad = [](json d) { return json{{"key", "p"}, {"label", "P"}, {"type", "pad"}, {"default", d}}; };
  auto wheel = [](json d) { return json{{"key", "w"}, {"label", "W"}, {"type", "wheel"}, {"default", d}}; };
  struct Case {
    const char* name;
    json manifest;
    std::vector<std::string> want;
  };
  // In the first preset w = [1, 1] keeps each axis within 1 but has length 1.41, outside the
  // wheel's circle, and x names no param. The second preset's text value is fine, so only its
  // repeated name is reported. The third gets a single message for both its empty name and its
  // missing values.
  json presets = with_param(wheel(json::array({0, 0})));
  presets["presets"] = json::array({json{{"name", "A"}, {"values", json{{"w", json::array({1, 1})}, {"x", 1}}}},
                                    json{{"name", "A"}, {"values", json{{"w", "0.1, 0.2"}}}}, json{{"name", ""}}});
  // The param names itself in showWhen, which is reported like a key that doesn't exist.
  json show = with_param(json{{"key", "b"},
                              {"label", "B"},
                              {"type", "bool"},
                              {"default", true},
                              {"showWhen", json{{"key", "b"}, {"equals", true}}}});
  const Case cases[] = {
      {"pad text", with_param(pad("0.5, -1")), {}},
      {"pad out of range",
       with_param(pad(json::array({0.5, -1.2}))),
       {"params[0]（p）預設值 [0.5, -1.2] 要在每軸 -1～1。"}},
      {"pad of booleans", with_param(pad(json::array({true, 0}))), {"params[0]（p）預設值要寫成 [x, y]。"}},
      {"wheel on the circle", with_param(wheel(json::array({0.8, 0.6}))), {}},
      {"colour",
       with_param(json{{"key", "c"}, {"label", "C"}, {"type", "color"}, {"default", "#0f8"}}),
       {"params[0]（c）預設值要寫成 \"#rrggbb\"。"}},
      {"direction",
       with_param(json{{"key", "d"}, {"label", "D"}, {"type", "direction"}, {"default", "UP"}}),
       {"params[0]（d）預設值必須是 left、right、up、down。"}},
      {"from on a number",
       with_param(json{{"key", "n"},
                       {"label", "N"},
                       {"type", "number"},
                       {"min", 0},
                       {"max", 1},
                       {"default", 0},
                       {"from", json::object()}}),
       {"params[0]（n）只有 wheel、pad 可以寫 from。"}},
      {"presets",
       presets,
       {"presets「A」裡 w = [1, 1] 超出範圍。", "presets「A」裡的 x 不是參數。", "presets 名稱「A」重複。",
        "presets[2] 需要 name 跟 values。"}},
      {"showWhen on itself", show, {"b 的 showWhen 指到不存在的參數「b」。"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check(c.manifest, f.path), c.want);
  }
}

TEST(EffectManifest, DecimalTextsAreReadWithoutLimitOnTheirLength) {
  struct Case {
    std::string text;
    std::optional<double> want;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // An empty optional means "not a number" and stays apart from a real 0. Values too large become
  // infinite and values too small become 0. The digit 1 with 100,000 zeros and e-100000 must give
  // 1, so the digits can't be turned into a double before the exponent is counted in.
  const Case cases[] = {
      {"1", 1},
      {"+1.5", 1.5},
      {"-.5", -0.5},
      {"1.", 1},
      {"2e3", 2000},
      {"2E-3", 0.002},
      {"1e999", inf},
      {"-1e999", -inf},
      {"1e-999", 0},
      {std::string(100000, '9'), inf},
      {"1" + std::string(100000, '0') + "e-100000", 1},
      {"0." + std::string(99998, '0') + "1", 0},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"", std::nullopt},
      {".", std::nullopt},
      {"+", std::nullopt},
      {"1e", std::nullopt},
      {"e3", std::nullopt},
      {"1e+", std::nullopt},
      {"--1", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"0x10", std::nullopt},
      {"1,5", std::nullopt},
  };
  for (const auto& c : cases) {
    // Cut to 24 characters, so a failing case doesn't print 100,000 digits.
    SCOPED_TRACE(c.text.substr(0, 24));
    EXPECT_EQ(effect_values::decimalText(c.text), c.want);
  }
}

TEST(EffectManifest, LongTextsInAManifestAreCheckedLikeShortOnes) {
  Folder f;
  json manifest = base_manifest();
  manifest["id"] = std::string(100000, 'a');
  // The long key is refused, and the wheel's 100,000 sevens are beyond any double, so its default
  // is refused too. The pad's tiny first number reads as 0 and passes, which leaves three messages
  // with the one for the id.
  manifest["params"] = json::array({
      json{{"key", std::string(100000, 'k')}},
      json{{"key", "w"}, {"label", "W"}, {"type", "wheel"}, {"default", std::string(100000, '7') + ",0"}},
      json{{"key", "p"}, {"label", "P"}, {"type", "pad"}, {"default", "0." + std::string(99998, '0') + "1, 0.5"}},
  });
  const auto messages = check(manifest, f.path);
  ASSERT_EQ(messages.size(), 3U);
  EXPECT_EQ(messages[0], "id 只能用英數字、點、底線、連字號，最長 64 字。");
  EXPECT_TRUE(messages[1].starts_with("params[0].key「kkk")) << messages[1].substr(0, 40);
  EXPECT_EQ(messages[2], "params[1]（w）預設值要寫成 [x, y]。");
}

TEST(EffectManifest, UnreadableManifestsTakeTheFolderName) {
  TempFolder temp;
  const std::string array_folder = temp / "arrayed";
  // Valid JSON, but an array and not an object. The second folder in the loop doesn't exist at
  // all, and both must end in the same report.
  write_file(array_folder + "/effect.json", "[1, 2]");
  write_file(array_folder + "/effect.metal", "");
  for (const std::string& folder : {array_folder, temp / "not-an-effect"}) {
    SCOPED_TRACE(folder);
    const json report = KVEffectsValidateFolder(folder);
    EXPECT_EQ(report["ok"], 0);
    EXPECT_EQ(report["errors"], json::array({"effect.json 讀不到，或不是合法的 JSON。"}));
    EXPECT_EQ(report["id"], std::filesystem::path(folder).filename().string());
    EXPECT_EQ(report["manifest"], json::object());
  }
}

TEST(EffectManifest, CleanCompileErrorKeepsTheUsersErrorLinesOnce) {
  // The warning is dropped, and blanks and the path in front of effect.metal are cut. Only then
  // are the second and third lines equal, so one of them is kept. Text without an error line comes
  // back unchanged, as the next check shows.
  EXPECT_EQ(cleanCompileError("program_source:1:2: warning: x\n"
                              "  /tmp/a/effect.metal:3:4: error: bad\n"
                              "effect.metal:3:4: error: bad\n"
                              "  host kernel:2:1: error: other  \n"),
            "effect.metal:3:4: error: bad\nhost kernel:2:1: error: other");
  EXPECT_EQ(cleanCompileError("no problems here"), "no problems here");
}

TEST(EffectManifest, FolderStampFollowsBothFiles) {
  Folder f;
  const std::string before = folderStamp(f.path);
  // This folder has no effect.json, yet the stamp still lists it, as 0.000:0.
  EXPECT_NE(before.find("effect.json:0.000:0|effect.metal:"), std::string::npos) << before;
  // The new text differs in length as well as in write time, which could come out equal for two
  // quick saves.
  write_file(f.path + "/effect.metal", "EFFECT(uv) { return float4(1.0); }\n// longer now\n");
  EXPECT_NE(folderStamp(f.path), before);
}

}  // namespace
}  // namespace korvel::engine
