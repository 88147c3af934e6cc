// Builds the tables of a PerfectHash for a set of distinct keys (used when
// the asset bundle is generated, and by tests that make bundles of their own).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace toolkit {

struct PerfectHashTables {
  std::vector<std::uint32_t> buckets;
  std::vector<std::uint32_t> slots;
};

PerfectHashTables buildPerfectHash(const std::vector<std::string>& keys);

}  // namespace toolkit
