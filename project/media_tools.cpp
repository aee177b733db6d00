/*
 * Finds the programs that child processes run and builds the search path handed to them. Each
 * lookup puts its fixed candidates in order of preference, bundled folder first, and a shared
 * helper takes the first runnable one before it turns to PATH. An override variable cuts that
 * search short for the media tools, while the node lookup has none. The bundled folder feeds all
 * of these and also yields one of the plug-in roots, so a change to how it is found reaches every
 * one of them.
 */
#include "project/media_tools.h"

#include "platform/system/paths.h"
#include "project/project_paths.h"

#include <fmt/format.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace korvel::project::media_tools {
namespace fs = std::filesystem;
namespace {

// Keeps an unset variable apart from one set to an empty string: only the first gives nullopt, so
// an empty override or tool folder still counts as configured.
std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

// The error_code overload turns a path that cannot be examined into false instead of an exception.
// Symbolic links are followed, so a link to a regular file passes.
bool names_regular_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// A file the search may pick: a regular file this process may run.
bool is_runnable_file(const fs::path& path) { return names_regular_file(path) && ::access(path.c_str(), X_OK) == 0; }

bool is_folder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// The first runnable file among the fixed candidates, then along the absolute entries of PATH.
std::optional<fs::path> first_runnable(const std::vector<fs::path>& fixed, const std::string& name) {
  for (const auto& candidate : fixed) {
    if (is_runnable_file(candidate)) return candidate;
  }
  if (auto search_path = environment("PATH")) return platform::find_in_search_path(name, *search_path);
  return std::nullopt;
}

}  // namespace

std::string_view file_name(MediaTool tool) noexcept { return tool == MediaTool::ffmpeg ? "ffmpeg" : "ffprobe"; }

std::string_view override_variable(MediaTool tool) noexcept {
  return tool == MediaTool::ffmpeg ? "KORVEL_FFMPEG_PATH" : "KORVEL_FFPROBE_PATH";
}

std::optional<fs::path> bundled_tool_dir() {
  if (auto configured = environment("KORVEL_BUNDLED_TOOL_DIR")) {
    if (is_folder(*configured)) return fs::path(*configured);
    return std::nullopt;
  }
  const fs::path executable_folder = platform::executable_dir();
  if (executable_folder.empty() || !executable_folder.has_parent_path()) return std::nullopt;
  // An executable in /opt/app/bin leads to /opt/app/Resources/runtime/bin.
  const fs::path folder = executable_folder.parent_path() / "Resources" / "runtime" / "bin";
  if (is_folder(folder)) return folder;
  return std::nullopt;
}

std::vector<fs::path> exec_plugin_roots() {
  std::vector<fs::path> roots;
  if (auto listed = environment("KORVEL_PLUGIN_DIRS")) {
    const std::string& text = *listed;
    std::size_t start = 0;
    // With "a::b" the passes start at 0, 2 and 3: "a" is taken, the empty middle entry is skipped,
    // and "b" ends at the text's size. The next start, 5, lies past size 4 and ends the loop.
    while (start <= text.size()) {
      auto end = text.find(':', start);
      if (end == std::string::npos) end = text.size();
      if (end > start) roots.emplace_back(text.substr(start, end - start));
      start = end + 1;
    }
  }
  // Without the empty test, an unknown data folder would become the relative path "Plugins", which
  // depends on the working directory.
  if (const fs::path data = platform::app_data_dir(); !data.empty()) roots.push_back(data / "Plugins");
  if (auto tools = bundled_tool_dir(); tools && tools->has_parent_path())
    roots.push_back(tools->parent_path() / "plugins");
  return roots;
}

const std::vector<fs::path>& system_tool_dirs() {
  static const std::vector<fs::path> kDirs = {"/usr/bin", "/usr/local/bin"};
  return kDirs;
}

std::expected<platform::ProcessSpec, std::string> command(MediaTool tool, const std::vector<fs::path>& fixed_dirs) {
  const std::string name(file_name(tool));
  const std::string variable(override_variable(tool));
  platform::ProcessSpec spec;
  if (auto configured = environment(variable.c_str())) {
    // Only a regular file is asked for here; the execute permission that searched candidates need
    // is not tested.
    if (!names_regular_file(*configured))
      return std::unexpected(fmt::format("{} 指定的工具不存在：{}", variable, *configured));
    spec.program = *configured;
    return spec;
  }
  std::vector<fs::path> fixed;
  // The order of insertion is the precedence, so the bundled copy wins over an installed one.
  if (auto folder = bundled_tool_dir()) fixed.push_back(*folder / name);
  for (const auto& dir : fixed_dirs) fixed.push_back(dir / name);
  auto found = first_runnable(fixed, name);
  if (!found) {
    return std::unexpected(fmt::format("找不到 {}。請先用 apt 安裝 FFmpeg，或重新安裝包含媒體工具的桌面版。", name));
  }
  spec.program = *found;
  return spec;
}

fs::path node_executable(const std::vector<fs::path>& fixed_dirs) {
  std::vector<fs::path> fixed;
  if (auto folder = bundled_tool_dir()) fixed.push_back(*folder / "node");
  if (auto home = environment("HOME")) fixed.push_back(fs::path(*home) / ".local" / "bin" / "node");
  for (const auto& dir : fixed_dirs) fixed.push_back(dir / "node");
  if (auto found = first_runnable(fixed, "node")) return *found;
  // The bare name leaves the lookup to whoever starts the program, so a missing node shows up only
  // then.
  return "node";
}

std::string augmented_path() {
  std::vector<std::string> entries;
  if (auto folder = bundled_tool_dir()) entries.push_back(path_to_string(*folder));
  for (const auto& dir : system_tool_dirs()) entries.push_back(path_to_string(dir));
  if (auto search_path = environment("PATH")) {
    std::size_t start = 0;
    while (start <= search_path->size()) {
      auto end = search_path->find(':', start);
      if (end == std::string::npos) end = search_path->size();
      std::string entry = platform::utf8_lossy(std::string_view(*search_path).substr(start, end - start));
      start = end + 1;
      if (!is_blank(entry)) entries.push_back(std::move(entry));
    }
  }
  std::string joined;
  const std::string* previous = nullptr;
  for (const auto& entry : entries) {
    // A colon inside an entry would be read as two entries, so the whole result becomes empty.
    if (entry.find(':') != std::string::npos) return {};
    // Only neighbours are compared: /usr/bin, /usr/local/bin, /usr/local/bin, /usr/bin joins to
    // /usr/bin:/usr/local/bin:/usr/bin.
    if (previous && *previous == entry) continue;
    if (previous) joined += ':';
    joined += entry;
    // The pointer stays valid because the vector no longer grows once joining begins.
    previous = &entry;
  }
  return joined;
}

}  // namespace korvel::project::media_tools
