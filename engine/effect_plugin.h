#pragma once

#include "platform/gpu/gpu.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::engine {

// One loaded effect plug-in: a folder with `effect.json` and `effect.metal`. Made complete by
// `loadEffect` and not changed after it is published, except `checkedAt` (the registry's freshness
// clock) and the duplicate marking the registry applies before publishing. Shared by the registry,
// the renderer and the list; any thread may read it.
struct KVEffectPlugin {
  std::string pluginId;
  std::string name;
  std::string folder;  // exactly as passed in
  std::string source;  // "builtin", "user" or "folder"
  nlohmann::json manifest = nlohmann::json::object();
  nlohmann::json params = nlohmann::json::array();  // accepted params, once the program was made
  std::shared_ptr<const platform::gpu::Program> pipeline;
  std::optional<std::string> error;
  std::vector<std::string> errors;
  std::string stamp;
  std::atomic<double> checkedAt{0};  // seconds on the monotonic clock
  // When a reload of a working plug-in failed: the last version that compiled, which renders until
  // the author saves a working file again (the list still shows this version's errors).
  std::shared_ptr<const KVEffectPlugin> lastGood;
};

// The version of a plug-in that can render: itself, else its last good version, else none.
[[nodiscard]] inline const KVEffectPlugin* runnable_effect(const KVEffectPlugin& plugin) {
  if (plugin.pipeline) return &plugin;
  return plugin.lastGood && plugin.lastGood->pipeline ? plugin.lastGood.get() : nullptr;
}

// The effect file names of a plug-in folder.
inline constexpr std::string_view kEffectManifestName = "effect.json";
inline constexpr std::string_view kEffectSourceName = "effect.metal";

// Loads one folder: reads and checks the manifest, assembles the shader (prelude, parameter names,
// the user's source, host kernel) and compiles it. Never fails: problems land in `errors`/`error`.
[[nodiscard]] std::shared_ptr<KVEffectPlugin> loadEffect(const std::string& folder, const std::string& source);

// Checks a manifest; appends one message per problem in the fixed order and answers the accepted
// parameters (those whose key passed and whose type is supported, in manifest order).
[[nodiscard]] nlohmann::json checkManifest(const nlohmann::json& manifest, const std::string& folder,
                                           std::vector<std::string>& messages);

// Keeps the compiler lines that carry "error:", from "effect.metal:" on where it occurs, without
// repeats; the text unchanged when no line qualifies.
[[nodiscard]] std::string cleanCompileError(std::string_view text);

// Appends "effect: <text>" to the engine log; a log that cannot be opened is skipped.
void effectLog(std::string_view text);

// Value readers of the effect manifest checks and the effect renderer (the effect colour reader is
// stricter than the transitions' one, hence a namespace of their own).
namespace effect_values {
[[nodiscard]] bool isNumber(const nlohmann::json& value);
// Six hex digits after trimming blanks and one optional "#": the colour's components 0..255.
[[nodiscard]] std::optional<std::array<int, 3>> hexColor(const nlohmann::json& value);
// [x, y] of two finite non-boolean numbers, or the text "x,y" of two complete decimal numbers.
[[nodiscard]] std::optional<std::array<double, 2>> pairValue(const nlohmann::json& value);
// The string `value`s of the option objects, in order.
[[nodiscard]] std::vector<std::string> optionValues(const nlohmann::json& options);
// True when `value` is a string that `whole` accepts as a whole (`is_plugin_id`, `is_param_key`).
[[nodiscard]] bool matches(const nlohmann::json& value, bool (*whole)(std::string_view) noexcept);
// The number a text spells when the whole text is one decimal number: an optional sign, digits
// with an optional point (at least one digit), an optional exponent; no blanks, no "inf" or hex.
// A value beyond a double's range is infinity or zero of its sign. Any length is read in one pass.
[[nodiscard]] std::optional<double> decimalText(std::string_view text);
}  // namespace effect_values

// The validation report of a folder: loaded as "user" without registering it.
// {ok: 1|0, errors: [...], id, manifest}.
[[nodiscard]] nlohmann::json KVEffectsValidateFolder(const std::string& folder);

// The folder stamp: for effect.json then effect.metal, "name:mtime(3 decimals):size|".
[[nodiscard]] std::string folderStamp(const std::string& folder);

// Seconds on the monotonic clock (the plug-ins' `checkedAt`).
[[nodiscard]] double effect_clock_now();

// A JSON value written the way the plug-in entries answer it (compact; invalid UTF-8 replaced).
[[nodiscard]] std::string plugin_json_text(const nlohmann::json& value);

}  // namespace korvel::engine
