/*
 * Finds the first input that an output would overwrite, comparing resolved paths first and then
 * device and inode. Neither test changes anything on disk.
 */
#include "platform/system/file_identity.h"

#include <sys/stat.h>

#include <system_error>

namespace korvel::platform {
namespace fs = std::filesystem;
namespace {

// The path made absolute and resolved through every link of the part that exists.
fs::path resolved(const fs::path& path) {
  std::error_code error;
  fs::path absolute = fs::absolute(path, error);
  // Errors never reach the caller; the path is then only tidied as text, without following links.
  if (error) return path.lexically_normal();
  fs::path canonical = fs::weakly_canonical(absolute, error);
  return error ? absolute.lexically_normal() : canonical;
}

struct Identity {
  dev_t device;
  ino_t inode;
};

std::optional<Identity> identity_of(const fs::path& path) {
  struct stat info {};
  // stat follows links, so a link is identified by the file it leads to.
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return Identity{info.st_dev, info.st_ino};
}

}  // namespace

std::optional<fs::path> input_overwritten_by(const fs::path& output, std::span<const fs::path> inputs) {
  if (output.empty()) return std::nullopt;
  const fs::path output_path = resolved(output);
  const auto output_identity = identity_of(output);
  for (const fs::path& input : inputs) {
    if (input.empty()) continue;
    if (resolved(input) == output_path) return input;
    // Without an existing output there is no inode to compare, and the path test above was the
    // only one possible.
    if (!output_identity) continue;
    const auto input_identity = identity_of(input);
    if (input_identity && input_identity->device == output_identity->device &&
        input_identity->inode == output_identity->inode)
      return input;
  }
  return std::nullopt;
}

}  // namespace korvel::platform
