/*
 * Turns chosen media paths into asset records of a project document. Paths are first filtered by
 * type, then the import settles on one project folder and takes the sources in order: reserve an
 * id, probe, copy or reference, draw a thumbnail, build a record. The records join the document
 * after the last source, then the document is stamped and, if it names a project file, saved
 * there. Threads share the table of issued ids, guarded by a mutex, while exclusive file creation
 * keeps two imports off one stored name.
 */
#include "project/media_import.h"

#include "project/asset_thumbnails.h"
#include "project/media_probe.h"
#include "project/project_save.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

namespace korvel::project {
namespace fs = std::filesystem;
namespace {

using Json = nlohmann::json;

constexpr double kDefaultFps = 30;

// A clock set before 1970 gives 0, since a negative count cast to unsigned would become a huge
// second.
std::uint64_t seconds_since_epoch() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count();
  return seconds > 0 ? static_cast<std::uint64_t>(seconds) : 0;
}

// Where an import puts its files, and whether the document names a project file.
struct ImportRoot {
  fs::path root;
  std::optional<std::string> project_file_text;  // `projectFilePath` as received
};

// The first usable key wins, so a project file outranks `projectRootPath` even when the two
// disagree. A project file whose folder cannot be resolved is an error and does not fall through
// to the next choice.
std::expected<ImportRoot, std::string> import_root(const ProjectFolders& folders, const Json& document) {
  if (auto file = non_blank_text(document, "projectFilePath")) {
    // A relative file names no project folder, as for opening and saving: it would put the media
    // and the saved project under the editor's working folder.
    const auto parent = project_folder_of(fs::path(*file));
    if (!parent) return std::unexpected("failed to resolve project folder");
    return ImportRoot{*parent, *file};
  }
  // Leaving the project file text empty later makes thumbnail paths absolute and skips the save.
  if (auto root = non_blank_text(document, "projectRootPath")) return ImportRoot{fs::path(*root), std::nullopt};
  auto unsaved = project_root_of_document(folders, document);
  if (!unsaved) return std::unexpected(unsaved.error());
  return ImportRoot{*unsaved, std::nullopt};
}

// Copies `source` to `target` only when nothing exists there yet (the name is claimed with an
// exclusive create, so two imports never write one file); false when something does. A partial
// copy is removed.
std::expected<bool, std::string> copy_if_absent(const fs::path& source, const fs::path& target) {
  // The source is opened first, so an unreadable one fails before an empty target is created.
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return std::unexpected(std::strerror(errno));
  const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (out < 0) {
    // Kept before `close`, which may overwrite errno.
    const int error = errno;
    ::close(in);
    if (error == EEXIST) return false;
    return std::unexpected(std::strerror(error));
  }
  std::vector<char> buffer(1 << 20);
  int error = 0;
  for (;;) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) error = errno;
      break;
    }
    // One write may take fewer bytes than asked: of 1000 bytes read, a write of 600 leaves `done`
    // at 600 and the next pass sends the other 400.
    for (ssize_t done = 0; done < got && error == 0;) {
      const ssize_t put = ::write(out, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0)
        error = errno;
      else
        done += put;
    }
    if (error != 0) break;
  }
  ::close(in);
  // Closing can report a write error that was held back until now, so it counts as a failed copy;
  // an earlier error is kept as the cause.
  if (::close(out) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(target.c_str());
    return std::unexpected(std::strerror(error));
  }
  return true;
}

// The stored name when the safe name is taken: "<stem>_<id>.<extension>" (no dot without one).
std::string clash_name(const std::string& safe_name, const std::string& asset_id) {
  // "clip.mp4" with id "asset_100_2" becomes "clip_asset_100_2.mp4"; `extension()` brings its own
  // dot.
  const fs::path safe(safe_name);
  return safe.stem().string() + "_" + asset_id + safe.extension().string();
}

// The last name in a path, trailing separators and "." ignored ("/a/b/" → "b"); empty when the
// path ends in ".." or has no name at all.
std::string last_component_name(const fs::path& path) {
  std::string last;
  for (const auto& part : path.relative_path()) {
    const std::string& text = part.native();
    if (text.empty() || text == ".") continue;
    last = text;
  }
  return last == ".." ? std::string() : path_to_string(last);
}

Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }
Json optional_count(const std::optional<std::uint64_t>& count) { return count ? Json(*count) : Json(nullptr); }

}  // namespace

const std::vector<std::string>& supported_media_extensions() {
  static const std::vector<std::string> kExtensions = {"mp4",  "mov", "m4v",  "mkv", "webm", "avi", "wav",  "mp3",
                                                       "m4a",  "aac", "flac", "ogg", "png",  "jpg", "jpeg", "webp",
                                                       "heic", "tif", "tiff", "bmp", "gif",  "aif", "aiff", "caf"};
  return kExtensions;
}

bool is_supported_media_path(const fs::path& path) {
  const std::string extension = lower_extension(path);
  if (extension.empty()) return false;
  const auto& supported = supported_media_extensions();
  return std::find(supported.begin(), supported.end(), extension) != supported.end();
}

// One accepted path is enough for success, and the rejected ones then go unreported. Repeats are
// found by trimmed text, so two spellings of one path count as two files.
std::expected<std::vector<fs::path>, std::string> validate_media_paths(const std::vector<std::string>& paths) {
  std::vector<fs::path> accepted;
  std::set<std::string> seen;
  std::vector<std::string> rejected;
  for (const auto& text : paths) {
    const std::string trimmed(platform::trim(text));
    if (trimmed.empty()) continue;
    const fs::path path(trimmed);
    std::error_code ec;
    // With an error code, a path that cannot be examined counts as rejected and nothing is thrown.
    if (fs::is_regular_file(path, ec) && is_supported_media_path(path)) {
      if (seen.insert(trimmed).second) accepted.push_back(path);
      continue;
    }
    const std::string name = last_component_name(path);
    rejected.push_back(name.empty() ? trimmed : name);
  }
  if (!accepted.empty()) return accepted;
  if (!rejected.empty()) {
    return std::unexpected(fmt::format("這些檔案不是支援的影音或圖片：{}", fmt::join(rejected, "、")));
  }
  return std::unexpected("沒有收到可匯入的媒體檔案。");
}

// With `next_n` 1 and n 3 last issued for second 100, the search starts at 4; if `taken` reports
// asset_100_4, the answer is asset_100_5 and `next_n` becomes 6. `taken` runs while the mutex is
// held, so it must not call this function again.
std::string next_asset_id(std::uint64_t seconds, std::uint64_t& next_n,
                          const std::function<bool(const std::string&)>& taken) {
  static std::mutex mutex;
  static std::map<std::uint64_t, std::uint64_t> last_issued;  // second → highest n handed out
  std::lock_guard lock(mutex);
  std::uint64_t n = std::max<std::uint64_t>(next_n, 1);
  if (const auto found = last_issued.find(seconds); found != last_issued.end()) n = std::max(n, found->second + 1);
  std::string id = fmt::format("asset_{}_{}", seconds, n);
  while (taken && taken(id)) id = fmt::format("asset_{}_{}", seconds, ++n);
  // The stored value only grows within one second, because n starts above it. The pruning below
  // drops entries more than 60 seconds older: the entry of second 100 stays at second 160 and goes
  // at 161.
  last_issued[seconds] = n;
  // Seconds long past can no longer be asked for; forget them.
  while (!last_issued.empty() && last_issued.begin()->first + 60 < seconds) last_issued.erase(last_issued.begin());
  next_n = n + 1;
  return id;
}

std::expected<fs::path, std::string> import_project_root(const ProjectFolders& folders, const Json& document) {
  auto decided = import_root(folders, document);
  if (!decided) return std::unexpected(decided.error());
  return decided->root;
}

// The key is tested before it is read, because reading an absent key of a const JSON object is
// undefined.
double import_frame_rate(const Json& document) {
  return document.is_object() && document.contains("fps") && document["fps"].is_number() ? document["fps"].get<double>()
                                                                                         : kDefaultFps;
}

std::expected<Json, std::string> import_media_into_project(const ProjectFolders& folders, Json document,
                                                           bool copy_files, const std::vector<fs::path>& paths) {
  const double fps = import_frame_rate(document);
  // The whole decision is kept, not just the folder, because the project file text is needed again
  // for the thumbnail paths and the save.
  auto decided = import_root(folders, document);
  if (!decided) return std::unexpected(decided.error());
  const fs::path& root = decided->root;
  const fs::path originals = original_media_folder(root);
  const fs::path thumbnails = thumbnail_folder(root);
  std::error_code ec;
  // Both folders must exist before the loop, since creating a file does not create its parents.
  // Folders already there are no error.
  fs::create_directories(originals, ec);
  if (ec) return std::unexpected(fmt::format("failed to create media folder: {}", ec.message()));
  fs::create_directories(thumbnails, ec);
  if (ec) return std::unexpected(fmt::format("failed to create thumbnail folder: {}", ec.message()));
  // Checked before any file is copied, so a document that cannot take the assets leaves no copies.
  if (!document.is_object() || !document.contains("assets") || !document["assets"].is_array()) {
    return std::unexpected("project.assets must be an array");
  }

  std::set<std::string> known_ids;
  for (const auto& asset : document["assets"]) {
    if (asset.is_object() && asset.contains("id") && asset["id"].is_string())
      known_ids.insert(asset["id"].get<std::string>());
  }
  // The disk is asked too, because a thumbnail may remain from an asset this document does not
  // list, and reusing its id would overwrite that picture. Both endings are tried since the kind
  // of the new file is not known yet.
  auto id_taken = [&](const std::string& id) {
    std::error_code ignored;
    return known_ids.contains(id) || fs::exists(thumbnails / (id + ".jpg"), ignored) ||
           fs::exists(thumbnails / (id + ".svg"), ignored);
  };

  Json records = Json::array();
  // Carried through the loop, so numbers keep rising when the clock moves on: asset_100_1 may be
  // followed by asset_101_2.
  std::uint64_t next_n = 1;
  // The order inside matters: the id names both the thumbnail and a clashing copy, and a file that
  // cannot be probed fails before it is copied.
  for (const auto& source : paths) {
    const std::string id = next_asset_id(seconds_since_epoch(), next_n, id_taken);
    known_ids.insert(id);
    auto probe = probe_media(source, fps);
    if (!probe) return std::unexpected(probe.error());
    Json channel_stats = nullptr;
    // Levels come from the first audio stream; failing to measure them leaves null and does not
    // end the import.
    if (!probe->audio_streams.empty()) {
      if (auto stats = probe_audio_channel_stats(source, &probe->audio_streams[0])) channel_stats = std::move(*stats);
    }
    const std::string file_name = source.filename().string();
    // The name goes into JSON, whose serialiser by default throws on invalid UTF-8, so such a name
    // is replaced.
    const std::string display_name = !file_name.empty() && platform::is_valid_utf8(file_name) ? file_name : "media";

    Json stored_path;
    Json relative_path = nullptr;
    if (copy_files) {
      const std::string safe_name = sanitize_file_name(display_name);
      std::string stored_name = safe_name;
      // Three outcomes: an error ends the import, true means copied, and false means the name is
      // in use, so the name with the id is tried once.
      auto copied = copy_if_absent(source, originals / stored_name);
      if (copied && !*copied) {
        stored_name = clash_name(safe_name, id);
        copied = copy_if_absent(source, originals / stored_name);
        if (copied && !*copied) copied = std::unexpected(fmt::format("{} already exists", stored_name));
      }
      if (!copied) return std::unexpected(fmt::format("failed to copy media file: {}", copied.error()));
      stored_path = "media/original/" + stored_name;
      relative_path = stored_path;
    } else {
      stored_path = path_to_string(source);
    }

    const std::string thumbnail_name = id + (probe->kind == "video" || probe->kind == "image" ? ".jpg" : ".svg");
    const fs::path thumbnail = thumbnails / thumbnail_name;
    Json thumbnail_path = nullptr;
    // A thumbnail that cannot be made costs only the picture: the asset is imported without one,
    // and opening the project later makes it again.
    if (write_thumbnail(thumbnail, source, probe->kind, display_name)) {
      thumbnail_path = decided->project_file_text ? "cache/thumbnails/" + thumbnail_name : path_to_string(thumbnail);
    }

    // Measured on the source whether or not it was copied; a failure gives null, as the returned
    // size is then a meaningless maximum value.
    std::error_code size_error;
    const auto size = fs::file_size(source, size_error);
    records.push_back(Json{
        {"id", id},
        {"type", probe->kind},
        {"name", display_name},
        {"path", stored_path},
        {"durationFrames", probe->duration_frames},
        {"durationSeconds", probe->duration_seconds},
        {"fps", probe->frame_rate},
        {"width", optional_count(probe->width)},
        {"height", optional_count(probe->height)},
        {"storage", copy_files ? "copied" : "referenced"},
        {"sourcePath", path_to_string(source)},
        {"projectRelativePath", relative_path},
        {"thumbnailPath", thumbnail_path},
        {"importedAt", timestamp_string()},
        {"capturedAt", optional_text(probe->capture_time)},
        {"fileSizeBytes", size_error ? Json(nullptr) : Json(static_cast<std::uint64_t>(size))},
        {"containerFormat", optional_text(probe->container_format_name)},
        {"videoCodec", optional_text(probe->video_codec_name)},
        {"colorTransfer", optional_text(probe->color_transfer)},
        {"audioStreams", probe->audio_streams},
        {"audioChannelStats", channel_stats},
    });
  }

  for (auto& record : records) document["assets"].push_back(std::move(record));
  // The stamps are set before the save, so they are part of what is saved.
  document["updatedAt"] = timestamp_string();
  document["projectRootPath"] = path_to_string(root);
  document["mediaFolderPath"] = path_to_string(media_folder(root));
  document["cacheFolderPath"] = path_to_string(cache_folder(root));
  if (decided->project_file_text) {
    document["projectFilePath"] = *decided->project_file_text;
    if (auto saved = save_project_to_file(fs::path(*decided->project_file_text), document); !saved) {
      return std::unexpected(saved.error());
    }
  } else {
    // Reached when the key gave no usable text, so the answer does not carry a key that names no
    // file.
    document.erase("projectFilePath");
  }
  return document;
}

}  // namespace korvel::project
