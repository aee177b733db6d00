#include "preview/effect_plugins.h"

#include "engine/effect_entries.h"
#include "engine/transition_entries.h"
#include "project/media_tools.h"

#include <cstdlib>
#include <string>
#include <system_error>

#ifndef KORVEL_SOURCE_TREE
#error "KORVEL_SOURCE_TREE must name the source tree the program is built from"
#endif

namespace korvel::preview {
namespace {

namespace fs = std::filesystem;

// Whether the guide file in the user's folder should be replaced by the built-in one: it is
// missing, its size differs, or the built-in one is newer (a time that cannot be read is older
// than any time that can).
bool guide_outdated(const fs::path& builtin, const fs::path& user) {
  std::error_code error;
  if (!fs::exists(user, error)) return true;
  const auto builtin_size = fs::file_size(builtin, error);
  if (error) return true;
  const auto user_size = fs::file_size(user, error);
  if (error || user_size != builtin_size) return true;
  const auto builtin_time = fs::last_write_time(builtin, error);
  if (error) return false;
  const auto user_time = fs::last_write_time(user, error);
  if (error) return true;
  return builtin_time > user_time;
}

}  // namespace

fs::path builtin_transitions_folder(const std::optional<fs::path>& resource_dir) {
  std::error_code error;
  if (resource_dir && fs::is_directory(*resource_dir / "transitions", error)) return *resource_dir / "transitions";
  return fs::path(KORVEL_SOURCE_TREE) / "engine" / "plugins" / "transitions";
}

std::optional<fs::path> user_transitions_folder() {
  const char* home = std::getenv("HOME");
  if (home == nullptr) return std::nullopt;
  return fs::path(home) / "Documents" / "柯維迅裁_轉場外掛";
}

void init_transitions(const std::optional<fs::path>& resource_dir) {
  const fs::path builtin = builtin_transitions_folder(resource_dir);
  const auto user = user_transitions_folder();
  if (user) {
    std::error_code error;
    fs::create_directories(*user, error);
    // The authors' guides travel with the built-in plug-ins; failures leave the user's copies.
    for (const char* guide : {"AGENTS.md", "README.txt"}) {
      const fs::path source = builtin / guide;
      if (!fs::is_regular_file(source, error) || !guide_outdated(source, *user / guide)) continue;
      fs::copy_file(source, *user / guide, fs::copy_options::overwrite_existing, error);
    }
  }
  engine::transitions_set_folders_in_background(builtin.string(), user ? user->string() : std::string());
}

fs::path builtin_effects_folder(const std::optional<fs::path>& resource_dir) {
  std::error_code error;
  if (resource_dir && fs::is_directory(*resource_dir / "effects", error)) return *resource_dir / "effects";
  return fs::path(KORVEL_SOURCE_TREE) / "engine" / "plugins" / "effects";
}

std::optional<fs::path> user_effects_folder() {
  const char* home = std::getenv("HOME");
  if (home == nullptr) return std::nullopt;
  return fs::path(home) / "Documents" / "柯維迅裁_效果外掛";
}

// The user's effect folder is neither made nor seeded here; the registry scans lazily.
void init_effects(const std::optional<fs::path>& resource_dir) {
  const fs::path builtin = builtin_effects_folder(resource_dir);
  const auto user = user_effects_folder();
  engine::effects_set_folders(builtin.string(), user ? user->string() : std::string());
}

std::vector<fs::path> plugin_roots() { return project::media_tools::exec_plugin_roots(); }

nlohmann::json list_effect_plugins() { return plugin_list_json(scan_plugin_roots(plugin_roots())); }

std::expected<fs::path, std::string> exec_for_plugin(const std::string& plugin_id) {
  if (auto path = registered_exec(plugin_id)) return *path;
  (void)scan_plugin_roots(plugin_roots());
  if (auto path = registered_exec_unchecked(plugin_id)) return *path;
  return std::unexpected("找不到效果外掛：" + plugin_id);
}

}  // namespace korvel::preview
