#pragma once

#include "platform/system/text.h"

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
  const std::string extension = path.extension().string();
  if (extension.empty()) return false;
  const std::string lower = platform::ascii_lower(std::string_view(extension).substr(1));
  return lower == "kvcut" || lower == "json";
}

}  // namespace korvel::project
