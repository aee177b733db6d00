#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace korvel::pages {

// A perfect hash over a fixed set of keys, in the form the embedded asset table looks keys up:
// one displacement pair per bucket of about five keys, and slot → key index.
struct BuiltAssetIndex {
  std::uint64_t hash_key = 0;
  std::vector<std::uint32_t> displacements;  // d1, d2 per bucket
  std::vector<std::uint16_t> slots;          // one per key
};

// Finds a hash key and displacements under which every key gets a slot of its own. Keys must be
// distinct. Build-time only.
[[nodiscard]] std::expected<BuiltAssetIndex, std::string> build_asset_index(const std::vector<std::string>& keys);

}  // namespace korvel::pages
