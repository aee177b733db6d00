#pragma once

#include "project/project_paths.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Filmstrips: small JPEG thumbnails (160 pixels wide) taken at even steps through a clip's source
// range, for the timeline. One strip lives in "cache/filmstrips/<asset>/<key>" of the project
// folder as thumb_01.jpg, thumb_02.jpg, … and is made by one FFmpeg run. A stamp beside the
// thumbnails records the source the strip was made from and how many pictures that run wrote; a
// strip is answered again only while all of them exist and the source is unchanged. No shared
// state; any thread.
namespace korvel::project {

struct FilmstripRequest {
  nlohmann::json project;  // the project document (only its path keys, `id` and `fps` are read)
  std::string source_path;
  std::string asset_id;
  std::uint32_t frame_count = 0;
  std::optional<double> clip_in_frame;
  std::optional<double> clip_out_frame;
};

// Answers {cached, frames: [thumbnail paths in index order]} or a message ("failed to resolve
// project folder", "failed to create filmstrip folder: …", "產生影片縮圖條失敗：…", …).
[[nodiscard]] std::expected<nlohmann::json, std::string> generate_filmstrip_blocking(const ProjectFolders& folders,
                                                                                     const FilmstripRequest& request);

// The folder the request's project lives in: the project file's folder, else the project root,
// else the unsaved project's folder (created). Relative paths name no folder.
[[nodiscard]] std::expected<std::filesystem::path, std::string> filmstrip_project_folder(const ProjectFolders& folders,
                                                                                         const nlohmann::json& project);

// "12_345_8" for clip frames 12.9 and 345.2 and 8 frames; "full_8" without a clip range.
[[nodiscard]] std::string filmstrip_key(const FilmstripRequest& request);
// The asset id made file-name safe, never "." or "..".
[[nodiscard]] std::string filmstrip_asset_folder_name(std::string_view asset_id);

// The FFmpeg arguments of one strip, given the probed duration (used without a clip range) and
// the document's frame rate.
[[nodiscard]] std::vector<std::string> filmstrip_ffmpeg_arguments(const FilmstripRequest& request,
                                                                  const std::filesystem::path& strip_folder,
                                                                  double probed_seconds, double fps);

// The source's duration in seconds from ffprobe; 0 when it cannot be read.
[[nodiscard]] double probe_duration_seconds(const std::filesystem::path& source);

}  // namespace korvel::project
