#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::project {

// Media a project manages (files imported by copy, and every asset's thumbnail, waveform and
// proxies) lives below the project root. When a project is saved into another folder these files
// are copied to the same relative places below the new root and the asset records are rewritten to
// those relative paths, so the new folder stands on its own. Nothing in the old folder is moved or
// deleted; referenced media stays where it is. Runs on the saving thread, before the save mutex.

// Copies managed files from the document's `projectRootPath` to `new_root` and rewrites `path`,
// `projectRelativePath`, `thumbnailPath`, `waveformPath`, `audioProxyPath` and `videoProxyPath`.
// The first failure ends it; files copied so far stay in the new folder.
[[nodiscard]] std::expected<void, std::string> prepare_project_for_new_root(nlohmann::json& document,
                                                                            const std::filesystem::path& new_root);

// The part of a path text below the old root made only of plain names (no "..", no "./" start, no
// root); a relative text counts as it is. None for anything else.
[[nodiscard]] std::optional<std::filesystem::path> managed_relative_path(std::string_view path_text,
                                                                         const std::filesystem::path& old_root);

// An absolute text unchanged, a relative one joined to the old root.
[[nodiscard]] std::filesystem::path resolve_source_path(std::string_view path_text,
                                                        const std::filesystem::path& old_root);

// Copies source to destination through a partial copy beside it; an identical file already there
// is kept, a different one refuses the copy.
[[nodiscard]] std::expected<void, std::string> copy_managed_file(const std::filesystem::path& source,
                                                                 const std::filesystem::path& destination);

}  // namespace korvel::project
