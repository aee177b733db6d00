#include "pages/asset_table.h"

#include <brotli/decode.h>

#include <array>
#include <utility>

#include <fmt/format.h>

#include "pages/asset_hash.h"

namespace korvel::pages {
namespace {

int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the valid UTF-8 sequence starting at `s[i]`, or 0 when it is not valid.
std::size_t utf8_sequence_length(std::string_view s, std::size_t i) noexcept {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  std::size_t length = 0;
  std::uint32_t min = 0;
  std::uint32_t cp = 0;
  if (c < 0x80) return 1;
  if ((c & 0xe0) == 0xc0) length = 2, min = 0x80, cp = c & 0x1f;
  else if ((c & 0xf0) == 0xe0) length = 3, min = 0x800, cp = c & 0x0f;
  else if ((c & 0xf8) == 0xf0) length = 4, min = 0x10000, cp = c & 0x07;
  else return 0;
  if (i + length > s.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xc0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i + k) & 0x3f);
  }
  if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  return length;
}

// Percent-decodes `s`; a "%" not followed by two hex digits stays as it is, and bytes that do not
// form valid UTF-8 become U+FFFD.
std::string percent_decode_lossy(std::string_view s) {
  std::string bytes;
  bytes.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2])));
      i += 2;
    } else {
      bytes.push_back(s[i]);
    }
  }
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = utf8_sequence_length(bytes, i);
    if (length == 0) {
      text += "\xEF\xBF\xBD";
      ++i;
    } else {
      text.append(bytes, i, length);
      i += length;
    }
  }
  return text;
}

}  // namespace

const StoredAsset* AssetTable::find(std::string_view key) const noexcept {
  const auto bucket_count = static_cast<std::uint32_t>(index_.displacements.size() / 2);
  const auto slot_count = static_cast<std::uint32_t>(index_.slots.size());
  if (bucket_count == 0 || slot_count == 0) return nullptr;
  const AssetKeyHash h = hash_asset_key(key, index_.hash_key);
  const std::uint32_t bucket = h.bucket_hash % bucket_count;
  const std::uint32_t slot =
      asset_slot(h, index_.displacements[2 * bucket], index_.displacements[2 * bucket + 1], slot_count);
  const std::uint16_t entry = index_.slots[slot];
  if (entry >= entries_.size() || entries_[entry].key != key) return nullptr;
  return &entries_[entry];
}

std::optional<std::string> AssetTable::lookup(std::string_view key) const {
  const StoredAsset* asset = find(key);
  if (!asset) return std::nullopt;
  std::string out(asset->size, '\0');
  std::size_t decoded_size = out.size();
  const BrotliDecoderResult result =
      BrotliDecoderDecompress(asset->stored.size(), asset->stored.data(), &decoded_size,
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
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
    return "application/octet-stream";
  }
  const std::string_view extension = path.substr(dot);
  for (const auto& [ext, type] : kTypes) {
    if (ext.size() != extension.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < ext.size() && same; ++i) {
      const char c = extension[i];
      same = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == ext[i];
    }
    if (same) return type;
  }
  return "application/octet-stream";
}

std::expected<ServedAsset, std::string> serve_page_request(const AssetTable& table, std::string_view request_path) {
  // Only the path takes part; a query or fragment that reached us is ignored.
  if (const std::size_t cut = request_path.find_first_of("?#"); cut != std::string_view::npos) {
    request_path = request_path.substr(0, cut);
  }
  if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
  std::string path = percent_decode_lossy(request_path);
  if (path.empty()) path = "index.html";
  else if (path.front() == '/') path.erase(0, 1);

  const std::string candidates[] = {"/" + path, "/" + path + ".html", "/" + path + "/index.html", "/index.html"};
  for (const std::string& key : candidates) {
    if (!table.find(key)) continue;
    std::optional<std::string> body = table.lookup(key);
    if (!body) return std::unexpected(fmt::format("failed to decompress asset: {}", key));
    return ServedAsset{key, std::string(content_type_for_path(key)), std::move(*body)};
  }
  return std::unexpected("asset not found: " + path);
}

}  // namespace korvel::pages
