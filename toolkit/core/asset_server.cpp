/*
 * Turns a web-view request URL into an HTTP response from the bundle. serve resolves the URL to a
 * path with resolvePath, which decodes through percentDecode and sanitizeUtf8. keyFor then maps
 * that path to a bundle key, serve tries a fixed list of fallback keys, and mediaTypeFor labels
 * the bytes by weighing signature sniffing against the extension table. Both the found and the
 * not-found response carry the origin in Access-Control-Allow-Origin. The server holds only its
 * origin and a reference to the bundle, which must outlive it.
 */
#include "asset_server.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace toolkit {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Compares the prefix at byte offset at; a buffer too short to hold it is a miss, so short files
// are never read past their end.
bool startsWith(std::span<const std::uint8_t> bytes, std::string_view prefix, std::size_t at = 0) {
  if (bytes.size() < at + prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

struct Signature {
  std::string_view magic;
  std::size_t offset;
  std::string_view mediaType;
};

using namespace std::string_view_literals;

// Binary signatures at fixed offsets. RIFF containers are told apart by the
// form type at offset 8.
constexpr std::array kSignatures{
    Signature{"\x89PNG\r\n\x1A\n"sv, 0, "image/png"},
    Signature{"\xFF\xD8\xFF"sv, 0, "image/jpeg"},
    Signature{"GIF87a"sv, 0, "image/gif"},
    Signature{"GIF89a"sv, 0, "image/gif"},
    Signature{"WEBP"sv, 8, "image/webp"},
    Signature{"WAVE"sv, 8, "audio/wav"},
    Signature{"AVI "sv, 8, "video/x-msvideo"},
    Signature{"\x00\x00\x01\x00"sv, 0, "image/vnd.microsoft.icon"},
    Signature{"II*\x00"sv, 0, "image/tiff"},
    Signature{"MM\x00*"sv, 0, "image/tiff"},
    Signature{"%PDF-"sv, 0, "application/pdf"},
    Signature{"PK\x03\x04"sv, 0, "application/zip"},
    Signature{"\x1F\x8B\x08"sv, 0, "application/gzip"},
    Signature{"7z\xBC\xAF\x27\x1C"sv, 0, "application/x-7z-compressed"},
    Signature{"Rar!\x1A\x07"sv, 0, "application/vnd.rar"},
    Signature{"wOFF"sv, 0, "font/woff"},
    Signature{"wOF2"sv, 0, "font/woff2"},
    Signature{"\x00\x01\x00\x00\x00"sv, 0, "font/ttf"},
    Signature{"OTTO"sv, 0, "font/otf"},
    Signature{"ID3"sv, 0, "audio/mpeg"},
    Signature{"OggS"sv, 0, "audio/ogg"},
    Signature{"fLaC"sv, 0, "audio/flac"},
    Signature{"ftyp"sv, 4, "video/mp4"},
    Signature{"\x1A\x45\xDF\xA3"sv, 0, "video/webm"},
    Signature{"\x00\x61\x73\x6D"sv, 0, "application/wasm"},
};

// Markup that identifies an HTML document when it opens the text (after
// white space), compared without regard to case and followed by a space or
// ">".
constexpr std::array kHtmlOpeners{
    "<!doctype html"sv,
    "<html"sv,
    "<head"sv,
    "<script"sv,
    "<iframe"sv,
    "<h1"sv,
    "<div"sv,
    "<font"sv,
    "<table"sv,
    "<a"sv,
    "<style"sv,
    "<title"sv,
    "<b"sv,
    "<body"sv,
    "<br"sv,
    "<p"sv,
    "<!--"sv,
};

// The opener must be followed by at least one more byte, even for "<!--". Bytes are lowered before
// comparing, which works because every opener is lowercase. Apart from "<!--", the next byte must
// be a space or ">", so "<a href" matches "<a" but "<abbr>" does not. "<body>" fails on "<b" and
// then matches "<body".
bool looksLikeHtml(std::span<const std::uint8_t> bytes, std::size_t start) {
  for (auto opener : kHtmlOpeners) {
    if (bytes.size() < start + opener.size() + 1) continue;
    bool match = true;
    for (std::size_t i = 0; i < opener.size() && match; ++i) {
      match = std::tolower(bytes[start + i]) == opener[i];
    }
    if (!match) continue;
    auto next = bytes[start + opener.size()];
    if (opener == "<!--"sv || next == ' ' || next == '>') return true;
  }
  return false;
}

bool isRiff(std::span<const std::uint8_t> bytes) { return startsWith(bytes, "RIFF"); }

}  // namespace

// Copies valid UTF-8 unchanged and puts one U+FFFD in place of each invalid byte or broken
// sequence.
std::string sanitizeUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  const auto n = bytes.size();
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  while (i < n) {
    unsigned char c = at(i);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    // Length of the sequence and the allowed range of its second byte.
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      // E0 needs A0 or more and F0 needs 90 or more, which refuses overlong forms; ED stops at 9F
      // to refuse surrogates and F4 at 8F to stay within U+10FFFF.
      if (c == 0xE0) low = 0xA0;
      if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      if (c == 0xF0) low = 0x90;
      if (c == 0xF4) high = 0x8F;
    }
    // C0, C1, F5 to FF and stray continuation bytes 80 to BF fit no range and are replaced one
    // byte at a time.
    if (length == 0) {
      out += kReplacementCharacter;
      ++i;
      continue;
    }
    // Consume the longest valid prefix; an invalid or truncated sequence is
    // replaced by one U+FFFD for that prefix.
    std::size_t k = 1;
    while (k < length && i + k < n) {
      unsigned char b = at(i + k);
      unsigned char lo = k == 1 ? low : 0x80;
      unsigned char hi = k == 1 ? high : 0xBF;
      if (b < lo || b > hi) break;
      ++k;
    }
    if (k == length) {
      out.append(bytes.substr(i, length));
    } else {
      out += kReplacementCharacter;
    }
    // Only the accepted bytes are skipped, so the byte that broke a sequence is read again as a
    // new start. E0 80 gives two U+FFFD, while a truncated E2 82 at the end gives one.
    i += k;
  }
  return out;
}

// Builds raw bytes first and sanitizes once at the end, so "%C3%A9" joins into one character while
// a lone "%FF" becomes U+FFFD.
std::string percentDecode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
        hexValue(text[i + 2]) >= 0) {
      bytes.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      bytes.push_back(text[i]);
    }
  }
  return sanitizeUtf8(bytes);
}

// Signatures are tried in table order and the first match wins. Offset-8 entries count only in
// RIFF files, so "WEBP" at offset 8 elsewhere is ignored.
std::string sniffMediaType(std::span<const std::uint8_t> bytes) {
  for (const auto& sig : kSignatures) {
    if (sig.offset == 8 && !isRiff(bytes)) continue;
    if (startsWith(bytes, sig.magic, sig.offset)) return std::string(sig.mediaType);
  }
  std::size_t start = 0;
  // A file opening with this three-byte prefix has its text tests start after it, and after any
  // white space that follows.
  if (startsWith(bytes, "\xEF\xBB\xBF")) start = 3;
  while (start < bytes.size() &&
         (bytes[start] == ' ' || bytes[start] == '\t' || bytes[start] == '\n' ||
          bytes[start] == '\r' || bytes[start] == '\f')) {
    ++start;
  }
  if (looksLikeHtml(bytes, start)) return "text/html";
  if (startsWith(bytes, "<?xml", start)) return "text/xml";
  // Empty means nothing was recognised; mediaTypeFor then falls back to the extension.
  return "";
}

// Matching is case-sensitive, and anything unlisted is served as text/html. That includes "PNG",
// an extensionless "docs", and "v1.2/readme", whose extension is taken to be "2/readme".
std::string mediaTypeForExtension(std::string_view path) {
  auto dot = path.rfind('.');
  auto ext = dot == std::string_view::npos ? path : path.substr(dot + 1);
  struct Row {
    std::string_view ext;
    std::string_view type;
  };
  static constexpr std::array kTable{
      Row{"css", "text/css"},
      Row{"less", "text/css"},
      Row{"sass", "text/css"},
      Row{"styl", "text/css"},
      Row{"csv", "text/csv"},
      Row{"html", "text/html"},
      Row{"ico", "image/vnd.microsoft.icon"},
      Row{"js", "text/javascript"},
      Row{"mjs", "text/javascript"},
      Row{"json", "application/json"},
      Row{"jsonld", "application/ld+json"},
      Row{"mp4", "video/mp4"},
      Row{"bin", "application/octet-stream"},
      Row{"rtf", "application/rtf"},
      Row{"svg", "image/svg+xml"},
      Row{"txt", "text/plain"},
  };
  for (const auto& row : kTable) {
    if (row.ext == ext) return std::string(row.type);
  }
  return "text/html";
}

std::string mediaTypeFor(std::span<const std::uint8_t> bytes, std::string_view path) {
  // SVG skips sniffing, since text starting with "<?xml" would otherwise be typed text/xml.
  if (path.ends_with(".svg")) return mediaTypeForExtension(path);
  if (auto sniffed = sniffMediaType(bytes); !sniffed.empty() && sniffed != "text/plain") {
    return sniffed;
  }
  return mediaTypeForExtension(path);
}

// Names match without regard to case and only at equal length; the first match wins, and an absent
// header reads as an empty string.
std::string HttpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (std::equal(key.begin(), key.end(), name.begin(), name.end(),
                   [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
      return value;
    }
  }
  return {};
}

// The query is cut before decoding, so "%3F" stays in the path. A URL off the origin gives
// "index.html", and only one trailing "/" is dropped. For example, origin + "/a%20b/?q=1" gives "a
// b".
std::string AssetServer::resolvePath(std::string_view url) const {
  url = url.substr(0, url.find_first_of("?#"));
  std::string_view path =
      url.starts_with(origin_) ? url.substr(origin_.size()) : std::string_view{};
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = percentDecode(path);
  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

// Empty segments are dropped: "a\\b//c" gives "/a/b/c" and "" gives "/". The "<=" lets a final
// segment without a trailing separator be read.
std::string AssetServer::keyFor(std::string_view resolvedPath) {
  std::string key;
  std::size_t start = 0;
  while (start <= resolvedPath.size()) {
    auto end = resolvedPath.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = resolvedPath.size();
    auto segment = resolvedPath.substr(start, end - start);
    if (!segment.empty()) {
      key += '/';
      key += segment;
    }
    start = end + 1;
  }
  return key.empty() ? std::string("/") : key;
}

HttpResponse AssetServer::serve(std::string_view url) const {
  const std::string path = resolvePath(url);
  const std::string key = keyFor(path);
  std::optional<std::vector<std::uint8_t>> bytes;
  for (const std::string& candidate :
       {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    if ((bytes = bundle_.get(candidate))) break;
  }
  HttpResponse response;
  if (!bytes) {
    const std::string text = "asset not found: " + path;
    response.status = 500;
    response.headers.emplace_back("Access-Control-Allow-Origin", origin_);
    response.body.assign(text.begin(), text.end());
    return response;
  }
  // The type comes from the requested path, not the key that matched, so "docs" served from
  // "/docs/index.html" is sniffed or defaults to text/html.
  response.headers.emplace_back("Content-Type", mediaTypeFor(*bytes, path));
  response.headers.emplace_back("Access-Control-Allow-Origin", origin_);
  response.body = std::move(*bytes);
  return response;
}

}  // namespace toolkit
