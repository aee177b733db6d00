/*
 * Describes a source file by path, size and modification time, and moves that description to and
 * from a small JSON file. Callers compare a stored stamp with a fresh one; nothing here decides
 * what is current. Unreadable or malformed input becomes an empty optional, so a damaged stamp
 * looks the same as a missing one.
 */
#include "project/derived/source_stamp.h"

#include "platform/system/atomic_file.h"
#include "platform/system/json_text.h"
#include "platform/system/regular_file.h"
#include "project/project_paths.h"

#include <sys/stat.h>

namespace korvel::project {
namespace fs = std::filesystem;
namespace {

// A stamp file holds three small values; anything larger is not one of ours.
constexpr std::uintmax_t kMaxStampBytes = 64 * 1024;

std::int64_t nanoseconds(const struct timespec& time) {
  // The seconds are widened before multiplying: 2 s and 5 ns give 2000000005.
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + static_cast<std::int64_t>(time.tv_nsec);
}

}  // namespace

std::optional<std::int64_t> modified_ns_of(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return nanoseconds(info.st_mtim);
}

std::optional<SourceStamp> stamp_of_source(const fs::path& source) {
  struct stat info {};
  // One stat call supplies both size and time, so they describe the same moment.
  if (::stat(source.c_str(), &info) != 0) return std::nullopt;
  return SourceStamp{path_to_string(source), static_cast<std::uintmax_t>(info.st_size), nanoseconds(info.st_mtim)};
}

nlohmann::json stamp_json(const SourceStamp& stamp) {
  return {{"sourcePath", stamp.path}, {"sourceSize", stamp.size}, {"sourceModifiedNs", stamp.modified_ns}};
}

std::optional<SourceStamp> stamp_from_json(const nlohmann::json& object) {
  if (!object.is_object()) return std::nullopt;
  const auto path = object.find("sourcePath");
  const auto size = object.find("sourceSize");
  const auto modified = object.find("sourceModifiedNs");
  // Types are checked first because get() throws on a mismatch. A negative or fractional size is
  // refused, while the time may be negative, as for files dated before 1970.
  if (path == object.end() || !path->is_string() || size == object.end() || !size->is_number_unsigned() ||
      modified == object.end() || !modified->is_number_integer()) {
    return std::nullopt;
  }
  return SourceStamp{path->get<std::string>(), size->get<std::uintmax_t>(), modified->get<std::int64_t>()};
}

std::optional<nlohmann::json> read_stamp_file(const fs::path& file) {
  auto text = platform::read_regular_file(file, kMaxStampBytes);
  if (!text) return std::nullopt;
  auto parsed = platform::parse_json_text(*text);
  if (!parsed || !parsed->is_object()) return std::nullopt;
  return std::move(*parsed);
}

std::expected<void, std::string> write_stamp_file(const fs::path& file, const nlohmann::json& object) {
  // dump() throws on strings that are not valid UTF-8, so any keys a caller adds must hold valid
  // text.
  return platform::write_file_atomically(file, object.dump());
}

}  // namespace korvel::project
