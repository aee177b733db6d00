/*
 * Fetches, reads and judges the server's release records. Text goes from `curl_text` through the
 * strict JSON reader to `read_release`, which settles types only, and `validate_release` then
 * judges the values. `fetch_app_update_feed` joins these steps for the latest release and the
 * history, while the install code repeats the validation and version comparison on the record it
 * is given. No state is kept between calls; the origin override is read from disk each time it is
 * asked for.
 */
#include "update/app_update.h"

#include "platform/system/http_fetch.h"
#include "platform/system/json_text.h"
#include "platform/system/paths.h"
#include "platform/system/regular_file.h"
#include "platform/system/text.h"

#include <algorithm>
#include <charconv>
#include <set>

#ifndef KORVEL_UPDATE_ORIGIN
// A build may define its own origin. It ends without a slash because `kDownloadPath`, added
// straight after it, begins with one.
#define KORVEL_UPDATE_ORIGIN "https://updates.korvel.app"
#endif

namespace korvel::update {
namespace {
namespace fs = std::filesystem;

constexpr std::string_view kProduct = "korvel.brisktrim";
constexpr std::string_view kDownloadPath = "/download/brisktrim";
// Besides limiting downloads, this bound lets `install_update` compute `bytes + 1` without
// overflow.
constexpr std::uint64_t kMaxReleaseBytes = 2'000'000'000;
constexpr std::uint64_t kMaxFeedBytes = 1024 * 1024;
constexpr std::uintmax_t kMaxOverrideBytes = 64 * 1024;

const char* const kUnreachable = "暫時無法取得更新資訊（網路或伺服器沒有回應）。";
const char* const kMalformed = "更新資訊格式不正確。";

// A required text key; nothing when absent or not text.
const std::string* text_key(const nlohmann::json& record, const char* key) {
  // The pointer leads into `record` and holds only while that stays alive and unchanged;
  // `read_release` copies the texts out before it returns.
  const auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

// An optional text key: absent and null read as absent; false when present with another type.
bool optional_text_key(const nlohmann::json& record, const char* key, std::optional<std::string>& out) {
  const auto it = record.find(key);
  if (it == record.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

void put_optional(nlohmann::ordered_json& json, const char* key, const std::optional<std::string>& value) {
  if (value)
    json[key] = *value;
  else
    json[key] = nullptr;
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

nlohmann::ordered_json to_json(const AppRelease& release) {
  // The ordered type keeps keys as inserted, so the order of these statements is the order of the
  // output.
  nlohmann::ordered_json json;
  json["product"] = release.product;
  json["version"] = release.version;
  json["url"] = release.url;
  json["bytes"] = release.bytes;
  json["sha256"] = release.sha256;
  put_optional(json, "notes", release.notes);
  put_optional(json, "requirements", release.requirements);
  put_optional(json, "channel", release.channel);
  put_optional(json, "publishedAt", release.published_at);
  return json;
}

// Settles types, not meaning: an unknown product or a size of 0 passes here and is left to
// `validate_release`. For `bytes` the unsigned test comes first, since 9223372036854775808 read as
// a signed number would turn negative. `5.0` is stored as a floating-point number and is refused.
std::optional<AppRelease> read_release(const nlohmann::json& record) {
  if (!record.is_object()) return std::nullopt;
  const std::string* product = text_key(record, "product");
  const std::string* version = text_key(record, "version");
  const std::string* url = text_key(record, "url");
  const std::string* sha256 = text_key(record, "sha256");
  const auto bytes = record.find("bytes");
  if (!product || !version || !url || !sha256 || bytes == record.end()) return std::nullopt;
  // Whole non-negative numbers only (no fractions, no negatives).
  if (!bytes->is_number_integer() || (!bytes->is_number_unsigned() && bytes->get<std::int64_t>() < 0))
    return std::nullopt;
  AppRelease release{*product, *version, *url, bytes->get<std::uint64_t>(), *sha256};
  if (!optional_text_key(record, "notes", release.notes) ||
      !optional_text_key(record, "requirements", release.requirements) ||
      !optional_text_key(record, "channel", release.channel) ||
      !optional_text_key(record, "publishedAt", release.published_at))
    return std::nullopt;
  return release;
}

std::optional<nlohmann::json> parse_feed_json(std::string_view text) {
  // Measured before parsing, so a text nested too deep never reaches the parser.
  if (platform::json_nesting_depth(text, platform::kMaxJsonDepth) > platform::kMaxJsonDepth) return std::nullopt;
  // One set of seen keys for each object still open. In `{"a":{"b":1},"b":2}` the inner `b` leaves
  // with its set at the closing brace, so the outer `b` is new; in `{"a":1,"a":2}` the second
  // insert fails.
  std::vector<std::set<std::string>> open_objects;
  bool duplicate = false;
  const auto watch = [&](int, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
    using Event = nlohmann::json::parse_event_t;
    if (event == Event::object_start) {
      open_objects.emplace_back();
    } else if (event == Event::object_end) {
      if (!open_objects.empty()) open_objects.pop_back();
    } else if (event == Event::key && !open_objects.empty()) {
      // The parser accepts a doubled key without complaint, so this flag is what gets the text
      // refused.
      if (!open_objects.back().insert(parsed.get<std::string>()).second) duplicate = true;
    }
    // Returning false would drop the value from the result.
    return true;
  };
  // The last argument turns exceptions off; a syntax error gives a discarded value instead, tested
  // next.
  nlohmann::json parsed = nlohmann::json::parse(text, watch, false);
  if (parsed.is_discarded() || duplicate) return std::nullopt;
  return parsed;
}

std::optional<AppRelease> parse_release_text(std::string_view text) {
  const auto json = parse_feed_json(text);
  return json ? read_release(*json) : std::nullopt;
}

std::optional<std::vector<AppRelease>> parse_history_text(std::string_view text) {
  const auto json = parse_feed_json(text);
  if (!json || !json->is_object()) return std::nullopt;
  const auto releases = json->find("releases");
  if (releases == json->end() || !releases->is_array()) return std::nullopt;
  std::vector<AppRelease> out;
  for (const auto& record : *releases) {
    auto release = read_release(record);
    // One unreadable record voids the whole history, whereas a readable one that breaks a rule is
    // merely left out by `ordered_history`.
    if (!release) return std::nullopt;
    out.push_back(std::move(*release));
  }
  return out;
}

std::optional<std::vector<std::uint64_t>> parse_version(std::string_view text) {
  text = platform::trim(text);
  std::vector<std::uint64_t> pieces;
  for (;;) {
    const std::size_t dot = text.find('.');
    std::string_view piece = text.substr(0, dot);
    // `from_chars` takes no plus sign, so one is removed; a second fails the digit test.
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    // Empty pieces fail as well, so `1..2`, `1.` and an empty text are no versions.
    if (piece.empty() || !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // Digits alone can still be too large: 18446744073709551616 is one past the highest value.
    if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    pieces.push_back(value);
    if (pieces.size() > 4) return std::nullopt;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return pieces;
}

// Compares numbers, not characters: `0.3.1000` is newer than `0.3.630`, and `1.2` becomes 1, 2, 0
// beside `1.2.0` and is equal. A text that is no version ends up as all zeros and equals `0.0`, so
// a caller that must tell them apart needs `parse_version` first.
std::strong_ordering compare_versions(std::string_view a, std::string_view b) {
  std::vector<std::uint64_t> left = parse_version(a).value_or(std::vector<std::uint64_t>{});
  std::vector<std::uint64_t> right = parse_version(b).value_or(std::vector<std::uint64_t>{});
  const std::size_t length = std::max(left.size(), right.size());
  left.resize(length, 0);
  right.resize(length, 0);
  for (std::size_t i = 0; i < length; ++i) {
    if (left[i] != right[i]) return left[i] <=> right[i];
  }
  return std::strong_ordering::equal;
}

std::string builtin_origin() { return KORVEL_UPDATE_ORIGIN; }

FeedOrigin feed_origin(const fs::path& support) {
  const FeedOrigin builtin{builtin_origin(), false};
  auto text = platform::read_regular_file(support / "update-feed.txt", kMaxOverrideBytes);
  if (!text) return builtin;
  std::string origin(platform::trim(*text));
  while (!origin.empty() && origin.back() == '/') origin.pop_back();
  if (origin.empty()) return builtin;
  const bool accepted =
      origin.starts_with("https://") ||
      (origin.size() >= 16 && (origin.starts_with("http://127.0.0.1") || origin.starts_with("http://localhost")));
  return accepted ? FeedOrigin{origin, true} : builtin;
}

FeedOrigin feed_origin() { return feed_origin(support_dir()); }

fs::path support_dir() { return platform::app_data_dir(); }

std::optional<std::string> validate_release(const AppRelease& release, bool dev_feed) {
  if (release.product != kProduct) return "更新資料不是柯維迅裁的。";
  if (!parse_version(release.version)) return "更新資料的版號不正確。";
  if (release.bytes < 1 || release.bytes > kMaxReleaseBytes) return "更新檔大小不正確。";
  if (release.sha256.size() != 64 || !std::all_of(release.sha256.begin(), release.sha256.end(), is_hex))
    return "更新檔的檢查碼不正確。";
  const std::string& url = release.url;
  // The slash after the path matters: `/download/brisktrim/a.zip` passes,
  // `/download/brisktrimmer.zip` does not. Two dots in a row are refused anywhere, even inside a
  // file name such as `a..b.zip`.
  const bool place_ok = url.starts_with(std::string(kDownloadPath) + "/") || url.starts_with("https://") ||
                        (dev_feed && url.starts_with("http://127.0.0.1"));
  if (!place_ok || url.find("..") != std::string::npos) return "更新檔的下載位址不正確。";
  return std::nullopt;
}

std::expected<std::string, std::string> curl_text(const std::string& address) {
  auto body = platform::http_get_text(address, {.max_bytes = kMaxFeedBytes, .timeout = std::chrono::seconds(15)});
  if (!body) {
    // Only setup failures carry their own detail; the other kinds share one message.
    if (body.error().kind == platform::FetchError::Kind::setup)
      return std::unexpected("無法連線：" + body.error().message);
    return std::unexpected(std::string(kUnreachable));
  }
  if (!platform::is_valid_utf8(*body)) return std::unexpected(std::string(kMalformed));
  return std::move(*body);
}

nlohmann::ordered_json to_json(const AppUpdateFeed& feed) {
  nlohmann::ordered_json json;
  json["currentVersion"] = feed.current_version;
  json["origin"] = feed.origin;
  json["devFeed"] = feed.dev_feed;
  if (feed.latest)
    json["latest"] = to_json(*feed.latest);
  else
    json["latest"] = nullptr;
  json["history"] = nlohmann::ordered_json::array();
  for (const AppRelease& release : feed.history) json["history"].push_back(to_json(release));
  put_optional(json, "error", feed.error);
  return json;
}

std::vector<AppRelease> ordered_history(std::vector<AppRelease> releases, bool dev_feed) {
  // Done before sorting, so every version the comparison meets can be parsed.
  std::erase_if(releases, [&](const AppRelease& r) { return validate_release(r, dev_feed).has_value(); });
  std::stable_sort(releases.begin(), releases.end(), [](const AppRelease& a, const AppRelease& b) {
    return compare_versions(a.version, b.version) == std::strong_ordering::greater;
  });
  // `unique` looks at neighbours only. `1.2`, `1.2.0`, `1.2` compare equal, keep the server's
  // order and all stay, because no two neighbours have the same text.
  const auto last = std::unique(releases.begin(), releases.end(),
                                [](const AppRelease& a, const AppRelease& b) { return a.version == b.version; });
  releases.erase(last, releases.end());
  return releases;
}

AppUpdateFeed fetch_app_update_feed(std::string_view current_version, const FeedOrigin& origin) {
  AppUpdateFeed feed{std::string(current_version), origin.origin, origin.dev_feed, std::nullopt, {}, std::nullopt};
  const std::string base = origin.origin + std::string(kDownloadPath);
  // Exactly one branch runs, so either `latest` or `error` is set, never both.
  if (auto text = curl_text(base + "/latest.json"); !text) {
    feed.error = text.error();
  } else if (auto release = parse_release_text(*text); !release) {
    feed.error = kMalformed;
  } else if (auto broken = validate_release(*release, origin.dev_feed)) {
    feed.error = *broken;
  } else {
    feed.latest = std::move(*release);
  }
  // Runs whatever happened above; a failure here leaves no message.
  if (auto text = curl_text(base + "/versions.json")) {
    if (auto releases = parse_history_text(*text))
      feed.history = ordered_history(std::move(*releases), origin.dev_feed);
  }
  return feed;
}

}  // namespace korvel::update
