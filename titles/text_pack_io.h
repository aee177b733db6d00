#pragma once

#include "platform/shell/command_call.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

// The files of text packs on this computer: the installed library `text-packs.json`, the
// `.korvel-textpack` files users share, and the preview cache `text-pack-previews` with each user
// pack's poster and motion clip. The pages own what a pack means; this side keeps the bytes safe:
// sizes, names, leading bytes, digests, crash-safe writes and an install that swaps a pack's
// preview folder whole. Every function takes the folder it works in, so tests use their own.
// Pure file work; any thread, but two calls on one folder must not overlap (the commands hold
// one lock).
namespace korvel::titles {

using Json = nlohmann::json;

// --- Installed library -------------------------------------------------------------------------

inline constexpr std::uintmax_t kMostLibraryBytes = 5'000'000;

// The stored library value: the empty library when `text-packs.json` cannot be examined (missing
// above all); the reading, size and format failures otherwise.
[[nodiscard]] std::expected<Json, std::string> load_installed_text_packs(const std::filesystem::path& config_dir);
// Writes `library` pretty-printed with sorted keys through a crash-safe write; the file it
// replaces is kept first as `text-packs.json.bak`. Answers the value unchanged.
[[nodiscard]] std::expected<Json, std::string> save_installed_text_packs(const std::filesystem::path& config_dir,
                                                                         const Json& library);

// --- Pack files --------------------------------------------------------------------------------

inline constexpr std::uintmax_t kMostPackFileBytes = 20'000'000;

// The save dialog's proposed name: trimmed ("text-pack" when blank), each of \ / : * ? " < > |
// made "-", ".korvel-textpack" appended unless the name already ends so (any case).
[[nodiscard]] std::string text_pack_default_file_name(std::string_view suggested_name);
// "請使用 .korvel-textpack 檔案。" unless the extension is korvel-textpack (any case).
[[nodiscard]] std::expected<void, std::string> ensure_text_pack_extension(const std::filesystem::path& path);
// Writes an export crash-safely; refuses content over 20 MB before anything is written.
[[nodiscard]] std::expected<void, std::string> write_text_pack_file(const std::filesystem::path& path,
                                                                    std::string_view content);
// {name, path, text} of a chosen pack file (UTF-8, at most 20 MB).
[[nodiscard]] std::expected<Json, std::string> read_text_pack_file(const std::filesystem::path& path);

// --- Preview cache -----------------------------------------------------------------------------

// One of the five cache file names: its kind, stored extension, MIME type and size limit.
struct PreviewAssetSpec {
  std::string_view file_name;
  std::string_view kind;
  std::string_view extension;
  std::string_view mime_type;
  std::uintmax_t limit;
};

[[nodiscard]] std::filesystem::path preview_cache_root(const std::filesystem::path& config_dir);
// The trimmed pack id when it is 1 to 100 bytes of A-Z a-z 0-9 - _; else "Text Pack 識別碼無效。".
[[nodiscard]] std::expected<std::string, std::string> safe_pack_id(std::string_view pack_id);
// The relative path a cache key names (pack id / one of the five file names), or its message.
[[nodiscard]] std::expected<std::filesystem::path, std::string> validate_cache_key(std::string_view cache_key);
[[nodiscard]] std::expected<PreviewAssetSpec, std::string> cache_preview_asset_spec(std::string_view file_name);
// Whether the bytes start as the MIME type's files do; the "選到的…" message otherwise.
[[nodiscard]] std::expected<void, std::string> validate_preview_signature(std::string_view kind,
                                                                          std::string_view mime_type,
                                                                          std::string_view bytes);

// Copies a picked poster or motion file into the pack's cache folder (the kind's older files
// removed once the new one is in place) and answers its `TextPackPreviewAssetFile`.
[[nodiscard]] std::expected<Json, std::string> add_preview_asset_file(const std::filesystem::path& root,
                                                                      std::string_view pack_id, std::string_view kind,
                                                                      const std::filesystem::path& source);
// `PortableTextPackPreviewAsset` of a cached file (bytes as Base64 with their SHA-256).
[[nodiscard]] std::expected<Json, std::string> read_preview_asset(const std::filesystem::path& root,
                                                                  std::string_view cache_key);
// `TextPackPreviewAssetHealth` of a cached file.
[[nodiscard]] std::expected<Json, std::string> inspect_preview_asset(const std::filesystem::path& root,
                                                                     std::string_view cache_key);
// Whether a file was removed; an emptied pack folder goes too.
[[nodiscard]] std::expected<bool, std::string> remove_preview_asset(const std::filesystem::path& root,
                                                                    std::string_view cache_key);
// Checks every portable asset to the byte (Base64 canonical form, size, leading bytes, SHA-256,
// name) before anything is written, then swaps the pack's folder for a complete new one. The checks
// run without `folder_lock`; it is held, when given, from the first change on disk to the answer.
[[nodiscard]] std::expected<Json, std::string> install_portable_preview_assets(const std::filesystem::path& root,
                                                                               std::string_view pack_id,
                                                                               const Json& assets,
                                                                               std::mutex* folder_lock = nullptr);
// Puts back a pack folder that an install moved aside and never replaced (the program ended
// between the two renames), and clears left-over staging and backup folders of processes that
// are gone. Answers how many folders were restored.
[[nodiscard]] std::size_t repair_preview_cache(const std::filesystem::path& root);

// How long the media tools may run for one poster.
struct PosterRunLimits {
  std::chrono::milliseconds probe{20'000};
  std::chrono::milliseconds extract{60'000};
  // Held while the finished poster takes its place, when the caller shares the cache folder with
  // other work; the media tools run without it.
  std::mutex* folder_lock = nullptr;
};
// The text ffmpeg seeks to for `ratio` of a clip of `duration` seconds: six decimals.
[[nodiscard]] std::string poster_seek_time(double ratio, double duration);
// Makes `poster.png` of the pack from one frame of its cached motion clip.
[[nodiscard]] std::expected<Json, std::string> generate_poster_from_motion(const std::filesystem::path& root,
                                                                           std::string_view cache_key, double ratio,
                                                                           const PosterRunLimits& limits = {});

// Sets the handlers of the eleven pack commands; they work in the application configuration
// folder and run one at a time.
[[nodiscard]] std::expected<void, std::string> register_text_pack_commands(platform::CallHandlerTable& table);

}  // namespace korvel::titles
