/*
 * Finds effect plug-ins on disk and hands them out as shared pointers that stay valid after the
 * registry replaces them. A look-up first makes sure a scan has been published, copies the pointer
 * out under the table lock, and then passes it through the refresh step, which may load the folder
 * again and swap the new object in. The scan builds its tables in local variables and publishes
 * them in one step, so readers see either the old set or the new one. Plug-ins asked for by folder
 * path take a separate route through their own cache and need no scan.
 */
#include "engine/effect_registry.h"

#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

namespace korvel::engine {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

using PluginPtr = std::shared_ptr<KVEffectPlugin>;

// One instance serves the process. The id table answers look-ups, while the order vector holds the
// same objects in scan order for the list, so a replacement must reach both.
struct Registry {
  std::mutex scan_lock;
  std::mutex table_lock;
  std::optional<std::string> builtin_root;
  std::optional<std::string> user_root;
  // Goes up with each change of roots, which lets a running scan notice that its copy of the roots
  // is out of date.
  std::uint64_t roots_generation = 0;
  std::map<std::string, PluginPtr> table;
  std::vector<PluginPtr> order;
  bool scanned = false;
  std::map<std::string, PluginPtr> folder_cache;
};

Registry& registry() {
  static Registry r;
  return r;
}

// Sorting the names makes the scan order, and so the winner of a duplicate id, independent of the
// order the file system reports. A root that can't be opened gives an empty list.
std::vector<std::string> plugin_folders(const std::string& root) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::ranges::sort(names);
  std::vector<std::string> out;
  for (const auto& name : names) {
    if (name.starts_with(".") || name.starts_with("_")) continue;
    const fs::path folder = fs::path(root) / name;
    if (fs::is_directory(folder, ec) && fs::is_regular_file(folder / kEffectManifestName, ec)) {
      out.push_back(folder.string());
    }
  }
  return out;
}

// The id under which a plug-in whose own id is taken is listed: the id, "#" and its folder name.
std::string taken_id_mark(const KVEffectPlugin& plugin) {
  // Expects the unmarked id: "glow" in a folder named "glow2" gives "glow#glow2".
  return fmt::format("{}#{}", plugin.pluginId, fs::path(plugin.folder).filename().string());
}

// A later folder with an id that is already used: listed under its marked id, with the message and
// without a pipeline.
void mark_taken_id(KVEffectPlugin& plugin) {
  const std::string message = fmt::format("id「{}」已經有人用了，請換一個", plugin.pluginId);
  plugin.error = message;
  plugin.errors = {message};
  plugin.pipeline.reset();
  // Comes last because the message above quotes the id before it is marked.
  plugin.pluginId = taken_id_mark(plugin);
}

// Runs with the scan lock held.
void scan_under_scan_lock() {
  Registry& r = registry();
  std::optional<std::string> roots[2];
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(r.table_lock);
    roots[0] = r.builtin_root;
    roots[1] = r.user_root;
    generation = r.roots_generation;
  }
  std::map<std::string, PluginPtr> table;
  std::vector<PluginPtr> order;
  const char* sources[2] = {"builtin", "user"};
  for (int i = 0; i < 2; ++i) {
    if (!roots[i] || roots[i]->empty()) continue;
    for (const auto& folder : plugin_folders(*roots[i])) {
      PluginPtr plugin = loadEffect(folder, sources[i]);
      if (table.contains(plugin->pluginId)) mark_taken_id(*plugin);
      table[plugin->pluginId] = plugin;
      order.push_back(plugin);
    }
  }
  std::lock_guard lock(r.table_lock);
  // Roots set while this scan ran: the scan answers for old roots and publishes nothing.
  if (generation != r.roots_generation) return;
  r.table = std::move(table);
  r.order = std::move(order);
  r.scanned = true;
  r.folder_cache.clear();
}

// The scan lock is held across the check as well, so a thread that arrives during another's scan
// waits, then finds the flag set and doesn't scan again.
void ensure_loaded() {
  Registry& r = registry();
  std::lock_guard scan(r.scan_lock);
  bool scanned = false;
  {
    std::lock_guard lock(r.table_lock);
    scanned = r.scanned;
  }
  if (!scanned) scan_under_scan_lock();
}

// Call without the table lock: this reads files and takes that lock itself, and the mutex is not
// recursive.
PluginPtr refreshed(const PluginPtr& plugin) {
  if (!plugin) return plugin;
  const double now = effect_clock_now();
  if (now - plugin->checkedAt.load() < 1.0) return plugin;
  const std::string stamp = folderStamp(plugin->folder);
  if (stamp == plugin->stamp) {
    plugin->checkedAt = now;
    return plugin;
  }
  PluginPtr fresh = loadEffect(plugin->folder, plugin->source);
  // A folder listed under a marked id whose edit keeps the taken id stays marked, so it takes the
  // old entry's place (and is not loaded again on the next look-up).
  if (plugin->pluginId != fresh->pluginId && plugin->pluginId == taken_id_mark(*fresh)) mark_taken_id(*fresh);
  // An edit that fails to compile keeps the last version that did. Taking the old entry's own
  // lastGood when it had no pipeline stops a chain of broken versions from building up.
  if (!fresh->pipeline && fresh->pluginId == plugin->pluginId) {
    fresh->lastGood = plugin->pipeline ? plugin : plugin->lastGood;
  }
  Registry& r = registry();
  std::lock_guard lock(r.table_lock);
  // Swaps only if the entry is still the object this call started from; otherwise a scan or
  // another thread has replaced it, and that newer entry stays.
  if (auto it = r.table.find(plugin->pluginId);
      it != r.table.end() && it->second == plugin && fresh->pluginId == plugin->pluginId) {
    it->second = fresh;
    auto order = r.order;
    std::ranges::replace(order, plugin, fresh);
    r.order = std::move(order);
  }
  if (auto it = r.folder_cache.find(plugin->folder); it != r.folder_cache.end() && it->second == plugin) {
    it->second = fresh;
  }
  return fresh;
}

}  // namespace

// Takes just the table lock, so it doesn't wait for a running scan; the raised generation makes
// that scan drop its result.
void KVEffectsSetFolders(const std::optional<std::string>& builtin_root, const std::optional<std::string>& user_root) {
  Registry& r = registry();
  std::lock_guard lock(r.table_lock);
  r.builtin_root = builtin_root && !builtin_root->empty() ? builtin_root : std::nullopt;
  r.user_root = user_root && !user_root->empty() ? user_root : std::nullopt;
  ++r.roots_generation;
  r.scanned = false;
  r.table.clear();
  r.order.clear();
  r.folder_cache.clear();
}

void KVEffectsReload() {
  Registry& r = registry();
  std::lock_guard scan(r.scan_lock);
  scan_under_scan_lock();
}

std::shared_ptr<const KVEffectPlugin> KVEffectsFind(const std::string& id) {
  ensure_loaded();
  PluginPtr plugin;
  {
    Registry& r = registry();
    std::lock_guard lock(r.table_lock);
    if (auto it = r.table.find(id); it != r.table.end()) plugin = it->second;
  }
  return refreshed(plugin);
}

std::shared_ptr<const KVEffectPlugin> KVEffectsFindFolder(const std::string& folder) {
  if (folder.empty()) return nullptr;
  Registry& r = registry();
  PluginPtr plugin;
  {
    std::lock_guard lock(r.table_lock);
    if (auto it = r.folder_cache.find(folder); it != r.folder_cache.end()) plugin = it->second;
  }
  if (plugin) return refreshed(plugin);
  // Loaded with no lock held, so slow file work here doesn't block other look-ups.
  plugin = loadEffect(folder, "folder");
  std::lock_guard lock(r.table_lock);
  r.folder_cache[folder] = plugin;
  return plugin;
}

json effect_list_entry(const KVEffectPlugin& plugin) {
  json entry{{"id", plugin.pluginId}, {"name", plugin.name}, {"source", plugin.source}, {"folder", plugin.folder}};
  for (const char* key :
       {"nameEn", "version", "author", "category", "description", "order", "retired", "groups", "params", "presets"}) {
    if (auto it = plugin.manifest.find(key); it != plugin.manifest.end()) entry[key] = *it;
  }
  // Reflects the current files: a plug-in whose latest edit failed shows 0 even while it holds a
  // lastGood.
  entry["ok"] = plugin.pipeline ? 1 : 0;
  if (plugin.error) entry["error"] = *plugin.error;
  return entry;
}

json KVEffectsList() {
  ensure_loaded();
  std::vector<PluginPtr> order;
  {
    Registry& r = registry();
    std::lock_guard lock(r.table_lock);
    order = r.order;
  }
  // Works on the copied order, since refreshing takes the table lock and may change the original
  // vector.
  json list = json::array();
  for (const auto& plugin : order) list.push_back(effect_list_entry(*refreshed(plugin)));
  return list;
}

std::optional<std::string> effect_user_root() {
  Registry& r = registry();
  std::lock_guard lock(r.table_lock);
  return r.user_root;
}

}  // namespace korvel::engine
