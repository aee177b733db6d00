#pragma once

#include "project/project_paths.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Bringing media files into a project: each file is probed, copied into the project's
// media/original folder or referenced where it is, given a thumbnail in cache/thumbnails and
// described by an asset record appended to the document's `assets`. Imports hold nothing between
// calls and may run on several threads at once; asset ids and stored file names stay unique across
// such imports within the process.
namespace korvel::project {

// The 24 extensions an import accepts (lower case, no dot), in the dialog's order.
[[nodiscard]] const std::vector<std::string>& supported_media_extensions();
[[nodiscard]] bool is_supported_media_path(const std::filesystem::path& path);

// Keeps the texts that name existing regular files with a supported extension, trimmed, repeats
// dropped, in input order. None kept: "這些檔案不是支援的影音或圖片：<names joined by 、>", or
// "沒有收到可匯入的媒體檔案。" when every text was blank.
[[nodiscard]] std::expected<std::vector<std::filesystem::path>, std::string> validate_media_paths(
    const std::vector<std::string>& paths);

// "asset_<seconds>_<n>" with the smallest n ≥ `next_n` that this process has not handed out for the
// same second and that `taken` does not report; `next_n` is left one past it. Any thread.
[[nodiscard]] std::string next_asset_id(std::uint64_t seconds, std::uint64_t& next_n,
                                        const std::function<bool(const std::string&)>& taken);

// The folder an import of the document works in (its project file's folder, else
// `projectRootPath`, else the unsaved-project folder of its id), and the frame rate it probes at
// (the document's `fps`, else 30). "failed to resolve project folder" for a project file without
// a parent.
[[nodiscard]] std::expected<std::filesystem::path, std::string> import_project_root(const ProjectFolders& folders,
                                                                                    const nlohmann::json& document);
[[nodiscard]] double import_frame_rate(const nlohmann::json& document);

// Imports `paths` into the document's project (its project file's folder, else `projectRootPath`,
// else the unsaved-project folder of its id) and answers the document with the new assets appended
// and the path keys stamped. A document with a project file is saved to it before answering; its
// thumbnail paths are project-relative, otherwise absolute. A probe, copy or save failure is the
// answer; a thumbnail that cannot be written leaves that asset's `thumbnailPath` null.
[[nodiscard]] std::expected<nlohmann::json, std::string> import_media_into_project(
    const ProjectFolders& folders, nlohmann::json document, bool copy_files,
    const std::vector<std::filesystem::path>& paths);

}  // namespace korvel::project
