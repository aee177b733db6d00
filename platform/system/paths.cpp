/*
 * Works out where the application keeps its files and makes those folders on request. The data,
 * config, cache and log getters go through one lookup that prefers an absolute environment value
 * and otherwise builds on the home folder. Apart from `ensure_dir`, the functions only compute or
 * look up paths, so a caller that needs a folder to exist passes the result on to `ensure_dir`.
 */
#include "paths.h"

#include <fmt/format.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace korvel::platform {
namespace {

// An unset, empty or relative value counts as missing. With HOME=/home/u and no XDG_CACHE_HOME,
// ".cache" gives "/home/u/.cache".
std::filesystem::path xdg_base(const char* variable, const char* fallback_under_home) {
  if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
  return home_dir() / fallback_under_home;
}

}  // namespace

std::filesystem::path home_dir() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

std::filesystem::path app_data_dir() { return xdg_base("XDG_DATA_HOME", ".local/share") / kAppFolderName; }
std::filesystem::path app_config_dir() { return xdg_base("XDG_CONFIG_HOME", ".config") / kAppFolderName; }
std::filesystem::path app_cache_dir() { return xdg_base("XDG_CACHE_HOME", ".cache") / kAppFolderName; }
std::filesystem::path app_log_dir() { return xdg_base("XDG_STATE_HOME", ".local/state") / kAppFolderName / "Logs"; }

std::optional<std::filesystem::path> user_dir(std::string_view kind) {
  std::ifstream file(xdg_base("XDG_CONFIG_HOME", ".config") / "user-dirs.dirs");
  if (!file) return std::nullopt;
  const std::string key = fmt::format("XDG_{}_DIR=", kind);
  std::string line;
  // The first line that starts with the key decides the answer, whether it yields a folder or
  // none.
  while (std::getline(file, line)) {
    std::string_view rest = line;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    if (!rest.starts_with(key)) continue;
    rest.remove_prefix(key.size());
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r')) rest.remove_suffix(1);
    if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') rest = rest.substr(1, rest.size() - 2);
    std::filesystem::path folder;
    if (rest.starts_with("$HOME")) {
      std::string_view under = rest.substr(5);
      // "$HOMEwork" merely shares the prefix and is refused; "$HOME/Videos" leaves "/Videos".
      if (!under.empty() && under.front() != '/') return std::nullopt;
      while (!under.empty() && under.front() == '/') under.remove_prefix(1);
      if (under.empty()) return std::nullopt;
      folder = home_dir() / std::string(under);
    } else if (rest.starts_with('/')) {
      folder = std::string(rest);
    } else {
      return std::nullopt;
    }
    // Normalizing can leave a trailing slash, as "/home/u/." becomes "/home/u/", so the home
    // folder is compared in both spellings.
    folder = folder.lexically_normal();
    if (folder == home_dir().lexically_normal() || folder == home_dir().lexically_normal() / "") return std::nullopt;
    return folder;
  }
  return std::nullopt;
}

std::filesystem::path app_runtime_dir() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
    std::error_code ec;
    if (std::filesystem::is_directory(runtime, ec)) return std::filesystem::path(runtime) / kAppFolderName;
  }
  return app_cache_dir() / "run";
}

std::expected<std::filesystem::path, std::string> ensure_dir(const std::filesystem::path& dir) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return dir;
  std::filesystem::create_directories(dir, ec);
  if (ec) return std::unexpected(fmt::format("failed to create folder {}: {}", dir.string(), ec.message()));
  // Reached only for a folder that was missing above; one that already exists keeps the access it
  // has.
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace, ec);
  return dir;
}

std::filesystem::path executable_dir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::current_path() : exe.parent_path();
}

}  // namespace korvel::platform
