// The embedded interface files: one brotli stream per file, found by key
// through a perfect hash built when the executable is built.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit {

struct AssetEntry {
  std::string_view key;  // "/" + path below the build output root
  std::span<const std::uint8_t> compressed;
};

struct InlineScriptHashes {
  std::string_view pageKey;
  std::span<const std::string_view> hashes;
};

// Hash-and-displace perfect hash over one 64-bit FNV-1a hash h of the key:
// bucket = (h >> 32) % buckets.size(), slot = mix(h, buckets[bucket]) %
// slots.size(); a slot holds an entry index or kEmptySlot.
struct PerfectHash {
  static constexpr std::uint32_t kEmptySlot = 0xFFFFFFFFu;
  std::span<const std::uint32_t> buckets;
  std::span<const std::uint32_t> slots;

  static std::uint64_t hash(std::string_view key);
  static std::uint64_t mix(std::uint64_t hash, std::uint32_t displacement);
  [[nodiscard]] std::optional<std::uint32_t> find(std::string_view key,
                                                  std::span<const AssetEntry> entries) const;
};

class AssetBundle {
 public:
  AssetBundle(std::span<const AssetEntry> entries, PerfectHash index,
              std::span<const std::string_view> scriptHashes,
              std::span<const InlineScriptHashes> inlineScriptHashes)
      : entries_(entries),
        index_(index),
        scriptHashes_(scriptHashes),
        inlineScriptHashes_(inlineScriptHashes) {}

  // The plain bytes of the file with this key, decompressed into a new
  // buffer; nothing when no entry has the key or its stream is damaged.
  [[nodiscard]] std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;

  // The content-security-policy source expressions for a page: the script
  // hashes followed by the inline-script hashes of that page.
  [[nodiscard]] std::vector<std::string> cspHashes(std::string_view pageKey) const;

  [[nodiscard]] std::span<const AssetEntry> entries() const { return entries_; }

 private:
  std::span<const AssetEntry> entries_;
  PerfectHash index_;
  std::span<const std::string_view> scriptHashes_;
  std::span<const InlineScriptHashes> inlineScriptHashes_;
};

// Decompresses one brotli stream; nothing when the stream is invalid or
// truncated.
std::optional<std::vector<std::uint8_t>> brotliDecompress(std::span<const std::uint8_t> stream);

}  // namespace toolkit
