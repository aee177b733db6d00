#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace korvel::pages {

// One embedded file: its key (the path below the built pages folder with a leading "/", e.g.
// "/assets/index-3f2a1c9d.js") and its bytes as stored (Brotli-compressed).
struct StoredAsset {
  std::string_view key;
  std::span<const std::uint8_t> stored;
  std::size_t size = 0;  // uncompressed size in bytes
};

// The perfect hash over the keys, computed when the program is built: one hash of the key picks a
// bucket, the bucket's displacement pair picks the slot, one comparison confirms the key.
struct AssetHashIndex {
  std::uint64_t hash_key = 0;
  std::span<const std::uint32_t> displacements;  // two numbers per bucket
  std::span<const std::uint16_t> slots;          // slot → entry index
};

// The embedded pages, scripts, style sheets and the demo video. Read-only; built into the program;
// lives for the whole run. Every member may be called from any thread at the same time.
class AssetTable {
 public:
  AssetTable() = default;
  AssetTable(std::span<const StoredAsset> entries, AssetHashIndex index,
             std::span<const std::string_view> script_digests, std::span<const std::string_view> page_digests) noexcept
      : entries_(entries), index_(index), script_digests_(script_digests), page_digests_(page_digests) {}

  // The entry with exactly this key, or nothing. One hash and one comparison.
  [[nodiscard]] const StoredAsset* find(std::string_view key) const noexcept;
  // The uncompressed bytes of the entry with this key in a new buffer the caller owns, or nothing.
  [[nodiscard]] std::optional<std::string> lookup(std::string_view key) const;

  [[nodiscard]] std::span<const StoredAsset> entries() const noexcept { return entries_; }
  // "'sha256-<base64>'" for each script, in entry order.
  [[nodiscard]] std::span<const std::string_view> script_digests() const noexcept { return script_digests_; }
  // The same form for inline scripts of the pages; empty in this build.
  [[nodiscard]] std::span<const std::string_view> page_digests() const noexcept { return page_digests_; }

 private:
  std::span<const StoredAsset> entries_;
  AssetHashIndex index_;
  std::span<const std::string_view> script_digests_;
  std::span<const std::string_view> page_digests_;
};

// The table generated from this build's pages (defined in the generated source).
[[nodiscard]] const AssetTable& embedded_asset_table() noexcept;

// One answer of the page scheme.
struct ServedAsset {
  std::string key;           // the entry that was served, e.g. "/index.html"
  std::string content_type;  // e.g. "text/javascript"
  std::string body;          // uncompressed bytes
};

// Answers one request path of the page scheme ("/", "/assets/x.js", "/text-render", …): drops one
// trailing "/", percent-decodes, then tries the path, the path + ".html", the path +
// "/index.html" and finally the editor page. Fails with "asset not found: <path>" only when the
// table has no editor page either.
[[nodiscard]] std::expected<ServedAsset, std::string> serve_page_request(const AssetTable& table,
                                                                         std::string_view request_path);

// Content type by file extension; "application/octet-stream" when unknown.
[[nodiscard]] std::string_view content_type_for_path(std::string_view path) noexcept;

}  // namespace korvel::pages
