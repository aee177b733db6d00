#pragma once

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::project {

// The project file open in the editor, if any. Registered first among the managed states; the
// project commands write it, the title-bar menu and the menu routes read it. Any thread may lock it.
struct ProjectFileState {
  std::mutex mutex;
  std::optional<std::filesystem::path> path;
};

// True when the path names a project file: extension "kvcut" or "json", letters in any case.
[[nodiscard]] inline bool is_project_file_path(const std::filesystem::path& path) {
  std::string extension = path.extension().string();
  if (extension.empty()) return false;
  extension.erase(0, 1);
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
  });
  return extension == "kvcut" || extension == "json";
}

}  // namespace korvel::project
