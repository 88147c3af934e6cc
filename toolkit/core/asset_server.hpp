// Answers the web view's requests on the app origin from the AssetBundle.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "asset_bundle.hpp"

namespace toolkit {

struct HttpResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;

  [[nodiscard]] std::string header(std::string_view name) const;
};

// Percent-decodes text; a "%" not followed by two hex digits stays as it is,
// and byte sequences that are not valid UTF-8 become U+FFFD.
std::string percentDecode(std::string_view text);

// Replaces every invalid UTF-8 sequence with U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);

// The media type of a file, from its bytes and its path: ".svg" by the
// extension, otherwise a known file signature, otherwise the extension table.
std::string mediaTypeFor(std::span<const std::uint8_t> bytes, std::string_view path);

// The media type of a recognised file signature, or "" when none matches.
std::string sniffMediaType(std::span<const std::uint8_t> bytes);

// The extension table: the text after the last "." (or the whole path).
std::string mediaTypeForExtension(std::string_view path);

class AssetServer {
 public:
  AssetServer(const AssetBundle& bundle, std::string origin)
      : bundle_(bundle), origin_(std::move(origin)) {}

  // The request path of a URL on the app origin after query/fragment cut,
  // origin strip, trailing "/" removal, percent-decoding and the
  // "index.html" default (the resolved path, without a leading "/").
  [[nodiscard]] std::string resolvePath(std::string_view url) const;

  // The bundle key for a resolved path: "/" + its segments joined by "/";
  // both "/" and "\" separate segments.
  [[nodiscard]] static std::string keyFor(std::string_view resolvedPath);

  [[nodiscard]] HttpResponse serve(std::string_view url) const;

  [[nodiscard]] const std::string& origin() const { return origin_; }

 private:
  const AssetBundle& bundle_;
  std::string origin_;
};

}  // namespace toolkit
