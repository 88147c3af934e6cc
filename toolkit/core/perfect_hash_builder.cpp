/*
 * Builds hash-and-displace tables for PerfectHash. Each key's hash picks a bucket, and each bucket
 * gets a displacement d that sends all its keys to distinct free slots. The slot table starts as
 * large as the key count. Whenever a bucket cannot be placed, the table grows by one slot and
 * everything is rebuilt from scratch.
 */
#include "perfect_hash_builder.hpp"

#include <algorithm>
#include <numeric>

#include "asset_bundle.hpp"

namespace toolkit {

// Hash and displace: place the largest buckets first, trying displacements
// until every key of the bucket lands in a free slot; widen the slot table
// if some bucket cannot be placed.
PerfectHashTables buildPerfectHash(const std::vector<std::string>& keys) {
  // With no keys there is still one bucket and one slot, and the slot stays empty.
  const std::size_t bucketCount = std::max<std::size_t>(keys.size(), 1);
  std::vector<std::uint64_t> hashes(keys.size());
  std::transform(keys.begin(), keys.end(), hashes.begin(), PerfectHash::hash);
  for (std::size_t slotCount = bucketCount;; ++slotCount) {
    PerfectHashTables tables{std::vector<std::uint32_t>(bucketCount, 0),
                             std::vector<std::uint32_t>(slotCount, PerfectHash::kEmptySlot)};
    std::vector<std::vector<std::uint32_t>> members(bucketCount);
    for (std::uint32_t i = 0; i < keys.size(); ++i) {
      // The high 32 bits choose the bucket, while mix with d chooses the slot.
      members[(hashes[i] >> 32) % bucketCount].push_back(i);
    }
    std::vector<std::size_t> order(bucketCount);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](auto a, auto b) { return members[a].size() > members[b].size(); });
    bool placedAll = true;
    for (auto bucket : order) {
      // Buckets are sorted largest first, so the first empty bucket means all the rest are empty.
      if (members[bucket].empty()) break;
      bool placed = false;
      for (std::uint32_t d = 0; d < (1u << 16) && !placed; ++d) {
        std::vector<std::size_t> chosen;
        for (auto key : members[bucket]) {
          const auto slot = PerfectHash::mix(hashes[key], d) % slotCount;
          // Keys must be distinct, because equal keys share a hash and would ask for the same slot
          // for every d.
          if (tables.slots[slot] != PerfectHash::kEmptySlot ||
              std::find(chosen.begin(), chosen.end(), slot) != chosen.end()) {
            break;
          }
          chosen.push_back(slot);
        }
        if (chosen.size() != members[bucket].size()) continue;
        for (std::size_t k = 0; k < chosen.size(); ++k) {
          // Slots record key indices and buckets record the displacement that worked for them.
          tables.slots[chosen[k]] = members[bucket][k];
        }
        tables.buckets[bucket] = d;
        placed = true;
      }
      if (!placed) {
        placedAll = false;
        break;
      }
    }
    if (placedAll) return tables;
  }
}

}  // namespace toolkit
