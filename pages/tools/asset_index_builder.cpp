/*
 * Searches for a perfect hash by trial. build_asset_index rejects key sets that cannot work, then
 * tries hash keys from 1 upwards until try_hash_key places each bucket. The candidates are tried
 * in a fixed order with no random step. A lookup must use the same bucket count and slot function,
 * or it lands on other slots.
 */
#include "pages/tools/asset_index_builder.h"

#include "pages/asset_hash.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <set>

namespace korvel::pages {
namespace {

constexpr std::size_t kKeysPerBucket = 5;
constexpr std::uint64_t kMaxHashKeys = 10000;

// Tries one hash key: places the buckets, largest first, each with the first displacement pair
// that puts all its keys on free slots. Nothing when some bucket finds no pair.
std::optional<BuiltAssetIndex> try_hash_key(const std::vector<std::string>& keys, std::uint64_t hash_key) {
  const auto n = static_cast<std::uint32_t>(keys.size());
  // Rounds up, so 22 keys give (22 + 4) / 5 = 5 buckets.
  const std::uint32_t bucket_count = (n + kKeysPerBucket - 1) / kKeysPerBucket;
  std::vector<AssetKeyHash> hashes;
  std::vector<std::vector<std::uint32_t>> buckets(bucket_count);
  for (std::uint32_t i = 0; i < n; ++i) {
    hashes.push_back(hash_asset_key(keys[i], hash_key));
    buckets[hashes.back().bucket_hash % bucket_count].push_back(i);
  }
  std::vector<std::uint32_t> order(bucket_count);
  std::iota(order.begin(), order.end(), 0);
  // Large buckets need several free slots at once, so they go first while most slots are free. The
  // stable sort keeps equal sizes in bucket order, so a rebuild takes the same steps.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return buckets[a].size() > buckets[b].size(); });

  BuiltAssetIndex index{hash_key, std::vector<std::uint32_t>(2 * bucket_count, 0), std::vector<std::uint16_t>(n, 0)};
  std::vector<bool> taken(n, false);
  std::vector<std::uint32_t> placed;
  for (const std::uint32_t bucket : order) {
    // An empty bucket keeps the pair 0, 0.
    if (buckets[bucket].empty()) continue;
    bool done = false;
    for (std::uint32_t d1 = 0; d1 < n && !done; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !done; ++d2) {
        placed.clear();
        bool fits = true;
        for (const std::uint32_t key : buckets[bucket]) {
          const std::uint32_t slot = asset_slot(hashes[key], d1, d2, n);
          // A slot may clash with an earlier bucket or with another key of this one. taken changes
          // after the whole bucket fits, so a failed pair leaves nothing to undo.
          if (taken[slot] || std::find(placed.begin(), placed.end(), slot) != placed.end()) {
            fits = false;
            break;
          }
          placed.push_back(slot);
        }
        if (!fits) continue;
        for (std::size_t k = 0; k < placed.size(); ++k) {
          taken[placed[k]] = true;
          index.slots[placed[k]] = static_cast<std::uint16_t>(buckets[bucket][k]);
        }
        index.displacements[2 * bucket] = d1;
        index.displacements[2 * bucket + 1] = d2;
        done = true;
      }
    }
    if (!done) return std::nullopt;
  }
  return index;
}

}  // namespace

std::expected<BuiltAssetIndex, std::string> build_asset_index(const std::vector<std::string>& keys) {
  // Slots store entry indexes in 16 bits; 65535 keys use indexes up to 65534.
  if (keys.size() > 0xffff) return std::unexpected("too many assets for one table");
  if (std::set<std::string>(keys.begin(), keys.end()).size() != keys.size()) {
    return std::unexpected("asset keys are not distinct");
  }
  if (keys.empty()) return BuiltAssetIndex{};
  for (std::uint64_t hash_key = 1; hash_key <= kMaxHashKeys; ++hash_key) {
    if (auto index = try_hash_key(keys, hash_key)) return std::move(*index);
  }
  return std::unexpected("no perfect hash found for the asset keys");
}

}  // namespace korvel::pages
