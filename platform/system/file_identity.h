#pragma once

#include <filesystem>
#include <optional>
#include <span>

namespace korvel::platform {

// Whether writing `output` would land on one of `inputs`: the input that the output names, or
// nothing. Paths are made absolute against the current folder and resolved through links as far
// as they exist; two existing paths that reach one file (a hard link, a link to it) match by
// device and inode. An output that does not exist yet matches only by its resolved path.
// Reads the file system only; any thread.
[[nodiscard]] std::optional<std::filesystem::path> input_overwritten_by(const std::filesystem::path& output,
                                                                        std::span<const std::filesystem::path> inputs);

}  // namespace korvel::platform
