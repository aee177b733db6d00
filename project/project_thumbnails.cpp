#include "project/project_thumbnails.h"

#include "platform/system/regular_file.h"
#include "project/project_paths.h"

#include <cstdint>
#include <optional>
#include <system_error>

namespace korvel::project {
namespace fs = std::filesystem;
namespace {

// The largest stored picture copied into the cache.
constexpr std::uintmax_t kMaxCopiedPictureBytes = std::uintmax_t{64} << 20;

enum class PictureKind { video, image, audio };

std::optional<PictureKind> picture_kind(const nlohmann::json& asset) {
  const auto type = asset.find("type");
  if (type == asset.end() || !type->is_string() || *type == "video") return PictureKind::video;
  if (*type == "image") return PictureKind::image;
  if (*type == "audio") return PictureKind::audio;
  if (*type == "generated") {
    const std::string generated = text_or(asset, "generatedKind", "");
    if (generated == "image" && !non_blank_text(asset, "solidColor")) return PictureKind::image;
    if (generated == "music") return PictureKind::audio;
  }
  return std::nullopt;
}

const char* kind_name(PictureKind kind) {
  switch (kind) {
    case PictureKind::video:
      return "video";
    case PictureKind::image:
      return "image";
    case PictureKind::audio:
      return "audio";
  }
  return "video";
}

// True for something that exists but is no regular file or folder (a named pipe, a device, a socket).
bool is_special_file(const fs::path& path) {
  std::error_code ec;
  const auto type = fs::status(path, ec).type();
  return type != fs::file_type::not_found && type != fs::file_type::regular && type != fs::file_type::directory &&
         type != fs::file_type::none;
}

// The media file a missing picture is made from ("" when the record names none).
std::string media_text(const nlohmann::json& asset) {
  if (const auto source = asset.find("sourcePath"); source != asset.end())
    return source->is_string() ? source->get<std::string>() : std::string();
  return text_or(asset, "path", "");
}

void ensure_asset_picture(nlohmann::json& asset, const fs::path& root, const ThumbnailWriter& write_thumbnail) {
  const auto kind = picture_kind(asset);
  if (!kind) return;
  const char* key = *kind == PictureKind::audio ? "waveformPath" : "thumbnailPath";
  const std::string label = text_or(asset, "name", "media");

  std::optional<fs::path> existing;
  std::string extension = *kind == PictureKind::audio ? "svg" : "jpg";
  if (const auto stored = non_blank_text(asset, key)) {
    existing = resolve_project_sidecar_path(root, *stored);
    std::string stored_extension = existing->extension().native();
    if (!stored_extension.empty()) stored_extension.erase(0, 1);
    if (platform::is_valid_utf8(stored_extension) && !is_blank(stored_extension)) extension = stored_extension;
  }
  const fs::path rel =
      fs::path("cache") / "thumbnails" / (sanitize_file_name(text_or(asset, "id", "asset")) + "." + extension);
  const fs::path target = root / rel;

  bool have_picture = something_exists_at(target);
  if (!have_picture) {
    std::error_code ec;
    // Only regular files are read, and a picture only up to its limit: a named pipe or a device
    // named by the record would hold the opening thread without end.
    if (existing && platform::check_regular_file(*existing, kMaxCopiedPictureBytes) && !same_file(*existing, target)) {
      have_picture = fs::copy_file(*existing, target, ec) && !ec;
    }
    if (!have_picture) {
      const std::string media = media_text(asset);
      const fs::path media_path = resolve_project_sidecar_path(root, media);
      // A picture that cannot be made stays missing and the asset keeps its keys.
      if (!media.starts_with("generated://") && !is_special_file(media_path))
        have_picture = write_thumbnail(target, media_path, kind_name(*kind), label) && something_exists_at(target);
    }
  }
  if (have_picture) {
    asset["thumbnailPath"] = path_to_string(rel);
    if (*kind == PictureKind::audio) asset["waveformPath"] = path_to_string(rel);
  }
}

}  // namespace

std::expected<void, std::string> ensure_project_thumbnail_cache(nlohmann::json& document, const fs::path& root,
                                                                const ThumbnailWriter& write_thumbnail) {
  std::error_code ec;
  fs::create_directories(thumbnail_folder(root), ec);
  if (ec) return std::unexpected("failed to create project thumbnail cache: " + ec.message());
  if (!document.is_object()) return {};
  if (auto assets = document.find("assets"); assets != document.end() && assets->is_array()) {
    for (auto& asset : *assets)
      if (asset.is_object()) ensure_asset_picture(asset, root, write_thumbnail);
  }
  document["cacheFolderPath"] = path_to_string(cache_folder(root));
  return {};
}

}  // namespace korvel::project
