#pragma once

#include "platform/system/archive_unpack.h"
#include "update/app_update.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::update {

// What an install works with besides the release: the running program and where it keeps its
// files. `install_blocking` fills it from the running process; tests give their own.
struct InstallSettings {
  std::string running_version;
  std::string bundle_identifier;
  // The running executable: <bundle>/bin/<name>. Its bundle is the folder above "bin", which holds
  // "bundle-info.json".
  std::filesystem::path executable;
  std::filesystem::path support;  // holds `update-work` and `app-backups`
  std::string public_key_pem;     // the key updates must be signed with
  FeedOrigin origin;
  // Whether the system's package manager owns the executable (then the system updates it).
  bool (*package_managed)(const std::filesystem::path& executable) = nullptr;
  // How folders are moved into the backup and into place (tests make a move fail).
  std::expected<void, std::string> (*move)(const std::filesystem::path& from,
                                           const std::filesystem::path& to) = nullptr;
  // How much the archive may unpack to, in all and per file.
  platform::UnpackLimits unpack_limits;
};

// A finished install: the program folder now holding the new version and the executable in it.
struct InstalledBundle {
  std::filesystem::path bundle;
  std::filesystem::path executable;
};

// Replaces the running program folder by the one the release points to: checks the release, downloads
// the archive into `update-work`, checks its size and SHA-256, unpacks it, checks the new folder's
// identifier, version and signature (strictly: every file signed and unchanged, nothing extra),
// moves the running folder into `app-backups/v<running version>`, moves the new one into its place
// and keeps the two newest backups. Nothing outside `update-work` changes before every check has
// passed, and `update-work` is gone when the install ends, whether it failed or not. A failed swap
// moves the old folder back and says whether that worked.
// Blocking; one install at a time.
[[nodiscard]] std::expected<InstalledBundle, std::string> install_update(const AppRelease& release,
                                                                         bool allow_downgrade,
                                                                         const InstallSettings& settings);

// `install_update` for the running program: its executable, the support folder, the built-in
// (or, in a test build, the test) key and the feed origin worked out afresh.
[[nodiscard]] std::expected<InstalledBundle, std::string> install_blocking(const AppRelease& release,
                                                                           bool allow_downgrade,
                                                                           std::string_view running_version,
                                                                           std::string_view bundle_identifier);

// A value of a program folder's "bundle-info.json" ("identifier", "version"), when it is text.
[[nodiscard]] std::optional<std::string> bundle_info_value(const std::filesystem::path& bundle, const std::string& key);

// Renames, or copies (links kept as links) and removes the source when the rename cannot be done.
[[nodiscard]] std::expected<void, std::string> move_path(const std::filesystem::path& from,
                                                         const std::filesystem::path& to);

// Keeps the two most recently modified entries of the backups folder and removes the others.
void prune_backups(const std::filesystem::path& backups);

// Whether the system's package manager owns this executable: it lies under /usr, or dpkg has a
// record of it.
[[nodiscard]] bool owned_by_package_manager(const std::filesystem::path& executable);

}  // namespace korvel::update
