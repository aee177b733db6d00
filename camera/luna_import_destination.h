#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

// The folder camera downloads and disk copies go into: a folder the user chose, the open project's
// "media/luna-camera", or without a project "柯維 AI 剪輯器/Luna Ultra 匯入" in the user's videos
// folder. Any thread.
namespace korvel::luna_import_destination {

// The user's videos folder, or none (no folder set, or one that is the home folder itself).
using VideosFolder = std::optional<std::filesystem::path>;
[[nodiscard]] VideosFolder user_videos_folder();

// The default folder for a project root (trimmed; used only when absolute). Creates nothing.
[[nodiscard]] std::expected<std::filesystem::path, std::string> default_directory(
    const std::optional<std::string>& project_root, const VideosFolder& videos = user_videos_folder());

// The folder to import into: an absolute destination, else the default; created with its parents.
[[nodiscard]] std::expected<std::filesystem::path, std::string> resolve_directory(
    const std::optional<std::string>& project_root, const std::optional<std::string>& destination,
    const VideosFolder& videos = user_videos_folder());

// The path as UTF-8 text, or "選擇的 Luna 匯入位置不是有效的本機路徑。".
[[nodiscard]] std::expected<std::string, std::string> path_to_string(const std::filesystem::path& path);

}  // namespace korvel::luna_import_destination
