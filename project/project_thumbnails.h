#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace korvel::project {

// Makes one asset picture: destination, media file, kind ("video", "image" or "audio"), label.
// The program passes the asset-thumbnail maker; tests pass their own.
using ThumbnailWriter = std::function<std::expected<void, std::string>(const std::filesystem::path& destination,
                                                                       const std::filesystem::path& media,
                                                                       std::string_view kind, std::string_view label)>;

// When a project opens, makes sure every video, image and audio asset has its picture inside the
// project, at cache/thumbnails/<safe id>.<extension>: a missing picture is copied from where the
// record points, or made anew from the media file. The records then point at the relative path
// (audio pictures in both `thumbnailPath` and `waveformPath`), and `cacheFolderPath` is stamped.
// A picture that cannot be made leaves that asset's keys as they were and the pass goes on, so one
// bad medium never keeps a project from opening; only an unusable cache folder fails the pass.
// Runs on the opening thread and waits for each picture it makes.
[[nodiscard]] std::expected<void, std::string> ensure_project_thumbnail_cache(nlohmann::json& document,
                                                                              const std::filesystem::path& root,
                                                                              const ThumbnailWriter& write_thumbnail);

}  // namespace korvel::project
