// Build-time generator: turns the interface's build output into the
// AssetBundle (one brotli stream per file, a perfect-hash index, the
// SHA-256 source expressions of the scripts).
//
//   gen_assets <dist dir> <out.cpp>
#include <brotli/encode.h>
#include <glib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "gen_common.hpp"
#include "toolkit/core/asset_bundle.hpp"
#include "toolkit/core/perfect_hash_builder.hpp"

namespace fs = std::filesystem;

namespace {

std::string brotli(const std::string& plain) {
  std::string out(BrotliEncoderMaxCompressedSize(plain.size()) + 1024, '\0');
  std::size_t size = out.size();
  if (BrotliEncoderCompress(11, 22, BROTLI_MODE_GENERIC, plain.size(),
                            reinterpret_cast<const std::uint8_t*>(plain.data()), &size,
                            reinterpret_cast<std::uint8_t*>(out.data())) == BROTLI_FALSE) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

// "'sha256-" + Base64 of the SHA-256 digest + "'".
std::string sha256Source(const std::string& bytes) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(bytes.data()),
                    static_cast<gssize>(bytes.size()));
  guint8 digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(checksum, digest, &length);
  g_checksum_free(checksum);
  gchar* base64 = g_base64_encode(digest, length);
  std::string source = std::string("'sha256-") + base64 + "'";
  g_free(base64);
  return source;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The contents of a page's inline scripts: <script> elements without a
// "src" attribute.
std::vector<std::string> inlineScripts(const std::string& html) {
  std::vector<std::string> scripts;
  const std::string text = lower(html);
  std::size_t pos = 0;
  while ((pos = text.find("<script", pos)) != std::string::npos) {
    const auto tagEnd = text.find('>', pos);
    if (tagEnd == std::string::npos) break;
    const auto close = text.find("</script", tagEnd);
    if (close == std::string::npos) break;
    const std::string tag = text.substr(pos, tagEnd - pos);
    bool hasSrc = false;
    for (std::size_t at = tag.find("src"); at != std::string::npos; at = tag.find("src", at + 3)) {
      const char before = tag[at - 1];
      std::size_t after = at + 3;
      while (after < tag.size() && tag[after] == ' ') ++after;
      if ((before == ' ' || before == '\t' || before == '\n') && after < tag.size() &&
          tag[after] == '=') {
        hasSrc = true;
      }
    }
    if (!hasSrc) scripts.push_back(html.substr(tagEnd + 1, close - tagEnd - 1));
    pos = close;
  }
  return scripts;
}

std::string bytesLiteral(const std::string& bytes) {
  std::ostringstream o;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    o << (i % 20 == 0 ? "\n    " : "") << static_cast<int>(static_cast<std::uint8_t>(bytes[i]))
      << ",";
  }
  return o.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: gen_assets <dist dir> <out.cpp>\n";
    return 2;
  }
  try {
    const fs::path dist = argv[1];
    if (!fs::is_regular_file(dist / "index.html")) {
      throw std::runtime_error(dist.string() + " has no index.html: build the interface first");
    }
    std::vector<std::string> keys;
    std::vector<fs::path> files;
    for (const auto& item : fs::recursive_directory_iterator(dist)) {
      if (!item.is_regular_file()) continue;
      files.push_back(item.path());
    }
    std::sort(files.begin(), files.end());
    std::ostringstream data;
    std::ostringstream entries;
    std::vector<std::string> scriptHashes;
    std::map<std::string, std::vector<std::string>> inlineHashes;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const std::string key = "/" + fs::relative(files[i], dist).generic_string();
      const std::string plain = gen::readFile(files[i].string());
      keys.push_back(key);
      const std::string packed = brotli(plain);
      data << "constexpr std::uint8_t kFile" << i << "[] = {" << bytesLiteral(packed) << "\n};\n";
      entries << "    toolkit::AssetEntry{" << gen::quote(key) << ", kFile" << i << "},\n";
      const auto ext = files[i].extension().string();
      if (ext == ".js" || ext == ".mjs") scriptHashes.push_back(sha256Source(plain));
      if (ext == ".html") {
        for (const auto& script : inlineScripts(plain)) {
          inlineHashes[key].push_back(sha256Source(script));
        }
      }
    }
    const auto index = toolkit::buildPerfectHash(keys);

    std::ostringstream o;
    o << "// Generated from the interface's build output. Do not edit.\n"
      << "#include <array>\n#include <cstdint>\n#include <string_view>\n\n"
      << "#include \"config/gen/generated.hpp\"\n\n"
      << "namespace larkmoor::generated {\nnamespace {\n\n"
      << "using namespace std::string_view_literals;\n\n"
      << data.str() << "\nconstexpr std::array kEntries{\n"
      << entries.str() << "};\n\n";
    auto u32Array = [&](const char* name, const std::vector<std::uint32_t>& values) {
      o << "constexpr std::array<std::uint32_t, " << values.size() << "> " << name << "{";
      for (auto v : values) o << v << "u, ";
      o << "};\n";
    };
    u32Array("kBuckets", index.buckets);
    u32Array("kSlots", index.slots);
    o << "constexpr std::array<std::string_view, " << scriptHashes.size() << "> kScriptHashes{";
    for (const auto& h : scriptHashes) o << gen::quote(h) << "sv, ";
    o << "};\n";
    std::size_t page = 0;
    for (const auto& [key, hashes] : inlineHashes) {
      o << "constexpr std::array<std::string_view, " << hashes.size() << "> kInline" << page++
        << "{";
      for (const auto& h : hashes) o << gen::quote(h) << "sv, ";
      o << "};\n";
    }
    o << "constexpr std::array<toolkit::InlineScriptHashes, " << inlineHashes.size()
      << "> kInlineScriptHashes{";
    page = 0;
    for (const auto& [key, hashes] : inlineHashes) {
      o << "toolkit::InlineScriptHashes{" << gen::quote(key) << ", kInline" << page++ << "}, ";
    }
    o << "};\n\n}  // namespace\n\n"
      << "const toolkit::AssetBundle& assetBundle() {\n"
      << "  static const toolkit::AssetBundle bundle(kEntries, toolkit::PerfectHash{kBuckets, "
         "kSlots},\n"
      << "                                         kScriptHashes, kInlineScriptHashes);\n"
      << "  return bundle;\n}\n\n}  // namespace larkmoor::generated\n";
    gen::writeFile(argv[2], o.str());
  } catch (const std::exception& e) {
    std::cerr << "gen_assets: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
