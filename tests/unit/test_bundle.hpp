// Builds AssetBundles from in-memory files for tests.
#pragma once

#include <brotli/encode.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/core/asset_bundle.hpp"
#include "toolkit/core/perfect_hash_builder.hpp"

namespace testing_support {

// Compresses at brotli's highest quality with a 22-bit window into a buffer sized by the library's
// worst-case bound plus slack, then trims it to the size the encoder writes back through size.
inline std::vector<std::uint8_t> brotliCompress(const std::string& plain) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(plain.size()) + 64);
  std::size_t size = out.size();
  BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, plain.size(),
                        reinterpret_cast<const std::uint8_t*>(plain.data()), &size, out.data());
  out.resize(size);
  return out;
}

// Owns the storage that the bundle's spans point into. A file whose content
// is given in `damaged` is stored as those raw bytes, not as brotli.
class TestBundle {
 public:
  explicit TestBundle(const std::map<std::string, std::string>& files,
                      const std::map<std::string, std::string>& damaged = {}) {
    for (const auto& [key, content] : files) add(key, brotliCompress(content));
    for (const auto& [key, content] : damaged) add(key, {content.begin(), content.end()});
    // Entries are made only after every file is added, since they refer to elements of keys_ and
    // streams_, which further push_back calls could move.
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      entries_.push_back(toolkit::AssetEntry{keys_[i], streams_[i]});
    }
    // The perfect hash is built over keys_ in the same order the entries were made.
    tables_ = toolkit::buildPerfectHash(keys_);
    // The bundle gets empty spans for its last two arguments.
    bundle_ = std::make_unique<toolkit::AssetBundle>(
        entries_, toolkit::PerfectHash{tables_.buckets, tables_.slots},
        std::span<const std::string_view>{}, std::span<const toolkit::InlineScriptHashes>{});
  }

  [[nodiscard]] const toolkit::AssetBundle& bundle() const { return *bundle_; }

 private:
  // Keys and streams stay index-aligned: entry i pairs keys_[i] with streams_[i].
  void add(const std::string& key, std::vector<std::uint8_t> stream) {
    keys_.push_back(key);
    streams_.push_back(std::move(stream));
  }

  std::vector<std::string> keys_;
  std::vector<std::vector<std::uint8_t>> streams_;
  std::vector<toolkit::AssetEntry> entries_;
  toolkit::PerfectHashTables tables_;
  std::unique_ptr<toolkit::AssetBundle> bundle_;
};

}  // namespace testing_support
