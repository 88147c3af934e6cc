/*
 * Finds embedded files by key and decompresses them on demand. AssetBundle::get asks
 * PerfectHash::find for an entry index. find hashes the key, takes a bucket's displacement, mixes
 * it in to pick a slot and confirms the hit against the stored key. The entry's brotli stream then
 * goes through brotliDecompress into a fresh buffer. cspHashes merges the shared script hashes
 * with one page's own. All tables are spans over storage the bundle does not own.
 */
#include "asset_bundle.hpp"

#include <brotli/decode.h>

#include <memory>

namespace toolkit {

std::uint64_t PerfectHash::hash(std::string_view key) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : key) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

std::uint64_t PerfectHash::mix(std::uint64_t hash, std::uint32_t displacement) {
  std::uint64_t x = hash ^ (displacement * 0x9E3779B97F4A7C15ull);
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  return x;
}

std::optional<std::uint32_t> PerfectHash::find(std::string_view key,
                                               std::span<const AssetEntry> entries) const {
  // Empty tables return early so the modulo below never divides by zero.
  if (buckets.empty() || slots.empty()) return std::nullopt;
  auto h = hash(key);
  auto displacement = buckets[(h >> 32) % buckets.size()];
  auto index = slots[mix(h, displacement) % slots.size()];
  // Every key lands in some slot, so the stored key must be compared to reject keys outside the
  // built set.
  if (index == kEmptySlot || index >= entries.size() || entries[index].key != key) {
    return std::nullopt;
  }
  return index;
}

std::optional<std::vector<std::uint8_t>> brotliDecompress(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  // Starts at four times the input plus 64 bytes and doubles whenever the decoder runs out of
  // room.
  std::vector<std::uint8_t> out(stream.size() * 4 + 64);
  std::size_t availableIn = stream.size();
  const std::uint8_t* nextIn = stream.data();
  std::size_t written = 0;
  for (;;) {
    std::size_t availableOut = out.size() - written;
    std::uint8_t* nextOut = out.data() + written;
    auto result = BrotliDecoderDecompressStream(state.get(), &availableIn, &nextIn, &availableOut,
                                                &nextOut, nullptr);
    // Recomputed from nextOut on each pass because the resize below may move the buffer.
    written = static_cast<std::size_t>(nextOut - out.data());
    switch (result) {
      case BROTLI_DECODER_RESULT_SUCCESS:
        if (availableIn != 0) return std::nullopt;  // trailing garbage
        out.resize(written);
        return out;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
        out.resize(out.size() * 2);
        break;
      case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:  // truncated stream
      case BROTLI_DECODER_RESULT_ERROR:
      default:
        return std::nullopt;
    }
  }
}

std::optional<std::vector<std::uint8_t>> AssetBundle::get(std::string_view key) const {
  auto index = index_.find(key, entries_);
  if (!index) return std::nullopt;
  return brotliDecompress(entries_[*index].compressed);
}

std::vector<std::string> AssetBundle::cspHashes(std::string_view pageKey) const {
  std::vector<std::string> out(scriptHashes_.begin(), scriptHashes_.end());
  for (const auto& page : inlineScriptHashes_) {
    if (page.pageKey == pageKey) out.insert(out.end(), page.hashes.begin(), page.hashes.end());
  }
  return out;
}

}  // namespace toolkit
