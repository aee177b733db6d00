/*
 * Turns the loosely typed JSON parameters of an effect into one `Settings` record. The schema
 * table drives the work: `MakeSettings` walks its rows, and each number row is read through
 * `GetNum`, divided by the row's divisor and stored through its member pointer. Rows without a
 * member pointer need their own conversion and are handled by key after that loop. `GetNum` looks
 * the row up again by key, so default and range come from the table alone. The picked colour goes
 * round `GetNum`, since it is an array.
 */
#include "skin/skin_settings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace kvskin {

namespace {

// The panel and the JSON hold percentages while `Settings` holds fractions, so a smoothing of 50
// is stored as 0.5.
constexpr double kPercent = 100;
using K = SettingKind;

// A JSON value read as a number the way the effect's parameters are: numbers as they are, booleans
// as 1 or 0, anything else absent.
bool as_number(const nlohmann::json& value, double& out) {
  // The library does not count a JSON boolean as a number, so without this branch `true` would
  // read as absent and take the default.
  if (value.is_boolean()) {
    out = value.get<bool>() ? 1.0 : 0.0;
    return true;
  }
  if (value.is_number()) {
    out = value.get<double>();
    return true;
  }
  return false;
}

// Null means an unknown key. A found pointer stays valid for good, because it points into the
// constant table.
const SettingRow* find_row(std::string_view key) {
  for (const auto& row : SkinSettingsSchema) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

}  // namespace

// clang-format off
const std::array<SettingRow, 29> SkinSettingsSchema{{
  {"smoothing",   "磨皮強度", "Smoothing %",     "磨皮",     K::number, 0,  100, 50,  "", &Settings::smoothing,   kPercent},
  {"radius",      "平滑範圍", "Radius",          "磨皮",     K::number, 2,  40,  8,   "", &Settings::radius,      1},
  {"texture",     "紋理回復", "Texture %",       "磨皮",     K::number, 0,  100, 100, "", &Settings::texture,     kPercent},
  {"lines",       "淡化紋路", "Lines %",         "磨皮",     K::number, 0,  100, 60,  "", &Settings::lines,       kPercent},
  {"spots",       "去斑",     "Spots %",         "磨皮",     K::number, 0,  100, 80,  "", &Settings::spots,       kPercent},
  {"even",        "膚色均勻", "Even Tone %",     "磨皮",     K::number, 0,  100, 60,  "", &Settings::even,        kPercent},
  {"mix",         "整體濃度", "Mix %",           "磨皮",     K::number, 0,  100, 100, "", &Settings::mix,         kPercent},
  {"stabilize",   "影片防閃", "Anti-Flicker",    "磨皮",     K::select, 0,  2,   1,   "關閉|標準|強", nullptr,     1},
  {"forehead",    "額頭紋",   "Forehead %",      "重點去紋", K::number, 0,  100, 0,   "", &Settings::forehead,    kPercent},
  {"underEye",    "眼下紋",   "Under Eye %",     "重點去紋", K::number, 0,  100, 0,   "", &Settings::underEye,    kPercent},
  {"tear",        "淚溝",     "Tear Trough %",   "重點去紋", K::number, 0,  100, 0,   "", &Settings::tear,        kPercent},
  {"folds",       "法令紋",   "Smile Lines %",   "重點去紋", K::number, 0,  100, 0,   "", &Settings::folds,       kPercent},
  {"darkCircles", "黑眼圈",   "Dark Circles %",  "打光",     K::number, 0,  100, 0,   "", &Settings::darkCircles, kPercent},
  {"faceLight",   "臉部補光", "Face Light %",    "打光",     K::number, 0,  100, 0,   "", &Settings::faceLight,   kPercent},
  {"lightDir",    "補光方向", "Light From",      "打光",     K::select, 0,  2,   1,   "左|正面|右", nullptr,       1},
  {"shine",       "去油光",   "Shine %",         "打光",     K::number, 0,  100, 0,   "", &Settings::shine,       kPercent},
  {"lipLines",    "唇紋",     "Lip Lines %",     "嘴唇",     K::number, 0,  100, 0,   "", &Settings::lipLines,    kPercent},
  {"lipColor",    "唇色",     "Lip Color %",     "嘴唇",     K::number, 0,  100, 0,   "", &Settings::lipColor,    kPercent},
  {"mouthCorner", "嘴角",     "Mouth Corners %", "嘴唇",     K::number, 0,  100, 0,   "", &Settings::mouthCorner, kPercent},
  {"faceMode",    "人臉辨識", "Face Detect",     "五官保護", K::select, 0,  1,   0,   "開啟|關閉", nullptr,        1},
  {"faceOnly",    "只修臉部", "Face Only",       "五官保護", K::boolean, 0, 1,   1,   "", nullptr,                1},
  {"protect",     "保護五官", "Protect %",       "五官保護", K::number, 0,  100, 80,  "", &Settings::protect,     kPercent},
  {"edge",        "保護門檻", "Threshold",       "五官保護", K::number, 0,  100, 50,  "", &Settings::edge,        kPercent},
  {"maskMode",    "偵測方式", "Detect",          "皮膚範圍", K::select, 0,  2,   0,   "自動膚色|指定膚色|全畫面", nullptr, 1},
  {"pickColor",   "膚色",     "Skin Color",      "皮膚範圍", K::colour, 0,  255, 0,   "224,171,140", nullptr,      1},
  {"range",       "膚色範圍", "Range %",         "皮膚範圍", K::number, 25, 300, 100, "", &Settings::range,       kPercent},
  {"feather",     "邊緣柔和", "Feather",         "皮膚範圍", K::number, 0,  50,  3,   "", &Settings::feather,     1},
  {"view",        "檢視",     "View",            "皮膚範圍", K::select, 0,  3,   0,   "結果|皮膚遮罩|五官保護區|去紋區", nullptr, 1},
  {"grain",       "補粒",     "Grain %",         "修飾",     K::number, 0,  100, 0,   "", &Settings::grain,       kPercent},
}};
// clang-format on

double GetNum(const nlohmann::json& params, std::string_view key) {
  const SettingRow* row = find_row(key);
  // The 0 for an unknown key looks like a real setting of 0, so a key misspelt in a call goes
  // unnoticed.
  if (!row) return 0;
  double value = row->def;
  if (params.is_object()) {
    const auto found = params.find(std::string(key));
    double given = 0;
    // Text, null, NaN and infinity leave the default in place: a smoothing of "80" in quotes gives
    // 50, while the number 250 goes on to be clamped to 100.
    if (found != params.end() && as_number(*found, given) && std::isfinite(given)) value = given;
  }
  return std::min(std::max(value, row->min), row->max);
}

Settings MakeSettings(const nlohmann::json& params, int width, int height, int frameIndex) {
  Settings s;
  for (const auto& row : SkinSettingsSchema) {
    // Applying a null member pointer is undefined, so the field is tested as well as the kind. The
    // divisor is 1 for lengths: radius 8 stays 8, while range 100 becomes 1.
    if (row.kind == SettingKind::number && row.field) {
      s.*row.field = static_cast<float>(GetNum(params, row.key) / row.divisor);
    }
  }
  // The value is already within 0 to 2, so the cast cannot overflow; a fraction is dropped, 1.9
  // giving mode 1.
  s.maskMode = static_cast<std::int32_t>(std::trunc(GetNum(params, "maskMode")));

  // Repeats the default written as text in the `pickColor` row, which is not parsed here; the two
  // must be changed together.
  s.pickColor = {224.0f / 255.0f, 171.0f / 255.0f, 140.0f / 255.0f};
  if (params.is_object()) {
    const auto colour = params.find("pickColor");
    // A missing colour, or an array of fewer than three elements, keeps the whole default;
    // elements after the third are ignored.
    if (colour != params.end() && colour->is_array() && colour->size() >= 3) {
      for (std::size_t c = 0; c < 3; ++c) {
        double v = 0;
        const bool number = as_number((*colour)[c], v) && std::isfinite(v);
        // Inside a long enough array a bad element becomes 0, not its default: [300, "x", 51]
        // gives 1, 0 and 0.2.
        s.pickColor[c] = number ? static_cast<float>(std::clamp(v / 255.0, 0.0, 1.0)) : 0.0f;
      }
    }
  }

  s.view = static_cast<std::int32_t>(std::trunc(GetNum(params, "view")));
  // The first choice of `faceMode` means on, so the number is inverted: choice 0 sets `faceDetect`
  // to 1.
  s.faceDetect = GetNum(params, "faceMode") < 0.5 ? 1 : 0;
  s.faceOnly = GetNum(params, "faceOnly") >= 0.5;
  s.stabilize = static_cast<std::int32_t>(std::trunc(GetNum(params, "stabilize")));
  s.lightDir = static_cast<std::int32_t>(std::trunc(GetNum(params, "lightDir")));
  // A frame of 1920 x 1080 gives 1.92. The floor takes over when the longer side is below 50
  // pixels, and keeps the unit above zero even for an empty frame.
  s.scale = static_cast<float>(std::max(std::max(width, height) / 1000.0, 0.05));
  s.frameIndex = frameIndex;
  return s;
}

}  // namespace kvskin
