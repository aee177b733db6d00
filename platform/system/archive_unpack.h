#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace korvel::platform {

// How much one unpack may write: the bytes of all files together and of each file. An archive that
// announces or delivers more stops with a message before anything past the limit is written.
struct UnpackLimits {
  std::uint64_t max_total_bytes = 1024ULL * 1024 * 1024;
  std::uint64_t max_file_bytes = 512ULL * 1024 * 1024;
};

// Unpacks a zip archive into `destination` (an existing, empty folder) with libarchive. Only
// folders, regular files and symbolic links are accepted, and nothing may land outside the
// folder: an entry whose path is absolute or has a ".." component, a link whose target is absolute
// or climbs out of the folder, a link whose target passes through another link of the unpacked
// tree (whatever order they came in), and a hard link are refused, and the whole unpack fails at
// the first such entry with a message that names it. Files and folders never get group or world
// write bits (nor set-id bits), whatever the archive says; owners and times are not kept. Whatever
// was unpacked before a failure stays inside `destination`, checked the same way (escaping links
// removed, write bits taken away). Blocking; any thread.
[[nodiscard]] std::expected<void, std::string> unpack_zip(const std::filesystem::path& archive,
                                                          const std::filesystem::path& destination,
                                                          const UnpackLimits& limits = {});

}  // namespace korvel::platform
