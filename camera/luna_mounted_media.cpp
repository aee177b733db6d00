/*
 * Walks a mounted folder, gathers its files and turns the photos and videos among them into JSON
 * records. Gathering comes first and stops at a fixed cap, then the paths are sorted so that the
 * later steps don't depend on the order in which the disk lists them. Low-resolution files are
 * indexed by capture key before any record is built, because a video may be paired with a preview
 * from a different folder. Records are finally reduced to one per resolved file and ordered by
 * name.
 */
#include "camera/luna_mounted_media.h"

#include "camera/luna_usb_media.h"
#include "platform/system/text.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace korvel::luna_mounted_media {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The capture key of a camera file name: the stem after "VID_", "LRV_" or "LIV_".
std::optional<std::string> capture_key(const std::string& name) {
  // "VID_20240131_101530_00_001.mp4" and "LRV_20240131_101530_00_001.lrv" both give
  // "20240131_101530_00_001", which is how a video finds its preview. The prefix test is
  // case-sensitive.
  if (!name.starts_with("VID_") && !name.starts_with("LRV_") && !name.starts_with("LIV_")) return std::nullopt;
  const std::size_t dot = name.rfind('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  if (stem.size() < 4) return std::nullopt;
  return stem.substr(4);
}

// Compares against ASCII digits, so the locale plays no part. Empty text passes, which is why
// captured_at checks the lengths first.
bool all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads the first two underscore-separated parts of the key: "20240131_101530_00_001" becomes
// "2024-01-31T10:15:30", with no time zone. Any other shape gives JSON null, so the record keeps
// its key with no time.
Json captured_at(const std::string& key) {
  const std::size_t first_end = key.find('_');
  if (first_end == std::string::npos) return nullptr;
  const std::string first = key.substr(0, first_end);
  const std::size_t second_end = key.find('_', first_end + 1);
  const std::string second =
      key.substr(first_end + 1, second_end == std::string::npos ? std::string::npos : second_end - first_end - 1);
  if (first.size() != 8 || second.size() != 6 || !all_digits(first) || !all_digits(second)) return nullptr;
  return first.substr(0, 4) + "-" + first.substr(4, 2) + "-" + first.substr(6, 2) + "T" + second.substr(0, 2) + ":" +
         second.substr(2, 2) + ":" + second.substr(4, 2);
}

// Expects the form that extension() returns: lower case, no dot. "lrv" is absent on purpose of the
// pairing: such a file appears as some video's preview, not as a record of its own.
const char* listed_kind(const std::string& extension) {
  for (const char* video : {"mp4", "mov", "m4v"}) {
    if (extension == video) return "video";
  }
  for (const char* image : {"jpg", "jpeg", "png", "heic", "webp"}) {
    if (extension == image) return "image";
  }
  return nullptr;
}

// Tests the folder's own name, not its path, and is asked only about subfolders, so a root whose
// name starts with a dot is still scanned.
bool skipped_folder(const std::string& name) {
  if (!platform::is_valid_utf8(name)) return false;
  return name.starts_with(".") || name == "$RECYCLE.BIN" || name == "System Volume Information";
}

}  // namespace

// The standard library returns the dot with the extension, so "A.JPG" goes from ".JPG" to "jpg". A
// name such as ".hidden" counts as having no extension.
std::string extension(const fs::path& path) {
  std::string text = path.extension().native();
  if (text.empty()) return {};
  text.erase(0, 1);
  if (!platform::is_valid_utf8(text)) return {};
  return platform::ascii_lower(text);
}

std::expected<Json, std::string> scan_mounted_media(const fs::path& root, const MountedScanOptions& options) {
  // Folders still to read, each with its depth below the root. With max_depth 8 a folder at depth
  // 8 is read but its subfolders are not. Because links to folders are followed, this limit is
  // also what ends a walk through a link that points back up.
  std::vector<std::pair<fs::path, unsigned>> stack{{root, 0}};
  std::vector<fs::path> files;
  std::unordered_set<std::string> links;  // gathered files reached through a link of their own
  bool full = false;
  while (!stack.empty() && !full) {
    auto [folder, depth] = std::move(stack.back());
    stack.pop_back();
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error) {
      // Only an unreadable root fails the scan; an unreadable subfolder is logged and the rest is
      // still listed.
      if (depth == 0) return std::unexpected("無法讀取素材來源：" + error.message());
      std::fprintf(stderr, "略過無法讀取的 USB 子資料夾 %s：%s\n", folder.c_str(), error.message().c_str());
      continue;
    }
    for (auto it = entries; it != fs::directory_iterator(); it.increment(error)) {
      if (error) break;
      // Reaching the cap is no error: the flag also ends the outer loop, and whatever was gathered
      // so far is used.
      if (files.size() >= kMaxGatheredFiles) {
        full = true;
        break;
      }
      const fs::path& path = it->path();
      // The listing's own type answers without a look at the file; links are followed.
      std::error_code status_error;
      fs::file_status status = it->symlink_status(status_error);
      const bool link = !status_error && fs::is_symlink(status);
      if (link) status = fs::status(path, status_error);
      if (status_error) continue;
      if (fs::is_regular_file(status)) {
        if (link) links.insert(path.native());
        files.push_back(path);
      } else if (fs::is_directory(status) && options.recursive && depth < options.max_depth &&
                 !skipped_folder(path.filename().native())) {
        stack.emplace_back(path, depth + 1);
      }
    }
  }
  // Component-wise byte order: the separator compares below every other byte.
  std::vector<std::pair<std::string, std::size_t>> keys;
  keys.reserve(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::string key = files[i].native();
    std::replace(key.begin(), key.end(), '/', '\0');
    keys.emplace_back(std::move(key), i);
  }
  std::sort(keys.begin(), keys.end());
  std::vector<fs::path> sorted;
  sorted.reserve(files.size());
  for (const auto& key : keys) sorted.push_back(std::move(files[key.second]));
  files = std::move(sorted);

  // The first index ties a preview to its folder and key, the second to the key alone. When two
  // files share an entry, the later one in sorted order replaces the earlier.
  std::unordered_map<std::string, fs::path> by_folder;
  std::unordered_map<std::string, fs::path> by_key;
  for (const fs::path& file : files) {
    const std::string name = file.filename().native();
    if (extension(file) != "lrv" || !platform::is_valid_utf8(name)) continue;
    auto key = capture_key(name);
    if (!key) continue;
    by_folder[file.parent_path().native() + "\n" + *key] = file;
    by_key[*key] = file;
  }

  // A file that is no link resolves to its folder's resolved path and its own name: each folder is
  // resolved once.
  std::unordered_map<std::string, std::optional<fs::path>> folders;
  const auto resolve = [&](const fs::path& file) -> std::optional<fs::path> {
    std::error_code error;
    if (links.contains(file.native())) {
      fs::path resolved = fs::canonical(file, error);
      return error ? std::nullopt : std::optional<fs::path>(std::move(resolved));
    }
    // A folder that can't be resolved keeps its empty entry, so the failure is remembered and not
    // retried for each file in it.
    auto [found, added] = folders.try_emplace(file.parent_path().native());
    if (added) {
      fs::path folder = fs::canonical(file.parent_path(), error);
      if (!error) found->second = std::move(folder);
    }
    if (!found->second) return std::nullopt;
    return *found->second / file.filename();
  };

  std::vector<Json> records;
  for (const fs::path& file : files) {
    // The cap counts records before duplicates are dropped, so the final list can be shorter than
    // the cap.
    if (records.size() >= kMaxRecords) break;
    const std::string ext = extension(file);
    const char* kind = listed_kind(ext);
    if (!kind) continue;
    const std::string name = file.filename().native();
    if (!platform::is_valid_utf8(name)) continue;
    const auto resolved = resolve(file);
    if (!resolved) continue;
    // Folder names may hold bytes that are not UTF-8, which the JSON library refuses to serialise,
    // hence the lossy conversion.
    const std::string local = platform::utf8_lossy(resolved->native());
    const auto key = capture_key(name);
    // A photo, or a video without a usable preview, is its own preview.
    std::string preview = local;
    if (key && std::string_view(kind) == "video") {
      // A preview beside the video wins over one with the same key elsewhere on the disk.
      auto found = by_folder.find(file.parent_path().native() + "\n" + *key);
      const fs::path* lrv = nullptr;
      if (found != by_folder.end()) {
        lrv = &found->second;
      } else if (auto any = by_key.find(*key); any != by_key.end()) {
        lrv = &any->second;
      }
      if (lrv) {
        if (const auto resolved_lrv = resolve(*lrv)) preview = platform::utf8_lossy(resolved_lrv->native());
      }
    }
    Json record = Json::object();
    record["id"] = options.source_kind + ":" + local;
    record["cameraPath"] = local;
    record["name"] = name;
    record["kind"] = kind;
    record["extension"] = ext;
    record["sourceUrl"] = local;
    record["previewUrl"] = preview;
    record["capturedAt"] = key ? captured_at(*key) : Json(nullptr);
    record["storageId"] = options.storage_id;
    record["sourceKind"] = options.source_kind;
    record["localPath"] = local;
    record["localPreviewPath"] = preview;
    records.push_back(std::move(record));
  }
  // One file reached by two gathered paths (a link beside its target) is listed once.
  std::vector<Json> unique;
  unique.reserve(records.size());
  std::unordered_map<std::string, bool> seen;
  for (Json& record : records) {
    // The id contains the resolved path, so equal ids mean the same file. The first record in path
    // order stays.
    if (seen.emplace(record["id"].get<std::string>(), true).second) unique.push_back(std::move(record));
  }
  // Descending names put later dates first among names with the same prefix; equal names keep
  // their path order.
  std::stable_sort(unique.begin(), unique.end(), [](const Json& a, const Json& b) {
    return a["name"].get_ref<const std::string&>() > b["name"].get_ref<const std::string&>();
  });
  return Json(std::move(unique));
}

std::expected<Json, std::string> list_usb_media(const std::string& directory) {
  auto folder = luna_usb_media::canonical_usb_directory(directory);
  if (!folder) return std::unexpected(folder.error());
  auto items = scan_mounted_media(*folder, MountedScanOptions{});
  if (!items) return std::unexpected(items.error());
  Json out = Json::object();
  out["directory"] = platform::utf8_lossy(folder->native());
  out["items"] = std::move(*items);
  return out;
}

}  // namespace korvel::luna_mounted_media
