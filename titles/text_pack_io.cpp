/*
 * Keeps text packs and their preview media on disk and registers the page commands that work on
 * them. The installed library is a JSON file with a backup beside it, pack files go to and from
 * paths picked in a dialog, and previews sit under a cache root as "<pack id>/<kind>.<ext>". Ids
 * and cache keys are validated before they become cache paths, and media must match its size limit
 * and leading bytes before it is stored or handed out. One process-wide lock serialises the
 * commands; poster generation and portable installs do their slow work first and take it for the
 * folder changes. Registration starts by repairing folder swaps that an earlier run left half
 * done.
 */
#include "titles/text_pack_io.h"

#include "platform/shell/dialogs.h"
#include "platform/shell/shell_app.h"
#include "platform/system/atomic_file.h"
#include "platform/system/base64.h"
#include "platform/system/paths.h"
#include "platform/system/process.h"
#include "platform/system/regular_file.h"
#include "platform/system/signature.h"
#include "platform/system/text.h"
#include "project/media_tools.h"

#include <fmt/format.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>

namespace korvel::titles {
namespace fs = std::filesystem;
namespace {

using Answer = std::expected<platform::CallAnswer, std::string>;

constexpr std::string_view kLibraryFileName = "text-packs.json";
constexpr std::string_view kLibraryBackupName = "text-packs.json.bak";
constexpr std::string_view kCacheFolderName = "text-pack-previews";

// The single list of file names a cache key may point at. Limits are in bytes and decimal
// megabytes, which is why messages divide by 1'000'000. Extension choice, MIME lookup, key
// validation and the carry-over during an install all read this table, so a new format is added
// here and in validate_preview_signature.
constexpr std::array<PreviewAssetSpec, 5> kSpecs{{
    {"poster.png", "poster", "png", "image/png", 2'000'000},
    {"poster.jpg", "poster", "jpg", "image/jpeg", 2'000'000},
    {"poster.webp", "poster", "webp", "image/webp", 2'000'000},
    {"motion.mp4", "motion", "mp4", "video/mp4", 12'000'000},
    {"motion.webm", "motion", "webm", "video/webm", 12'000'000},
}};

// Both values must match the same row, so "motion" with "image/png" gives null. The pointer refers
// to the static table and never dangles.
const PreviewAssetSpec* spec_for_mime(std::string_view kind, std::string_view mime) {
  for (const auto& spec : kSpecs) {
    if (spec.kind == kind && spec.mime_type == mime) return &spec;
  }
  return nullptr;
}

std::string fail_text(const std::error_code& error) { return error.message(); }

// The path as text for the pages; the file names here are our own, the folder the user's.
std::string path_text(const fs::path& path) { return path.string(); }

// Writes in place, without a temporary file, so a failure can leave a partial file. That suits its
// one use, a staging folder that is not yet visible as a pack.
std::expected<void, std::string> write_bytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return std::unexpected(std::string(std::strerror(errno)));
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Pushes the buffered bytes out now, so a full disk is seen by the check below instead of being
  // lost in the destructor.
  out.flush();
  // A stream can fail without setting errno; EIO then keeps the message from saying that nothing
  // went wrong.
  if (!out) return std::unexpected(std::string(std::strerror(errno ? errno : EIO)));
  return {};
}

std::expected<std::string, std::string> read_all(const fs::path& path, std::uintmax_t limit) {
  return platform::read_regular_file(path, limit);
}

// Signal 0 delivers nothing and just tests whether the process exists; EPERM means it does but
// belongs to another user. Zero and negative ids are refused first because kill would address
// process groups, and the upper bound keeps the cast to pid_t in range.
bool process_alive(long pid) {
  if (pid <= 0 || pid > 0x3fffffff) return false;
  if (pid == static_cast<long>(getpid())) return true;
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// "<kind>.<ext>" files of one kind other than `kept`, removed.
std::expected<void, std::string> remove_preview_kind_files(const fs::path& folder, std::string_view kind,
                                                           std::string_view kept) {
  // Called once the new file is in place, so going from poster.png to poster.jpg leaves a single
  // poster. The prefix includes the dot, so "poster." does not match a name such as
  // "poster-old.png".
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return std::unexpected("無法讀取預覽快取：" + fail_text(error));
  const std::string prefix = std::string(kind) + ".";
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    if (name == kept || !name.starts_with(prefix)) continue;
    std::error_code kind_error;
    if (!entry.is_regular_file(kind_error)) continue;
    // remove returns false without an error when the file has already gone, which counts as done.
    if (!fs::remove(entry.path(), error) && error) return std::unexpected("無法更新預覽快取：" + fail_text(error));
  }
  return {};
}

// The record a page receives for a stored preview. cacheKey, such as "abc/poster.png", is what the
// other preview commands take back; fileName is the name to show and can differ from the stored
// one.
Json asset_file(std::string_view kind, const std::string& cache_key, std::string_view mime, std::uintmax_t bytes,
                const std::string& file_name) {
  Json record = Json::object();
  record["kind"] = kind;
  record["cacheKey"] = cache_key;
  record["mimeType"] = mime;
  record["byteLength"] = bytes;
  record["fileName"] = file_name;
  return record;
}

// JSON text must be valid UTF-8, and dumping a string that is not would throw, so such a file name
// is swapped for the fallback.
std::string shown_file_name(const fs::path& path, std::string_view fallback) {
  const std::string name = path.filename().string();
  return name.empty() || !platform::is_valid_utf8(name) ? std::string(fallback) : name;
}

// Gives the closing line of a tool's error output: "a\r\nFailed\r\n\r\n" yields "Failed". Bad
// bytes are replaced first so the result can go into an answer, and trimming merely decides
// whether a line is blank, so its indentation stays.
std::string last_nonblank_line(std::string_view text) {
  const std::string lossy = platform::utf8_lossy(text);
  std::string_view rest = lossy;
  std::string found;
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!platform::trim(line).empty()) found = std::string(line);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return found.empty() ? std::string("FFmpeg 未提供錯誤內容") : found;
}

}  // namespace

// --- Installed library -------------------------------------------------------------------------

std::expected<Json, std::string> load_installed_text_packs(const fs::path& config_dir) {
  const fs::path path = config_dir / kLibraryFileName;
  std::error_code error;
  const auto status = fs::status(path, error);
  // A library that does not exist yet reads as an empty one, so a first start needs no special
  // case in the page.
  if (error || !fs::exists(status)) return Json{{"packs", Json::array()}, {"schemaVersion", 1}};
  if (fs::is_regular_file(status)) {
    const auto size = fs::file_size(path, error);
    if (!error && size > kMostLibraryBytes)
      return std::unexpected(std::string("My Packs 資料庫超過 5 MB，已停止讀取。"));
  }
  // The limit is passed again because the size check above covers regular files only and the file
  // can change in between.
  auto text = read_all(path, kMostLibraryBytes);
  if (!text) {
    // A file that grew past the limit while it was read is refused like a large one.
    std::error_code size_error;
    // On failure file_size returns the largest possible value, which passes the comparison; the
    // error test after it keeps a failed lookup from being reported as an oversized file.
    if (fs::file_size(path, size_error) > kMostLibraryBytes && !size_error)
      return std::unexpected(std::string("My Packs 資料庫超過 5 MB，已停止讀取。"));
    return std::unexpected("無法讀取 My Packs：" + text.error());
  }
  try {
    // Checks JSON syntax but not the shape of the library, so callers receive whatever valid JSON
    // the file holds.
    return Json::parse(*text);
  } catch (const std::exception& failure) {
    return std::unexpected("My Packs 資料庫格式錯誤：" + std::string(failure.what()));
  }
}

// Serialising and the size check come before the disk is touched, so a refused library leaves both
// the current file and the backup as they were. On success the caller gets back the library it
// passed in.
std::expected<Json, std::string> save_installed_text_packs(const fs::path& config_dir, const Json& library) {
  std::string text;
  try {
    // dump throws on strings that are not valid UTF-8. The two-space indentation counts towards
    // the size limit, since this is the text that is written.
    text = library.dump(2);
  } catch (const std::exception& failure) {
    return std::unexpected("無法整理 My Packs：" + std::string(failure.what()));
  }
  if (text.size() > kMostLibraryBytes) return std::unexpected(std::string("My Packs 資料庫超過 5 MB，已停止儲存。"));
  const fs::path path = config_dir / kLibraryFileName;
  if (!path.has_parent_path()) return std::unexpected(std::string("My Packs 路徑無效。"));
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) return std::unexpected("無法建立 My Packs 資料夾：" + fail_text(error));
  // The library being replaced is kept beside it, so one bad save can always be undone by hand.
  if (fs::is_regular_file(path, error)) {
    // An old library that cannot be read, or is over the limit, does not block the save; the
    // earlier backup then stays. One that was read but cannot be backed up does stop it, before
    // the current file is replaced.
    if (auto previous = read_all(path, kMostLibraryBytes); previous) {
      if (auto kept = platform::write_file_atomically(config_dir / kLibraryBackupName, *previous); !kept)
        return std::unexpected("無法暫存 My Packs：" + kept.error());
    }
  }
  auto file = platform::AtomicFile::begin(path);
  if (!file) return std::unexpected("無法暫存 My Packs：" + file.error());
  if (auto wrote = file->write(text); !wrote) return std::unexpected("無法暫存 My Packs：" + wrote.error().reason);
  if (auto done = file->finish(); !done) {
    // A failure in the flush step still concerns the temporary file, so it is worded as a staging
    // error; a failure in another step is worded as failing to update the library.
    const bool staged = done.error().step == platform::AtomicStep::flush;
    return std::unexpected((staged ? "無法暫存 My Packs：" : "無法更新 My Packs：") + done.error().reason);
  }
  return library;
}

// --- Pack files --------------------------------------------------------------------------------

std::string text_pack_default_file_name(std::string_view suggested_name) {
  // Worked through: "  My:Pack " becomes "My-Pack.korvel-textpack", a blank name becomes
  // "text-pack.korvel-textpack", and "intro.KORVEL-TEXTPACK" is kept because the ending is
  // compared in lower case. Replacing the slashes matters because the result is used as a path for
  // the dialog.
  std::string name(platform::trim(suggested_name));
  if (name.empty()) name = "text-pack";
  for (char& c : name) {
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) c = '-';
  }
  if (!platform::ascii_lower(name).ends_with(".korvel-textpack")) name += ".korvel-textpack";
  return name;
}

std::expected<void, std::string> ensure_text_pack_extension(const fs::path& path) {
  const std::string extension = path.extension().string();
  // extension() includes the dot, so the length test refuses both a missing extension and a bare
  // "." before substr(1) runs. A file named just ".korvel-textpack" counts as having no extension
  // and is refused as well.
  if (extension.size() < 2 || !platform::ascii_equals_ignoring_case(extension.substr(1), "korvel-textpack"))
    return std::unexpected(std::string("請使用 .korvel-textpack 檔案。"));
  return {};
}

// The extension is checked, not added: a name typed in the dialog without it is refused rather
// than written under a different name than the user saw.
std::expected<void, std::string> write_text_pack_file(const fs::path& path, std::string_view content) {
  if (content.size() > kMostPackFileBytes) return std::unexpected(std::string("Text Pack 超過 20 MB，已停止匯出。"));
  if (auto checked = ensure_text_pack_extension(path); !checked) return checked;
  if (auto wrote = platform::write_file_atomically(path, content); !wrote)
    return std::unexpected("無法匯出 Text Pack：" + wrote.error());
  return {};
}

std::expected<Json, std::string> read_text_pack_file(const fs::path& path) {
  if (auto checked = ensure_text_pack_extension(path); !checked) return std::unexpected(checked.error());
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error) return std::unexpected("無法讀取 Text Pack：" + fail_text(error));
  if (size > kMostPackFileBytes) return std::unexpected(std::string("Text Pack 超過 20 MB，已拒絕匯入。"));
  // The size was looked up before this read, so the limit is given again for a file that grows in
  // between.
  auto text = read_all(path, kMostPackFileBytes);
  if (!text) return std::unexpected("Text Pack 必須是 UTF-8 文字：" + text.error());
  // The text goes to the page inside a JSON string, which cannot carry other encodings. Whether it
  // is a well-formed pack is not examined here.
  if (!platform::is_valid_utf8(*text))
    return std::unexpected(std::string("Text Pack 必須是 UTF-8 文字：stream did not contain valid UTF-8"));
  return Json{{"name", shown_file_name(path, "Text Pack")}, {"path", path_text(path)}, {"text", std::move(*text)}};
}

// --- Preview cache -----------------------------------------------------------------------------

fs::path preview_cache_root(const fs::path& config_dir) { return config_dir / kCacheFolderName; }

// Accepts 1 to 100 ASCII letters, digits, "-" and "_" after trimming. With no dot or slash
// allowed, an id is a single folder name and cannot clash with the dot-prefixed staging and backup
// folders. Callers should go on with the returned value: " abc " gives "abc".
std::expected<std::string, std::string> safe_pack_id(std::string_view pack_id) {
  const std::string_view id = platform::trim(pack_id);
  const bool plain = !id.empty() && id.size() <= 100 && std::ranges::all_of(id, [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
  if (!plain) return std::unexpected(std::string("Text Pack 識別碼無效。"));
  return std::string(id);
}

// Matches whole names, case included, so "poster.jpeg" and "Poster.png" are refused although their
// formats are supported.
std::expected<PreviewAssetSpec, std::string> cache_preview_asset_spec(std::string_view file_name) {
  for (const auto& spec : kSpecs) {
    if (spec.file_name == file_name) return spec;
  }
  return std::unexpected(std::string("Text Pack 預覽快取檔名無效。"));
}

// Turns a page's key into a relative path of exactly two parts, a pack id and a name from the
// table. "abc/motion.mp4" passes, while "abc", "/abc/poster.png" and "abc/../poster.png" do not.
// Callers join the result to the cache root without further checks.
std::expected<fs::path, std::string> validate_cache_key(std::string_view cache_key) {
  const std::string invalid = "Text Pack 預覽快取識別碼無效。";
  const fs::path key{std::string(cache_key)};
  if (key.is_absolute() || key.has_root_path()) return std::unexpected(invalid);
  std::vector<std::string> parts;
  for (const auto& part : key) {
    const std::string text = part.string();
    if (text.empty() || text == "." || text == "..") return std::unexpected(invalid);
    parts.push_back(text);
  }
  if (parts.size() != 2 || cache_key.ends_with('/')) return std::unexpected(invalid);
  auto id = safe_pack_id(parts[0]);
  if (!id) return std::unexpected(id.error());
  if (auto spec = cache_preview_asset_spec(parts[1]); !spec) return std::unexpected(spec.error());
  return fs::path(parts[0]) / parts[1];
}

// Looks at the first 12 bytes at most, so it gives the same verdict for a whole file as for the
// 16-byte lead that inspect_preview_asset reads. It does not show that the media can be decoded.
std::expected<void, std::string> validate_preview_signature(std::string_view kind, std::string_view mime_type,
                                                            std::string_view bytes) {
  const auto starts = [&](std::size_t at, std::string_view lead) {
    // The length test comes first, so short or empty input fails the match instead of making
    // substr throw.
    return bytes.size() >= at + lead.size() && bytes.substr(at, lead.size()) == lead;
  };
  // Stays false for a MIME type that no branch names, so an unknown format is refused.
  bool passes = false;
  if (mime_type == "image/png")
    passes = starts(0, std::string_view("\x89PNG\r\n\x1a\n", 8));
  else if (mime_type == "image/jpeg")
    passes = starts(0, "\xFF\xD8\xFF");
  else if (mime_type == "image/webp")
    passes = bytes.size() >= 12 && starts(0, "RIFF") && starts(8, "WEBP");
  else if (mime_type == "video/mp4")
    passes = bytes.size() >= 12 && starts(4, "ftyp");
  else if (mime_type == "video/webm")
    passes = starts(0, "\x1A\x45\xDF\xA3");
  // An MP4 carries its "ftyp" tag at offset 4, after a four-byte box size, and WebP has a
  // four-byte length between "RIFF" and "WEBP"; those bytes vary from file to file and are not
  // compared.
  if (!passes) return std::unexpected("選到的" + std::string(kind) + "副檔名與檔案內容不一致，已拒絕加入。");
  return {};
}

// The source's extension picks the table row, and the bytes must then agree with it, so a PNG
// renamed to .jpg is refused. The file is copied into the cache under the row's fixed name; the
// user's own file is left alone and its name survives only in the answer.
std::expected<Json, std::string> add_preview_asset_file(const fs::path& root, std::string_view pack_id,
                                                        std::string_view kind, const fs::path& source) {
  auto id = safe_pack_id(pack_id);
  if (!id) return std::unexpected(id.error());
  // ".JPG" becomes "jpg". Without the emptiness test, substr(1) on a name with no extension would
  // throw.
  const std::string extension =
      platform::ascii_lower(source.extension().string().substr(source.extension().empty() ? 0 : 1));
  const PreviewAssetSpec* spec = nullptr;
  if (kind == "poster") {
    // Both spellings of JPEG share the stored name poster.jpg, so a pack cannot end up with one
    // file for each.
    const std::string stored = extension == "jpeg" ? "jpg" : extension;
    for (const auto& row : kSpecs) {
      if (row.kind == "poster" && row.extension == stored) spec = &row;
    }
    if (!spec) return std::unexpected(std::string("縮圖只支援 PNG、JPEG 或 WebP。"));
  } else if (kind == "motion") {
    for (const auto& row : kSpecs) {
      if (row.kind == "motion" && row.extension == extension) spec = &row;
    }
    if (!spec) return std::unexpected(std::string("短影片只支援 MP4 或 WebM。"));
  } else {
    return std::unexpected(std::string("預覽素材類型無效。"));
  }
  std::error_code error;
  const auto size = fs::file_size(source, error);
  if (error) return std::unexpected("無法讀取預覽素材：" + fail_text(error));
  // Refused by size before anything is loaded; a motion limit of 12'000'000 bytes is shown as 12
  // MB.
  if (size > spec->limit)
    return std::unexpected(fmt::format("預覽素材超過 {} MB，已停止加入。", spec->limit / 1'000'000));
  auto bytes = read_all(source, spec->limit);
  if (!bytes) return std::unexpected("無法讀取預覽素材：" + bytes.error());
  if (auto signature = validate_preview_signature(kind, spec->mime_type, *bytes); !signature)
    return std::unexpected(signature.error());
  const fs::path folder = root / *id;
  fs::create_directories(folder, error);
  if (error) return std::unexpected("無法建立預覽快取資料夾：" + fail_text(error));
  // The new file takes its place before the other files of its kind are removed, so a failed write
  // leaves the earlier preview usable.
  auto file = platform::AtomicFile::begin(folder / spec->file_name);
  if (!file) return std::unexpected("無法暫存預覽素材：" + file.error());
  if (auto wrote = file->write(*bytes); !wrote) return std::unexpected("無法暫存預覽素材：" + wrote.error().reason);
  if (auto done = file->finish(); !done) return std::unexpected("無法更新預覽素材：" + done.error().reason);
  if (auto removed = remove_preview_kind_files(folder, kind, spec->file_name); !removed)
    return std::unexpected(removed.error());
  return asset_file(kind, *id + "/" + std::string(spec->file_name), spec->mime_type, bytes->size(),
                    shown_file_name(source, spec->file_name));
}

// Produces the portable form of a cached preview for export. Its fields are the ones
// check_portable_asset verifies on import, so the two have to change together.
std::expected<Json, std::string> read_preview_asset(const fs::path& root, std::string_view cache_key) {
  auto key = validate_cache_key(cache_key);
  if (!key) return std::unexpected(key.error());
  // Dereferenced without a test because validate_cache_key has already found this name in the same
  // table.
  const auto spec = *cache_preview_asset_spec(key->filename().string());
  const fs::path path = root / *key;
  std::error_code error;
  const auto status = fs::status(path, error);
  if (error || !fs::exists(status))
    return std::unexpected(std::string("找不到 Text Pack 預覽素材；請到「預覽素材」重新選擇後再匯出。"));
  // Anything that is not a regular file gets size 0 here, since file_size is defined for regular
  // files; the next test refuses it along with empty and oversized ones.
  const auto size = fs::is_regular_file(status) ? fs::file_size(path, error) : 0;
  if (!fs::is_regular_file(status) || error || size == 0 || size > spec.limit)
    return std::unexpected(std::string("Text Pack 預覽素材大小無效；請重新選擇後再匯出。"));
  auto bytes = read_all(path, spec.limit);
  if (!bytes) return std::unexpected("無法讀取 Text Pack 預覽素材：" + bytes.error());
  // Checked again on the way out, because the cached file may have changed since it was added.
  if (auto signature = validate_preview_signature(spec.kind, spec.mime_type, *bytes); !signature)
    return std::unexpected(signature.error());
  Json record = Json::object();
  record["kind"] = spec.kind;
  record["mimeType"] = spec.mime_type;
  record["byteLength"] = bytes->size();
  record["fileName"] = spec.file_name;
  record["sha256"] = platform::sha256_hex(*bytes);
  record["dataBase64"] = platform::base64_encode(*bytes);
  return record;
}

// Reports trouble with the file as a record with status "available", "missing" or "invalid", so a
// page can show it beside the pack. A malformed cache key is the one case answered with an error.
std::expected<Json, std::string> inspect_preview_asset(const fs::path& root, std::string_view cache_key) {
  auto key = validate_cache_key(cache_key);
  if (!key) return std::unexpected(key.error());
  const auto spec = *cache_preview_asset_spec(key->filename().string());
  const std::string label = spec.kind == "poster" ? "Logo／縮圖" : "短影片";
  const fs::path path = root / *key;
  Json health = Json::object();
  health["kind"] = spec.kind;
  health["cacheKey"] = std::string(cache_key);
  // path is filled in only when there is no issue. The command that resolves an asset returns that
  // field as it is, so a missing or invalid preview resolves to null.
  const auto answer = [&](std::string_view status, std::optional<std::string> issue) {
    health["status"] = status;
    health["path"] = issue ? Json(nullptr) : Json(path_text(path));
    health["issue"] = issue ? Json(*issue) : Json(nullptr);
    return health;
  };
  std::error_code error;
  const auto status = fs::status(path, error);
  // Looking up a file that is not there may set the error too, so that one code is let through to
  // the "missing" answer below.
  if (error && error != std::errc::no_such_file_or_directory)
    return answer("invalid", "無法讀取" + label + "快取：" + fail_text(error));
  if (!fs::exists(status)) return answer("missing", "找不到" + label + "快取；原檔名與 Pack 效果仍保留。");
  const auto size = fs::is_regular_file(status) ? fs::file_size(path, error) : 0;
  if (!fs::is_regular_file(status) || error || size == 0 || size > spec.limit)
    return answer("invalid", label + "快取大小或檔案類型無效；請重新連結。");
  std::ifstream in(path, std::ios::binary);
  // Sixteen bytes cover the longest signature, which needs 12, so checking a pack does not load a
  // clip of up to 12 MB.
  std::string lead(16, '\0');
  if (!in) return answer("invalid", "無法讀取" + label + "快取：" + std::strerror(errno));
  in.read(lead.data(), 16);
  // For a file shorter than 16 bytes this cuts off the zero padding, so the signature test sees
  // real content alone.
  lead.resize(static_cast<std::size_t>(in.gcount()));
  if (!validate_preview_signature(spec.kind, spec.mime_type, lead))
    return answer("invalid", label + "快取內容與格式不一致；請重新連結。");
  return answer("available", std::nullopt);
}

// Answers true when a file was removed and false when there was none, so removing twice is not an
// error.
std::expected<bool, std::string> remove_preview_asset(const fs::path& root, std::string_view cache_key) {
  auto key = validate_cache_key(cache_key);
  if (!key) return std::unexpected(key.error());
  const fs::path path = root / *key;
  std::error_code error;
  // Looks at the entry itself rather than a link's target, so a link whose target has gone can
  // still be removed.
  const auto status = fs::symlink_status(path, error);
  if (error || !fs::exists(status)) return false;
  if (!fs::remove(path, error) && error) return std::unexpected("無法移除預覽快取：" + fail_text(error));
  std::error_code ignored;
  // Taking the last preview also clears the pack's folder. Errors are ignored because the
  // asked-for file is already gone, and remove refuses a folder that has gained a file since the
  // test.
  if (fs::is_empty(path.parent_path(), ignored) && !ignored) fs::remove(path.parent_path(), ignored);
  return true;
}

namespace {

// A portable asset that has passed the checks. spec points into the static table and decides the
// stored name; file_name is the pack's own label, returned to the page and not used as a path.
struct CheckedAsset {
  const PreviewAssetSpec* spec;
  std::string file_name;
  std::string bytes;
};

// Checks run from cheap to costly: type, encoded length, decoding, declared size, signature, hash,
// then the label. Nothing is written here, so a refusal needs no cleaning up.
std::expected<CheckedAsset, std::string> check_portable_asset(const Json& asset) {
  // A missing field and one of the wrong type both read as empty text, which the later checks
  // refuse, so no field can make get throw.
  const auto text_of = [&](const char* key) -> std::string {
    const auto found = asset.find(key);
    return found != asset.end() && found->is_string() ? found->get<std::string>() : std::string();
  };
  const std::string kind = text_of("kind");
  const PreviewAssetSpec* spec = spec_for_mime(kind, text_of("mimeType"));
  if (!spec) return std::unexpected(std::string("Text Pack 預覽素材類型或格式不支援。"));
  const std::string data = text_of("dataBase64");
  // Base64 turns every 3 bytes into 4 characters, rounded up. A poster limit of 2'000'000 allows
  // 666'667 groups, or 2'666'668 characters, which bounds the memory used for decoding. Such text
  // can still hold 2'000'001 bytes, so the decoded size is tested again below.
  const std::uintmax_t most_text = 4 * ((spec->limit + 2) / 3);
  if (data.empty() || data.size() > most_text)
    return std::unexpected(std::string("Text Pack 預覽素材內容超過大小限制。"));
  auto bytes = platform::base64_decode_canonical(data);
  if (!bytes) return std::unexpected(std::string("Text Pack 預覽素材不是有效的 Base64 內容。"));
  const auto declared = asset.find("byteLength");
  // A negative, fractional or absent length fails here, and the test below reads the number only
  // after this has passed.
  const bool declared_ok = declared != asset.end() && declared->is_number_unsigned();
  if (bytes->empty() || !declared_ok || declared->get<std::uintmax_t>() != bytes->size() || bytes->size() > spec->limit)
    return std::unexpected(std::string("Text Pack 預覽素材標示大小與實際內容不一致。"));
  if (auto signature = validate_preview_signature(kind, spec->mime_type, *bytes); !signature)
    return std::unexpected(signature.error());
  // Hex digits may come in either case, so the comparison ignores it.
  if (!platform::ascii_equals_ignoring_case(platform::sha256_hex(*bytes), text_of("sha256")))
    return std::unexpected(std::string("Text Pack 預覽素材完整性驗證失敗。"));
  const std::string name(platform::trim(text_of("fileName")));
  // The length is counted in characters, not bytes: 120 Chinese characters take 360 bytes and
  // still pass. The UTF-8 test has to come before the counting, which steps from one sequence to
  // the next.
  const bool plain_name = !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
                          name.find('\0') == std::string::npos && platform::is_valid_utf8(name) && [&] {
                            std::size_t characters = 0;
                            for (std::size_t at = 0; at < name.size(); at += platform::utf8_sequence_length(name, at))
                              ++characters;
                            return characters <= 120;
                          }();
  if (!plain_name) return std::unexpected(std::string("Text Pack 預覽素材檔名無效。"));
  return CheckedAsset{spec, name, std::move(*bytes)};
}

// For leftovers whose removal cannot change the result; a folder that stays behind is picked up by
// a later repair.
void remove_tree_quietly(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

}  // namespace

// Checks and decodes all assets first, so one bad asset refuses the whole set with the disk
// untouched. It then builds the complete new folder in staging, moves the old folder to a backup,
// moves staging into place and drops the backup. folder_lock may be null, in which case the caller
// must keep other users of the pack's folder out.
std::expected<Json, std::string> install_portable_preview_assets(const fs::path& root, std::string_view pack_id,
                                                                 const Json& assets, std::mutex* folder_lock) {
  auto id = safe_pack_id(pack_id);
  if (!id) return std::unexpected(id.error());
  if (!assets.is_array()) return std::unexpected(std::string("Text Pack 預覽素材類型或格式不支援。"));
  if (assets.size() >= 3) return std::unexpected(std::string("Text Pack 預覽素材最多包含一張縮圖與一段短影片。"));
  // Nothing to install leaves the previews already in the cache as they are and does not create
  // the root.
  if (assets.empty()) return Json::array();
  // Duplicate kinds are refused before anything is decoded.
  std::vector<std::string> kinds;
  for (const auto& asset : assets) {
    const std::string kind = asset.is_object() && asset.contains("kind") && asset["kind"].is_string()
                                 ? asset["kind"].get<std::string>()
                                 : std::string();
    // With duplicates refused here and unknown kinds refused by check_portable_asset, two assets
    // can only be one poster and one motion clip.
    if (std::ranges::find(kinds, kind) != kinds.end())
      return std::unexpected(std::string("Text Pack 內含重複的預覽素材類型。"));
    kinds.push_back(kind);
  }
  std::vector<CheckedAsset> checked;
  for (const auto& asset : assets) {
    if (!asset.is_object()) return std::unexpected(std::string("Text Pack 預覽素材類型或格式不支援。"));
    auto one = check_portable_asset(asset);
    if (!one) return std::unexpected(one.error());
    checked.push_back(std::move(*one));
  }
  std::unique_lock<std::mutex> hold;
  // Taken after decoding and hashing, so other pack commands wait just for the file work; it is
  // held until the function returns.
  if (folder_lock) hold = std::unique_lock(*folder_lock);
  std::error_code error;
  fs::create_directories(root, error);
  if (error) return std::unexpected("無法建立預覽快取資料夾：" + fail_text(error));
  const std::string pid = std::to_string(getpid());
  const fs::path pack = root / *id;
  // For pack "abc" in process 4321 the folders are ".abc.import-4321" and ".abc.backup-4321".
  // repair_preview_cache takes these names apart again, so the pattern must change in both places.
  const fs::path staging = root / ("." + *id + ".import-" + pid);
  const fs::path backup = root / ("." + *id + ".backup-" + pid);
  // A leftover under this process id can come from an import that failed earlier in this run or
  // from an ended process whose id was reused. Repair passes over it because the id counts as
  // alive.
  if (fs::exists(staging, error)) {
    fs::remove_all(staging, error);
    if (error) return std::unexpected("無法清理預覽暫存資料：" + fail_text(error));
  }
  if (fs::exists(backup, error)) {
    fs::remove_all(backup, error);
    if (error) return std::unexpected("無法清理預覽備份資料：" + fail_text(error));
  }
  // create_directory returns false without an error when the folder already exists, so both
  // results are tested.
  if (!fs::create_directory(staging, error) || error)
    return std::unexpected("無法建立預覽暫存資料夾：" + (error ? fail_text(error) : std::string("File exists")));
  const bool had_pack = fs::is_directory(pack, error);
  if (had_pack) {
    for (const auto& spec : kSpecs) {
      // The whole folder is replaced, so kinds the import does not bring are copied over:
      // importing just a poster keeps motion.mp4. Kinds it does bring are skipped, so an old
      // poster.png does not remain beside a new poster.webp.
      if (std::ranges::find(kinds, std::string(spec.kind)) != kinds.end()) continue;
      const fs::path old = pack / spec.file_name;
      // Links are not followed, so only real files are carried into the new folder.
      if (!fs::is_regular_file(fs::symlink_status(old, error))) continue;
      if (!fs::copy_file(old, staging / spec.file_name, error) || error)
        return std::unexpected("無法保留既有預覽素材：" + fail_text(error));
    }
  }
  for (const auto& asset : checked) {
    if (auto wrote = write_bytes(staging / asset.spec->file_name, asset.bytes); !wrote)
      return std::unexpected("無法暫存匯入的預覽素材：" + wrote.error());
  }
  // Flush the staged files before the folders swap, so a crash never leaves a folder of holes.
  if (auto synced = platform::write_file_atomically(staging / ".complete", std::string_view()); !synced)
    return std::unexpected("無法暫存匯入的預覽素材：" + synced.error());
  fs::remove(staging / ".complete", error);
  if (had_pack) {
    // A folder cannot be renamed over one that has files in it, so the old one moves aside first.
    // Between the two renames the pack has no folder at all; a process that ends there leaves the
    // backup that repair_preview_cache puts back.
    fs::rename(pack, backup, error);
    if (error) return std::unexpected("無法備份既有預覽素材：" + fail_text(error));
  }
  fs::rename(staging, pack, error);
  if (error) {
    const std::string reason = fail_text(error);
    std::error_code ignored;
    // Puts the old previews back. A separate error code is used so that the answer still gives the
    // reason the install failed.
    if (had_pack) fs::rename(backup, pack, ignored);
    remove_tree_quietly(staging);
    return std::unexpected("無法安裝 Text Pack 預覽素材：" + reason);
  }
  // Dropped only once the new folder is in place. If this fails, a later run finds the pack
  // present and deletes the backup.
  if (had_pack) remove_tree_quietly(backup);
  Json answers = Json::array();
  for (const auto& asset : checked) {
    // cacheKey uses the fixed stored name, while the last argument hands back the name the pack
    // itself gave.
    answers.push_back(asset_file(asset.spec->kind, *id + "/" + std::string(asset.spec->file_name),
                                 asset.spec->mime_type, asset.bytes.size(), asset.file_name));
  }
  return answers;
}

// Finishes or undoes swaps left by processes that have ended, and returns how many packs were put
// back. A cache root that cannot be opened, such as one not created yet, counts as nothing to
// repair.
std::size_t repair_preview_cache(const fs::path& root) {
  std::error_code error;
  fs::directory_iterator it(root, error);
  if (error) return 0;
  std::vector<fs::path> entries;
  // The paths are collected before any work, because the loop below renames and deletes entries of
  // the folder being listed.
  for (const auto& entry : it) entries.push_back(entry.path());
  std::size_t restored = 0;
  for (const auto& path : entries) {
    const std::string name = path.filename().string();
    if (!name.starts_with(".")) continue;
    for (const std::string_view marker : {std::string_view(".backup-"), std::string_view(".import-")}) {
      const auto at = name.rfind(marker);
      // In ".abc.backup-4321" the marker is at 4, the digits start at 12 and the id is the three
      // characters from 1. A position below 2 would leave no room for the leading dot and at least
      // one id character.
      if (at == std::string::npos || at < 2) continue;
      const std::string digits = name.substr(at + marker.size());
      if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) continue;
      // A folder whose process still runs may belong to an import in progress and is left alone.
      // The length is tested first, so stol never gets a number too large for it.
      if (digits.size() > 9 || process_alive(std::stol(digits))) continue;
      const std::string id = name.substr(1, at - 1);
      // The id must equal its own trimmed form, so a folder this code would not have named is
      // skipped.
      if (!safe_pack_id(id) || *safe_pack_id(id) != id) continue;
      std::error_code step;
      // A backup without its pack means the swap stopped halfway, so it is moved back. With the
      // pack present the swap had finished, and the backup is deleted. Staging folders are deleted
      // in either case, as their contents may be incomplete; the listing order therefore does not
      // matter.
      if (marker == ".backup-" && !fs::exists(root / id, step)) {
        fs::rename(path, root / id, step);
        if (!step) ++restored;
      } else {
        remove_tree_quietly(path);
      }
    }
  }
  return restored;
}

// Half of an 8-second clip gives "4.000000". A ratio of 1 gives "7.992000" rather than 8, because
// there is no frame left to take at the very end.
std::string poster_seek_time(double ratio, double duration) {
  return fmt::format("{:.6f}", std::min(ratio * duration, duration * 0.999));
}

namespace {

bool ratio_ok(double ratio) { return std::isfinite(ratio) && ratio >= 0.0 && ratio <= 1.0; }

// Reads the clip's length with ffprobe, has ffmpeg write one frame to a temporary PNG, checks it
// and renames it to poster.png. The media tools run without the folder lock, which covers just the
// rename and the removal of other posters. Returns the poster's size in bytes.
std::expected<std::uintmax_t, std::string> generate_poster_frame_file(const fs::path& folder, const fs::path& clip,
                                                                      double ratio, const PosterRunLimits& limits) {
  auto probe = project::media_tools::command(project::media_tools::MediaTool::ffprobe);
  if (!probe) return std::unexpected(probe.error());
  // These options make ffprobe print the bare duration in seconds, with no key or section lines,
  // so the output can be parsed as a number.
  probe->args = {"-v",         "error", "-show_entries", "format=duration", "-of", "default=noprint_wrappers=1:nokey=1",
                 clip.string()};
  probe->timeout = limits.probe;
  auto probed = platform::run_process(*probe);
  if (!probed) return std::unexpected("無法啟動 FFprobe 讀取短影片：" + probed.error());
  // Tested before the exit status so that a stopped run is reported as a time-out and not as a
  // damaged clip.
  if (probed->timed_out)
    return std::unexpected(fmt::format("無法讀取 Text Pack 短影片長度：FFprobe 超過 {} 秒沒有結束，已停止。",
                                       limits.probe.count() / 1000.0));
  if (!probed->succeeded())
    return std::unexpected("無法讀取 Text Pack 短影片長度：" +
                           std::string(platform::trim(platform::utf8_lossy(probed->stderr_text))));
  const auto duration = platform::parse_decimal(platform::trim(probed->stdout_text));
  // ffprobe may print text such as "N/A" when it knows no duration, which fails to parse. Zero,
  // negative and non-finite lengths are refused too, since no seek time can be worked out from
  // them.
  if (!duration || !std::isfinite(*duration) || *duration <= 0)
    return std::unexpected(std::string("無法取得 Text Pack 短影片長度。"));
  if (!ratio_ok(ratio)) return std::unexpected(std::string("縮圖影格位置必須介於 0% 到 100%。"));
  const fs::path temporary = folder / (".poster-frame-" + std::to_string(getpid()) + ".png");
  // One poster at a time: the temporary name is the process's.
  static std::mutex poster_runs;
  // Held until the function returns, and taken before the folder lock. Code that needs both must
  // keep that order or the two could deadlock.
  std::lock_guard one_run(poster_runs);
  std::error_code error;
  fs::remove(temporary, error);
  auto extract = project::media_tools::command(project::media_tools::MediaTool::ffmpeg);
  if (!extract) return std::unexpected(extract.error());
  // With -ss after -i, ffmpeg decodes up to the position instead of jumping near it. The scale
  // caps the width at 1280 without enlarging and rounds the height to an even number: 1920x1080
  // becomes 1280x720, 640x360 stays.
  extract->args = {"-nostdin",
                   "-y",
                   "-i",
                   clip.string(),
                   "-ss",
                   poster_seek_time(ratio, *duration),
                   "-frames:v",
                   "1",
                   "-an",
                   "-vf",
                   "scale='min(1280,iw)':-2",
                   "-f",
                   "image2",
                   "-vcodec",
                   "png",
                   temporary.string()};
  extract->timeout = limits.extract;
  auto extracted = platform::run_process(*extract);
  if (!extracted) return std::unexpected("無法啟動 FFmpeg 產生縮圖：" + extracted.error());
  // Every failure from here on has to call this, or the temporary frame stays in the pack's
  // folder. It overwrites the shared error, so a reason that is still needed must be copied before
  // the call.
  const auto drop = [&] { fs::remove(temporary, error); };
  if (extracted->timed_out) {
    drop();
    return std::unexpected(
        fmt::format("無法從短影片產生縮圖：FFmpeg 超過 {} 秒沒有結束，已停止。", limits.extract.count() / 1000.0));
  }
  if (!extracted->succeeded()) {
    drop();
    return std::unexpected("無法從短影片產生縮圖：" + last_nonblank_line(extracted->stderr_text));
  }
  // The same limit as the PNG row of the table; a larger poster would be refused when the cache is
  // read later.
  auto bytes = read_all(temporary, 2'000'000);
  if (!bytes) {
    std::error_code size_error;
    // The size must be taken before drop deletes the file; it tells a frame that is too large from
    // one that could not be read.
    const auto size = fs::file_size(temporary, size_error);
    drop();
    if (!size_error && size > 2'000'000)
      return std::unexpected(std::string("產生的縮圖超過 2 MB，請使用較小的短影片預覽。"));
    return std::unexpected("無法讀取產生的縮圖：" + bytes.error());
  }
  if (bytes->empty()) {
    drop();
    return std::unexpected(std::string("產生的縮圖超過 2 MB，請使用較小的短影片預覽。"));
  }
  if (auto signature = validate_preview_signature("poster", "image/png", *bytes); !signature) {
    drop();
    return std::unexpected(signature.error());
  }
  std::unique_lock<std::mutex> hold;
  if (limits.folder_lock) hold = std::unique_lock(*limits.folder_lock);
  // Source and target are in the same folder, so the rename replaces an existing poster.png in one
  // step and readers see the old or the new poster.
  fs::rename(temporary, folder / "poster.png", error);
  if (error) {
    const std::string reason = fail_text(error);
    drop();
    return std::unexpected("無法更新 Text Pack 縮圖：" + reason);
  }
  // Runs while the folder lock is still held, so the commands that share it do not see a new
  // poster.png beside an old poster.jpg.
  if (auto removed = remove_preview_kind_files(folder, "poster", "poster.png"); !removed)
    return std::unexpected(removed.error());
  return bytes->size();
}

}  // namespace

// Settles key, kind, ratio, size and signature before a media tool is started, so a bad request
// costs no process and gets its own message. The result takes the place of whatever poster the
// pack had.
std::expected<Json, std::string> generate_poster_from_motion(const fs::path& root, std::string_view cache_key,
                                                             double ratio, const PosterRunLimits& limits) {
  auto key = validate_cache_key(cache_key);
  if (!key) return std::unexpected(key.error());
  const auto spec = *cache_preview_asset_spec(key->filename().string());
  if (spec.kind != "motion") return std::unexpected(std::string("只有 Text Pack 短影片可以產生縮圖。"));
  if (!ratio_ok(ratio)) return std::unexpected(std::string("縮圖影格位置必須介於 0% 到 100%。"));
  const fs::path clip = root / *key;
  std::error_code error;
  const auto status = fs::status(clip, error);
  // Gives a clip that has gone its own message, ahead of the size test that would otherwise call
  // it invalid.
  if (error || !fs::exists(status)) return std::unexpected(std::string("找不到 Text Pack 短影片；請重新選擇短影片。"));
  const auto size = fs::is_regular_file(status) ? fs::file_size(clip, error) : 0;
  if (!fs::is_regular_file(status) || error || size == 0 || size > spec.limit)
    return std::unexpected(std::string("Text Pack 短影片大小無效；請重新選擇短影片。"));
  auto bytes = read_all(clip, spec.limit);
  if (!bytes) return std::unexpected("無法讀取 Text Pack 短影片：" + bytes.error());
  if (auto signature = validate_preview_signature("motion", spec.mime_type, *bytes); !signature)
    return std::unexpected(signature.error());
  const fs::path folder = clip.parent_path();
  if (folder.empty()) return std::unexpected(std::string("Text Pack 短影片快取路徑無效。"));
  auto made = generate_poster_frame_file(folder, clip, ratio, limits);
  if (!made) return std::unexpected(made.error());
  // The clip sits directly in its pack's folder, so the folder's name is the pack id needed for
  // the new cache key.
  const std::string pack_id = folder.filename().string();
  if (!platform::is_valid_utf8(pack_id)) return std::unexpected(std::string("Text Pack 識別碼無效。"));
  // Rounds halves up: a ratio of 0.125 gives 12.5 and is shown as 13% in the poster's display
  // name.
  const long percent = std::lround(std::floor(ratio * 100.0 + 0.5));
  return asset_file("poster", pack_id + "/poster.png", "image/png", *made, fmt::format("短影片 {}% 影格.png", percent));
}

// --- Commands ----------------------------------------------------------------------------------

namespace {

// One lock for the whole process, made on first use. The commands wrapped by locked hold it
// throughout; the portable install and the poster command receive a pointer to it instead.
std::mutex& pack_lock() {
  static std::mutex lock;
  return lock;
}

fs::path cache_root() { return preview_cache_root(platform::app_config_dir()); }

GtkWindow* calling_window(const platform::CommandCall& call) {
  // Without a shell there is no parent window, and the dialog is given null.
  return call.shell() ? call.shell()->native_window(call.window_label()) : nullptr;
}

const platform::FileFilter kPackFilter{"柯維 Text Pack", {"korvel-textpack"}};

// Turns a result into the bridge's answer: a value becomes JSON, so the bool from
// remove_preview_asset arrives as true or false, and an error text passes through unchanged.
template <typename T>
Answer answered(std::expected<T, std::string> result) {
  if (!result) return std::unexpected(result.error());
  return platform::CallAnswer(Json(std::move(*result)));
}

}  // namespace

// Stops at the first name the table refuses and returns that error; handlers set before it stay
// registered.
std::expected<void, std::string> register_text_pack_commands(platform::CallHandlerTable& table) {
  // A pack folder an earlier run moved aside and never replaced is put back before any command.
  (void)repair_preview_cache(cache_root());
  using Handler = std::function<Answer(const platform::CommandCall&)>;
  // A command that throws answers with the reason.
  const auto answering = [](Handler work) {
    // Reading a call's arguments or building JSON may throw, and this keeps the exception from
    // leaving the handler.
    return [work = std::move(work)](const platform::CommandCall& call) -> Answer {
      try {
        return work(call);
      } catch (const std::exception& failure) {
        return std::unexpected(std::string(failure.what()));
      }
    };
  };
  const auto locked = [&answering](Handler work) {
    return [work = answering(std::move(work))](const platform::CommandCall& call) -> Answer {
      // std::mutex cannot be taken twice by one thread, so work wrapped here must not take
      // pack_lock itself or pass it on to a function that does.
      std::lock_guard hold(pack_lock());
      return work(call);
    };
  };
  const std::pair<const char*, Handler> handlers[] = {
      {"load_installed_text_packs",
       [](const platform::CommandCall&) { return answered(load_installed_text_packs(platform::app_config_dir())); }},
      {"save_installed_text_packs",
       [](const platform::CommandCall& call) {
         return answered(save_installed_text_packs(platform::app_config_dir(), call.json("library")));
       }},
      {"export_text_pack_file",
       [](const platform::CommandCall& call) -> Answer {
         const std::string content = call.text("content");
         // Refused before the dialog opens, so the user is not asked for a place to put an export
         // that cannot be written.
         if (content.size() > kMostPackFileBytes)
           return std::unexpected(std::string("Text Pack 超過 20 MB，已停止匯出。"));
         platform::FileDialogOptions options;
         options.kind = platform::FileDialogKind::save_file;
         options.title = "匯出 Text Pack";
         options.default_path = fs::path(text_pack_default_file_name(call.text("suggestedName")));
         options.filters = {kPackFilter};
         const auto chosen = platform::show_file_dialog(calling_window(call), options);
         // Closing the dialog without a choice is not an error; the page receives null.
         if (!chosen || chosen->empty()) return platform::CallAnswer(Json(nullptr));
         if (auto wrote = write_text_pack_file(chosen->front(), content); !wrote) return std::unexpected(wrote.error());
         return platform::CallAnswer(Json(path_text(chosen->front())));
       }},
      {"import_text_pack_file",
       [](const platform::CommandCall& call) -> Answer {
         platform::FileDialogOptions options;
         options.kind = platform::FileDialogKind::open_file;
         options.title = "匯入 Text Pack";
         options.filters = {kPackFilter};
         const auto chosen = platform::show_file_dialog(calling_window(call), options);
         if (!chosen || chosen->empty()) return platform::CallAnswer(Json(nullptr));
         return answered(read_text_pack_file(chosen->front()));
       }},
      {"choose_text_pack_preview_asset",
       [](const platform::CommandCall& call) -> Answer {
         // Checked before the dialog opens, so a bad id does not cost the user a choice of file.
         // An unknown kind still opens a dialog, without filters, and add_preview_asset_file then
         // refuses it.
         auto id = safe_pack_id(call.text("packId"));
         if (!id) return std::unexpected(id.error());
         const std::string kind = call.text("kind");
         platform::FileDialogOptions options;
         options.kind = platform::FileDialogKind::open_file;
         if (kind == "poster") {
           options.title = "選擇 Text Pack 縮圖";
           options.filters = {{"縮圖（PNG、JPEG、WebP）", {"png", "jpg", "jpeg", "webp"}}};
         } else if (kind == "motion") {
           options.title = "選擇 Text Pack 短影片";
           options.filters = {{"短影片（MP4、WebM）", {"mp4", "webm"}}};
         } else {
           options.title = "選擇 Text Pack 預覽素材";
         }
         const auto chosen = platform::show_file_dialog(calling_window(call), options);
         if (!chosen || chosen->empty()) return platform::CallAnswer(Json(nullptr));
         return answered(add_preview_asset_file(cache_root(), *id, kind, chosen->front()));
       }},
      // On the worker pool: a clip of up to 12 MB is read, encoded and hashed for an export.
      {"read_text_pack_preview_asset",
       [](const platform::CommandCall& call) {
         return answered(read_preview_asset(cache_root(), call.text("cacheKey")));
       }},
      {"inspect_text_pack_preview_asset",
       [](const platform::CommandCall& call) {
         return answered(inspect_preview_asset(cache_root(), call.text("cacheKey")));
       }},
      {"resolve_text_pack_preview_asset",
       [](const platform::CommandCall& call) -> Answer {
         auto health = inspect_preview_asset(cache_root(), call.text("cacheKey"));
         if (!health) return std::unexpected(health.error());
         // Null here covers both a missing and an invalid preview; a page that needs the reason
         // has to call the inspect command.
         return platform::CallAnswer(Json((*health)["path"]));
       }},
      {"remove_text_pack_preview_asset",
       [](const platform::CommandCall& call) {
         return answered(remove_preview_asset(cache_root(), call.text("cacheKey")));
       }},
  };
  for (auto& [name, handler] : handlers) {
    // Each table entry is wrapped on registration, so a new command added to the list gets the
    // lock and the exception handling without further code.
    if (auto set = table.set_handler(name, locked(handler)); !set) return set;
  }
  // Decoding and hashing up to 12 MB run on the worker pool beside the other pack commands; the
  // swap of the pack's folder waits for them.
  if (auto set = table.set_handler(
          "install_text_pack_portable_preview_assets", answering([](const platform::CommandCall& call) {
            // The install takes the lock itself once decoding is done, which is why it is
            // registered through answering and not through locked.
            return answered(
                install_portable_preview_assets(cache_root(), call.text("packId"), call.json("assets"), &pack_lock()));
          }));
      !set)
    return set;
  // The poster runs the media tools on the worker pool with time limits; only the moment its
  // file takes its place waits for the other pack commands.
  return table.set_handler("generate_text_pack_poster_from_motion", [](const platform::CommandCall& call) -> Answer {
    PosterRunLimits limits;
    // The time limits keep their defaults from PosterRunLimits; the lock is the one thing filled
    // in here.
    limits.folder_lock = &pack_lock();
    return answered(
        generate_poster_from_motion(cache_root(), call.text("cacheKey"), call.number("positionRatio"), limits));
  });
}

}  // namespace korvel::titles
