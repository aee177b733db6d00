#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

// The program cache: one folder of derived files the program may delete at any time, kept within
// the user's size limit by deleting the oldest files first and removing the sub-folders that
// became empty. The folder is "cache" inside the program's own per-user cache folder
// ($XDG_CACHE_HOME/柯維迅裁/cache), never a folder fixed when the program was built and never the
// per-user folder itself (which also holds the web view's cache and run-time files). Symbolic
// links inside it are neither followed, counted nor deleted, and ".gitkeep" files stay.
// No shared state; any thread. Two prunes at once may both try to delete one file.
namespace korvel::project {

inline constexpr std::uint64_t kBytesPerGb = 1073741824;
inline constexpr double kDefaultCacheLimitGb = 5;

// One counted file: its path, modification time (the epoch when it cannot be read, so it counts as
// the oldest) and size in bytes.
struct CacheFileEntry {
  std::filesystem::path path;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;
  std::uint64_t size = 0;
};

struct CachePruneResult {
  std::uint64_t remaining_bytes = 0;
  std::uint64_t deleted_files = 0;
  std::uint64_t freed_bytes = 0;
};

// "<per-user cache folder>/cache", or "failed to resolve program folder" when the per-user folder
// is not an absolute path.
[[nodiscard]] std::expected<std::filesystem::path, std::string> program_cache_dir();

// Creates the folder, deletes its oldest counted files until their total is at most the limit,
// then removes empty sub-folders. No limit (the largest value) deletes nothing.
[[nodiscard]] std::expected<CachePruneResult, std::string> prune_cache_directory(
    const std::filesystem::path& folder, std::uint64_t limit_bytes = std::numeric_limits<std::uint64_t>::max());

// Appends every regular file below the folder except ".gitkeep" files, in the order of the walk.
// A folder that cannot be read at all holds nothing.
[[nodiscard]] std::expected<void, std::string> collect_cache_files(const std::filesystem::path& folder,
                                                                   std::vector<CacheFileEntry>& files);

// Removes the empty folders below `folder` (children first), never `cache_root` itself.
[[nodiscard]] std::expected<void, std::string> remove_empty_cache_directories(const std::filesystem::path& folder,
                                                                              const std::filesystem::path& cache_root);

// The limit requested in GB clamped to 0.1..1000 (5 when not finite), and in bytes.
[[nodiscard]] double clamped_cache_limit_gb(double max_size_gb) noexcept;
[[nodiscard]] std::uint64_t cache_limit_bytes(double max_size_gb) noexcept;

// The status answer {deletedFiles, freedBytes, maxSizeBytes, maxSizeGb, path, sizeBytes}.
[[nodiscard]] nlohmann::json cache_status_json(const std::filesystem::path& folder, const CachePruneResult& result,
                                               double max_size_gb);

// The commands' work: `get_cache_status` prunes with no limit, `enforce_cache_limit` down to the
// requested one; both answer the status of the program cache folder.
[[nodiscard]] std::expected<nlohmann::json, std::string> cache_status(double max_size_gb);
[[nodiscard]] std::expected<nlohmann::json, std::string> enforce_cache_limit(double max_size_gb);

}  // namespace korvel::project
