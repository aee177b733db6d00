#pragma once

// The keyed hash behind the embedded asset table's perfect hash. Shared by the build-time
// generator and the run-time lookup, so both place every key in the same slot.

#include <cstdint>
#include <string_view>

namespace korvel::pages {

struct AssetKeyHash {
  std::uint32_t bucket_hash;  // picks the bucket
  std::uint32_t f1;           // scaled by the bucket's first displacement
  std::uint32_t f2;           // added to the bucket's second displacement
};

constexpr std::uint64_t mix64(std::uint64_t x) noexcept {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

constexpr AssetKeyHash hash_asset_key(std::string_view key, std::uint64_t hash_key) noexcept {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ mix64(hash_key);
  for (const char c : key) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  const std::uint64_t a = mix64(h);
  const std::uint64_t b = mix64(a ^ 0x9e3779b97f4a7c15ULL);
  return {static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)};
}

// The slot of a key whose bucket has displacements (d1, d2), in a table of `slot_count` slots.
constexpr std::uint32_t asset_slot(const AssetKeyHash& h, std::uint32_t d1, std::uint32_t d2,
                                   std::uint32_t slot_count) noexcept {
  return (d2 + h.f1 * d1 + h.f2) % slot_count;
}

}  // namespace korvel::pages
