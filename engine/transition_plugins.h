#pragma once

// Transition plug-ins: a folder with a manifest ("transition.json") and a shader body
// ("transition.metal") that returns one output pixel of a transition from the outgoing and the
// incoming picture. This module reads and checks folders, assembles the shader text around the
// author's `TRANSITION(uv)` function, compiles it, and keeps the process-wide registry of the
// built-in and the user's plug-ins.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::engine {

// A compiled transition program, ready to run (see transition_render.h). Shared and immutable.
struct TransitionProgram;

// One loaded plug-in. Never changed once published in the registry; renderers may keep using a
// plug-in after a reload replaced it.
struct KVTransitionPlugin {
  std::string pluginId;  // the manifest id; "<id>#<folder name>" for a user plug-in whose id was taken
  std::string name;      // display name (the id when the manifest has none)
  std::string folder;    // the plug-in folder as found: root joined with the folder name
  std::string source;    // "builtin" or "user"
  nlohmann::json manifest;
  std::shared_ptr<const TransitionProgram> pipeline;  // only when it compiled and the id is its own
  std::optional<std::string> error;                   // why there is no pipeline
};
using TransitionPluginRef = std::shared_ptr<const KVTransitionPlugin>;

// Parameter types as the shader receives them; anything unknown is a number.
enum class TransitionParamType { number, color, direction, boolean, select };

// One accepted entry of the manifest's `params`, in manifest order; its index is its slot.
struct TransitionParam {
  std::string key;
  TransitionParamType type = TransitionParamType::number;
  const nlohmann::json* entry = nullptr;  // the manifest's object (default, min, max, options)
};

// At most this many parameters reach a shader.
inline constexpr std::size_t kMaxTransitionParams = 16;

// The accepted parameters of a manifest: objects whose `key` matches the key pattern, is not a
// reserved name and does not begin with "kvtx"; collection stops at the sixteenth. The entries
// point into `manifest`, which must outlive the result.
[[nodiscard]] std::vector<TransitionParam> accepted_transition_params(const nlohmann::json& manifest);

// Plug-in manifests and shader sources (of transitions and effects) are small texts; a file
// larger than these is not one and is not read.
inline constexpr std::uintmax_t kMostPluginManifestBytes = 1u << 20;
inline constexpr std::uintmax_t kMostPluginSourceBytes = 4u << 20;

// "^[A-Za-z0-9][A-Za-z0-9._-]{0,63}$" and "^[A-Za-z][A-Za-z0-9_]{0,31}$".
[[nodiscard]] bool is_plugin_id(std::string_view text) noexcept;
[[nodiscard]] bool is_param_key(std::string_view text) noexcept;

// The text in front of the author's source: the prelude and one definition line per accepted
// parameter, ending with "#line 1\n" so that compiler lines count from the source's first line.
[[nodiscard]] std::string transition_shader_head(const nlohmann::json& manifest);

// The plug-in folders of a root: sub-folders (links to folders count) whose names do not begin
// with "." or "_", in plain byte order of their names. Nothing for an empty or unreadable root.
[[nodiscard]] std::vector<std::filesystem::path> transition_plugin_folders(const std::string& root);

// Loads one folder with the given source ("builtin" or "user"), appending every problem to
// `messages`. Nothing when the folder has no readable manifest, no JSON object in it, or no valid
// id; otherwise a plug-in, with a pipeline only when the shader compiled.
[[nodiscard]] TransitionPluginRef loadPlugin(const std::filesystem::path& folder, std::string_view source,
                                             std::vector<std::string>& messages);

// The registry. Any thread; a short lock guards the roots and the tables, never held while files
// are read or shaders compiled. A reload publishes a whole new table at once; when reloads
// overlap, the one that started last stays.
void KVTransitionsSetFolders(std::optional<std::string> builtin_root, std::optional<std::string> user_root);
// Sets the roots as above and loads them on a thread of its own, so the caller goes on while the
// shaders compile. Until that load is in place, look-ups and lists wait for it.
void KVTransitionsSetFoldersInBackground(std::optional<std::string> builtin_root, std::optional<std::string> user_root);
void KVTransitionsReload();
// One table look-up; no file access (it waits for a load still running on a thread of its own).
[[nodiscard]] TransitionPluginRef KVTransitionsFind(std::string_view id);
// Whether a plug-in of this id is registered and compiled, so that a render draws it as itself
// rather than as a dissolve.
[[nodiscard]] bool transition_renders_as_itself(std::string_view id);
// Every loaded plug-in in load order as list entries (`NativePluginListEntry`).
[[nodiscard]] nlohmann::json KVTransitionsList();
// A folder loaded as a user plug-in, never registered, with its edge check
// (`PluginValidationReport`).
[[nodiscard]] nlohmann::json KVTransitionsValidateFolder(const std::string& folder);

// The list entry of one plug-in.
[[nodiscard]] nlohmann::json transition_list_entry(const KVTransitionPlugin& plugin);

}  // namespace korvel::engine
