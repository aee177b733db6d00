/*
 * Finds embedded Brotli-compressed assets by key and turns page requests into response bodies.
 * serve_page_request normalises the path, tries several keys in order with AssetTable::find,
 * decompresses the first one present through lookup and takes the content type from that key.
 */
#include "pages/asset_table.h"

#include "pages/asset_hash.h"
#include "platform/system/text.h"

#include <brotli/decode.h>
#include <fmt/format.h>

#include <array>
#include <utility>

namespace korvel::pages {

const StoredAsset* AssetTable::find(std::string_view key) const noexcept {
  const auto bucket_count = static_cast<std::uint32_t>(index_.displacements.size() / 2);
  const auto slot_count = static_cast<std::uint32_t>(index_.slots.size());
  // An empty index has no asset, and both counts are used as divisors below.
  if (bucket_count == 0 || slot_count == 0) return nullptr;
  const AssetKeyHash h = hash_asset_key(key, index_.hash_key);
  const std::uint32_t bucket = h.bucket_hash % bucket_count;
  const std::uint32_t slot =
      asset_slot(h, index_.displacements[2 * bucket], index_.displacements[2 * bucket + 1], slot_count);
  const std::uint16_t entry = index_.slots[slot];
  // A key that is not in the table still hashes to some slot, so the stored key has to be compared
  // before the entry counts as found.
  if (entry >= entries_.size() || entries_[entry].key != key) return nullptr;
  return &entries_[entry];
}

std::optional<std::string> AssetTable::lookup(std::string_view key) const {
  const StoredAsset* asset = find(key);
  if (!asset) return std::nullopt;
  std::string out(asset->size, '\0');
  // Goes in as the room available and comes back as the number of bytes written.
  std::size_t decoded_size = out.size();
  const BrotliDecoderResult result = BrotliDecoderDecompress(asset->stored.size(), asset->stored.data(), &decoded_size,
                                                             reinterpret_cast<std::uint8_t*>(out.data()));
  // The stored bytes are fixed at build time; a mismatch means a broken build.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != asset->size) return std::nullopt;
  return out;
}

std::string_view content_type_for_path(std::string_view path) noexcept {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".mp4", "video/mp4"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/vnd.microsoft.icon"},
      {".woff2", "font/woff2"},
      {".wasm", "application/wasm"},
      {".txt", "text/plain"},
      {".webm", "video/webm"},
  }};
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder name: "/v1.2/readme" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  const std::string_view extension = path.substr(dot);
  for (const auto& [ext, type] : kTypes) {
    if (platform::ascii_equals_ignoring_case(extension, ext)) return type;
  }
  return "application/octet-stream";
}

std::expected<ServedAsset, std::string> serve_page_request(const AssetTable& table, std::string_view request_path) {
  // Only the path takes part; a query or fragment that reached us is ignored.
  if (const std::size_t cut = request_path.find_first_of("?#"); cut != std::string_view::npos) {
    // Cut before decoding, so an encoded "%3F" stays part of the path.
    request_path = request_path.substr(0, cut);
  }
  if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
  std::string path = platform::percent_decode_lossy(request_path);
  if (path.empty())
    path = "index.html";
  else if (path.front() == '/')
    path.erase(0, 1);

  // "/about/" arrives here as "about" and tries "/about", "/about.html" and "/about/index.html".
  // The last candidate answers unknown paths with the main page, so "asset not found" is reached
  // only when the table lacks "/index.html".
  const std::string candidates[] = {"/" + path, "/" + path + ".html", "/" + path + "/index.html", "/index.html"};
  for (const std::string& key : candidates) {
    // Asking find first keeps a missing key, which moves on to the next candidate, apart from one
    // that fails to decompress, which ends the request.
    if (!table.find(key)) continue;
    std::optional<std::string> body = table.lookup(key);
    if (!body) return std::unexpected(fmt::format("failed to decompress asset: {}", key));
    return ServedAsset{key, std::string(content_type_for_path(key)), std::move(*body)};
  }
  return std::unexpected("asset not found: " + path);
}

}  // namespace korvel::pages
