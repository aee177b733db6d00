#include "project/project_save.h"

#include "platform/system/atomic_file.h"
#include "platform/system/json_text.h"
#include "project/managed_media.h"
#include "project/project_lock.h"
#include "project/recent_projects.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>

namespace korvel::project {
namespace fs = std::filesystem;
namespace {

constexpr const char* kDamagedTarget = "原專案檔已損壞，為免覆蓋，這次沒有存檔。請從復原版本另存。";

std::mutex& save_mutex() {
  static std::mutex mutex;
  return mutex;
}

// Starts the crash-safe write of a project file or recovery version. The caller has checked that
// the target has a file name and that its folder exists, so only running out of free temporary
// names is left to fail.
std::expected<platform::AtomicFile, std::string> begin_write(const fs::path& target) {
  if (!target.has_filename()) return std::unexpected(std::string("找不到專案檔名。"));
  auto file = platform::AtomicFile::begin(target);
  if (!file) return std::unexpected(std::string("無法建立不重複的暫存檔名。"));
  return file;
}

// Creates, fills and flushes the temporary sibling.
std::expected<void, std::string> write_sibling(platform::AtomicFile& file, std::string_view bytes) {
  auto written = file.write(bytes);
  if (written) return {};
  const auto& failure = written.error();
  switch (failure.step) {
    case platform::AtomicStep::create:
      // The folder is named: a system reason such as "No such file or directory" for a folder
      // that takes no files (/proc) says little on its own.
      return std::unexpected(fmt::format("無法建立暫存檔：在「{}」無法建立檔案（{}）",
                                         path_to_string(failure.path.parent_path()), failure.reason));
    case platform::AtomicStep::flush:
      return std::unexpected("專案暫存檔同步失敗：" + failure.reason);
    default:
      return std::unexpected("專案暫存檔寫入失敗：" + failure.reason);
  }
}

// Moves the sibling over its target and flushes the folder; `replace_failed` words a failed rename.
std::expected<void, std::string> replace_with_sibling(platform::AtomicFile& file, std::string_view replace_failed,
                                                      std::string_view folder_not_flushed) {
  auto finished = file.finish();
  if (finished) return {};
  const auto& failure = finished.error();
  if (failure.step == platform::AtomicStep::flush_folder)
    return std::unexpected(std::string(folder_not_flushed) + "無法同步專案資料夾：" + failure.reason);
  return std::unexpected(std::string(replace_failed) + failure.reason);
}

// The name of a new recovery version of the target, autosaves/recovery/<file name>.recovery-<stamp>.json,
// its folder made.
std::expected<fs::path, std::string> new_recovery_version(const fs::path& target) {
  if (!target.has_parent_path()) return std::unexpected(std::string("找不到專案資料夾。"));
  if (!target.has_filename()) return std::unexpected(std::string("找不到專案檔名。"));
  const fs::path folder = recovery_folder(target.parent_path());
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected("無法建立復原資料夾：" + ec.message());
  return folder / fmt::format("{}.recovery-{:0>20}.json", target.filename().native(), platform::unique_stamp());
}

// Keeps the bytes being replaced as a new recovery version.
std::expected<void, std::string> save_history(const fs::path& version, std::string_view old_bytes) {
  auto file = begin_write(version);
  if (!file) return std::unexpected(file.error());
  if (auto written = write_sibling(*file, old_bytes); !written) return written;
  return replace_with_sibling(*file, "無法保存復原版本：", "");
}

// What identifies the bytes a file holds without reading them: device, inode, size and change time.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t changed_ns = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

std::optional<FileIdentity> identity_of(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return FileIdentity{info.st_dev, info.st_ino, info.st_size,
                      static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
}

// The files this process wrote, as they were right after the write (under the save mutex): a
// target that still is one of them holds a document this process serialised, which needs no
// second parse to know it is a JSON object.
std::map<fs::path, FileIdentity>& written_files() {
  static std::map<fs::path, FileIdentity> files;
  return files;
}

bool still_as_written(const fs::path& target) {
  const auto known = written_files().find(target);
  if (known == written_files().end()) return false;
  const auto now = identity_of(target);
  return now && *now == known->second;
}

// Keeps the file being replaced as a recovery version by linking it into autosaves/recovery (the
// bytes stay where they are on disk), the folder flushed; a file system without links gets a copy.
std::expected<void, std::string> keep_history(const fs::path& target) {
  auto made = new_recovery_version(target);
  if (!made) return std::unexpected(made.error());
  const fs::path& version = *made;
  const fs::path folder = version.parent_path();
  if (identity_of(target) && ::link(target.c_str(), version.c_str()) == 0) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return std::unexpected("無法保存復原版本：" + std::string(std::strerror(errno)));
    const int rc = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (rc != 0 && error != EINVAL && error != EROFS)
      return std::unexpected("無法保存復原版本：" + std::string(std::strerror(error)));
    return {};
  }
  auto old = read_file_bytes(target);
  if (!old) return std::unexpected("無法讀取舊版專案：" + old.error());
  return save_history(version, *old);
}

// Leaves the newest versions and deletes the rest; stops at the first deletion that fails.
void prune_history(const fs::path& target) {
  auto versions = history_paths(target);
  if (!versions) return;
  for (std::size_t i = kKeptRecoveryVersions; i < versions->size(); ++i) {
    std::error_code ec;
    fs::remove((*versions)[i], ec);
    if (ec) return;
  }
}

// Sets `updatedAt`, `name` from the file and the path keys.
void stamp_for_save(nlohmann::json& document, const fs::path& root, const fs::path& file) {
  if (document.is_object()) {
    document["updatedAt"] = timestamp_string();
    set_project_name_from_file_stem(document, file);
  }
  attach_project_paths(document, root, file);
}

// The ".kvcut" beside a legacy file: stem.kvcut, else "stem 2.kvcut" … "stem 999.kvcut".
fs::path legacy_move_target(const fs::path& legacy) {
  const fs::path folder = legacy.parent_path();
  std::string stem = legacy.stem().native();
  if (stem.empty() || !platform::is_valid_utf8(stem)) stem = kDefaultProjectStem;
  const fs::path plain = folder / (stem + ".kvcut");
  if (!something_exists_at(plain)) return plain;
  for (int n = 2; n <= 999; ++n) {
    const fs::path numbered = folder / fmt::format("{} {}.kvcut", stem, n);
    if (!something_exists_at(numbered)) return numbered;
  }
  return plain;
}

// Reads a JSON text event by event, noting whether its top level is an object and the parser's
// message if it fails.
struct ShapeCheck : nlohmann::json_sax<nlohmann::json> {
  bool started = false;
  bool object = false;
  std::string error;

  bool first(bool is_object) {
    if (!started) object = is_object;
    started = true;
    return true;
  }
  bool null() override { return first(false); }
  bool boolean(bool) override { return first(false); }
  bool number_integer(number_integer_t) override { return first(false); }
  bool number_unsigned(number_unsigned_t) override { return first(false); }
  bool number_float(number_float_t, const string_t&) override { return first(false); }
  bool string(string_t&) override { return first(false); }
  bool binary(binary_t&) override { return first(false); }
  bool start_object(std::size_t) override { return first(true); }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return first(false); }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& failure) override {
    error = failure.what();
    return false;
  }
};

}  // namespace

std::expected<void, std::string> validate_project_bytes(std::string_view bytes) {
  // Checked without building the document: a whole project is parsed twice on every save.
  // Lone surrogate escapes read as U+FFFD, as everywhere a project is read.
  const auto mended = platform::replace_lone_surrogate_escapes(bytes);
  ShapeCheck check;
  const bool parsed = nlohmann::json::sax_parse(mended ? std::string_view(*mended) : bytes, &check,
                                                nlohmann::json::input_format_t::json, true);
  if (!parsed) return std::unexpected("專案 JSON 驗證失敗：" + check.error);
  if (!check.object) return std::unexpected(std::string("專案 JSON 必須是物件。"));
  return {};
}

std::expected<std::string, std::string> serialize_project(const nlohmann::json& document) {
  try {
    return document.dump(2, ' ', false, nlohmann::json::error_handler_t::strict);
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(std::string("無法序列化專案：") + error.what());
  }
}

bool is_autosave_path(const fs::path& path) { return path_to_string(path.filename()).ends_with(".autosave.json"); }

std::expected<std::vector<fs::path>, std::string> history_paths(const fs::path& target) {
  std::vector<fs::path> versions;
  const fs::path folder = recovery_folder(target.parent_path());
  std::error_code ec;
  if (!fs::exists(folder, ec)) return versions;
  const std::string starts = path_to_string(target.filename()) + ".recovery-";
  fs::directory_iterator it(folder, ec);
  if (ec) return std::unexpected("無法列出復原版本：" + ec.message());
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return std::unexpected("無法列出復原版本：" + ec.message());
    std::error_code type_error;
    if (!it->is_regular_file(type_error)) continue;
    const std::string name = path_to_string(it->path().filename());
    if (name.starts_with(starts) && name.ends_with(".json")) versions.push_back(it->path());
  }
  std::sort(versions.begin(), versions.end(),
            [](const fs::path& a, const fs::path& b) { return a.filename().native() > b.filename().native(); });
  return versions;
}

std::expected<void, std::string> save_project_to_file(const fs::path& target, const nlohmann::json& document) {
  const bool autosave = is_autosave_path(target);
  const bool with_history = !autosave;
  std::optional<ProjectLockClaim> lock;
  if (!autosave && is_project_file_path(target) && !is_legacy_project_path(target)) {
    auto claimed = ProjectLock::process().claim(target);
    if (!claimed) return std::unexpected(claimed.error());
    lock = std::move(*claimed);
  }

  std::lock_guard guard(save_mutex());
  if (!document.is_object()) return std::unexpected(std::string("專案內容格式錯誤，沒有覆蓋磁碟上的檔案。"));
  // The serialised form of a JSON object is a JSON object: it is written without a second parse.
  auto bytes = serialize_project(document);
  if (!bytes) return std::unexpected(bytes.error());

  if (!target.has_parent_path()) return std::unexpected(std::string("找不到專案資料夾。"));
  const fs::path folder = target.parent_path();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected("無法建立專案資料夾：" + ec.message());
  auto file = begin_write(target);
  if (!file) return std::unexpected(file.error());
  if (auto written = write_sibling(*file, *bytes); !written) return written;
  if (with_history && something_exists_at(target)) {
    // Content this process did not write is read and checked before it is replaced.
    if (!still_as_written(target)) {
      auto old = read_file_bytes(target);
      if (!old) return std::unexpected("無法讀取舊版專案：" + old.error());
      if (auto valid = validate_project_bytes(*old); !valid) return std::unexpected(kDamagedTarget + valid.error());
    }
    if (auto kept = keep_history(target); !kept) return kept;
  }
  if (auto replaced =
          replace_with_sibling(*file, "無法完成專案安全替換：", "新專案檔已寫入，但無法確認資料夾同步完成：");
      !replaced)
    return replaced;
  if (auto identity = identity_of(target)) {
    written_files()[target] = *identity;
  } else {
    written_files().erase(target);
  }
  if (with_history) prune_history(target);
  if (lock) lock->keep();
  ProjectLock::process().rekey_after_save(target);
  return {};
}

std::expected<nlohmann::json, std::string> save_project_file(nlohmann::json document, const ProjectFolders& folders) {
  fs::path target;
  const auto file_text = non_blank_text(document, "projectFilePath");
  if (file_text) {
    target = fs::path(*file_text);
  } else {
    auto root = project_root_of_document(folders, document);
    if (!root) return std::unexpected(root.error());
    target = *root / "project.json";
  }
  if (!is_project_file_path(target)) return std::unexpected(project_path_check_message("save"));
  const fs::path legacy = target;
  const bool legacy_move = file_text && is_legacy_project_path(target);
  if (legacy_move) target = legacy_move_target(legacy);
  const auto root = project_folder_of(target);
  if (!root) return std::unexpected(std::string("failed to resolve project folder"));
  stamp_for_save(document, *root, target);
  if (auto saved = save_project_to_file(target, document); !saved) return std::unexpected(saved.error());
  if (legacy_move) forget_recent_project(folders.app_config_dir, legacy);
  (void)remember_recent_project(folders.app_config_dir, target);
  return document;
}

std::expected<nlohmann::json, std::string> save_project_to_chosen_path(nlohmann::json document, const fs::path& chosen,
                                                                       const ProjectFolders& folders,
                                                                       bool append_extension) {
  fs::path target = chosen;
  if (!is_project_file_path(target)) {
    if (!append_extension) return std::unexpected(project_path_check_message("save"));
    target = fs::path(chosen.native() + ".kvcut");
  }
  const auto root = project_folder_of(target);
  if (!root) return std::unexpected(std::string("failed to resolve project folder"));
  if (document.is_object()) {
    if (auto prepared = prepare_project_for_new_root(document, *root); !prepared)
      return std::unexpected(prepared.error());
  }
  stamp_for_save(document, *root, target);
  if (auto saved = save_project_to_file(target, document); !saved) return std::unexpected(saved.error());
  (void)remember_recent_project(folders.app_config_dir, target);
  return document;
}

std::expected<nlohmann::json, std::string> save_project_file_path(std::string_view path, nlohmann::json document,
                                                                  const ProjectFolders& folders) {
  if (is_blank(path)) return std::unexpected(std::string("project save path is required"));
  return save_project_to_chosen_path(std::move(document), fs::path(std::string(path)), folders, false);
}

std::expected<nlohmann::json, std::string> autosave_project_file(nlohmann::json document,
                                                                 const ProjectFolders& folders) {
  fs::path folder;
  if (const auto root_text = non_blank_text(document, "projectRootPath")) {
    folder = autosave_folder(fs::path(*root_text));
  } else {
    auto root = project_root_of_document(folders, document);
    if (!root) return std::unexpected(root.error());
    folder = autosave_folder(*root);
  }
  const fs::path file = folder / (sanitize_file_name(text_or(document, "name", kDefaultProjectId)) + ".autosave.json");
  const std::string saved_at = timestamp_string();
  if (document.is_object()) document["updatedAt"] = saved_at;
  if (auto saved = save_project_to_file(file, document); !saved) return std::unexpected(saved.error());
  return nlohmann::json{{"path", path_to_string(file)}, {"savedAt", saved_at}};
}

}  // namespace korvel::project
