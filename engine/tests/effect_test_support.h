#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace korvel::engine::testing {

// Writes a plug-in file (making its folder first), as the effect tests build their plug-in folders.
inline void write_file(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

}  // namespace korvel::engine::testing
