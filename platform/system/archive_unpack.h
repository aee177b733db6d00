#pragma once

#include <expected>
#include <filesystem>
#include <string>

namespace korvel::platform {

// Unpacks a zip archive into `destination` (an existing, empty folder) with libarchive. Only
// folders, regular files and symbolic links are accepted, and nothing may land outside the
// folder: an entry whose path is absolute or has a ".." component, a link whose target is absolute
// or climbs out of the folder, and a hard link are refused, and the whole unpack fails at the first
// such entry with a message that names it. Permission bits are kept (without set-id bits); owners
// and times are not. Whatever was unpacked before a failure stays inside `destination`.
// Blocking; any thread.
[[nodiscard]] std::expected<void, std::string> unpack_zip(const std::filesystem::path& archive,
                                                          const std::filesystem::path& destination);

}  // namespace korvel::platform
