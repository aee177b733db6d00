#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

// What a derived file (a video proxy, a filmstrip) was made from: the source's path, its size and
// its modification time. A derived file stays current while the stamp stored beside it equals the
// stamp its source has now; a changed, replaced or relinked source gives another stamp, so the
// derived file is made again. Pure functions and single file reads or writes: any thread.
namespace korvel::project {

struct SourceStamp {
  std::string path;  // the source path as the request named it (invalid UTF-8 replaced)
  std::uintmax_t size = 0;
  std::int64_t modified_ns = 0;  // nanoseconds since the UNIX epoch
  friend bool operator==(const SourceStamp&, const SourceStamp&) = default;
};

// The stamp of the file at `source` now (links followed), or nothing when its metadata cannot be
// read.
[[nodiscard]] std::optional<SourceStamp> stamp_of_source(const std::filesystem::path& source);

// The stamp as a JSON object {sourceModifiedNs, sourcePath, sourceSize}; callers may add keys.
[[nodiscard]] nlohmann::json stamp_json(const SourceStamp& stamp);
// The stamp inside such an object, or nothing when a key is missing or of another type.
[[nodiscard]] std::optional<SourceStamp> stamp_from_json(const nlohmann::json& object);

// The JSON object stored in a stamp file, or nothing when the file is missing, is no small regular
// file or holds no JSON object.
[[nodiscard]] std::optional<nlohmann::json> read_stamp_file(const std::filesystem::path& file);
// Writes the object crash-safely (a partly written stamp never reads as current).
[[nodiscard]] std::expected<void, std::string> write_stamp_file(const std::filesystem::path& file,
                                                                const nlohmann::json& object);

// Modification time of whatever is at `path` (links followed) in nanoseconds since the epoch, or
// nothing when it cannot be read.
[[nodiscard]] std::optional<std::int64_t> modified_ns_of(const std::filesystem::path& path);

}  // namespace korvel::project
