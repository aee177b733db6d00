#pragma once

// The skin effect's settings: the 29 named parameters a skin effect carries in a composition plan,
// their labels for a parameter panel, and the settings record every stage of the engine reads.

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <string_view>

namespace kvskin {

// The settings record, built once per frame by `MakeSettings`. A plain value: copied freely and
// owned by whoever built it. The pipelines raise `originX`/`originY` when they process a crop, so
// position-seeded patterns keep full-frame coordinates.
struct Settings {
  float smoothing = 0.5f;                               // smoothing strength 0..1
  float radius = 8;                                     // smoothing radius in units of `scale`
  float texture = 1;                                    // texture restore 0..1
  float lines = 0.6f;                                   // line softening 0..1
  float spots = 0.8f;                                   // spot removal 0..1
  float even = 0.6f;                                    // tone evening 0..1
  float protect = 0.8f;                                 // feature protection strength 0..1
  float edge = 0.5f;                                    // feature protection threshold 0..1
  float grain = 0;                                      // added film grain 0..1
  float mix = 1;                                        // overall mix 0..1
  std::int32_t maskMode = 0;                            // 0 automatic skin colour, 1 picked colour, 2 whole frame
  float range = 1;                                      // width factor of the skin-colour range, 0.25..3
  std::array<float, 3> pickColor{0.88f, 0.67f, 0.55f};  // picked skin colour, red, green, blue 0..1
  float feather = 3;                                    // mask edge softness in units of `scale`
  std::int32_t view = 0;                                // 0 result, 1 skin mask, 2 protection area, 3 retouch zones
  float scale = 1;                                      // length unit in pixels: max(max(width, height) / 1000, 0.05)
  std::int32_t frameIndex = 0;                          // frame number; seeds the grain pattern
  std::int32_t originX = 0;                             // top-left corner of the processed region in full-frame pixels
  std::int32_t originY = 0;
  std::int32_t faceDetect = 1;  // 1 = use face landmarks
  bool faceOnly = false;        // restrict the retouch to faces
  std::int32_t stabilize = 1;   // anti-flicker 0 off, 1 standard, 2 strong (read by no stage)
  float forehead = 0;
  float underEye = 0;
  float folds = 0;
  float tear = 0;
  float darkCircles = 0;
  float faceLight = 0;
  std::int32_t lightDir = 1;  // fill-light direction 0 left, 1 front, 2 right
  float shine = 0;
  float lipLines = 0;
  float lipColor = 0;
  float mouthCorner = 0;
};

enum class SettingKind : int { number = 0, select = 1, boolean = 2, colour = 3 };

// One parameter of the skin effect: its key in the plan's `params`, its labels and group for a
// parameter panel, its range and default, and where a number row lands in `Settings`.
struct SettingRow {
  std::string_view key;
  std::string_view label;    // Traditional Chinese
  std::string_view labelEn;  // English
  std::string_view group;
  SettingKind kind;
  double min;
  double max;
  double def;
  std::string_view options;  // choices separated by "|" (select rows), the default colour (colour row)
  float Settings::*field;    // number rows only; null for the others
  double divisor;            // 100 for percentages, else 1
};

// The 29 parameters, in panel order.
extern const std::array<SettingRow, 29> SkinSettingsSchema;

// One parameter read through its schema row: the value when it is a number (a boolean counts as 1
// or 0) and finite, else the row's default, clamped to the row's range. An unknown key gives 0.
// `params` that is not an object reads as an empty one.
[[nodiscard]] double GetNum(const nlohmann::json& params, std::string_view key);

// The whole record for a frame of width x height pixels. Never fails: missing, malformed or
// out-of-range values take defaults or are clamped.
[[nodiscard]] Settings MakeSettings(const nlohmann::json& params, int width, int height, int frameIndex);

}  // namespace kvskin
