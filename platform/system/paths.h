#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::platform {

// The user's folders for this application, after the XDG base-directory rules. Each is
// "<base>/柯維迅裁" where the base comes from the XDG variable when it holds an absolute path,
// else from the standard default under $HOME. Nothing is created here. Any thread may call these.
inline constexpr const char* kAppFolderName = "柯維迅裁";

[[nodiscard]] std::filesystem::path home_dir();
[[nodiscard]] std::filesystem::path app_data_dir();    // $XDG_DATA_HOME/柯維迅裁
[[nodiscard]] std::filesystem::path app_config_dir();  // $XDG_CONFIG_HOME/柯維迅裁
[[nodiscard]] std::filesystem::path app_cache_dir();   // $XDG_CACHE_HOME/柯維迅裁
[[nodiscard]] std::filesystem::path app_log_dir();     // $XDG_STATE_HOME/柯維迅裁/Logs
// A private folder for short-lived files and logs that other programs name by a fixed file name:
// $XDG_RUNTIME_DIR/柯維迅裁 when the runtime folder exists, else the cache folder's "run".
[[nodiscard]] std::filesystem::path app_runtime_dir();

// The user's folder of a kind ("DESKTOP", "VIDEOS", …) as the XDG user-dirs file names it
// ($XDG_CONFIG_HOME/user-dirs.dirs, line `XDG_<KIND>_DIR="$HOME/…"` or an absolute path); none when
// the file or the line is missing, the value is neither, or it names the home folder itself (the
// file's way of saying the user has no such folder). Nothing is created or checked on disk.
[[nodiscard]] std::optional<std::filesystem::path> user_dir(std::string_view kind);

// Creates `dir` (and parents) with owner-only access when missing.
[[nodiscard]] std::expected<std::filesystem::path, std::string> ensure_dir(const std::filesystem::path& dir);

// The folder of the running executable (from /proc/self/exe).
[[nodiscard]] std::filesystem::path executable_dir();

}  // namespace korvel::platform
