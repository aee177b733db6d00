/*
 * Turns plug-in folders into compiled transitions and keeps them in one process-wide registry. A
 * reload copies the roots under the mutex, reads and compiles the folders with the mutex free,
 * then takes it again to swap in the finished table and order together. Look-ups and lists read
 * those under the same mutex, after the count of background loads has dropped to zero. Validation
 * runs the same loader on a single folder and leaves the registry alone. The slot numbers written
 * into the shader text must stay in step with the values the renderer fills from the same accepted
 * parameters.
 */
#include "engine/transition_plugins.h"

#include "engine/transition_checks.h"
#include "engine/transition_render.h"
#include "platform/system/json_text.h"
#include "platform/system/regular_file.h"
#include "platform/system/text.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace korvel::engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Names the host kernel and the prelude use, and common shading-language words.
constexpr std::array<std::string_view, 25> kReservedKeys = {
    "from",  "to",      "out",        "params",       "gid",        "uv",    "s",       "c",    "progress",
    "ratio", "PI",      "TRANSITION", "getFromColor", "getToColor", "float", "int",     "bool", "mix",
    "clamp", "sampler", "texture2d",  "constant",     "kernel",     "uint2", "edgeFade"};

// ASCII ranges only, whatever the locale: the bytes of a multi-byte UTF-8 character are refused,
// so ids and keys stay plain ASCII.
bool is_alnum(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool is_alpha(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// A `type` that is missing or not a string counts as a number too, so an entry is never dropped
// for its type.
TransitionParamType type_of(const json& entry) {
  const auto found = entry.find("type");
  if (found == entry.end() || !found->is_string()) return TransitionParamType::number;
  const auto& text = found->get_ref<const std::string&>();
  if (text == "color") return TransitionParamType::color;
  if (text == "direction") return TransitionParamType::direction;
  if (text == "bool") return TransitionParamType::boolean;
  if (text == "select") return TransitionParamType::select;
  return TransitionParamType::number;
}

// The part of a vec4 slot that a parameter's name stands for. It has to match what fill_slot
// writes: a colour fills all four components, a direction the first two, and the rest only x.
std::string_view swizzle_of(TransitionParamType type) noexcept {
  switch (type) {
    case TransitionParamType::color:
      return "";
    case TransitionParamType::direction:
      return ".xy";
    default:
      return ".x";
  }
}

// What the author's source sees in front of it. The names are the shader contract; the helpers
// that begin with "kvtx" belong to the host. Pictures are stored top row first, so a point with
// y growing upwards samples at 1 - y; outside the picture everything is transparent black.
constexpr std::string_view kPrelude = R"(uniform sampler2D kvtx_from_tex;
uniform sampler2D kvtx_to_tex;
uniform float kvtx_u[6];
uniform vec4 kvtx_params[16];
#define KVTX_ARGS sampler2D kvtx_from, sampler2D kvtx_to, float kvtx_progress, float kvtx_ratio
#define KVTX_PASS kvtx_from, kvtx_to, kvtx_progress, kvtx_ratio
#define TRANSITION(uvname) vec4 kvtx_transition(vec2 uvname, KVTX_ARGS)
vec4 kvtx_sample(sampler2D t, vec2 p) { return texture(t, vec2(p.x, 1.0 - p.y)); }
#define getFromColor(p) kvtx_sample(kvtx_from, (p))
#define getToColor(p) kvtx_sample(kvtx_to, (p))
#define progress kvtx_progress
#define ratio kvtx_ratio
#define PI 3.14159265358979323846
float kvtx_edge_fade(float p, float w) {
  float ww = max(w, 0.0001);
  return smoothstep(0.0, ww, p) * smoothstep(0.0, ww, 1.0 - p);
}
#define edgeFade(w) kvtx_edge_fade(kvtx_progress, (w))
)";

// The mutex guards every other field. The table and the order hold the same plug-ins, one for
// look-up by id and one for listing, and are replaced together.
struct RegistryState {
  std::mutex mutex;
  std::optional<std::string> builtin_root;
  std::optional<std::string> user_root;
  // The transparent comparator lets a look-up use a string_view without building a std::string.
  std::map<std::string, TransitionPluginRef, std::less<>> table;
  std::vector<TransitionPluginRef> order;
  std::uint64_t started = 0;    // reloads begun
  std::uint64_t published = 0;  // the reload whose tables are in place
  // Loads begun on a thread of their own and not yet in place: look-ups wait for them, as they
  // would for a load on the caller's thread, rather than answer from the tables before them.
  int background_loads = 0;
  std::condition_variable background_load_done;
};

// The language makes the first call's initialisation of the local static thread-safe, so callers
// need no set-up step.
RegistryState& registry() {
  // Never destroyed: a load on its own thread may still run when the process exits.
  static auto* state = new RegistryState();
  return *state;
}

// Waits, holding `lock` on the registry's mutex, until no load on a thread of its own runs.
void wait_for_background_loads(RegistryState& state, std::unique_lock<std::mutex>& lock) {
  // The wait gives up the mutex while it sleeps, which lets the loading thread publish its tables
  // and lower the count. The predicate is tested again after each wake-up, so a spurious one does
  // no harm.
  state.background_load_done.wait(lock, [&state] { return state.background_loads == 0; });
}

// Has to run exactly once for each increment of the count: a missed call would leave look-ups
// waiting for ever. The count drops under the mutex so that a waiter cannot miss the change
// between testing it and falling asleep.
void end_background_load() {
  RegistryState& state = registry();
  {
    std::lock_guard lock(state.mutex);
    --state.background_loads;
  }
  state.background_load_done.notify_all();
}

}  // namespace

bool is_plugin_id(std::string_view text) noexcept {
  if (text.empty() || text.size() > 64 || !is_alnum(text.front())) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return is_alnum(c) || c == '.' || c == '_' || c == '-'; });
}

// An accepted key becomes the name in a `#define` line, so this pattern also guarantees that it is
// a single preprocessor identifier.
bool is_param_key(std::string_view text) noexcept {
  if (text.empty() || text.size() > 32 || !is_alpha(text.front())) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return is_alnum(c) || c == '_'; });
}

std::vector<TransitionParam> accepted_transition_params(const json& manifest) {
  std::vector<TransitionParam> accepted;
  if (!manifest.is_object()) return accepted;
  const auto params = manifest.find("params");
  if (params == manifest.end() || !params->is_array()) return accepted;
  // Refused entries use up no slot. With the keys "softness", "progress" and "tint", the second is
  // reserved, so softness gets slot 0 and tint slot 1.
  for (const json& entry : *params) {
    if (!entry.is_object()) continue;
    const auto key = entry.find("key");
    if (key == entry.end() || !key->is_string()) continue;
    const auto& text = key->get_ref<const std::string&>();
    if (!is_param_key(text)) continue;
    // A key such as "progress" or "PI" would define a prelude macro a second time and change what
    // the author's source and the host kernel mean by it.
    if (std::find(kReservedKeys.begin(), kReservedKeys.end(), text) != kReservedKeys.end()) continue;
    if (text.starts_with("kvtx")) continue;
    accepted.push_back(TransitionParam{text, type_of(entry), &entry});
    // The prelude declares `kvtx_params[16]`; a larger limit needs a larger array there.
    if (accepted.size() == kMaxTransitionParams) break;
  }
  return accepted;
}

// Slots are numbered by position in the accepted list. A number "softness" followed by a colour
// "tint" gives `#define softness (kvtx_params[0].x)` and `#define tint (kvtx_params[1])`.
// transition_param_slots walks the same list, so both sides agree on each index.
std::string transition_shader_head(const json& manifest) {
  std::string head(kPrelude);
  std::size_t slot = 0;
  for (const TransitionParam& param : accepted_transition_params(manifest)) {
    head += fmt::format("#define {} (kvtx_params[{}]{})\n", param.key, slot++, swizzle_of(param.type));
  }
  head += "#line 1\n";
  return head;
}

std::vector<fs::path> transition_plugin_folders(const std::string& root) {
  std::vector<fs::path> folders;
  if (root.empty()) return folders;
  std::vector<std::string> names;
  std::error_code error;
  // An error in the middle of the listing ends it and keeps the names read so far; nothing is
  // thrown for it.
  for (fs::directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  // Directory iteration has no fixed order. Sorting makes the load order repeatable, and with it
  // which of two folders with the same id keeps it.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (name.starts_with('.') || name.starts_with('_')) continue;
    const fs::path folder = fs::path(root) / name;
    std::error_code ignored;
    // is_directory follows links, which is why a link to a folder counts; an entry that cannot be
    // examined is left out.
    if (fs::is_directory(folder, ignored)) folders.push_back(folder);
  }
  return folders;
}

// Works in two stages. Until a valid id is known, a problem yields no plug-in at all; after that,
// a problem yields a plug-in that carries its error and no pipeline, so it can still be listed
// under its id.
TransitionPluginRef loadPlugin(const fs::path& folder, std::string_view source, std::vector<std::string>& messages) {
  const auto manifest_text = platform::read_regular_file(folder / "transition.json", kMostPluginManifestBytes);
  if (!manifest_text) {
    messages.emplace_back("找不到 transition.json");
    return nullptr;
  }
  const auto parsed = platform::parse_json_text(*manifest_text);
  if (!parsed || !parsed->is_object()) {
    messages.push_back(fmt::format("transition.json 不是正確的 JSON：{}", parsed ? "" : parsed.error().message));
    return nullptr;
  }
  const json& manifest = *parsed;
  const auto id = manifest.find("id");
  if (id == manifest.end() || !id->is_string() || !is_plugin_id(id->get_ref<const std::string&>())) {
    messages.emplace_back("id 只能用英數字、點、底線、連字號（例如 author.cool-wipe）");
    return nullptr;
  }
  auto plugin = std::make_shared<KVTransitionPlugin>();
  plugin->pluginId = id->get<std::string>();
  const auto name = manifest.find("name");
  plugin->name = name != manifest.end() && name->is_string() ? name->get<std::string>() : plugin->pluginId;
  plugin->folder = folder.string();
  plugin->source = std::string(source);
  plugin->manifest = manifest;

  // Records one message in both places, the plug-in for the list and `messages` for the validation
  // report. The copy into the plug-in has to come before the move.
  auto fail = [&](std::string message) {
    plugin->error = message;
    messages.push_back(std::move(message));
    return plugin;
  };
  const auto shader = platform::read_regular_file(folder / "transition.metal", kMostPluginSourceBytes);
  if (!shader || !platform::is_valid_utf8(*shader)) return fail("找不到 transition.metal");
  auto program = compile_transition_program(transition_shader_head(plugin->manifest), *shader);
  if (!program) {
    // Each kind returns from its case. A new kind needs a case as well, because falling out of the
    // switch would dereference a program that does not exist.
    switch (program.error().kind) {
      case TransitionCompileFailure::Kind::no_gpu:
        return fail("這台電腦沒有 OpenGL");
      case TransitionCompileFailure::Kind::compile:
        // An empty compiler log is reported as a missing TRANSITION(uv) function.
        return fail(fmt::format("transition.metal 編譯失敗：{}", program.error().detail.empty()
                                                                     ? "找不到 TRANSITION(uv) 函式"
                                                                     : program.error().detail));
      case TransitionCompileFailure::Kind::pipeline:
        return fail(fmt::format("建立 GPU 程式失敗：{}", program.error().detail));
    }
  }
  plugin->pipeline = std::move(*program);
  return plugin;
}

// The inner block releases the mutex before the reload, which locks the same non-recursive mutex
// and would otherwise deadlock.
void KVTransitionsSetFolders(std::optional<std::string> builtin_root, std::optional<std::string> user_root) {
  {
    RegistryState& state = registry();
    std::lock_guard lock(state.mutex);
    state.builtin_root = std::move(builtin_root);
    state.user_root = std::move(user_root);
  }
  KVTransitionsReload();
}

void KVTransitionsSetFoldersInBackground(std::optional<std::string> builtin_root,
                                         std::optional<std::string> user_root) {
  {
    RegistryState& state = registry();
    std::lock_guard lock(state.mutex);
    state.builtin_root = std::move(builtin_root);
    state.user_root = std::move(user_root);
    // Raised in the same locked step as the roots and before the thread exists, so a look-up made
    // right after this function returns already waits for the new load.
    ++state.background_loads;
  }
  try {
    // An exception that left the thread's function would end the process, so it is caught inside.
    // The count is lowered after the catch, on success and failure alike.
    std::thread([] {
      try {
        KVTransitionsReload();
      } catch (...) {
        // A load that failed leaves the tables as they were; the readers stop waiting all the same.
      }
      end_background_load();
    }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: the load runs here.
    struct EndBackgroundLoad {
      // A destructor lowers the count even when the reload below throws, so waiting look-ups still
      // wake up.
      ~EndBackgroundLoad() { end_background_load(); }
    } end;
    KVTransitionsReload();
  }
}

// Builds the new tables in locals and touches the shared state only at the start and the end.
// Built-in folders load first, so a user plug-in can never take an id from one of them.
void KVTransitionsReload() {
  RegistryState& state = registry();
  std::optional<std::string> builtin_root, user_root;
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(state.mutex);
    builtin_root = state.builtin_root;
    user_root = state.user_root;
    // Numbers this reload while the roots are copied, so a higher number also means roots at least
    // as recent.
    generation = ++state.started;
  }
  std::map<std::string, TransitionPluginRef, std::less<>> table;
  std::vector<TransitionPluginRef> order;
  // Messages gathered here are thrown away; a plug-in with a valid id keeps its own in `error`.
  std::vector<std::string> discarded;
  for (const fs::path& folder : transition_plugin_folders(builtin_root.value_or(""))) {
    auto plugin = loadPlugin(folder, "builtin", discarded);
    // A later built-in folder with an id already taken is dropped.
    if (!plugin || table.contains(plugin->pluginId)) continue;
    // A plug-in whose shader failed is entered too, so it holds its id against later folders and
    // shows its error in the list.
    table.emplace(plugin->pluginId, plugin);
    order.push_back(std::move(plugin));
  }
  for (const fs::path& folder : transition_plugin_folders(user_root.value_or(""))) {
    auto plugin = loadPlugin(folder, "user", discarded);
    if (!plugin) continue;
    if (table.contains(plugin->pluginId)) {
      // The first holder keeps the id; the newcomer is listed under "<id>#<folder>" without a
      // program, so that the clash shows instead of silently replacing anything.
      auto renamed = std::make_shared<KVTransitionPlugin>(*plugin);
      renamed->error = fmt::format("id「{}」已經有人用了，請換一個", plugin->pluginId);
      renamed->pipeline.reset();
      // Id "author.wipe" in folder "wipe2" becomes "author.wipe#wipe2". A manifest id cannot
      // contain "#", and folder names differ within a root, so the new id is not taken.
      renamed->pluginId = fmt::format("{}#{}", plugin->pluginId, folder.filename().string());
      plugin = std::move(renamed);
    }
    table.emplace(plugin->pluginId, plugin);
    order.push_back(std::move(plugin));
  }
  // If reload 1 is slow and reload 2 publishes first, `published` is 2; reload 1 then finds 1 < 2
  // and drops its tables.
  std::lock_guard lock(state.mutex);
  if (generation < state.published) return;  // a reload that started later is already in place
  state.published = generation;
  state.table = std::move(table);
  state.order = std::move(order);
}

// The returned reference shares ownership, so the plug-in stays valid after the lock is gone and
// after a later reload.
TransitionPluginRef KVTransitionsFind(std::string_view id) {
  RegistryState& state = registry();
  std::unique_lock lock(state.mutex);
  wait_for_background_loads(state, lock);
  const auto found = state.table.find(id);
  return found == state.table.end() ? nullptr : found->second;
}

bool transition_renders_as_itself(std::string_view id) {
  const auto plugin = KVTransitionsFind(id);
  return plugin && plugin->pipeline;
}

json transition_list_entry(const KVTransitionPlugin& plugin) {
  json entry = json::object();
  // Folder names are bytes: one that is not UTF-8 is listed with U+FFFD in place of its bad bytes
  // (in the folder and in a renamed id) instead of making the whole list unwritable.
  entry["id"] = platform::utf8_lossy(plugin.pluginId);
  entry["name"] = plugin.name;
  entry["source"] = plugin.source;
  entry["folder"] = platform::utf8_lossy(plugin.folder);
  // Copied as the manifest has them, without type checks; a key the manifest lacks is absent from
  // the entry too.
  for (const char* key :
       {"version", "category", "description", "author", "defaultDurationSeconds", "easing", "params", "order"}) {
    if (const auto found = plugin.manifest.find(key); found != plugin.manifest.end()) entry[key] = *found;
  }
  entry["ok"] = plugin.pipeline ? 1 : 0;
  if (plugin.error) entry["error"] = *plugin.error;
  return entry;
}

json KVTransitionsList() {
  std::vector<TransitionPluginRef> order;
  {
    RegistryState& state = registry();
    std::unique_lock lock(state.mutex);
    wait_for_background_loads(state, lock);
    // Only the references are copied under the lock. The JSON is built afterwards, which is
    // possible because published plug-ins do not change.
    order = state.order;
  }
  json list = json::array();
  for (const auto& plugin : order) list.push_back(transition_list_entry(*plugin));
  return list;
}

json KVTransitionsValidateFolder(const std::string& folder) {
  std::vector<std::string> messages;
  auto plugin = loadPlugin(folder, "user", messages);
  json report = json::object();
  // The edge check renders, so it needs a pipeline. Its problems join `messages` before `ok` is
  // worked out: a plug-in that compiles but has one edge problem reports ok 0, with `edges` still
  // filled in.
  if (plugin && plugin->pipeline && messages.empty()) {
    json check = KVTransitionsEdgeCheck(*plugin);
    for (const json& problem : check["problems"]) messages.push_back(problem.get<std::string>());
    report["edges"] = check["variants"];
  }
  report["ok"] = plugin && plugin->pipeline && messages.empty() ? 1 : 0;
  report["errors"] = messages;
  if (plugin) {
    report["id"] = plugin->pluginId;
    report["manifest"] = plugin->manifest;
  }
  return report;
}

}  // namespace korvel::engine
