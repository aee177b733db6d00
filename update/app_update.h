#pragma once

#include <nlohmann/json.hpp>

#include <compare>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::update {

// One release of the program, as the update server describes it.
struct AppRelease {
  std::string product;  // must be "korvel.brisktrim"
  std::string version;  // dotted, such as 0.3.630
  std::string url;      // the zip archive that holds the program folder
  std::uint64_t bytes = 0;
  std::string sha256;
  std::optional<std::string> notes;
  std::optional<std::string> requirements;
  std::optional<std::string> channel;
  std::optional<std::string> published_at;
};

// All nine keys in their fixed order; absent optional values as null.
[[nodiscard]] nlohmann::ordered_json to_json(const AppRelease& release);

// Reads a release record: the five required keys with their JSON types (`bytes` a non-negative
// integer), optional keys text or null, other keys ignored. Nothing when it is not one.
[[nodiscard]] std::optional<AppRelease> read_release(const nlohmann::json& record);

// Reads JSON text from the update server strictly: a key given twice anywhere, or nesting deeper
// than the usual limit, makes the whole text unreadable.
[[nodiscard]] std::optional<nlohmann::json> parse_feed_json(std::string_view text);

// One release record from its JSON text (`latest.json`), or nothing.
[[nodiscard]] std::optional<AppRelease> parse_release_text(std::string_view text);
// The `releases` of a history document (`versions.json`), or nothing when the text is not one.
[[nodiscard]] std::optional<std::vector<AppRelease>> parse_history_text(std::string_view text);

// A version text: trimmed, split at ".", 1 to 4 pieces, each an unsigned 64-bit decimal with an
// optional leading "+". Nothing for anything else.
[[nodiscard]] std::optional<std::vector<std::uint64_t>> parse_version(std::string_view text);

// Piece by piece after padding the shorter with zeros; a text that is no version counts as empty.
[[nodiscard]] std::strong_ordering compare_versions(std::string_view a, std::string_view b);

// Where update information comes from: the built-in HTTPS origin, or a development origin named in
// "update-feed.txt" in the support folder.
struct FeedOrigin {
  std::string origin;
  bool dev_feed = false;
};
// The origin compiled into this build.
[[nodiscard]] std::string builtin_origin();
[[nodiscard]] FeedOrigin feed_origin(const std::filesystem::path& support);
[[nodiscard]] FeedOrigin feed_origin();

// The program's support folder (the update override file, `update-work`, `app-backups`).
[[nodiscard]] std::filesystem::path support_dir();

// The message of the first rule the release breaks, or nothing when it passes.
[[nodiscard]] std::optional<std::string> validate_release(const AppRelease& release, bool dev_feed);

// A small text from the update server: at most 1 MiB (cut off while reading), 15 s, valid UTF-8.
// Fails with the user's message.
[[nodiscard]] std::expected<std::string, std::string> curl_text(const std::string& address);

// The answer of `fetch_app_update_feed`.
struct AppUpdateFeed {
  std::string current_version;
  std::string origin;
  bool dev_feed = false;
  std::optional<AppRelease> latest;
  std::vector<AppRelease> history;  // checked, newest first
  std::optional<std::string> error;
};
[[nodiscard]] nlohmann::ordered_json to_json(const AppUpdateFeed& feed);

// Fetches the latest release and the history from the origin and checks them. Never fails: a
// problem with the latest release goes into `error`, one with the history leaves it empty.
// Blocking (two fetches of at most 15 s each); any thread.
[[nodiscard]] AppUpdateFeed fetch_app_update_feed(std::string_view current_version, const FeedOrigin& origin);

// The history releases that pass the check, newest first (stable), neighbours with byte-equal
// version texts reduced to the first.
[[nodiscard]] std::vector<AppRelease> ordered_history(std::vector<AppRelease> releases, bool dev_feed);

}  // namespace korvel::update
