/*
 * Keeps a folder tree under a byte limit. A prune walks the tree into a flat list, sorts it by
 * modification time, unlinks from the oldest end until the total fits, and then removes the
 * folders left empty. The status query and the limit command share this one path and differ only
 * in the limit passed, so a status query also creates the folder and clears empty sub-folders.
 * Errors stop the work at once, and files deleted before that stay deleted.
 */
#include "project/derived/program_cache.h"

#include "platform/system/paths.h"
#include "project/project_paths.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>

namespace korvel::project {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kKeepName = ".gitkeep";

std::unexpected<std::string> failure(std::string_view what, const std::error_code& ec) {
  return std::unexpected(std::string(what) + ec.message());
}

// Two paths equal component by component (a trailing separator aside).
bool same_components(const fs::path& a, const fs::path& b) {
  // "/a/b/../c/" normalises to "/a/c/", whose file name is empty, so its parent "/a/c" is
  // compared. This works on the text alone; symbolic links are not resolved.
  auto stripped = [](const fs::path& path) { return path.has_filename() ? path : path.parent_path(); };
  return stripped(a.lexically_normal()) == stripped(b.lexically_normal());
}

bool older(const CacheFileEntry& a, const CacheFileEntry& b) {
  if (a.modified_seconds != b.modified_seconds) return a.modified_seconds < b.modified_seconds;
  return a.modified_nanoseconds < b.modified_nanoseconds;
}

}  // namespace

std::expected<fs::path, std::string> program_cache_dir() {
  const fs::path user_cache = platform::app_cache_dir();
  // A relative path would make pruning delete files below whatever the working directory happens
  // to be.
  if (!user_cache.is_absolute() || !user_cache.has_parent_path())
    return std::unexpected(std::string("failed to resolve program folder"));
  return user_cache / "cache";
}

std::expected<void, std::string> collect_cache_files(const fs::path& folder, std::vector<CacheFileEntry>& files) {
  std::error_code ec;
  (void)fs::symlink_status(folder, ec);
  // A folder that is missing, perhaps removed by another prune since its parent was listed, counts
  // as empty. One that exists but cannot be opened is an error below.
  if (ec) return {};
  fs::directory_iterator it(folder, ec);
  if (ec) return failure("failed to read cache folder: ", ec);
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return failure("failed to read cache entry: ", ec);
    // The entry's own type is read, not its target's, so a link to a directory is not descended
    // into and the walk cannot leave the tree or loop.
    const fs::file_status status = it->symlink_status(ec);
    if (ec) return failure("failed to inspect cache entry: ", ec);
    if (status.type() == fs::file_type::directory) {
      if (auto walked = collect_cache_files(it->path(), files); !walked) return walked;
      continue;
    }
    if (status.type() != fs::file_type::regular || it->path().filename() == kKeepName) continue;
    struct stat info {};
    if (::lstat(it->path().c_str(), &info) != 0)
      return std::unexpected(std::string("failed to read cache file metadata: ") + std::strerror(errno));
    files.push_back({it->path(), static_cast<std::int64_t>(info.st_mtim.tv_sec),
                     static_cast<std::int64_t>(info.st_mtim.tv_nsec), static_cast<std::uint64_t>(info.st_size)});
  }
  // A failed increment turns the iterator into the end iterator, which leaves the loop; without
  // this check a partial listing would pass as complete.
  if (ec) return failure("failed to read cache entry: ", ec);
  return {};
}

// Works depth first: sub-folders are handled before the folder itself is tested, so a chain of
// nested empty folders disappears in one call. A folder holding any file, link or ".gitkeep"
// stays.
std::expected<void, std::string> remove_empty_cache_directories(const fs::path& folder, const fs::path& cache_root) {
  std::error_code ec;
  (void)fs::symlink_status(folder, ec);
  if (ec) return {};
  fs::directory_iterator it(folder, ec);
  if (ec) return failure("failed to scan cache folders: ", ec);
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return failure("failed to scan cache entry: ", ec);
    const fs::file_status status = it->symlink_status(ec);
    if (ec) return failure("failed to inspect cache folder: ", ec);
    if (status.type() != fs::file_type::directory) continue;
    if (auto removed = remove_empty_cache_directories(it->path(), cache_root); !removed) return removed;
  }
  if (ec) return failure("failed to scan cache entry: ", ec);
  // The root is passed unchanged through the recursion so that the outermost call can recognise
  // itself and keep its folder.
  if (same_components(folder, cache_root)) return {};
  // The first iterator is used up and the recursion may have removed entries since, so emptiness
  // needs a fresh listing.
  fs::directory_iterator again(folder, ec);
  if (ec) return failure("failed to inspect cache folder contents: ", ec);
  if (again != fs::directory_iterator()) return {};
  fs::remove(folder, ec);
  if (ec) return failure("failed to remove empty cache folder: ", ec);
  return {};
}

// With files of 40, 30 and 50 bytes, oldest first, and a limit of 60, the total of 120 falls to 80
// and then 50. The third file stays, and the result is 50 remaining, 2 deleted and 70 freed.
std::expected<CachePruneResult, std::string> prune_cache_directory(const fs::path& folder, std::uint64_t limit_bytes) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return failure("failed to create cache folder: ", ec);
  std::vector<CacheFileEntry> files;
  if (auto collected = collect_cache_files(folder, files); !collected) return std::unexpected(collected.error());
  // Files with identical times keep the order of the walk.
  std::stable_sort(files.begin(), files.end(), older);

  CachePruneResult result;
  for (const auto& file : files) result.remaining_bytes += file.size;
  for (const auto& file : files) {
    if (result.remaining_bytes <= limit_bytes) break;
    if (::unlink(file.path.c_str()) != 0) {
      // A file another prune deleted meanwhile is gone as wanted; it is not counted as ours.
      if (errno != ENOENT) {
        return std::unexpected("failed to delete old cache file " + path_to_string(file.path) + ": " +
                               std::strerror(errno));
      }
    } else {
      result.freed_bytes += file.size;
      ++result.deleted_files;
    }
    // Runs for files already gone as well, because their bytes no longer take up space. The
    // minimum keeps the unsigned total from wrapping below zero.
    result.remaining_bytes -= std::min(result.remaining_bytes, file.size);
  }
  if (auto removed = remove_empty_cache_directories(folder, folder); !removed) return std::unexpected(removed.error());
  return result;
}

double clamped_cache_limit_gb(double max_size_gb) noexcept {
  // Must come before the clamp: NaN compares false with both bounds and would slip through, and
  // infinity gives the default rather than 1000.
  if (!std::isfinite(max_size_gb)) return kDefaultCacheLimitGb;
  return std::clamp(max_size_gb, 0.1, 1000.0);
}

std::uint64_t cache_limit_bytes(double max_size_gb) noexcept {
  // 0.1 GB is 107374182.4 bytes and rounds to 107374182. The clamp keeps the product far inside
  // the 64-bit range.
  return static_cast<std::uint64_t>(std::round(clamped_cache_limit_gb(max_size_gb) * static_cast<double>(kBytesPerGb)));
}

nlohmann::json cache_status_json(const fs::path& folder, const CachePruneResult& result, double max_size_gb) {
  return {{"deletedFiles", result.deleted_files},
          {"freedBytes", result.freed_bytes},
          {"maxSizeBytes", cache_limit_bytes(max_size_gb)},
          {"maxSizeGb", clamped_cache_limit_gb(max_size_gb)},
          {"path", path_to_string(folder)},
          {"sizeBytes", result.remaining_bytes}};
}

namespace {

// The two parameters are separate because the status reports the user's limit while pruning with
// none.
std::expected<nlohmann::json, std::string> prune_program_cache(double max_size_gb, std::uint64_t limit_bytes) {
  auto folder = program_cache_dir();
  if (!folder) return std::unexpected(folder.error());
  auto pruned = prune_cache_directory(*folder, limit_bytes);
  if (!pruned) return std::unexpected(pruned.error());
  return cache_status_json(*folder, *pruned, max_size_gb);
}

}  // namespace

std::expected<nlohmann::json, std::string> cache_status(double max_size_gb) {
  return prune_program_cache(max_size_gb, std::numeric_limits<std::uint64_t>::max());
}

std::expected<nlohmann::json, std::string> enforce_cache_limit(double max_size_gb) {
  return prune_program_cache(max_size_gb, cache_limit_bytes(max_size_gb));
}

}  // namespace korvel::project
