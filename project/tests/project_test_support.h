#pragma once

// Small fixtures shared by the project-file tests: a fresh folder per test, whole-file reads and
// writes, and a thumbnail maker that records its calls instead of running FFmpeg.

#include "project/project_paths.h"
#include "project/project_thumbnails.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::project::testing {

namespace fs = std::filesystem;

// A folder of its own below the system's temporary folder, removed when the test ends.
class TempFolder {
 public:
  TempFolder() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            ("korvel-projfiles-" + std::string(test ? test->name() : "x") + "-" + std::to_string(::getpid()));
    fs::remove_all(path_);
    fs::create_directories(path_);
    path_ = fs::canonical(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  [[nodiscard]] const fs::path& path() const { return path_; }
  [[nodiscard]] fs::path operator/(const fs::path& rest) const { return path_ / rest; }
  // The data and configuration folders of a test editor.
  [[nodiscard]] ProjectFolders folders() const { return ProjectFolders{path_ / "data", path_ / "config"}; }

 private:
  fs::path path_;
};

inline std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_text(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline nlohmann::json read_json(const fs::path& path) { return nlohmann::json::parse(read_text(path)); }

// Names in a folder, sorted; empty when it does not exist.
inline std::vector<std::string> folder_names(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Writes a small file at the destination and records each call ("kind:label:media").
struct RecordingThumbnailWriter {
  std::vector<std::string> calls;
  bool fail = false;

  ThumbnailWriter writer() {
    return [this](const fs::path& destination, const fs::path& media, std::string_view kind,
                  std::string_view label) -> std::expected<void, std::string> {
      calls.push_back(std::string(kind) + ":" + std::string(label) + ":" + media.string());
      if (fail) return std::unexpected(std::string("failed to write thumbnail: refused by the test"));
      write_text(destination, "picture");
      return {};
    };
  }
};

}  // namespace korvel::project::testing
