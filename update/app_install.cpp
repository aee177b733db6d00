/*
 * Replaces the running program folder with one downloaded as a zip. `install_blocking` gathers the
 * settings from the running process and hands them to `install_update`, which refuses, downloads,
 * checks and swaps in that order and stops with an error text at the first failure. It works under
 * the support folder, with a scratch folder cleared at both ends of a run and a backup from which
 * the old program returns if the second move fails. Both have fixed paths, so two installs at once
 * would disturb each other.
 */
#include "update/app_install.h"

#include "platform/system/archive_unpack.h"
#include "platform/system/http_fetch.h"
#include "platform/system/process.h"
#include "platform/system/regular_file.h"
#include "platform/system/signature.h"
#include "platform/system/text.h"
#include "update/update_signing_key.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <system_error>
#include <utility>
#include <vector>

namespace korvel::update {
namespace {
namespace fs = std::filesystem;

constexpr std::uintmax_t kMaxBundleInfoBytes = 64 * 1024;
constexpr std::size_t kBackupsKept = 2;
constexpr const char* kBundleInfo = "bundle-info.json";

void remove_quietly(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
}

// `symlink_status` looks at a link itself, so neither a linked folder nor a linked info file
// counts.
bool is_bundle(const fs::path& folder) {
  std::error_code ec;
  return fs::is_directory(fs::symlink_status(folder, ec)) &&
         fs::is_regular_file(fs::symlink_status(folder / kBundleInfo, ec));
}

// Removes a folder with its contents when it goes out of scope, however the function ends.
class RemovedAtExit {
 public:
  explicit RemovedAtExit(fs::path folder) : folder_(std::move(folder)) {}
  RemovedAtExit(const RemovedAtExit&) = delete;
  RemovedAtExit& operator=(const RemovedAtExit&) = delete;
  ~RemovedAtExit() { remove_quietly(folder_); }

 private:
  fs::path folder_;
};

// Nanoseconds since 1970, so 2 s and 5 ns give 2000000005. Zero stands for a failed `lstat` or an
// earlier time, and `prune_backups` leaves such entries alone.
std::uint64_t modified_ns(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || info.st_mtim.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(info.st_mtim.tv_sec) * 1'000'000'000ULL +
         static_cast<std::uint64_t>(info.st_mtim.tv_nsec);
}

}  // namespace

std::optional<std::string> bundle_info_value(const fs::path& bundle, const std::string& key) {
  auto text = platform::read_regular_file(bundle / kBundleInfo, kMaxBundleInfoBytes);
  if (!text) return std::nullopt;
  // The strict feed parser refuses a doubled key, so a file naming two versions yields no value
  // instead of one of them.
  const auto info = parse_feed_json(*text);
  if (!info || !info->is_object()) return std::nullopt;
  const auto it = info->find(key);
  if (it == info->end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::expected<void, std::string> move_path(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  // A rename cannot cross file systems; a support folder on another mount than the program ends in
  // the copy below.
  fs::rename(from, to, ec);
  if (!ec) return {};
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) {
    // Clears the half-made copy; the source is still whole at this point.
    remove_quietly(to);
    return std::unexpected("搬移失敗：" + from.string());
  }
  fs::remove_all(from, ec);
  if (ec) return std::unexpected(ec.message());
  return {};
}

void prune_backups(const fs::path& backups) {
  std::error_code ec;
  fs::directory_iterator it(backups, ec);
  if (ec) return;
  struct Backup {
    fs::path path;
    std::uint64_t modified;
  };
  std::vector<Backup> found;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    if (const std::uint64_t modified = modified_ns(it->path()); modified != 0) found.push_back({it->path(), modified});
  }
  // Newest first, so deletion can start at index `kBackupsKept`: with times 30, 20 and 10, the
  // entry at index 2 goes. Moving a program folder into a version folder renews that folder's
  // time, which normally puts the latest backup in front.
  std::stable_sort(found.begin(), found.end(),
                   [](const Backup& a, const Backup& b) { return a.modified > b.modified; });
  for (std::size_t i = kBackupsKept; i < found.size(); ++i) remove_quietly(found[i].path);
}

bool owned_by_package_manager(const fs::path& executable) {
  const std::string path = executable.lexically_normal().string();
  if (path.starts_with("/usr/")) return true;
  std::error_code ec;
  if (!fs::exists("/usr/bin/dpkg-query", ec)) return false;
  auto owner = platform::run_process(
      {.program = "/usr/bin/dpkg-query", .args = {"-S", path}, .timeout = std::chrono::milliseconds(10000)});
  return owner && owner->succeeded();
}

std::expected<InstalledBundle, std::string> install_update(const AppRelease& release, bool allow_downgrade,
                                                           const InstallSettings& settings) {
  // 1–3: the release itself, then its version against the running one.
  if (auto broken = validate_release(release, settings.origin.dev_feed)) return std::unexpected(*broken);
  // The order is numeric, so `1.2` and `1.2.0` are equal and refused even with `allow_downgrade`,
  // which admits older versions only.
  const auto order = compare_versions(release.version, settings.running_version);
  if (order == std::strong_ordering::equal) return std::unexpected("已經是 v" + settings.running_version + "。");
  if (order == std::strong_ordering::less && !allow_downgrade)
    return std::unexpected(std::string("這是比較舊的版本。"));

  // 4: the running program folder: <bundle>/bin/<executable>, with its bundle-info.json.
  if (settings.executable.empty()) return std::unexpected(std::string("找不到目前的 App 位置。"));
  // For `/opt/app/bin/run` the two steps up give `/opt/app/bin` and `/opt/app`. An executable
  // directly under `/` gives `/` twice, which the equality test catches.
  const fs::path bin_dir = settings.executable.parent_path();
  const fs::path running_bundle = bin_dir.parent_path();
  if (bin_dir.empty() || running_bundle.empty() || running_bundle == bin_dir)
    return std::unexpected(std::string("找不到目前的 App 位置。"));
  if (bin_dir.filename() != "bin" || !is_bundle(running_bundle))
    return std::unexpected(std::string("目前不是從安裝好的程式資料夾執行（開發模式），不能自動更新。"));
  if (settings.package_managed && settings.package_managed(settings.executable))
    return std::unexpected(std::string("這一版由系統的套件管理員安裝，請用系統的更新工具更新。"));
  const fs::path executable_in_bundle = settings.executable.lexically_relative(running_bundle);

  // 5: a fresh scratch folder, which goes again however the install ends.
  const fs::path work = settings.support / "update-work";
  remove_quietly(work);
  // Declared before the folder is made, so each return from here on clears it. It needs its name:
  // an unnamed temporary would be destroyed in this same statement.
  const RemovedAtExit work_removed(work);
  std::error_code ec;
  fs::create_directories(work, ec);
  if (ec) return std::unexpected(ec.message());

  // 6–9: download, size, digest.
  const std::string address = release.url.starts_with("/") ? settings.origin.origin + release.url : release.url;
  const fs::path archive = work / "update.zip";
  // One byte over the announced size is enough to show a wrong size; more is never written.
  auto downloaded =
      platform::http_get_file(address, archive, {.max_bytes = release.bytes + 1, .timeout = std::chrono::seconds(900)});
  // An oversized download goes on to the size check, so the user hears of a wrong size and not of
  // a network problem.
  if (!downloaded && downloaded.error().kind != platform::FetchError::Kind::too_large)
    return std::unexpected(std::string("下載更新檔失敗，請確認網路後再試。"));
  const std::uintmax_t on_disk = fs::file_size(archive, ec);
  // A missing file counts as size 0, which cannot match because `validate_release` demands at
  // least one byte.
  const std::uint64_t size = ec ? 0 : static_cast<std::uint64_t>(on_disk);
  if (size != release.bytes)
    return std::unexpected("更新檔大小不對（" + std::to_string(size) + " ≠ " + std::to_string(release.bytes) +
                           "），已停止。");
  auto digest = platform::sha256_file(archive);
  if (!digest) return std::unexpected(digest.error());
  // `validate_release` also lets capital hex digits through, so the announced digest is lowered
  // first.
  if (*digest != platform::ascii_lower(release.sha256))
    return std::unexpected(std::string("更新檔檢查碼不對（可能下載不完整或被改過），已停止。"));

  // 10–12: unpack and find the program folder inside.
  const fs::path extracted = work / "extracted";
  fs::create_directories(extracted, ec);
  if (ec) return std::unexpected(ec.message());
  if (!platform::unpack_zip(archive, extracted, settings.unpack_limits))
    return std::unexpected(std::string("更新檔解壓失敗。"));
  std::vector<fs::path> candidates;
  for (fs::directory_iterator it(extracted, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    candidates.push_back(it->path());
  if (ec) return std::unexpected(ec.message());
  // Directory order is unspecified; sorting makes the choice repeatable when the archive holds
  // several program folders.
  std::sort(candidates.begin(), candidates.end());
  const auto found = std::find_if(candidates.begin(), candidates.end(), is_bundle);
  if (found == candidates.end()) return std::unexpected(std::string("更新檔裡沒有 App。"));
  const fs::path new_bundle = *found;

  // 13–16: identity, version (byte for byte), signature, and the program it will start.
  if (bundle_info_value(new_bundle, "identifier") != settings.bundle_identifier)
    return std::unexpected(std::string("更新檔不是柯維迅裁。"));
  // Stricter than `compare_versions`: an announced `1.2` does not accept a folder that says
  // `1.2.0`.
  if (bundle_info_value(new_bundle, "version") != release.version)
    return std::unexpected(std::string("更新檔的版號跟說明不符，已停止。"));
  if (!platform::verify_signed_folder(new_bundle, settings.public_key_pem))
    return std::unexpected(std::string("更新檔不是柯維簽章的，已停止。"));
  // The path returned at the end must name a program that can be started, so it is checked while
  // the old one is still in place. A link does not pass, nor does a file without the owner's
  // execute bit.
  const fs::file_status program = fs::symlink_status(new_bundle / executable_in_bundle, ec);
  if (!fs::is_regular_file(program) || (program.permissions() & fs::perms::owner_exec) == fs::perms::none)
    return std::unexpected(std::string("更新檔裡沒有 App。"));

  // 17–20: backup, swap.
  const fs::path backups = settings.support / "app-backups";
  const fs::path backup_dir = backups / ("v" + settings.running_version);
  // A backup of this same version may remain from before, and a rename cannot replace a folder
  // that has contents.
  remove_quietly(backup_dir);
  fs::create_directories(backup_dir, ec);
  if (ec) return std::unexpected(ec.message());
  const fs::path bundle_name = running_bundle.filename();
  // Happens when the program folder is `/` itself, as for `/bin/x`; the backup would have no name.
  if (bundle_name.empty()) return std::unexpected(std::string("App 名稱不正確。"));
  const fs::path backup = backup_dir / bundle_name;
  const auto move = settings.move ? settings.move : move_path;
  // From this move until the next one succeeds, no complete program stands at the installed path,
  // so new checks belong above this line.
  if (auto moved = move(running_bundle, backup); !moved) return std::unexpected(moved.error());
  if (auto swapped = move(new_bundle, running_bundle); !swapped) {
    // Whatever the failed move left behind goes, then the old folder comes back.
    if (fs::exists(fs::symlink_status(running_bundle, ec))) remove_quietly(running_bundle);
    if (auto restored = move(backup, running_bundle); !restored)
      return std::unexpected("換上新版失敗，也沒能還原目前版本（舊版留在 " + backup.string() + "）：" +
                             swapped.error());
    return std::unexpected("換上新版失敗，已還原目前版本：" + swapped.error());
  }

  // 21–23 (the scratch folder goes on return).
  prune_backups(backups);
  return InstalledBundle{running_bundle, running_bundle / executable_in_bundle};
}

std::expected<InstalledBundle, std::string> install_blocking(const AppRelease& release, bool allow_downgrade,
                                                             std::string_view running_version,
                                                             std::string_view bundle_identifier) {
  InstallSettings settings;
  settings.running_version = std::string(running_version);
  settings.bundle_identifier = std::string(bundle_identifier);
  std::error_code ec;
  settings.executable = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected(ec.message());
  settings.support = support_dir();
  settings.public_key_pem = update_public_key();
  settings.origin = feed_origin(settings.support);
  settings.package_managed = owned_by_package_manager;
  return install_update(release, allow_downgrade, settings);
}

}  // namespace korvel::update
